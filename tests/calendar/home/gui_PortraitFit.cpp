#include "calendar/alerts/HandledSync.h"
#include "calendar/grids/MonthGrid.h"
#include "calendar/home/AgendaList.h"
#include "calendar/home/BottomBar.h"
#include "calendar/home/DupeWorld.h"
#include "calendar/home/HomeButton.h"
#include "calendar/home/HomeView.h"
#include "calendar/home/HomeWindow.h"
#include "calendar/home/HomeWorld.h"
#include "calendar/home/SignInCard.h"
#include "calendar/shell/WindowTestWorld.h"
#include "calendar/understanding/DuplicatesButton.h"
#include "calendar/understanding/DuplicatesCard.h"
#include "support/ScaledRun.h"
#include "support/ShotFolder.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTest>

#include <algorithm>

using namespace tessel;
using namespace tessel::calendar;
using test::HomeWorld;

namespace {
// The room between the month's last row and the agenda, at the least.
constexpr int fitClearance = 6;

// A widget's frame in the home view's coordinates.
QRect fitInHome(const QWidget *widget, const HomeView &home)
{
    return {widget->mapTo(&home, QPoint(0, 0)), widget->size()};
}

// Whether `widget` shows whole: inside each of its ancestors up to `top`, which clip what it paints.
bool fitUncut(const QWidget *widget, const QWidget &top)
{
    for (const QWidget *up = widget->parentWidget(); up; up = up == &top ? nullptr : up->parentWidget())
        if (!up->rect().contains(QRect(widget->mapTo(up, QPoint(0, 0)), widget->size()))) return false;
    return true;
}

// The height the agenda gives its row `at` (its place in the list), measured: to the next row's top.
int fitRowHeight(const AgendaList &agenda, qsizetype at)
{
    const QList<AgendaList::Item> &rows = agenda.rows();
    if (at < 0 || at + 1 >= rows.size()) return 0;
    return agenda.rowTop(rows[at + 1].id).value_or(0) - agenda.rowTop(rows[at].id).value_or(0);
}

// Where today's header and today's first event are in the agenda's list; -1 where there is none.
std::pair<qsizetype, qsizetype> fitToday(const AgendaList &agenda)
{
    const QList<AgendaList::Item> &rows = agenda.rows();
    qsizetype header = -1;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (rows[i].kind == AgendaList::Item::Kind::header && rows[i].today) header = i;
        if (header >= 0 && i > header && rows[i].kind == AgendaList::Item::Kind::event &&
            rows[i].day == rows[header].day)
            return {header, i};
    }
    return {header, -1};
}
} // namespace

// The portrait layout on a real display, as large as the screen lets a window be, as it comes up
// (nothing scrolled): the compact month stays whole above the agenda and none of its drawn rows lies
// over it, and the agenda keeps, above what the bottom bar covers, the room for today's header and a
// row; also when the sign-in card or the card of look-alike events takes room at launch, and also at
// twice the scale, where a 1600 by 1000 screen is 800 by 500 (there the month shows its week alone
// where its six weeks would leave the agenda too little). The sign-in card shows whole with both its
// buttons, and so does the card of look-alikes in the agenda, between what stands above the agenda and
// what the bar covers. Registered again on a 1366 by 768 laptop screen (portrait-laptop.cmake), which at
// twice the scale is 683 by 384: there, with the sign-in card, the card's buttons move beside its message and
// the month gives way to the agenda.
class gui_PortraitFit : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { HomeWorld::setUpProcess(); }
    void monthStaysWholeAboveTheAgenda_data();
    void monthStaysWholeAboveTheAgenda();
    void monthStaysWholeAboveTheAgendaAtTwiceTheScale();
};

void gui_PortraitFit::monthStaysWholeAboveTheAgenda_data()
{
    QTest::addColumn<bool>("signIn");
    QTest::addColumn<bool>("lookAlikes");
    // The sign-in card is the shared invitation store's, and goes once the next world's accounts say so.
    // The look-alikes found for a world are shown until the next world's are: the rows with them run
    // last.
    QTest::addRow("without the cards") << false << false;
    QTest::addRow("with the sign-in card") << true << false;
    QTest::addRow("with the card of look-alikes") << false << true;
    QTest::addRow("with the sign-in card and the card of look-alikes") << true << true;
}

void gui_PortraitFit::monthStaysWholeAboveTheAgenda()
{
    QFETCH(bool, signIn);
    QFETCH(bool, lookAlikes);
    test::WindowWorld web;
    HomeWorld world;
    if (lookAlikes) {
        // Today's meetings, and on the days after a meeting written twice: the card offers to fold them.
        test::writeDupes(world);
    } else {
        const QDate today = world.now.date();
        for (int i = 0; i < 4; ++i) {
            const QDateTime start = test::berlin(today.year(), today.month(), today.day(), 11 + 2 * i);
            world.write(test::HomeEvent(QStringLiteral("today-%1").arg(i),
                                        QStringLiteral("Meeting %1").arg(i), start, start.addSecs(3600)));
        }
    }
    // An account that needs signing in again puts the sign-in card over the month as the window opens.
    web.seedSession(QStringLiteral("sess"), HandledSync::expiryText(world.now.toSecsSinceEpoch() + 3600.0));
    web.web.on("GET", QStringLiteral("/api/calendar/suite"), test::FakeReply::json(R"({"invites":[]})"));
    web.web.on(
        "GET", QStringLiteral("/api/calendar/accounts"),
        test::FakeReply::json(signIn ? R"({"extra":[{"account":"ann.lee@gmail.com","needsReconnect":true}]})"
                                     : R"({"extra":[]})"));
    // The window as tall as the screen's free area under a title bar, and narrower than the wide
    // layout's 900 points.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QSize size(std::min(area.width(), 860), area.height() - 30);
    test::HomeWindow w(world.makeStore(), size);
    QVERIFY(QTest::qWaitForWindowExposed(&w.window, 60000));
    HomeView &home = *w.home;
    QCOMPARE(home.shownLayout(), HomeLayout::Kind::portrait);
    QVERIFY(home.signInCard());
    QTRY_COMPARE(home.signInCard()->isVisible(), signIn);
    QVERIFY(home.monthGrid() && home.agenda() && home.bottomBar());
    AgendaList &list = *home.agenda();
    // The agenda has today's first meeting made and measured, near the now line it opens on (today's
    // header too, unless the card of look-alikes puts it far above), and the card shown.
    const auto measured = [&list](qsizetype at) {
        return at >= 0 && list.rowWidget(list.rows()[at].id) &&
               list.rowWidget(list.rows()[at].id)->height() > 0;
    };
    QTRY_VERIFY_WITH_TIMEOUT(fitToday(list).first >= 0 && measured(fitToday(list).second), 60000);
    if (lookAlikes)
        QTRY_VERIFY_WITH_TIMEOUT(std::any_of(list.rows().cbegin(), list.rows().cend(),
                                             [&list](const AgendaList::Item &item) {
                                                 return item.kind == AgendaList::Item::Kind::duplicates &&
                                                        list.rowWidget(item.id) &&
                                                        list.rowWidget(item.id)->height() > 0;
                                             }),
                                 60000);
    QApplication::processEvents();
    // On the session's usual screen at its scale the six weeks fit; at twice the scale, or on a laptop's
    // screen, they may give way to the week, or the month altogether.
    const QScreen *screen = QGuiApplication::primaryScreen();
    const QSize pixels = (QSizeF(screen->size()) * screen->devicePixelRatio()).toSize();
    const bool scaled = test::ScaledRun::isChild();
    if (pixels == QSize(1600, 1000) && !scaled) QCOMPARE(home.monthGrid()->cells().size(), MonthGrid::rows);

    const test::ShotFolder shots(QStringLiteral("gui_PortraitFit"));
    QVERIFY(
        w.window.grab().save(shots.file(QStringLiteral("%1-%2x%3.png")
                                            .arg(signIn && lookAlikes ? QStringLiteral("sign-in-look-alikes")
                                                 : signIn             ? QStringLiteral("sign-in")
                                                 : lookAlikes         ? QStringLiteral("look-alikes")
                                                                      : QStringLiteral("plain"))
                                            .arg(size.width())
                                            .arg(size.height()))));

    MonthGrid *grid = home.monthGrid();
    QVERIFY(!grid->cells().isEmpty());
    const QRect month = fitInHome(grid, home);
    const QRect slot = fitInHome(grid->parentWidget(), home);
    const QRect agenda = fitInHome(home.agenda(), home);
    const QDate lastDay = grid->cells().last().last().day;
    const QRect lastRow(grid->mapTo(&home, grid->cellRect(lastDay).topLeft()),
                        grid->cellRect(lastDay).size());
    const QString where = QStringLiteral("month %1..%2 in a slot %3..%4, last row %5..%6, agenda %7..%8")
                              .arg(month.top())
                              .arg(month.bottom())
                              .arg(slot.top())
                              .arg(slot.bottom())
                              .arg(lastRow.top())
                              .arg(lastRow.bottom())
                              .arg(agenda.top())
                              .arg(agenda.bottom());
    // Only on a laptop's screen at twice the scale does the month give way, and then to the card.
    const bool monthShown = grid->isVisible();
    QVERIFY2(monthShown || (signIn && pixels == QSize(1366, 768) && scaled), qPrintable(where));
    // And only after the card set its buttons beside its message.
    if (!monthShown) QVERIFY(home.signInCard()->compact());
    if (monthShown) {
        // The month is whole: nothing of it is cut off at its slot's foot, and its last row lies above
        // the agenda, not under it.
        QVERIFY2(slot.contains(month), qPrintable(where));
        QVERIFY2(!lastRow.intersects(agenda), qPrintable(where));
        QVERIFY2(month.bottom() < agenda.top(), qPrintable(where));
        // And stands clear of it: a row the agenda cuts at its top never meets the month's last row.
        QVERIFY2(agenda.top() - lastRow.bottom() > fitClearance, qPrintable(where));
    }
    if (signIn) {
        // The card stands whole above the month (or the agenda), both its buttons inside it.
        const QRect card = fitInHome(home.signInCard(), home);
        QVERIFY2(card.bottom() < (monthShown ? month.top() : agenda.top()), qPrintable(where));
        for (const QWidget *button : {static_cast<const QWidget *>(home.signInCard()->dismissButton()),
                                      static_cast<const QWidget *>(home.signInCard()->showButton())}) {
            QVERIFY(button->isVisible());
            QVERIFY2(card.contains(fitInHome(button, home)), qPrintable(where));
        }
    }

    // The agenda keeps in sight, above the bar, the room for today's header and its first meeting.
    const auto [header, first] = fitToday(list);
    const int needed = fitRowHeight(list, header) + fitRowHeight(list, first);
    const int sight = home.bottomBar()->coverTop() - agenda.top();
    QVERIFY2(
        sight >= needed,
        qPrintable(QStringLiteral("%1; the agenda shows %2 above the bar, today's header and a row take %3")
                       .arg(where)
                       .arg(sight)
                       .arg(needed)));
    if (lookAlikes) {
        // The card of look-alikes shows whole as the window opens: nothing of it under what stands above
        // the agenda, nor under what the bar covers; its rows scroll under its header where it needs more.
        const auto card = [&list]() -> const DuplicatesCard * {
            for (const AgendaList::Item &item : list.rows())
                if (item.kind == AgendaList::Item::Kind::duplicates)
                    return qobject_cast<const DuplicatesCard *>(list.rowWidget(item.id));
            return nullptr;
        };
        QTRY_VERIFY_WITH_TIMEOUT(card() && !card()->moving() &&
                                     card()->height() == card()->heightForWidth(card()->width()),
                                 60000);
        QApplication::processEvents();
        QVERIFY(card());
        const QRect shown = fitInHome(card(), home);
        const int coverTop = home.bottomBar()->coverTop();
        QVERIFY2(shown.top() >= agenda.top() && shown.bottom() < coverTop,
                 qPrintable(QStringLiteral("%1; the card at %2..%3, the bar from %4")
                                .arg(where)
                                .arg(shown.top())
                                .arg(shown.bottom())
                                .arg(coverTop)));
        QVERIFY(card()->plainTitle() && card()->plainTitle()->isVisible());
        // Tab reaches its last control, which its rows scroll to under its header, and the card stays.
        QWidget *more = card()->moreButton();
        QVERIFY(more);
        home.header()->titleButton()->setFocus(Qt::TabFocusReason);
        for (int press = 0; press < 40 && QApplication::focusWidget() != more; ++press)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), more);
        QApplication::processEvents();
        const QRect moved = fitInHome(card(), home);
        QCOMPARE(moved, shown);
        const QRect button = fitInHome(more, home);
        QVERIFY2(fitUncut(more, home) && button.top() >= agenda.top() && button.bottom() < coverTop,
                 qPrintable(QStringLiteral("%1; the card at %2..%3, its button at %4..%5")
                                .arg(where)
                                .arg(moved.top())
                                .arg(moved.bottom())
                                .arg(button.top())
                                .arg(button.bottom())));
    }
    // And, where no card of look-alikes puts today's header far above the now line the list opens on,
    // shows them there.
    if (!lookAlikes) {
        const int coverTop = home.bottomBar()->coverTop();
        for (const qsizetype at : {header, first}) {
            const QWidget *row = list.rowWidget(list.rows()[at].id);
            QVERIFY(row);
            const QRect shown = fitInHome(row, home);
            QVERIFY2(shown.top() >= agenda.top() && shown.bottom() < coverTop,
                     qPrintable(QStringLiteral("%1; row %2 at %3..%4, the bar from %5")
                                    .arg(where)
                                    .arg(list.rows()[at].id)
                                    .arg(shown.top())
                                    .arg(shown.bottom())
                                    .arg(coverTop)));
        }
    }
}

void gui_PortraitFit::monthStaysWholeAboveTheAgendaAtTwiceTheScale()
{
    if (test::ScaledRun::isChild()) QSKIP("this is the child run");
    QVERIFY(test::ScaledRun::passes(QStringLiteral("monthStaysWholeAboveTheAgenda"), 2.0, 120000));
}

QTEST_MAIN(gui_PortraitFit)
#include "gui_PortraitFit.moc"
