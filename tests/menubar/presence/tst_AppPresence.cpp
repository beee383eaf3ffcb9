/*
 * Checks the presence rules as plain functions over tables, then whole AppPresence objects made by
 * makeForTesting() in a temporary home. QTest runs init() and cleanup() around each test function
 * and each data row, so a row starts with its own home, an empty log, the accessory policy and a
 * short activation window. Results are read from outside the object: from Defaults, the shared
 * Activation, signals, the log tap, and callbacks such as openMainWindow that a test replaces with
 * a counter. Tests about a person's presence set PersonGate::isActive(), start the action, and
 * turn the event loop until the gate's wait is over before they check anything.
 */
#include "calendar/shell/SheetHost.h"
#include "menubar/presence/AppPresence.h"
#include "menubar/presence/PersonGate.h"
#include "platform/Activation.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/SystemLog.h"
#include "support/TempHome.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace tessel;
using namespace tessel::menubar;

// The tray-or-taskbar presence: the pure rules, the one-time migration, the activation policy as
// windows come and go, the choice and its side effects, and the launch and reopen decisions.
class tst_AppPresence : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void resolve_data();
    void resolve();
    void wantsRegular_data();
    void wantsRegular();
    void acceptsReopen_data();
    void acceptsReopen();
    void migration_data();
    void migration();
    void policyFollowsWindows();
    void settingTheSameChoiceDoesNothing();
    void choiceShowsAndHidesTheTrayIcon();
    void showInMenuMarksTheChoice();
    void closeItemPutsTheSheetAwayFirst();
    void launchBuildsTheMenuBarOnTheNextTurn();
    void menuBarAskedForBeforeTheTurnIsBuiltAtOnce();
    void reopen_data();
    void reopen();
    void launchOpensTheWindowOnlyForAPerson_data();
    void launchOpensTheWindowOnlyForAPerson();
    void activationWindowIsTheDesignsUnlessSet();
    void loginSwitch();

private:
    // Turns the event loop until a wait for a person that began before this call has ended; its
    // window is shortened for the tests (the design's 1.5 s is checked in its own case).
    static void waitOutTheActivationWindow();
    // Lives for one test function or row. Several tests depend on finding no presence keys stored:
    // settingTheSameChoiceDoesNothing, for one, takes the menu bar as the starting choice.
    std::unique_ptr<test::TempHome> m_home;
    // The lines the log tap has received since init(). reopen() compares the whole list, so an
    // unexpected extra line fails it too.
    QStringList m_log;
    // PersonGate::isActive() hands out a reference to a replaceable function that outlives the
    // test; this copy lets cleanup() put the earlier one back.
    std::function<bool()> m_savedActive;
};

namespace {
// Stands in for the default of 1500 ms, so a row that has to wait takes about an eighth of a
// second.
constexpr std::chrono::milliseconds testActivationWindow{120};
}

void tst_AppPresence::waitOutTheActivationWindow()
{
    // A timer of the same length started later fires after the gate's own.
    bool ended = false;
    QTimer::singleShot(PersonGate::activationWindow(), qApp, [&ended] { ended = true; });
    QTRY_VERIFY(ended);
    // One more pass delivers whatever the gate's timeout queued, so the caller's counters are
    // final when it compares them.
    QCoreApplication::processEvents();
}

void tst_AppPresence::init()
{
    m_home = std::make_unique<test::TempHome>();
    m_log.clear();
    SystemLog::setTap([this](const QString &line) { m_log.append(line); });
    m_savedActive = PersonGate::isActive();
    // Activation is shared by the whole process. Without this, a policy left at regular by an
    // earlier test would fail the first check of policyFollowsWindows.
    Activation::shared().setPolicy(Activation::Policy::accessory);
    PersonGate::setActivationWindowForTesting(testActivationWindow);
}

void tst_AppPresence::cleanup()
{
    // The tap captures this and writes to m_log, so it is taken out after each test and does not
    // outlast the object.
    SystemLog::setTap({});
    PersonGate::isActive() = m_savedActive;
    // An empty value brings back the default length, as activationWindowIsTheDesignsUnlessSet
    // shows.
    PersonGate::setActivationWindowForTesting({});
    m_home.reset();
}

// The stored number counts only together with the mark. Without it the answer is the menu bar,
// even for a stored 1, and the marker has to be written; with it, 1 means Dock only and the other
// values here, 0, 2 and nothing, mean the menu bar.
void tst_AppPresence::resolve_data()
{
    QTest::addColumn<std::optional<qint64>>("stored");
    QTest::addColumn<bool>("migrated");
    QTest::addColumn<PresenceChoice>("choice");
    QTest::addColumn<bool>("writeMarker");
    QTest::addRow("new installation") << std::optional<qint64>() << false << PresenceChoice::menuBar << true;
    QTest::addRow("dock stored before the mark")
        << std::optional<qint64>(1) << false << PresenceChoice::menuBar << true;
    QTest::addRow("dock stored with the mark")
        << std::optional<qint64>(1) << true << PresenceChoice::dockOnly << false;
    QTest::addRow("menu bar with the mark")
        << std::optional<qint64>(0) << true << PresenceChoice::menuBar << false;
    QTest::addRow("2 with the mark") << std::optional<qint64>(2) << true << PresenceChoice::menuBar << false;
    QTest::addRow("nothing with the mark")
        << std::optional<qint64>() << true << PresenceChoice::menuBar << false;
}

void tst_AppPresence::resolve()
{
    QFETCH(std::optional<qint64>, stored);
    QFETCH(bool, migrated);
    QFETCH(PresenceChoice, choice);
    QFETCH(bool, writeMarker);
    // The outer parentheses keep the comma inside the braces from splitting the macro's arguments.
    QCOMPARE(PresenceRules::resolve(stored, migrated), (PresenceRules::Resolved{choice, writeMarker}));
}

// Dock only is regular at zero windows as well; the menu bar choice becomes regular as soon as one
// window is there.
void tst_AppPresence::wantsRegular_data()
{
    QTest::addColumn<PresenceChoice>("choice");
    QTest::addColumn<int>("windows");
    QTest::addColumn<bool>("regular");
    QTest::addRow("menu bar, no window") << PresenceChoice::menuBar << 0 << false;
    QTest::addRow("menu bar, a window") << PresenceChoice::menuBar << 1 << true;
    QTest::addRow("dock only, no window") << PresenceChoice::dockOnly << 0 << true;
    QTest::addRow("dock only, two windows") << PresenceChoice::dockOnly << 2 << true;
}

void tst_AppPresence::wantsRegular()
{
    QFETCH(PresenceChoice, choice);
    QFETCH(int, windows);
    QFETCH(bool, regular);
    QCOMPARE(PresenceRules::wantsRegular(choice, windows), regular);
}

void tst_AppPresence::acceptsReopen_data()
{
    QTest::addColumn<double>("age");
    QTest::addColumn<bool>("active");
    QTest::addColumn<bool>("accepted");
    QTest::addRow("10 s, inactive") << 10.0 << false << false;
    QTest::addRow("10 s, active") << 10.0 << true << true;
    // The limit itself is accepted: at 30.0 s an inactive application passes, while at 10 s it
    // passes only when active.
    QTest::addRow("exactly 30 s, inactive") << 30.0 << false << true;
    QTest::addRow("40 s, inactive") << 40.0 << false << true;
}

void tst_AppPresence::acceptsReopen()
{
    QFETCH(double, age);
    QFETCH(bool, active);
    QFETCH(bool, accepted);
    QCOMPARE(PresenceRules::acceptsReopen(age, active), accepted);
}

// Runs the same rules through real storage. An invalid QVariant stands for a key the row does not
// set, and a storedAfter of -1 means that no integer could be read back.
void tst_AppPresence::migration_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QVariant>("mark");
    QTest::addColumn<PresenceChoice>("choice");
    QTest::addColumn<qint64>("storedAfter");
    QTest::addRow("no keys") << QVariant() << QVariant() << PresenceChoice::menuBar << qint64(0);
    QTest::addRow("1 without the mark is moved back")
        << QVariant(1) << QVariant() << PresenceChoice::menuBar << qint64(0);
    QTest::addRow("1 with the mark") << QVariant(1) << QVariant(true) << PresenceChoice::dockOnly
                                     << qint64(1);
    // With the mark present nothing is corrected on disk: 2 is treated as the menu bar but stays
    // 2.
    QTest::addRow("2 with the mark") << QVariant(2) << QVariant(true) << PresenceChoice::menuBar << qint64(2);
    // A text is not converted to a number. "1" is therefore no integer at all, the choice falls to
    // the menu bar, and value_or(-1) yields the -1 expected here.
    QTest::addRow("a text with the mark")
        << QVariant(QStringLiteral("1")) << QVariant(true) << PresenceChoice::menuBar << qint64(-1);
}

void tst_AppPresence::migration()
{
    QFETCH(QVariant, stored);
    QFETCH(QVariant, mark);
    QFETCH(PresenceChoice, choice);
    QFETCH(qint64, storedAfter);
    Defaults &d = Defaults::standard();
    d.setValue(QString::fromLatin1(PresenceRules::key), stored);
    d.setValue(QString::fromLatin1(PresenceRules::migratedKey), mark);
    // The keys have to be stored before this call, because the object reads and migrates them
    // while it is being made.
    auto presence = AppPresence::makeForTesting();
    QCOMPARE(presence->choice(), choice);
    QCOMPARE(d.intValue(QString::fromLatin1(PresenceRules::key)).value_or(-1), storedAfter);
    QCOMPARE(d.boolValue(QString::fromLatin1(PresenceRules::migratedKey)), std::optional<bool>(true));
    // The next start keeps what the first one resolved.
    QCOMPARE(AppPresence::makeForTesting()->choice(), choice);
}

void tst_AppPresence::policyFollowsWindows()
{
    auto presence = AppPresence::makeForTesting();
    presence->launch();
    QCOMPARE(Activation::shared().policy(), Activation::Policy::accessory);

    // A popup, a tool window and a frameless window are all visible here, yet none of them may
    // count as a window that makes the application regular.
    QWidget panel(nullptr, Qt::Popup | Qt::FramelessWindowHint);
    panel.resize(200, 100);
    panel.show();
    QWidget tool(nullptr, Qt::Tool);
    tool.show();
    QWidget frameless(nullptr, Qt::Window | Qt::FramelessWindowHint);
    frameless.show();
    // Nothing is expected to change, so there is no condition to poll for; the fixed wait gives a
    // wrong update time to show itself before the checks.
    QTest::qWait(20);
    QCOMPARE(presence->visibleWindowCount(), 0);
    QCOMPARE(Activation::shared().policy(), Activation::Policy::accessory);

    QWidget window;
    window.resize(300, 200);
    window.show();
    // The policy may follow the window only after some events have run, hence the retrying
    // compare. Once it has changed, the count can be checked directly.
    QTRY_COMPARE(Activation::shared().policy(), Activation::Policy::regular);
    QCOMPARE(presence->visibleWindowCount(), 1);
    // A minimized window still counts, so the application must not drop back to accessory while
    // its only window is minimized.
    window.showMinimized();
    QTest::qWait(20);
    QCOMPARE(presence->visibleWindowCount(), 1);
    QCOMPARE(Activation::shared().policy(), Activation::Policy::regular);
    window.close();
    QTRY_COMPARE(Activation::shared().policy(), Activation::Policy::accessory);

    // With no window left, the choice alone decides. The compares follow directly, without an
    // event loop turn, so set() has to apply the policy before it returns.
    presence->set(PresenceChoice::dockOnly);
    QCOMPARE(Activation::shared().policy(), Activation::Policy::regular);
    presence->set(PresenceChoice::menuBar);
    QCOMPARE(Activation::shared().policy(), Activation::Policy::accessory);
}

void tst_AppPresence::settingTheSameChoiceDoesNothing()
{
    auto presence = AppPresence::makeForTesting();
    // The spies are attached after the object is made, because a first start writes the migrated
    // choice and the mark, and those writes would be counted as well.
    QSignalSpy posted(presence.get(), &AppPresence::appPresenceChanged);
    QSignalSpy written(&Defaults::standard(), &Defaults::changed);
    presence->set(PresenceChoice::menuBar);
    presence->pick(0);
    presence->pick(2); // no such choice
    QCOMPARE(posted.size(), 0);
    QCOMPARE(written.size(), 0);
    // The index passed to pick() matches the stored number: 1 is Dock only and is written as 1. It
    // is the first call here that changes anything, so exactly one signal is expected.
    presence->pick(1);
    QCOMPARE(posted.size(), 1);
    QCOMPARE(presence->choice(), PresenceChoice::dockOnly);
    QCOMPARE(Defaults::standard().intValue(QString::fromLatin1(PresenceRules::key)),
             std::optional<qint64>(1));
}

void tst_AppPresence::choiceShowsAndHidesTheTrayIcon()
{
    Defaults::standard().setValue(QString::fromLatin1(PresenceRules::key), 1);
    // Without the mark the stored 1 would be migrated back to the menu bar, and the test would not
    // start from Dock only.
    Defaults::standard().setValue(QString::fromLatin1(PresenceRules::migratedKey), true);
    auto presence = AppPresence::makeForTesting();
    QList<bool> shown;
    // Set before didFinishLaunching(), since that call already reports the first visibility.
    presence->setStatusItemVisible = [&shown](bool visible) { shown.append(visible); };
    presence->openWindowOnFirstRun = false;
    presence->didFinishLaunching();
    QCOMPARE(shown, QList<bool>{false}); // Dock only hides the icon when launching finishes
    presence->set(PresenceChoice::menuBar);
    presence->set(PresenceChoice::dockOnly);
    QCOMPARE(shown, (QList<bool>{false, true, false}));
}

void tst_AppPresence::showInMenuMarksTheChoice()
{
    auto presence = AppPresence::makeForTesting();
    QMenu *menu = presence->showInMenu(nullptr);
    // The menu is made without a parent, so the test has to delete it; the pointer does so even
    // when a check returns early.
    std::unique_ptr<QMenu> owner(menu);
    QCOMPARE(menu->title(), QStringLiteral("Show In"));
    QCOMPARE(menu->actions().size(), 2);
    QCOMPARE(menu->actions().at(0)->text(), QStringLiteral("Menu bar"));
    QCOMPARE(menu->actions().at(1)->text(), QStringLiteral("Dock only"));
    QVERIFY(menu->actions().at(0)->isChecked());
    presence->set(PresenceChoice::dockOnly);
    // The menu is never opened here, so the signal is sent by hand. The marks are looked at only
    // afterwards, which allows the menu to refresh them on opening.
    emit menu->aboutToShow();
    QVERIFY(menu->actions().at(1)->isChecked());
    QVERIFY(!menu->actions().at(0)->isChecked());
    // The items work in the other direction too: triggering the first one changes the choice held
    // by the presence object.
    menu->actions().at(0)->trigger();
    QCOMPARE(presence->choice(), PresenceChoice::menuBar);

    presence->launch();
    QMenuBar *bar = presence->mainMenu();
    QVERIFY(bar);
    QStringList titles;
    for (QAction *a : bar->actions())
        titles.append(a->text());
    QCOMPARE(titles, (QStringList{"Tessel Calendar", "Edit", "Window", "Help"}));
    // A later launch keeps the menu it has.
    presence->launch();
    QCOMPARE(presence->mainMenu(), bar);
}

void tst_AppPresence::closeItemPutsTheSheetAwayFirst()
{
    auto presence = AppPresence::makeForTesting();
    presence->launch();
    QAction *close = nullptr;
    // The Window menu is found through the titles in the bar and Close through its text, so
    // renaming either one makes the QVERIFY below fail.
    for (QAction *top : presence->mainMenu()->actions())
        if (top->menu() && top->text() == QStringLiteral("Window"))
            for (QAction *item : top->menu()->actions())
                if (item->text() == QStringLiteral("Close")) close = item;
    QVERIFY(close);
    QCOMPARE(close->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_W));
    QWidget window;
    // The window is its parent and deletes it, so it needs no owner here.
    auto *host = new calendar::SheetHost(&window);
    int dismissed = 0;
    auto *sheet = new QWidget;
    window.resize(600, 400);
    window.show();
    // The callback stands for a sheet's own dismissal: it is asked to go and closes itself through
    // the host. If it did not, the sheet would still be there at the second trigger and the window
    // would not close.
    host->present(sheet, [&] {
        ++dismissed;
        host->close(sheet);
    });
    // The item is triggered without naming a window, so the test first makes this one active and
    // waits until Qt reports it.
    QApplication::setActiveWindow(&window);
    QTRY_COMPARE(QApplication::activeWindow(), &window);
    close->trigger();
    QCOMPARE(dismissed, 1);
    QVERIFY(window.isVisible());
    // With no sheet left, the item closes the window.
    close->trigger();
    QVERIFY(!window.isVisible());
}

namespace {
// The menu bars among the top-level widgets: a main menu is made without a parent.
QList<QMenuBar *> presenceMenuBars()
{
    QList<QMenuBar *> bars;
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *bar = qobject_cast<QMenuBar *>(widget)) bars.append(bar);
    return bars;
}
} // namespace

void tst_AppPresence::launchBuildsTheMenuBarOnTheNextTurn()
{
    auto presence = AppPresence::makeForTesting();
    // The checks compare with this count and not with zero, so menu bars that already exist do not
    // matter.
    const qsizetype before = presenceMenuBars().size();
    presence->launch();
    // The launch itself leaves the menu bar (the style's icons, the image plugins) for later.
    QCOMPARE(presenceMenuBars().size(), before);
    // Work queued after the launch, as the rest of the application's launch is, still runs first.
    qsizetype barsSeenByQueuedWork = -1;
    QTimer::singleShot(0, presence.get(), [&] { barsSeenByQueuedWork = presenceMenuBars().size(); });
    // This single call has to run both the work queued above and, after it, the building of the
    // menu bar.
    QCoreApplication::processEvents();
    QCOMPARE(barsSeenByQueuedWork, before);
    const QList<QMenuBar *> bars = presenceMenuBars();
    QCOMPARE(bars.size(), before + 1);
    QMenuBar *built = bars.last();
    QStringList titles;
    for (QAction *a : built->actions())
        titles.append(a->text());
    QCOMPARE(titles, (QStringList{"Tessel Calendar", "Edit", "Window", "Help"}));
    // Asking for it afterwards gives the same menu bar, not a second one.
    QCOMPARE(presence->mainMenu(), built);
    QCOMPARE(presenceMenuBars().size(), before + 1);
}

void tst_AppPresence::menuBarAskedForBeforeTheTurnIsBuiltAtOnce()
{
    auto presence = AppPresence::makeForTesting();
    // Before the launch there is none to adopt.
    QVERIFY(!presence->mainMenu());
    const qsizetype before = presenceMenuBars().size();
    presence->launch();
    // Called straight after launch() with no event loop turn between them, so the bar cannot come
    // from the queued build; asking for it has to build it.
    QMenuBar *bar = presence->mainMenu();
    QVERIFY(bar);
    QCOMPARE(bar->actions().size(), 4);
    QCOMPARE(presenceMenuBars().size(), before + 1);
    // The queued build finds it built and keeps it.
    QCoreApplication::processEvents();
    QCOMPARE(presence->mainMenu(), bar);
    QCOMPARE(bar->actions().size(), 4);
    QCOMPARE(presenceMenuBars().size(), before + 1);
}

// Below 30 s an inactive application is refused and says so in the log; an active one opens. Past
// 30 s an inactive one waits for someone to activate it and opens or logs accordingly. An empty
// text means that nothing at all may be logged.
void tst_AppPresence::reopen_data()
{
    QTest::addColumn<int>("ageSeconds");
    QTest::addColumn<bool>("active");
    QTest::addColumn<bool>("activatesLater");
    QTest::addColumn<bool>("opened");
    QTest::addColumn<QString>("logged");
    QTest::addRow("10 s, inactive: ignored")
        << 10 << false << false << false << "AppPresence: reopen ignored inside the 30s login race";
    QTest::addRow("10 s, active: opens") << 10 << true << false << true << "";
    QTest::addRow("40 s, inactive, activates: opens") << 40 << false << true << true << "";
    QTest::addRow("40 s, inactive, nobody comes: background line")
        << 40 << false << false << false << "AppPresence: background reopen, no window";
}

void tst_AppPresence::reopen()
{
    QFETCH(int, ageSeconds);
    QFETCH(bool, active);
    QFETCH(bool, activatesLater);
    QFETCH(bool, opened);
    QFETCH(QString, logged);
    const QDateTime now(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC);
    // Stops the clock so the age is exact: with 10 s the launch lies at 08:59:50 and the reopen at
    // 09:00:00, however slowly the test runs.
    Clock::Override clock(now);
    auto presence = AppPresence::makeForTesting();
    presence->setLaunchedAtForTesting(now.addSecs(-ageSeconds));
    int opens = 0;
    presence->openMainWindow = [&opens] { ++opens; };
    // Stays false in the row that activates later, so the window opened there can only come from
    // the notification sent below.
    PersonGate::isActive() = [active] { return active; };
    presence->reopen();
    // Inside the window the application becomes active; that counts only with an ordinary window in
    // front (not the tray panel).
    QWidget panel(nullptr, Qt::Popup);
    QWidget window;
    if (activatesLater) {
        window.show();
        QApplication::setActiveWindow(&window);
    } else {
        panel.show();
    }
    // Sent in each row, also where nobody comes. There only the popup is showing, and the
    // background line has to be logged all the same.
    Activation::shared().postAppDidBecomeActive(nullptr);
    waitOutTheActivationWindow();
    // Compared after the wait has ended, so a late or second opening would be counted as well.
    QCOMPARE(opens, opened ? 1 : 0);
    QCOMPARE(m_log, logged.isEmpty() ? QStringList() : QStringList{logged});
}

void tst_AppPresence::launchOpensTheWindowOnlyForAPerson_data()
{
    QTest::addColumn<bool>("person");
    QTest::addColumn<int>("opens");
    QTest::addRow("started by a person") << true << 1;
    QTest::addRow("started at login") << false << 0;
}

void tst_AppPresence::launchOpensTheWindowOnlyForAPerson()
{
    QFETCH(bool, person);
    QFETCH(int, opens);
    auto presence = AppPresence::makeForTesting();
    int opened = 0;
    presence->openMainWindow = [&opened] { ++opened; };
    PersonGate::isActive() = [person] { return person; };
    presence->didFinishLaunching();
    waitOutTheActivationWindow();
    QCOMPARE(opened, opens);
    // The launch is recorded in both rows, even when it was not a person's and no window opened.
    QCOMPARE(Defaults::standard().boolValue(QString::fromLatin1(PresenceRules::hasLaunchedKey)),
             std::optional<bool>(true));
}

void tst_AppPresence::activationWindowIsTheDesignsUnlessSet()
{
    // init() has already set 120 ms, so the override has to be cleared before the default can be
    // seen.
    PersonGate::setActivationWindowForTesting({});
    QCOMPARE(PersonGate::activationWindow(), std::chrono::milliseconds(1500));
    PersonGate::setActivationWindowForTesting(std::chrono::milliseconds(40));
    QCOMPARE(PersonGate::activationWindow(), std::chrono::milliseconds(40));
}

void tst_AppPresence::loginSwitch()
{
    QVERIFY(PersonGate::launchedAtLogin({"tessel-calendar", "-launchedAtLogin"}));
    // Only the form with one dash counts, which is also the form the autostart entry passes to the
    // program.
    QVERIFY(!PersonGate::launchedAtLogin({"tessel-calendar", "--launchedAtLogin"}));
    QVERIFY(!PersonGate::launchedAtLogin({"tessel-calendar"}));
}

QTEST_MAIN(tst_AppPresence)
#include "tst_AppPresence.moc"
