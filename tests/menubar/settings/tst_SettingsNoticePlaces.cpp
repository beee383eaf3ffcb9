#include "calendar/access/AccessView.h"
#include "calendar/grids/DayColumn.h"
#include "calendar/grids/EventBlock.h"
#include "calendar/grids/GridPrefs.h"
#include "calendar/grids/HourLines.h"
#include "calendar/grids/LandscapeGrid.h"
#include "calendar/home/HomeView.h"
#include "calendar/home/HomeWorld.h"
#include "calendar/home/WideLayout.h"
#include "calendar/home/WideMain.h"
#include "calendar/menus/CMList.h"
#include "calendar/menus/TesselMenu.h"
#include "calendar/shell/Notice.h"
#include "calendar/shell/NoticeToast.h"
#include "calendar/shell/ShellDelay.h"
#include "calendar/shell/TesselCalendarWindow.h"
#include "calendar/store/EventStore.h"
#include "menubar/feed/CalendarFeed.h"
#include "menubar/feed/FeedTestWorld.h"
#include "menubar/kit/Row.h"
#include "menubar/panel/PanelView.h"
#include "menubar/presence/AppState.h"
#include "menubar/settings/SettingsRoot.h"
#include "menubar/settings/SettingsSaveNotice.h"
#include "menubar/settings/SettingsWindow.h"
#include "menubar/shell/PanelWindow.h"
#include "platform/Defaults.h"
#include "support/FullDisk.h"
#include "support/PanelTestKit.h"
#include "support/TempHome.h"

#include <QApplication>
#include <QFileInfo>
#include <QScopeGuard>
#include <QScrollArea>
#include <QTest>

#include <thread>

using namespace tessel;
using namespace tessel::menubar;

// Which notices the tray panel and the Settings window draw, and where: a setting changed there that
// could not be saved, said there in a row of its own that covers none of the window's controls; never
// what the calendar window says of its own changes, with their Undo. The calendar window says it in a
// row of its own at its foot too, which takes its room from the week grid's foot without moving what
// the grid shows. And the calendar window's welcome screen, at a first launch on a full disk, says that
// the settings were not saved. The full disks are made in the private mounts this folder's test program
// enters before main (tst_SettingsFullDisk).
class tst_SettingsNoticePlaces : public QObject
{
    Q_OBJECT
private slots:
    void thePanelAndTheSettingsWindowShowNoCalendarNotice();
    void theSettingsNoticeCoversNoControl();
    void aFirstLaunchOnAFullDiskSaysSoOnTheWelcomeScreen();
    void theCalendarWindowSaysItUnderTheGrid();
};

namespace {
// The sentences `window` shows in its visible toasts.
QStringList noticePlacesShown(const QWidget *window)
{
    QStringList shown;
    for (const calendar::NoticeToast *toast : window->findChildren<calendar::NoticeToast *>())
        if (toast->isVisible()) shown << toast->lines().join(QLatin1Char(' '));
    return shown;
}

// The toast of `window` that shows `sentence` where the person sees it (no part of the window lies
// over its middle); none when there is none.
calendar::NoticeToast *noticePlacesSaying(QWidget *window, const QString &sentence)
{
    for (calendar::NoticeToast *toast : window->findChildren<calendar::NoticeToast *>())
        if (toast->isVisible() && toast->lines().join(QLatin1Char(' ')) == sentence &&
            window->childAt(toast->mapTo(window, toast->rect().center())) == toast)
            return toast;
    return nullptr;
}

// A widget's frame in `window`'s coordinates.
QRect noticePlacesFrame(const QWidget *widget, const QWidget *window)
{
    return {widget->mapTo(window, QPoint(0, 0)), widget->size()};
}

constexpr const char *noticePlacesFullDisk = "The disk is full: your settings were not saved.";

// Settings written while there was room, then a small disk of their own mounted over the home with
// them, read again from there; the notices' time run by the test, and the settings' failures told.
struct NoticePlacesDisk
{
    test::TempHome home;
    const bool settingsWritten = [] {
        Defaults::standard().setValue(QStringLiteral("clock.owner"), true);
        return Defaults::standard().sync();
    }();
    test::FullDisk disk{home.home()};
    const bool reopened = disk.mounted() && [] {
        Defaults::reopenAll();
        SettingsSaveNotice::install(); // as the application does at launch
        return true;
    }();
    calendar::ShellDelay::Timeline timeline;
};
} // namespace

void tst_SettingsNoticePlaces::thePanelAndTheSettingsWindowShowNoCalendarNotice()
{
    test::resetPanelTest();
    test::FeedWorld world;
    world.seedSession(QStringLiteral("sess-1"), QStringLiteral("ada@example.com"), 4102444800.0);
    world.feed.setSignIn(SignIn::signedIn(QStringLiteral("ada@example.com")));
    const std::unique_ptr<AppState> state = AppState::makeForTesting();
    calendar::ShellDelay::Timeline timeline;
    calendar::Notice::setAnnouncer([](const QString &) {});

    PanelWindow panel(false);
    panel.setView(new PanelView(world.feed, *state, [] {}));
    panel.resize(panel.panelSize(4000));
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel, tessel::test::mustComeMs));
    SettingsWindow::shared().show(SettingsTab::general);
    QWidget *settings = SettingsWindow::shared().window();
    QVERIFY(QTest::qWaitForWindowExposed(settings, tessel::test::mustComeMs));
    // Where the calendar window draws its notices: a toast of the shared notice.
    QWidget calendarWindow;
    calendarWindow.resize(800, 600);
    new calendar::NoticeToast(calendar::Notice::shared(), &calendarWindow);
    calendarWindow.show();
    QVERIFY(QTest::qWaitForWindowExposed(&calendarWindow, tessel::test::mustComeMs));

    // An event moved in the calendar window, with its Undo.
    const QString moved = QStringLiteral("Moved “Review” to Friday");
    int undone = 0;
    calendar::Notice::shared().show(moved, [&undone] { ++undone; });
    QApplication::processEvents();
    QCOMPARE(noticePlacesShown(&calendarWindow), QStringList{moved});
    QCOMPARE(noticePlacesShown(&panel), QStringList());
    QCOMPARE(noticePlacesShown(settings), QStringList());
    timeline.advance(calendar::Notice::undoShownMs);
    QVERIFY(!calendar::Notice::shared().text());
    QCOMPARE(undone, 0);

    settings->hide();
    panel.hide();
    calendar::Notice::setAnnouncer({});
}

// A switch near the foot of the General page changed on a full disk: the Settings window says so in a
// row under the page, as the tray panel does above its footer. The notice lies over no control (of
// each, the part in sight), the page makes room for it with the switch just changed still in sight
// above it, and the row goes with the notice.
void tst_SettingsNoticePlaces::theSettingsNoticeCoversNoControl()
{
    NoticePlacesDisk world;
    QVERIFY(world.settingsWritten);
    if (!world.disk.mounted()) QSKIP(qPrintable(world.disk.error()));
    SettingsWindow::shared().show(SettingsTab::general);
    SettingsRoot *root = SettingsWindow::shared().root();
    QVERIFY(root);
    QVERIFY(QTest::qWaitForWindowExposed(root, tessel::test::mustComeMs));
    QScrollArea *scroller = root->scroller();
    // The row as the page shows it now (a change may build the page's parts again).
    const auto rightHours = [root]() -> Row * {
        for (Row *r : root->page()->findChildren<Row *>())
            if (r->isVisible() && r->labelWidget()->text() == QLatin1String("Hours on the right edge"))
                return r;
        return nullptr;
    };
    QVERIFY(rightHours());
    // The person scrolls the page to the switch, at the foot of the window.
    scroller->ensureWidgetVisible(rightHours(), 0, 0);
    QApplication::processEvents();
    const int viewHeight = scroller->viewport()->height();
    QVERIFY(world.disk.fill());

    QTest::mouseClick(rightHours()->trailing(), Qt::LeftButton);
    const QString sentence = QString::fromLatin1(noticePlacesFullDisk);
    QTRY_VERIFY_WITH_TIMEOUT(noticePlacesSaying(root, sentence), 20000);
    QApplication::processEvents();
    const calendar::NoticeToast *toast = noticePlacesSaying(root, sentence);
    QVERIFY(toast);
    const QRect said = noticePlacesFrame(toast, root);
    const QRect view = noticePlacesFrame(scroller->viewport(), root);
    const QString where = QStringLiteral("the notice %1..%2, the page's view %3..%4")
                              .arg(said.top())
                              .arg(said.bottom())
                              .arg(view.top())
                              .arg(view.bottom());
    QVERIFY2(!said.intersects(view), qPrintable(where));
    QVERIFY2(root->rect().contains(said), qPrintable(where));
    // The notice's row, under the page: the page gave up its height.
    const QWidget *noticeRow = toast->parentWidget();
    QVERIFY(noticeRow && noticeRow != root && noticeRow->height() > toast->height());
    QCOMPARE(scroller->viewport()->height(), viewHeight - noticeRow->height());
    // No control of the window lies under it: of each, the part the person sees.
    int controls = 0;
    for (const QWidget *w : root->findChildren<QWidget *>()) {
        if (!w->isVisible() || w == toast ||
            !((w->focusPolicy() & Qt::TabFocus) || qobject_cast<const Row *>(w)))
            continue;
        QRect seen = noticePlacesFrame(w, root);
        if (scroller->widget()->isAncestorOf(w)) seen &= view;
        if (seen.isEmpty()) continue;
        ++controls;
        QVERIFY2(!seen.intersects(said),
                 qPrintable(QStringLiteral("%1 \"%2\" at %3..%4 lies under it; %5")
                                .arg(QString::fromLatin1(w->metaObject()->className()), w->accessibleName())
                                .arg(seen.top())
                                .arg(seen.bottom())
                                .arg(where)));
    }
    QVERIFY(controls > 0);
    // The switch just changed is still in sight, above the notice.
    const Row *row = rightHours();
    QVERIFY(row);
    QVERIFY2(view.contains(noticePlacesFrame(row->trailing(), root)), qPrintable(where));
    QVERIFY(view.contains(noticePlacesFrame(row->labelWidget(), root)));

    // Its time over, the notice goes, and its row with it: the page has its room back.
    world.timeline.advance(calendar::Notice::plainShownMs);
    QTRY_COMPARE(noticeRow->height(), 0);
    QTRY_COMPARE(scroller->viewport()->height(), viewHeight);
    root->hide();
    world.disk.makeRoom();
    QVERIFY(Defaults::standard().sync());
}

// A first launch on a full disk, with no calendar folder yet: a setting the launch changes (nobody at
// the keys) cannot be saved, and the calendar window, showing its welcome screen, says so there.
void tst_SettingsNoticePlaces::aFirstLaunchOnAFullDiskSaysSoOnTheWelcomeScreen()
{
    NoticePlacesDisk world;
    QVERIFY(world.settingsWritten);
    if (!world.disk.mounted()) QSKIP(qPrintable(world.disk.error()));
    QTRY_VERIFY_WITH_TIMEOUT(!calendar::Notice::shared().text(), tessel::test::mustComeMs);
    QVERIFY(!QFileInfo::exists(calendar::EventStore::mainRoot()));
    QVERIFY(world.disk.fill());
    Defaults &defaults = Defaults::standard();
    // The launch's own change, on a worker where no person acts: the disk refuses it, with no window
    // on screen to say so in.
    std::thread([&defaults] { defaults.setValue(QStringLiteral("weather.on"), true); }).join();
    QTRY_VERIFY_WITH_TIMEOUT(!defaults.lastWriteError().isEmpty(), 20000);
    QVERIFY(!calendar::Notice::shared().text());

    calendar::TesselCalendarWindow window;
    window.resize(1000, 700);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, tessel::test::mustComeMs));
    QVERIFY(window.findChild<calendar::AccessView *>());
    const QString sentence = QString::fromLatin1(noticePlacesFullDisk);
    QTRY_VERIFY_WITH_TIMEOUT(noticePlacesSaying(&window, sentence), 20000);
    QCOMPARE(window.findChild<calendar::AccessView *>()->state(), calendar::AccessView::State::ask);

    world.timeline.advance(calendar::Notice::plainShownMs);
    QVERIFY(!noticePlacesSaying(&window, sentence));
    window.hide();
    world.disk.makeRoom();
    QVERIFY(defaults.sync());
}

// The zone of the week grid's right-hand hours picked from its menu on a full disk, as a person picks
// it: the calendar window says so in a row at its foot that lies over no part of the grid and no control.
// The grid gives the row the height at its foot, and nothing it shows moves (not its hours, not its
// events, not the zone button, not what lies where the pointer let go of the menu's row), as the row
// comes and as it goes.
void tst_SettingsNoticePlaces::theCalendarWindowSaysItUnderTheGrid()
{
    test::HomeWorld::setUpProcess();
    test::HomeWorld world;
    for (int day = 9; day <= 13; ++day)
        for (const int hour : {9, 13, 16})
            world.write(test::HomeEvent(QStringLiteral("e%1-%2").arg(day).arg(hour),
                                        QStringLiteral("Meeting %1 at %2").arg(day).arg(hour),
                                        test::berlin(2026, 3, day, hour),
                                        test::berlin(2026, 3, day, hour + 1)));
    Defaults::standard().setValue(QStringLiteral("clock.owner"), true);
    QVERIFY(Defaults::standard().sync());
    test::FullDisk disk{world.home.home()};
    if (!disk.mounted()) QSKIP(qPrintable(disk.error()));
    Defaults::reopenAll();
    SettingsSaveNotice::install();
    calendar::ShellDelay::Timeline timeline;
    calendar::HomeView::install();
    calendar::HomeView::setLaunchArgumentsForTests(
        QStringList{QStringLiteral("app"), QStringLiteral("-noTour")});
    const auto arguments = qScopeGuard([] { calendar::HomeView::setLaunchArgumentsForTests(std::nullopt); });

    calendar::TesselCalendarWindow window;
    window.resize(1280, 800);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, tessel::test::mustComeMs));
    // The week grid of the wide layout, with Wednesday's events laid out.
    calendar::LandscapeGrid *grid = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((grid = window.findChild<calendar::LandscapeGrid *>()) && grid->isVisible() &&
                                 grid->column(QDate(2026, 3, 11)) &&
                                 grid->column(QDate(2026, 3, 11))->blocks().size() == 3,
                             tessel::test::mustComeMs);
    QVERIFY(grid->zoneButton());
    QApplication::processEvents();

    // Where everything the grid shows stands, in the window.
    const auto frame = [&window](const QWidget *w) { return noticePlacesFrame(w, &window); };
    const auto shown = [&] {
        QStringList places;
        places << QStringLiteral("hours %1").arg(QString::number(frame(grid->hourLines()).y()))
               << QStringLiteral("hour rows %1").arg(grid->hourLines()->height())
               << QStringLiteral("zone button %1,%2")
                      .arg(frame(grid->zoneButton()).x())
                      .arg(frame(grid->zoneButton()).y());
        for (const QDate &day : grid->page().pageDays)
            for (const calendar::EventBlock *block : grid->column(day)->blocks()) {
                const QRect f = frame(block);
                places << QStringLiteral("%1 %2,%3 %4x%5")
                              .arg(block->occurrence().title)
                              .arg(f.x())
                              .arg(f.y())
                              .arg(f.width())
                              .arg(f.height());
            }
        return places;
    };
    const QStringList before = shown();
    const QRect gridBefore = frame(grid);

    // The person opens the zone menu and lets go of the mouse on Tokyo; what lies there once the menu
    // has gone is what a second click would reach.
    QVERIFY(disk.fill());
    QTest::mouseClick(grid->zoneButton(), Qt::LeftButton);
    calendar::CMList *list = grid->zoneButton()->list();
    QTRY_VERIFY(list && list->isVisible());
    const QRect tokyo = list->rowRect(QStringLiteral("zone-Asia/Tokyo"));
    QVERIFY(!tokyo.isEmpty());
    const QPoint pointer = window.mapFromGlobal(list->mapToGlobal(tokyo.center()));
    QVERIFY(window.rect().contains(pointer));
    // What lies under the pointer: the kind of widget, the event it shows if any, and where in it.
    const auto underPointer = [&window, pointer] {
        const QWidget *w = window.childAt(pointer);
        if (!w) return QString();
        const auto *block = qobject_cast<const calendar::EventBlock *>(w);
        const QPoint in = w->mapFrom(&window, pointer);
        return QStringLiteral("%1 %2 at %3,%4")
            .arg(QString::fromLatin1(w->metaObject()->className()),
                 block ? block->occurrence().title : w->objectName())
            .arg(in.x())
            .arg(in.y());
    };
    const QString pointedAt = underPointer();
    QVERIFY(!pointedAt.isEmpty());
    QTest::mouseClick(list, Qt::LeftButton, {}, tokyo.center());
    QTRY_COMPARE(calendar::GridPrefs::read().zoneStored, QStringLiteral("Asia/Tokyo"));

    const QString sentence = QString::fromLatin1(noticePlacesFullDisk);
    QTRY_VERIFY_WITH_TIMEOUT(noticePlacesSaying(&window, sentence), 20000);
    QApplication::processEvents();
    const calendar::NoticeToast *toast = noticePlacesSaying(&window, sentence);
    QVERIFY(toast);
    const QRect said = frame(toast);
    const QString where = QStringLiteral("the notice %1..%2, the grid %3..%4")
                              .arg(said.top())
                              .arg(said.bottom())
                              .arg(frame(grid).top())
                              .arg(frame(grid).bottom());
    // Under the grid, not over it: the grid gave its foot to the row.
    QVERIFY2(!said.intersects(frame(grid)), qPrintable(where));
    QVERIFY2(window.rect().contains(said), qPrintable(where));
    QVERIFY2(frame(grid).height() < gridBefore.height(), qPrintable(where));
    // No control of the window lies under it.
    for (const QWidget *w : window.findChildren<QWidget *>()) {
        if (!w->isVisible() || w == toast || !(w->focusPolicy() & Qt::TabFocus)) continue;
        QVERIFY2(!frame(w).intersects(said),
                 qPrintable(QStringLiteral("%1 \"%2\" at %3..%4 lies under it; %5")
                                .arg(QString::fromLatin1(w->metaObject()->className()), w->accessibleName())
                                .arg(frame(w).top())
                                .arg(frame(w).bottom())
                                .arg(where)));
    }
    // Nothing the grid shows moved, and the pointer is over what it was over.
    QCOMPARE(shown(), before);
    QCOMPARE(underPointer(), pointedAt);

    // Its time over, the notice goes with its row; the grid has its foot back, and still nothing moved.
    timeline.advance(calendar::Notice::plainShownMs);
    QTRY_VERIFY(!noticePlacesSaying(&window, sentence));
    QTRY_COMPARE(frame(grid), gridBefore);
    QCOMPARE(shown(), before);
    QCOMPARE(underPointer(), pointedAt);
    window.hide();
    disk.makeRoom();
    QVERIFY(Defaults::standard().sync());
}

QTEST_MAIN(tst_SettingsNoticePlaces)
#include "tst_SettingsNoticePlaces.moc"
