#include "calendar/home/HomeState.h"
#include "calendar/home/HomeView.h"
#include "calendar/settings/LaunchClock.h"
#include "calendar/settings/SettingsToggle.h"
#include "calendar/sheets/SettingsColumn.h"
#include "calendar/sheets/SettingsView.h"
#include "calendar/shell/Notice.h"
#include "calendar/shell/NoticeToast.h"
#include "calendar/shell/ShellDelay.h"
#include "calendar/store/EventStore.h"
#include "menubar/clock/MenuBarClock.h"
#include "menubar/feed/FeedTestWorld.h"
#include "menubar/kit/GoldSwitch.h"
#include "menubar/kit/KitLabel.h"
#include "menubar/kit/Row.h"
#include "menubar/panel/PanelButton.h"
#include "menubar/panel/PanelFooter.h"
#include "menubar/panel/PanelView.h"
#include "menubar/presence/AppState.h"
#include "menubar/presence/PersonGate.h"
#include "menubar/settings/AppearanceSettings.h"
#include "menubar/settings/SettingsSaveNotice.h"
#include "menubar/settings/SettingsWindow.h"
#include "menubar/shell/AppDelegate.h"
#include "menubar/shell/MainWindow.h"
#include "menubar/shell/PanelWindow.h"
#include "platform/Defaults.h"
#include "platform/SavedFrame.h"
#include "platform/SystemLog.h"
#include "support/FullDisk.h"
#include "support/PanelTestKit.h"
#include "support/TempHome.h"
#include "support/VdirFixture.h"

#include <QApplication>
#include <QFile>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <thread>

TESSEL_PRIVATE_MOUNTS()

using namespace tessel;
using namespace tessel::menubar;

// A setting changed in the settings window while the disk is full: the switch and the program keep
// the new value for the run, the settings file stays byte for byte, and one log line gives the
// sentence; once there is room again the next change writes it. The person is told at each change, in
// the window or panel it was made in.
class tst_SettingsFullDisk : public QObject
{
    Q_OBJECT
private slots:
    void changeStaysInMemoryAndTheFileAsItWas();
    void theWindowSaysSoAtEachChange();
    void aChangeIsSaidWhereItWasMade_data();
    void aChangeIsSaidWhereItWasMade();
    void thePanelSaysSoAboveItsFooter_data();
    void thePanelSaysSoAboveItsFooter();
    void aFailureAtLaunchIsSaidWhenThePersonLooks_data();
    void aFailureAtLaunchIsSaidWhenThePersonLooks();
};

namespace {
Row *fullDiskRow(QWidget *page, const QString &label)
{
    QApplication::processEvents();
    for (Row *r : page->findChildren<Row *>())
        if (r->isVisibleTo(page) && r->labelWidget()->text() == label) return r;
    return nullptr;
}

// Whether `window` shows `sentence` in a toast the person can see: no sheet or other part of the
// window lies over its middle.
bool fullDiskSaidIn(QWidget *window, const QString &sentence)
{
    if (!window || !window->isVisible()) return false;
    for (calendar::NoticeToast *toast : window->findChildren<calendar::NoticeToast *>()) {
        if (!toast->isVisible() || toast->lines().join(QLatin1Char(' ')) != sentence) continue;
        if (window->childAt(toast->mapTo(window, toast->rect().center())) == toast) return true;
    }
    return false;
}

// Every visible toast of `window` that shows `sentence`.
int fullDiskToasts(QWidget *window, const QString &sentence)
{
    int shown = 0;
    for (calendar::NoticeToast *toast : window->findChildren<calendar::NoticeToast *>())
        if (toast->isVisible() && toast->lines().join(QLatin1Char(' ')) == sentence) ++shown;
    return shown;
}

constexpr const char *fullDiskSentence = "The disk is full: your settings were not saved.";

// The notices' time, run by the test. When it goes, whatever became of the case, every notice still
// shown has had its time and the Settings window (one for the process) is put away, so no case starts
// with an earlier one's notice.
class FullDiskNoticeTime
{
public:
    FullDiskNoticeTime() = default;
    ~FullDiskNoticeTime()
    {
        timeline.advance(calendar::Notice::undoShownMs);
        if (QWidget *window = SettingsWindow::shared().window()) window->hide();
    }
    FullDiskNoticeTime(const FullDiskNoticeTime &) = delete;
    FullDiskNoticeTime &operator=(const FullDiskNoticeTime &) = delete;

    calendar::ShellDelay::Timeline timeline;
};

// Moves the shown Settings window as a person places it, and waits until the frame it keeps is
// written, with every other change made so far. A window manager places the window as it maps it, and
// the frame it keeps from that is written on a later turn of the loop (later still while the folder is
// busy): written once the disk is full, it would begin a run of failures that no change of the
// person's began. A session without a window manager keeps no frame until the window moves.
bool fullDiskFrameKept(QWidget *window)
{
    window->move(window->pos() + QPoint(16, 16));
    const Defaults &defaults = Defaults::standard();
    const QString key = QString::fromLatin1(SettingsWindow::frameKey);
    return QTest::qWaitFor(
        [&] { return !defaults.hasUnsavedChanges() && SavedFrame::load(key) == window->geometry(); },
        tessel::test::mustComeMs);
}

// Keeps every sentence the notices say in `said` while it lives.
class NoticeListener
{
public:
    explicit NoticeListener(QStringList &said)
    {
        calendar::Notice::setAnnouncer([&said](const QString &sentence) { said.append(sentence); });
    }
    ~NoticeListener() { calendar::Notice::setAnnouncer({}); }
    NoticeListener(const NoticeListener &) = delete;
    NoticeListener &operator=(const NoticeListener &) = delete;
};

// What a launch on a full disk starts from: a home holding the calendar's folders and the settings
// ("clock.owner" on) written while there was room, then a small disk of its own mounted over it with
// them and the settings read again from there; the notices' time run by the test once any notice of an
// earlier case has gone, and every sentence said kept. `launch` starts the application as at login,
// with nobody at the keys; what it showed is put away, each notice still shown has its time, and the
// person's gate is given back, when the world goes, whatever became of the case.
class FullDiskLaunch
{
public:
    FullDiskLaunch() = default;
    ~FullDiskLaunch()
    {
        if (!m_delegate) return;
        for (QWidget *widget : QApplication::topLevelWidgets())
            widget->hide();
        m_delegate.reset();
        PersonGate::isActive() = m_personWas;
    }
    FullDiskLaunch(const FullDiskLaunch &) = delete;
    FullDiskLaunch &operator=(const FullDiskLaunch &) = delete;

    AppDelegate &launch()
    {
        m_personWas = PersonGate::isActive();
        PersonGate::isActive() = [] { return false; };
        m_delegate = std::make_unique<AppDelegate>();
        m_delegate->pointer = [] { return QPoint(500, 300); };
        m_delegate->applicationWillFinishLaunching();
        m_delegate->applicationDidFinishLaunching();
        return *m_delegate;
    }

    test::TempHome home;
    const bool calendarsInstalled = test::VdirFixture::install(calendar::EventStore::mainRoot());
    const bool settingsWritten = [] {
        Defaults::standard().setValue(QStringLiteral("clock.owner"), true);
        return Defaults::standard().sync();
    }();
    test::FullDisk disk{home.home(), 4 * 1024 * 1024};
    const bool settingsOnTheDisk = disk.mounted() && [] {
        Defaults::reopenAll();
        return true;
    }();
    const bool earlierNoticeGone =
        settingsOnTheDisk &&
        QTest::qWaitFor([] { return !calendar::Notice::shared().text(); }, tessel::test::mustComeMs);
    FullDiskNoticeTime time;
    QStringList said;

private:
    NoticeListener m_listening{said};
    std::function<bool()> m_personWas;
    std::unique_ptr<AppDelegate> m_delegate;
};
} // namespace

void tst_SettingsFullDisk::changeStaysInMemoryAndTheFileAsItWas()
{
    test::TempHome home;
    Defaults &defaults = Defaults::standard();
    defaults.setValue(QStringLiteral("clock.owner"), true);
    QVERIFY(defaults.sync());
    const QString file = defaults.filePath();
    test::FullDisk disk(home.home());
    if (!disk.mounted()) QSKIP(qPrintable(disk.error()));
    Defaults::reopenAll();
    QVERIFY(disk.fill());
    const QMap<QString, QByteArray> before = disk.files();
    QVERIFY(before.contains(file));
    QStringList logged;
    SystemLog::setTap([&logged](const QString &line) {
        if (line.startsWith(QLatin1String("settings:"))) logged.append(line);
    });

    const std::unique_ptr<AppState> state = AppState::makeForTesting();
    AppearanceSettings page(*state);
    page.show();
    const QString label = QStringLiteral("Show the next meeting in the menu bar");
    QVERIFY(fullDiskRow(&page, label));
    QTest::mouseClick(fullDiskRow(&page, label)->trailing(), Qt::LeftButton);
    // The write due on the next turn of the loop, made now.
    const bool synced = defaults.sync();
    QCOMPARE(disk.files(), before);
    QVERIFY(!synced);
    const QString sentence = QStringLiteral("The disk is full: defaults.json was not saved.");
    QCOMPARE(defaults.lastWriteError(), sentence);
    // The program goes on with the change.
    QCOMPARE(defaults.boolValue(QLatin1String(MenuBarClock::pillKey)), std::optional<bool>(false));
    QVERIFY(!qobject_cast<GoldSwitch *>(fullDiskRow(&page, label)->trailing())->isChecked());
    QVERIFY(!fullDiskRow(&page, QStringLiteral("Countdown")));
    // A second change on the full disk: still the file as it was, and no second line.
    QTest::mouseClick(fullDiskRow(&page, label)->trailing(), Qt::LeftButton);
    QVERIFY(!defaults.sync());
    QCOMPARE(disk.files(), before);
    QCOMPARE(
        logged,
        QStringList{QStringLiteral("settings: %1 Its changes stay in memory for this run.").arg(sentence)});

    // Room again: the next write carries every change made meanwhile.
    disk.makeRoom();
    QTest::mouseClick(fullDiskRow(&page, label)->trailing(), Qt::LeftButton);
    QVERIFY(defaults.sync());
    QVERIFY(defaults.lastWriteError().isEmpty());
    const std::optional<QVariantMap> written = Defaults::parse(disk.files().value(file));
    QVERIFY(written);
    QCOMPARE(written->value(QLatin1String(MenuBarClock::pillKey)), QVariant(false));
    QCOMPARE(written->value(QStringLiteral("clock.owner")), QVariant(true));
    SystemLog::setTap({});
}

// The settings window on a full disk: a change that cannot be saved is said at the window's foot, as a
// refused event save is in the calendar window, at each change; the retries of the same changes say
// nothing. A change saved ends the run, and the next failure is said again.
void tst_SettingsFullDisk::theWindowSaysSoAtEachChange()
{
    test::TempHome home;
    Defaults &defaults = Defaults::standard();
    defaults.setValue(QStringLiteral("clock.owner"), true);
    QVERIFY(defaults.sync());
    test::FullDisk disk(home.home());
    if (!disk.mounted()) QSKIP(qPrintable(disk.error()));
    Defaults::reopenAll();
    FullDiskNoticeTime time;
    SettingsSaveNotice::install(); // as the application does at launch
    QStringList said;
    const NoticeListener listening(said);
    SettingsWindow::shared().show(SettingsTab::appearance);
    QWidget *window = SettingsWindow::shared().window();
    QVERIFY(QTest::qWaitForWindowExposed(window, tessel::test::mustComeMs));
    auto *toast = window->findChild<calendar::NoticeToast *>();
    QVERIFY(toast);
    QVERIFY(!toast->isVisible());
    QVERIFY2(fullDiskFrameKept(window), "the frame the window keeps was not written");
    QVERIFY(disk.fill());
    const QMap<QString, QByteArray> before = disk.files();
    const QString label = QStringLiteral("Show the next meeting in the menu bar");
    const QString sentence = QStringLiteral("The disk is full: your settings were not saved.");

    QVERIFY(fullDiskRow(window, label));
    QTest::mouseClick(fullDiskRow(window, label)->trailing(), Qt::LeftButton);
    // The write due on the next turn of the loop fails, and the window says so.
    QTRY_VERIFY_WITH_TIMEOUT(toast->isVisible(), 20000);
    QCOMPARE(toast->accessibleName(), sentence);
    QCOMPARE(toast->lines().join(QLatin1Char(' ')), sentence);
    QCOMPARE(said, QStringList{sentence});
    QCOMPARE(disk.files(), before);

    // A second change on the full disk is said again; the retries the quit makes say nothing more.
    QTest::mouseClick(fullDiskRow(window, label)->trailing(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(said.size(), 2, 20000);
    QCOMPARE(said.last(), sentence);
    QVERIFY(!defaults.sync());
    QVERIFY(!defaults.sync());
    QCoreApplication::processEvents();
    QCOMPARE(said.size(), 2);
    QCOMPARE(disk.files(), before);

    // Room again: the next change is saved, and a later failure is a new run, said again.
    disk.makeRoom();
    QTest::mouseClick(fullDiskRow(window, label)->trailing(), Qt::LeftButton);
    QVERIFY(defaults.sync());
    QVERIFY(defaults.lastWriteError().isEmpty());
    QCoreApplication::processEvents();
    QCOMPARE(said.size(), 2);
    QVERIFY(disk.fill());
    QTest::mouseClick(fullDiskRow(window, label)->trailing(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(said.size(), 3, 20000);
    QCOMPARE(said.last(), sentence);
    // Its time over, the notice goes.
    time.timeline.advance(calendar::Notice::plainShownMs);
    QCOMPARE(fullDiskToasts(window, sentence), 0);
}

void tst_SettingsFullDisk::aChangeIsSaidWhereItWasMade_data()
{
    QTest::addColumn<QString>("where");
    QTest::addRow("the calendar window's settings sheet") << "calendar window";
    QTest::addRow("the settings window") << "settings window";
}

// The calendar window and the settings window open side by side on a full disk, after the run's first
// failure was said: each change the person makes is said at the foot of the window it was made in (in
// the calendar window above its settings sheet), and not in the other; again when the first notice has
// gone. A change the program makes meanwhile, or the frame a window keeps as the person opens it, says
// nothing more.
void tst_SettingsFullDisk::aChangeIsSaidWhereItWasMade()
{
    QFETCH(QString, where);
    FullDiskLaunch world;
    QVERIFY(world.calendarsInstalled);
    QVERIFY(world.settingsWritten);
    if (!world.disk.mounted()) QSKIP(qPrintable(world.disk.error()));
    QVERIFY2(world.earlierNoticeGone, "a notice of an earlier case is still shown");
    Defaults &defaults = Defaults::standard();
    const QStringList &said = world.said;
    calendar::LaunchClock::_resetForTests();
    AppDelegate &delegate = world.launch();

    // The calendar window opens; the disk fills, and a change the program makes (on a worker, where no
    // person acts) begins the run of failures, said once.
    delegate.showMainWindow();
    QWidget *calendarWindow = delegate.window();
    QVERIFY(calendarWindow);
    QVERIFY(QTest::qWaitForWindowExposed(calendarWindow, tessel::test::mustComeMs));
    QTRY_VERIFY_WITH_TIMEOUT(calendarWindow->findChild<calendar::HomeView *>(), 20000);
    // Its launch done: the time it took is kept before any key is pressed.
    QTRY_VERIFY_WITH_TIMEOUT(defaults.contains(QLatin1String(calendar::LaunchClock::key)), 20000);
    QVERIFY(defaults.sync());
    QVERIFY(world.disk.fill());
    const QString sentence = QString::fromLatin1(fullDiskSentence);
    const QString programKey = QStringLiteral("test.written.by.the.program");
    const auto programChange = [&defaults, &programKey](int value) {
        std::thread([&defaults, &programKey, value] { defaults.setValue(programKey, value); }).join();
    };
    programChange(0);
    QTRY_VERIFY_WITH_TIMEOUT(!defaults.lastWriteError().isEmpty(), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(said.size(), 1, 20000);
    world.time.timeline.advance(calendar::Notice::plainShownMs);
    QVERIFY(!fullDiskSaidIn(calendarWindow, sentence));

    // The person opens the Settings window from the calendar window's keys: the frame it keeps in the
    // settings could not be saved either, but it is no setting they changed, and nothing is said.
    calendarWindow->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(calendarWindow, tessel::test::mustComeMs));
    QTest::keyClick(calendarWindow, Qt::Key_Comma, Qt::ControlModifier);
    QWidget *settingsWindow = SettingsWindow::shared().window();
    QVERIFY(settingsWindow && settingsWindow->isVisible());
    // The window manager places it while what the key set going has not all run yet.
    QVERIFY(!defaults.contains(QLatin1String(SettingsWindow::frameKey)));
    settingsWindow->move(settingsWindow->pos() + QPoint(16, 16));
    QVERIFY(defaults.contains(QLatin1String(SettingsWindow::frameKey)));
    QVERIFY(QTest::qWaitForWindowExposed(settingsWindow, tessel::test::mustComeMs));
    QVERIFY(!defaults.sync());
    QCoreApplication::processEvents();
    QCOMPARE(said.size(), 1);
    SettingsWindow::shared().show(SettingsTab::general);
    const QString shade = QStringLiteral("Shade weekends");
    QVERIFY(fullDiskRow(settingsWindow, shade));
    // And the calendar window's settings sheet.
    calendarWindow->findChild<calendar::HomeView *>()->state().setSheet(calendar::HomeState::Sheet::settings);
    QTRY_VERIFY_WITH_TIMEOUT(calendarWindow->findChild<calendar::SettingsView *>(), 20000);
    auto *sheet = calendarWindow->findChild<calendar::SettingsView *>();
    QTRY_VERIFY(sheet->isVisible());
    QVERIFY(!defaults.sync());
    QCoreApplication::processEvents();
    QCOMPARE(said.size(), 1);
    QVERIFY(!fullDiskSaidIn(settingsWindow, sentence));

    QWidget *here = where == QLatin1String("calendar window") ? calendarWindow : settingsWindow;
    QWidget *there = here == calendarWindow ? settingsWindow : calendarWindow;
    const auto change = [&] {
        if (here == calendarWindow)
            QTest::mouseClick(sheet->column()->expandedToggle(), Qt::LeftButton, {},
                              sheet->column()->expandedToggle()->rect().center());
        else
            QTest::mouseClick(fullDiskRow(settingsWindow, shade)->trailing(), Qt::LeftButton);
    };
    for (int round = 1; round <= 2; ++round) {
        // The person changes a setting: said where it was made, and there alone.
        change();
        QTRY_VERIFY_WITH_TIMEOUT(fullDiskSaidIn(here, sentence), 20000);
        QCOMPARE(said.size(), 1 + round);
        QCOMPARE(said.last(), sentence);
        QCOMPARE(fullDiskToasts(there, sentence), 0);
        // The program's own change, and a retry, while the disk is still full: nothing more is said.
        programChange(round);
        QVERIFY(!defaults.sync());
        QCoreApplication::processEvents();
        QCOMPARE(said.size(), 1 + round);
        // The notice has its time and goes.
        world.time.timeline.advance(calendar::Notice::plainShownMs);
        QVERIFY(!fullDiskSaidIn(here, sentence));
    }
}

void tst_SettingsFullDisk::thePanelSaysSoAboveItsFooter_data()
{
    QTest::addColumn<int>("screenHeight");
    QTest::addRow("room to grow") << 4000;
    QTest::addRow("a small screen: the panel scrolls, at its foot") << 480;
}

// The tray panel on a full disk: alerts turned on from its footer cannot be saved, and the panel says
// so in a row of its own above the footer, over none of its controls. With room it grows by the row;
// on a small screen, where it scrolls, the notice and the footer are both in sight.
void tst_SettingsFullDisk::thePanelSaysSoAboveItsFooter()
{
    QFETCH(int, screenHeight);
    test::resetPanelTest();
    test::FeedWorld world;
    Defaults &defaults = Defaults::standard();
    defaults.setValue(QStringLiteral("menubar.panel"), QStringLiteral("month"));
    world.seedSession(QStringLiteral("sess-1"), QStringLiteral("ada@example.com"), 4102444800.0);
    world.feed.setSignIn(SignIn::signedIn(QStringLiteral("ada@example.com")));
    const std::unique_ptr<AppState> state = AppState::makeForTesting();
    state->setMacOn(false);
    QVERIFY(defaults.sync());
    test::FullDisk disk(world.home.home(), 4 * 1024 * 1024);
    if (!disk.mounted()) QSKIP(qPrintable(disk.error()));
    Defaults::reopenAll();
    SettingsSaveNotice::install(); // as the application does at launch
    QTRY_VERIFY_WITH_TIMEOUT(!calendar::Notice::shared().text(), 20000);
    calendar::ShellDelay::Timeline timeline;
    QStringList said;
    const NoticeListener listening(said);

    // The panel as the application places it: as tall as its view, as far as the screen lets it.
    PanelWindow window(false);
    auto *view = new PanelView(world.feed, *state, [] {});
    window.setView(view);
    window.onViewResized = [&window, screenHeight] { window.resize(window.panelSize(screenHeight)); };
    window.resize(window.panelSize(screenHeight));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, tessel::test::mustComeMs));
    QCOMPARE(window.scrolls(), screenHeight < 4000);
    QScrollBar *bar = window.scrollArea()->verticalScrollBar();
    // On the small screen the person scrolls down to the footer.
    bar->setValue(bar->maximum());
    QVERIFY(view->footer()->showsNotice());
    PanelButton *turnOn = view->footer()->button(QStringLiteral("Turn on"));
    QVERIFY(turnOn);

    QVERIFY(disk.fill());
    test::click(turnOn);
    const QString sentence = QString::fromLatin1(fullDiskSentence);
    QTRY_VERIFY_WITH_TIMEOUT(fullDiskToasts(&window, sentence) == 1, 20000);
    QCOMPARE(said, QStringList{sentence});
    QVERIFY(!view->footer()->showsNotice());
    calendar::NoticeToast *toast = nullptr;
    for (calendar::NoticeToast *t : window.findChildren<calendar::NoticeToast *>())
        if (t->isVisible()) toast = t;
    QVERIFY(toast);
    const auto inWindow = [&window](const QWidget *widget) {
        return QRect(widget->mapTo(&window, QPoint(0, 0)), widget->size());
    };
    const QRect shown = inWindow(toast);
    const QRect sight = inWindow(window.scrollArea()->viewport());
    // In sight, whole, and over none of the panel's controls: the footer's buttons least of all, which
    // are in sight below it.
    QVERIFY(sight.contains(shown));
    const QList<QWidget *> controls = view->focusOrder();
    QVERIFY(controls.contains(view->footer()->button(QStringLiteral("Open Tessel Calendar"))));
    QVERIFY(controls.contains(view->footer()->button(QStringLiteral("gear"))));
    for (QWidget *control : controls) {
        const QRect at = inWindow(control);
        QVERIFY2(!at.intersects(shown),
                 qPrintable(control->objectName() + QLatin1Char(' ') + control->accessibleName() +
                            QStringLiteral(" lies under it")));
        // With room, nothing is pushed out of the panel; scrolling, the footer stays in sight.
        if (!window.scrolls() || view->footer()->isAncestorOf(control))
            QVERIFY2(sight.contains(at), qPrintable(control->accessibleName()));
    }
    QCOMPARE(window.scrolls(), screenHeight < 4000);
    // It goes after its time, and the panel takes its height back.
    const int viewWith = view->height();
    timeline.advance(calendar::Notice::plainShownMs);
    QCOMPARE(fullDiskToasts(&window, sentence), 0);
    QTRY_VERIFY(view->height() < viewWith);
    window.hide();
}

void tst_SettingsFullDisk::aFailureAtLaunchIsSaidWhenThePersonLooks_data()
{
    QTest::addColumn<QString>("where");
    QTest::addRow("the tray panel") << "panel";
    QTest::addRow("the calendar window") << "calendar window";
    QTest::addRow("the settings window") << "settings window";
}

// A launch at login on a full disk: the settings it changes cannot be saved while only the tray icon
// shows. The person is told when they first look (the tray panel or a window), not into the void at
// launch; and once there is room again the changes are saved with nothing more done.
void tst_SettingsFullDisk::aFailureAtLaunchIsSaidWhenThePersonLooks()
{
    QFETCH(QString, where);
    FullDiskLaunch world;
    QVERIFY(world.calendarsInstalled);
    QVERIFY(world.settingsWritten);
    if (!world.disk.mounted()) QSKIP(qPrintable(world.disk.error()));
    QVERIFY(world.disk.fill());
    QVERIFY2(world.earlierNoticeGone, "a notice of an earlier case is still shown");
    Defaults &defaults = Defaults::standard();
    const QString file = defaults.filePath();
    const QStringList &said = world.said;
    AppDelegate &delegate = world.launch();

    // A setting the launch changes, due on the loop's next turn: the disk refuses it.
    defaults.setValue(QStringLiteral("weather.on"), true);
    QTRY_VERIFY_WITH_TIMEOUT(!defaults.lastWriteError().isEmpty(), 20000);
    // Long past the time any notice shows; no window was there to show one.
    world.time.timeline.advance(2 * calendar::Notice::undoShownMs);
    QVERIFY(!delegate.window() || !delegate.window()->isVisible());
    QVERIFY(said.isEmpty());

    // The person looks.
    QWidget *looked = nullptr;
    if (where == QLatin1String("panel")) {
        delegate.togglePanel();
        looked = delegate.panel();
    } else if (where == QLatin1String("calendar window")) {
        delegate.showMainWindow();
        looked = delegate.window();
    } else {
        SettingsWindow::shared().show(SettingsTab::appearance);
        looked = SettingsWindow::shared().window();
    }
    QVERIFY(looked);
    const QString sentence = QStringLiteral("The disk is full: your settings were not saved.");
    const auto toldThere = [&] {
        for (const calendar::NoticeToast *toast : looked->findChildren<calendar::NoticeToast *>())
            if (toast->isVisible() && toast->lines().join(QLatin1Char(' ')) == sentence) return true;
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(toldThere(), 20000);
    QCOMPARE(said, QStringList{sentence});

    // Room again: what the launch changed is saved without another change.
    world.disk.makeRoom();
    const auto saved = [&] {
        QFile f(file);
        const std::optional<QVariantMap> values =
            Defaults::parse(f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray());
        return values && values->value(QStringLiteral("weather.on")) == QVariant(true);
    };
    QTRY_VERIFY_WITH_TIMEOUT(saved(), 20000);
    QVERIFY(defaults.lastWriteError().isEmpty());
    QCOMPARE(said, QStringList{sentence});
    world.time.timeline.advance(calendar::Notice::plainShownMs);
    QVERIFY(!calendar::Notice::shared().text());
}

QTEST_MAIN(tst_SettingsFullDisk)
#include "tst_SettingsFullDisk.moc"
