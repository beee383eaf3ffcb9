/*
 * Drives the calendar's home through its parts: start-up arguments, meetings asked for by a
 * notification, going to the background and back, and the sheets laid over the home. A typical
 * test builds a HomeWorld, takes a store from it, puts a HomeState on top and then a HomeLifecycle
 * or HomeSheets on that state, so they are destroyed in reverse order. What outlives a test is
 * process-wide: the router's pending requests, the saved sets, the stored mode, and the clock and
 * maker hooks. The tests put these back because later rows run in the same process.
 */
#include "calendar/alerts/NotificationRouter.h"
#include "calendar/assistant/AskAISheet.h"
#include "calendar/assistant/AskClient.h"
#include "calendar/assistant/AskTurnView.h"
#include "calendar/assistant/TiverisButton.h"
#include "calendar/home/HomeLifecycle.h"
#include "calendar/home/HomeSheets.h"
#include "calendar/home/HomeState.h"
#include "calendar/home/HomeWorld.h"
#include "calendar/invites/InviteSheet.h"
#include "calendar/invites/NotificationsView.h"
#include "calendar/shell/Notice.h"
#include "calendar/shell/NoticeToast.h"
#include "calendar/shell/SheetHost.h"
#include "calendar/shell/ShellDelay.h"
#include "calendar/understanding/Duplicates.h"
#include "kits/diagnostics/Usage.h"
#include "platform/Defaults.h"
#include "support/FakeBrowser.h"
#include "support/FakeServer.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace tessel;
using namespace tessel::calendar;
using test::berlin;
using test::HomeWorld;

namespace {
// The assistant's web service played by a fake on 127.0.0.1, answering every question with `answer`.
class AskWorld
{
public:
    // Registers the reply first, then hands AskClient a session made of closures over `this`. The
    // base address is asked of the server at call time, the token comes at once through the
    // callback, and clearing the session does nothing. The closures point into this object, so it
    // must outlive any question still under way.
    explicit AskWorld(const QByteArray &answer)
    {
        server.on("POST", QStringLiteral("/api/voice/command"), test::FakeReply::json(answer));
        AskClient::Session session;
        session.base = [this] { return server.baseUrl(); };
        session.sessionToken = [](std::function<void(std::optional<QString>)> done) {
            done(QStringLiteral("tok-1"));
        };
        session.clearSession = [] {};
        session.manager = [this] { return &manager; };
        AskClient::setSession(std::move(session));
    }
    // A destructor's body runs before its members are destroyed, so the session is replaced by an
    // empty one while `server` and `manager` still exist.
    ~AskWorld() { AskClient::setSession({}); }

    test::FakeServer server;
    QNetworkAccessManager manager;
};

// Returns how often the name stands in the usage record. askNavigation() takes the number before
// and after its click and compares the two, so what was counted earlier does not matter.
qsizetype lifecycleCounted(const char *raw)
{
    return Usage::recorded().count(QString::fromLatin1(raw));
}

// Clears both router requests when a test ends, also when a failed check returns early. They are
// static, so a leftover would be served by the next test's HomeLifecycle. Tests declare it first,
// which makes it the last local to be destroyed.
struct RequestScope
{
    ~RequestScope()
    {
        NotificationRouter::pendingMatch.reset();
        NotificationRouter::pendingOpen.reset();
    }
};
} // namespace

// A slot with a twin named _data runs once for each row of that table, and cleanup() follows every
// row, so a row cannot rely on what another left behind.
class tst_HomeLifecycle : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { HomeWorld::setUpProcess(); }
    // storeMode() writes the mode to Defaults, where the next HomeState would find it. With the
    // key removed a new state starts in "agenda", which most rows of launchSwitches_data() expect.
    void cleanup() { Defaults::standard().remove(QString::fromLatin1(HomeState::modeKey)); }
    void launchSwitches_data();
    void launchSwitches();
    void minuteRebuild_data();
    void minuteRebuild();
    void meetingByTitle_data();
    void meetingByTitle();
    void meetingBeforeTheFirstLoad();
    void meetingOutsideTheWindow();
    void meetingByKey_data();
    void meetingByKey();
    void backgroundAndBack_data();
    void backgroundAndBack();
    void duplicatesChangedReloadsOnce();
    void searchPickHandsOver();
    void saveNeedsAName_data();
    void saveNeedsAName();
    void invitationsPanelNoticesAndCloses_data();
    void invitationsPanelNoticesAndCloses();
    void askNavigation_data();
    void askNavigation();
    void askNavigationToAnUnknownViewOnlyCloses();
};

// The columns are the argument list and what the state must hold afterwards: the open sheet, the
// search text, the mode and the weather primer. A row that expects no sheet and "agenda" says that
// the arguments changed nothing there.
void tst_HomeLifecycle::launchSwitches_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<std::optional<HomeState::Sheet>>("sheet");
    QTest::addColumn<QString>("seed");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("primer");
    using S = HomeState::Sheet;
    QTest::addRow("nothing") << QStringList{"app"} << std::optional<S>() << ""
                             << "agenda" << false;
    // Settings comes first here and search wins; in the "ask over settings" row ask comes first
    // and wins over a later settings. Taken together, the position in the list does not decide
    // which sheet opens. The word after -openSearch becomes the search text.
    QTest::addRow("settings then search with a word")
        << QStringList{"app", "-openSettings", "-openSearch", "lunch"} << std::optional<S>(S::search)
        << "lunch"
        << "agenda" << false;
    // With no argument after the switch the sheet still opens and the search text stays empty, so
    // the lookup must not read past the end of the list.
    QTest::addRow("search last") << QStringList{"app", "-openSearch"} << std::optional<S>(S::search) << ""
                                 << "agenda" << false;
    QTest::addRow("ask over settings over notifications")
        << QStringList{"app", "-openAsk", "-openNotifications", "-openSettings"} << std::optional<S>(S::ask)
        << ""
        << "agenda" << false;
    QTest::addRow("notifications") << QStringList{"app", "-openNotifications"}
                                   << std::optional<S>(S::notifications) << ""
                                   << "agenda" << false;
    // "week" is not accepted as a mode from the command line, so the state keeps "agenda".
    QTest::addRow("home view week") << QStringList{"app", "-homeView", "week"} << std::optional<S>() << ""
                                    << "agenda" << false;
    // When the switch is given twice the first value counts: "year" is kept although "duzeradez"
    // follows.
    QTest::addRow("home view year") << QStringList{"app", "-homeView", "year", "-homeView", "duzeradez"}
                                    << std::optional<S>() << ""
                                    << "year" << false;
    QTest::addRow("home view last") << QStringList{"app", "-homeView"} << std::optional<S>() << ""
                                    << "agenda" << false;
    QTest::addRow("primer") << QStringList{"app", "-openWeatherPrimer"} << std::optional<S>() << ""
                            << "agenda" << true;
    // Switches are compared as whole strings: neither a longer word nor a second dash matches.
    QTest::addRow("not whole") << QStringList{"app", "-openSearchX", "--openSettings"} << std::optional<S>()
                               << ""
                               << "agenda" << false;
}

void tst_HomeLifecycle::launchSwitches()
{
    QFETCH(QStringList, arguments);
    QFETCH(std::optional<HomeState::Sheet>, sheet);
    QFETCH(QString, seed);
    QFETCH(QString, mode);
    QFETCH(bool, primer);
    HomeWorld world;
    HomeState state(world.makeStore(), &world.invites);
    HomeLifecycle::applySwitches(state, arguments);
    QCOMPARE(state.sheet(), sheet);
    QCOMPARE(state.searchSeed(), seed);
    QCOMPARE(state.mode(), mode);
    QCOMPARE(state.weatherPrimer(), primer);
}

void tst_HomeLifecycle::minuteRebuild_data()
{
    QTest::addColumn<qint64>("now");
    QTest::addColumn<qint64>("wait");
    // The rebuild is aimed 50 ms past the next full minute. From 10:30:00.000 that is 60000 + 50 =
    // 60050 ms; from 10:30:59.990 it is 10 + 50 = 60 ms; from 10:30:00.050, the moment a rebuild
    // runs, it is exactly 60000 ms. The margin keeps a timer from firing just before the minute
    // turns.
    const qint64 minute = QDateTime(QDate(2026, 3, 11), QTime(10, 30), Qt::UTC).toMSecsSinceEpoch();
    QTest::addRow("on the minute") << minute << qint64(60050);
    QTest::addRow("just before") << minute + 59990 << qint64(60);
    QTest::addRow("just after the rebuild") << minute + 50 << qint64(60000);
}

void tst_HomeLifecycle::minuteRebuild()
{
    QFETCH(qint64, now);
    QFETCH(qint64, wait);
    QCOMPARE(HomeLifecycle::msToMinuteRebuild(now), wait);
}

void tst_HomeLifecycle::meetingByTitle_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QString>("opened");
    QTest::addColumn<bool>("kept");
    // "Design review with the team" also contains this title and starts at the same time, and it
    // is written first. The exact title must still win.
    QTest::addRow("exact") << "Design review" << 0 << "Design review" << false;
    QTest::addRow("contained, other case, 30 s off")
        << "REVIEW WITH THE" << 30 << "Design review with the team" << false;
    // The title fits, but 90 s is too far from the start while 30 s in the row above is near
    // enough. The loaded window covers that time, so the request is dropped instead of waiting for
    // another load.
    QTest::addRow("90 s off inside the window") << "Design review" << 90 << "" << false;
    // An empty title is contained in every string, so a plain containment test in both directions
    // would pick the untitled event 30 s away.
    QTest::addRow("an untitled event never wins") << "Standup" << -30 << "" << false;
    QTest::addRow("empty request") << "" << 0 << "" << false;
}

// Three events share one start time, so the title alone has to tell them apart. The request is
// placed in the router directly and served by an explicit openPendingMeeting(), with no wait for a
// load in between.
void tst_HomeLifecycle::meetingByTitle()
{
    QFETCH(QString, title);
    QFETCH(int, offset);
    QFETCH(QString, opened);
    QFETCH(bool, kept);
    RequestScope requests;
    HomeWorld world;
    world.write({"untitled", "", berlin(2026, 3, 11, 14), berlin(2026, 3, 11, 15)});
    world.write({"long", "Design review with the team", berlin(2026, 3, 11, 14), berlin(2026, 3, 11, 15)});
    world.write({"plain", "Design review", berlin(2026, 3, 11, 14), berlin(2026, 3, 11, 15)});
    HomeState state(world.makeStore(), &world.invites);
    HomeLifecycle lifecycle(state);
    // A sheet is open beforehand so that the last check means something: opening a meeting has to
    // put it away.
    state.setSheet(HomeState::Sheet::search);
    NotificationRouter::pendingMatch =
        NotificationRouter::Match{title, berlin(2026, 3, 11, 14).addSecs(offset)};
    lifecycle.openPendingMeeting();
    QCOMPARE(state.selected() ? state.selected()->title : QString(), opened);
    QCOMPARE(NotificationRouter::pendingMatch.has_value(), kept);
    if (!opened.isEmpty()) QVERIFY(!state.sheet());
}

// The request arrives while the store has loaded nothing. It must wait in the router, open no
// event yet, and be served by the first load without the test calling openPendingMeeting().
void tst_HomeLifecycle::meetingBeforeTheFirstLoad()
{
    RequestScope requests;
    HomeWorld world;
    world.write({"a", "Planning", berlin(2026, 3, 12, 9), berlin(2026, 3, 12, 10)});
    CalendarStore &store = world.makeStore(14, 75, false);
    HomeState state(store, &world.invites);
    HomeLifecycle lifecycle(state);
    NotificationRouter::open(QStringLiteral("Planning"), berlin(2026, 3, 12, 9));
    QVERIFY(!state.selected());
    QVERIFY(world.waitForLoad());
    QTRY_VERIFY(state.selected());
    QCOMPARE(state.selected()->title, QStringLiteral("Planning"));
    QVERIFY(!NotificationRouter::pendingMatch);
}

void tst_HomeLifecycle::meetingOutsideTheWindow()
{
    RequestScope requests;
    HomeWorld world;
    world.write({"far", "Offsite", berlin(2026, 9, 1, 9), berlin(2026, 9, 1, 17)});
    CalendarStore &store = world.makeStore();
    HomeState state(store, &world.invites);
    HomeLifecycle lifecycle(state);
    // Taken before the request, so that waitForLoad(loads) below waits for a further load and is
    // not satisfied by the one that already happened.
    const qint64 loads = store.loadCount();
    NotificationRouter::pendingMatch =
        NotificationRouter::Match{QStringLiteral("Offsite"), berlin(2026, 9, 1, 9)};
    lifecycle.openPendingMeeting();
    // Not in the window: the request stays, the window moves once, the next load serves it.
    QVERIFY(NotificationRouter::pendingMatch);
    QVERIFY(world.waitForLoad(loads));
    QTRY_VERIFY(state.selected());
    QCOMPARE(state.selected()->title, QStringLiteral("Offsite"));
    QVERIFY(!NotificationRouter::pendingMatch);
}

void tst_HomeLifecycle::meetingByKey_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("opens");
    // A key is an identifier, a bar and the start in UTC with milliseconds. The event starts at
    // 9:00 in Berlin, which on 12 March is still winter time, hence 08:00Z. Half a second of
    // difference is tolerated; a start without fraction or zone is rejected even though it names
    // the same moment.
    QTest::addRow("identifier and start") << "%1|2026-03-12T08:00:00.000Z" << true;
    QTest::addRow("half a second off") << "%1|2026-03-12T08:00:00.500Z" << true;
    QTest::addRow("no bar") << "%1" << false;
    QTest::addRow("no fraction") << "%1|2026-03-12T08:00:00Z" << false;
    QTest::addRow("no zone") << "%1|2026-03-12T08:00:00.000" << false;
    QTest::addRow("date alone") << "%1|2026-03-12" << false;
    QTest::addRow("another event") << "other@example.com|2026-03-12T08:00:00.000Z" << false;
}

void tst_HomeLifecycle::meetingByKey()
{
    QFETCH(QString, key);
    QFETCH(bool, opens);
    RequestScope requests;
    HomeWorld world;
    world.write({"planning@example.com", "Planning", berlin(2026, 3, 12, 9), berlin(2026, 3, 12, 10)});
    CalendarStore &store = world.makeStore();
    HomeState state(store, &world.invites);
    HomeLifecycle lifecycle(state);
    QCOMPARE(store.occurrences().size(), 1);
    // The event ID comes from the store, so rows carry %1 in its place. Keys without the
    // placeholder are used as they are, since arg() on them would log a warning about a missing
    // place marker.
    NotificationRouter::pendingOpen =
        key.contains(QLatin1String("%1")) ? key.arg(store.occurrences().first().eventID) : key;
    lifecycle.openPendingMeeting();
    QCOMPARE(state.selected().has_value(), opens);
    // Served, unreadable, or known to be absent from the loaded window: the key is gone.
    QVERIFY(!NotificationRouter::pendingOpen);
}

void tst_HomeLifecycle::backgroundAndBack_data()
{
    QTest::addColumn<int>("minutes");
    QTest::addColumn<bool>("today");
    QTest::addRow("11 minutes away") << 11 << true;
    QTest::addRow("9 minutes away") << 9 << false;
}

// Elapsed time is read from the fake monotonic clock while `world.now` stands still, so the wall
// clock cannot be what sends the focus back to today. The limit lies between the two rows: 9
// minutes keep the picked 20 March, 11 minutes give it up.
void tst_HomeLifecycle::backgroundAndBack()
{
    QFETCH(int, minutes);
    QFETCH(bool, today);
    HomeWorld world;
    qint64 mono = 1000;
    HomeLifecycle::setMonotonicForTests([&mono] { return mono; });
    HomeState state(world.makeStore(), &world.invites);
    HomeLifecycle lifecycle(state);
    state.pick(berlin(2026, 3, 20, 12));
    lifecycle.sceneChanged(HomeState::ScenePhase::background);
    QCOMPARE(state.backgroundedAt(), std::optional<QDateTime>(world.now));
    // Eleven minutes become 11 * 60 * 1000 = 660000 ms on top of the starting 1000.
    mono += minutes * 60 * 1000;
    // The way back passes through inactive first. That step must not discard the time noted on
    // going to the background, or the active step would have nothing to measure from.
    lifecycle.sceneChanged(HomeState::ScenePhase::inactive);
    lifecycle.sceneChanged(HomeState::ScenePhase::active);
    QCOMPARE(state.calendar().sameDay(state.focus(), world.now), today);
    QCOMPARE(state.calendar().sameDay(state.focus(), berlin(2026, 3, 20)), !today);
    // The hook holds a reference to the local `mono`, so it is emptied before that variable goes
    // out of scope.
    HomeLifecycle::setMonotonicForTests({});
}

void tst_HomeLifecycle::duplicatesChangedReloadsOnce()
{
    HomeWorld world;
    CalendarStore &store = world.makeStore();
    HomeState state(store, &world.invites);
    HomeLifecycle lifecycle(state);
    // The count is compared exactly at the end: a reload that again announced changed duplicates
    // would show up as loads + 2 or more.
    const qint64 loads = store.loadCount();
    emit Duplicates::shared().changed();
    QVERIFY(world.waitForLoad(loads));
    // The load that follows scans again without asking for another.
    QTest::qWait(200);
    QCOMPARE(store.loadCount(), loads + 1);
}

// Uses a hand-driven timeline, so the gap between closing one sheet and opening the next is
// checked to the millisecond without real waiting. Plain widgets stand in for the real sheet and
// detail, because only the order of the slots matters here.
void tst_HomeLifecycle::searchPickHandsOver()
{
    HomeWorld world;
    ShellDelay::Timeline time;
    world.write({"a", "Planning", berlin(2026, 3, 12, 9), berlin(2026, 3, 12, 10)});
    CalendarStore &store = world.makeStore();
    HomeState state(store, &world.invites);
    QWidget view;
    HomeSheets::setMakerForTests(HomeSheets::Slot::sheet,
                                 [](const std::function<void()> &) { return new QWidget; });
    HomeSheets::setMakerForTests(HomeSheets::Slot::detail,
                                 [](const std::function<void()> &) { return new QWidget; });
    HomeSheets sheets(state, &view);
    state.setSheet(HomeState::Sheet::search);
    QVERIFY(sheets.shown(HomeSheets::Slot::sheet));
    sheets.searchPicked(store.occurrences().first());
    // The search sheet closes at once; the detail opens 0.35 s later.
    QVERIFY(!state.sheet());
    // Taking the widget down needs the event loop, so this is polled, while the state above
    // changes within the call.
    QTRY_VERIFY(!sheets.shown(HomeSheets::Slot::sheet));
    // One millisecond short of the delay nothing may be selected yet; the next advance(1) reaches
    // 350 and opens the event.
    time.advance(349);
    QVERIFY(!state.selected());
    time.advance(1);
    QCOMPARE(state.selected()->title, QStringLiteral("Planning"));
    QVERIFY(sheets.shown(HomeSheets::Slot::detail));
    // The assistant's new event starts on the focused day with its text.
    state.setSheet(HomeState::Sheet::ask);
    sheets.askCreate(QStringLiteral("Lunch with Bo"));
    QVERIFY(!state.sheet());
    time.advance(350);
    QCOMPARE(state.adding()->text, QStringLiteral("Lunch with Bo"));
    QCOMPARE(state.adding()->day, state.focus());
    // The makers are static and would otherwise supply blank widgets to later tests that look for
    // real fields and buttons.
    HomeSheets::setMakerForTests(HomeSheets::Slot::sheet, {});
    HomeSheets::setMakerForTests(HomeSheets::Slot::detail, {});
}

void tst_HomeLifecycle::saveNeedsAName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("enabled");
    QTest::addRow("empty") << "" << false;
    QTest::addRow("blanks") << "  \t " << false;
    // "All Calendars" is the title of the menu row that shows everything, so a set may not take
    // it. Blanks around the name and the case of its letters make no difference.
    QTest::addRow("reserved in lower case") << "all calendars" << false;
    QTest::addRow("reserved with blanks") << " All Calendars " << false;
    QTest::addRow("a name") << "Work" << true;
}

void tst_HomeLifecycle::saveNeedsAName()
{
    QFETCH(QString, name);
    QFETCH(bool, enabled);
    HomeWorld world;
    CalendarStore &store = world.makeStore();
    HomeState state(store, &world.invites);
    QWidget view;
    HomeSheets sheets(state, &view);
    state.setNaming(true);
    QWidget *alert = sheets.shown(HomeSheets::Slot::naming);
    QVERIFY(alert);
    auto *field = alert->findChild<QLineEdit *>(QStringLiteral("SetName"));
    auto *save = alert->findChild<QPushButton *>(QStringLiteral("Save"));
    QCOMPARE(field->placeholderText(), QStringLiteral("Name"));
    field->setText(name);
    QCOMPARE(save->isEnabled(), enabled);
    // Rows with a refused name end here; the rest follows the one accepted name through saving.
    if (!enabled) return;
    save->click();
    QCOMPARE(state.sets().size(), 1);
    QCOMPARE(state.sets().first().name, name);
    // The draft name is emptied with the save, so the next naming does not begin with "Work".
    QCOMPARE(state.newSetName(), QString());
    QTRY_VERIFY(!state.naming());
    // Saved sets are process-wide; without this the next HomeState would start with "Work" in its
    // list.
    CalendarSets::setSaved({});
}

void tst_HomeLifecycle::invitationsPanelNoticesAndCloses_data()
{
    QTest::addColumn<bool>("byEscape");
    QTest::addRow("closed by its button") << false;
    QTest::addRow("closed by Escape") << true;
}

// The invitations panel as the window opens it: a reconnect whose sign-in page cannot open says so in
// a notice over the panel, and its Close button and Escape put the panel away.
void tst_HomeLifecycle::invitationsPanelNoticesAndCloses()
{
    QFETCH(bool, byEscape);
    HomeWorld world;
    Notice notice;
    HomeState state(world.makeStore(), &world.invites, &notice);
    QWidget window;
    new SheetHost(&window);
    auto *view = new QWidget(&window);
    window.resize(1000, 700);
    view->resize(window.size());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, tessel::test::mustComeMs));
    // Declared after `window`, so it is destroyed first, while `view` still exists as the window's
    // child.
    HomeSheets sheets(state, view);
    state.setSheet(HomeState::Sheet::notifications);
    auto *panel = qobject_cast<NotificationsView *>(sheets.shown(HomeSheets::Slot::sheet));
    QVERIFY(panel);
    QTRY_VERIFY(panel->isVisible());
    // The window gives it room for its whole column.
    QTRY_COMPARE(panel->width(), NotificationsView::maxColumnWidth + 40);
    // The test account needs a reconnect; no browser opens here, so its sign-in page cannot open.
    test::FakeBrowser browser(test::FakeBrowser::Ending::failsAtOnce);
    // Polled because the button appears once the account's state has reached the panel; first() on
    // an empty list would be invalid.
    QTRY_VERIFY(!panel->reconnectButtons().isEmpty());
    QTest::mouseClick(panel->reconnectButtons().first(), Qt::LeftButton);
    const QString sentence = QString::fromLatin1(NotificationsView::notOpenedSentence);
    QTRY_COMPARE(notice.text(), std::optional<QString>(sentence));
    auto *toast = panel->findChild<NoticeToast *>();
    QVERIFY(toast);
    QTRY_VERIFY(toast->isVisible());
    QCOMPARE(toast->lines().join(QLatin1Char(' ')), sentence);
    QVERIFY(panel->rect().contains(toast->geometry()));
    // The notice has to end above the panel's foot, so that whatever stands in the foot stays
    // uncovered.
    QVERIFY(toast->geometry().bottom() < panel->height() - panel->footHeight());

    // Escape is sent to a button inside the panel rather than to the panel itself, so it has to
    // work from a child widget too.
    if (byEscape)
        QTest::keyClick(panel->reconnectButtons().first(), Qt::Key_Escape);
    else
        QTest::mouseClick(panel->closeButton(), Qt::LeftButton);
    QTRY_COMPARE(state.sheet(), std::nullopt);
    QTRY_VERIFY(!sheets.shown(HomeSheets::Slot::sheet));
}

void tst_HomeLifecycle::askNavigation_data()
{
    QTest::addColumn<QString>("view");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("expanded");
    QTest::addColumn<bool>("today");
    // The names on the left are those the assistant sends, the modes those the home knows. Two of
    // them lead to the same mode and differ in the fold, which is why `expanded` has its own
    // column.
    QTest::addRow("the month: the agenda under the whole month, today") << "dayGridMonth"
                                                                        << "agenda" << true << true;
    QTest::addRow("the week: the agenda, folded, today") << "timeGridWeek"
                                                         << "agenda" << false << true;
    QTest::addRow("the day: the day strip, today") << "timeGridDay"
                                                   << "duzeradez" << true << true;
    QTest::addRow("the year stays where it was") << "multiMonthYear"
                                                 << "year" << true << false;
}

void tst_HomeLifecycle::askNavigation()
{
    QFETCH(QString, view);
    QFETCH(QString, mode);
    QFETCH(bool, expanded);
    QFETCH(bool, today);
    HomeWorld world;
    // The two raw strings close around the view name. For the first row the body ends in
    // "view":"dayGridMonth"}.
    AskWorld ask(R"({"ok":true,"kind":"nav","say":"Here it is.","view":")" + view.toUtf8() + R"("})");
    HomeState state(world.makeStore(), &world.invites);
    // Somewhere else first: another mode, the fold the other way, a day in another month.
    state.storeMode(mode == QLatin1String("year") ? QStringLiteral("agenda") : QStringLiteral("year"));
    // Starting from the opposite fold, like the different mode above, makes each check prove a
    // change; a navigation that did nothing would fail in every row.
    state.setExpanded(!expanded);
    const QDateTime elsewhere = berlin(2026, 5, 20, 9);
    state.pick(elsewhere);
    const int pings = state.todayPing();
    QWidget host;
    HomeSheets sheets(state, &host);
    host.show();
    state.setSheet(HomeState::Sheet::ask);
    auto *sheet = qobject_cast<AskAISheet *>(sheets.shown(HomeSheets::Slot::sheet));
    QVERIFY(sheet);
    sheet->field()->setFocus();
    sheet->field()->setPlainText(QStringLiteral("Show me the calendar"));
    QTest::keyClick(sheet->field(), Qt::Key_Return);
    // The answer makes a round trip through the local fake server, hence the long limit. The turn
    // must exist before its button can be fetched.
    QTRY_COMPARE_WITH_TIMEOUT(sheet->turnViews().size(), 1, 20000);
    TiverisButton *open = sheet->turnViews().first()->action();
    QVERIFY(open);
    QCOMPARE(open->text(), QStringLiteral("Open"));
    // Read after the setup's own mode change and right before the click, so a difference can come
    // only from the navigation.
    const qsizetype views =
        lifecycleCounted("view.agenda") + lifecycleCounted("view.duzeradez") + lifecycleCounted("view.year");
    const qsizetype todays = lifecycleCounted("agenda.today");
    QTest::mouseClick(open, Qt::LeftButton, {}, open->rect().center());

    QVERIFY(!state.sheet());
    QTRY_VERIFY(!sheets.shown(HomeSheets::Slot::sheet));
    QCOMPARE(state.mode(), mode);
    QCOMPARE(Defaults::standard().stringOr(QString::fromLatin1(HomeState::modeKey), QString()), mode);
    QCOMPARE(state.expanded(), expanded);
    // The view moved itself: no view and no Today are counted.
    QCOMPARE(lifecycleCounted("view.agenda") + lifecycleCounted("view.duzeradez") +
                 lifecycleCounted("view.year"),
             views);
    QCOMPARE(lifecycleCounted("agenda.today"), todays);
    // Going to today sets the focus, drops the picked day and raises the ping by one. The year row
    // leaves the focus on 20 May and the ping as it was.
    if (today) {
        QCOMPARE(state.focus(), world.now);
        QCOMPARE(state.pickedDay(), std::nullopt);
        QCOMPARE(state.todayPing(), pings + 1);
    } else {
        QCOMPARE(state.focus(), elsewhere);
        QCOMPARE(state.todayPing(), pings);
    }
}

// Calls askNavigate() directly, with no server, and starts from a mode and a day that are not the
// defaults. Falling back to some known view would therefore be noticed.
void tst_HomeLifecycle::askNavigationToAnUnknownViewOnlyCloses()
{
    HomeWorld world;
    HomeState state(world.makeStore(), &world.invites);
    state.storeMode(QStringLiteral("duzeradez"));
    const QDateTime elsewhere = berlin(2026, 5, 20, 9);
    state.pick(elsewhere);
    QWidget host;
    HomeSheets sheets(state, &host);
    state.setSheet(HomeState::Sheet::ask);
    QVERIFY(sheets.shown(HomeSheets::Slot::sheet));
    sheets.askNavigate(QStringLiteral("listWeek"));
    QVERIFY(!state.sheet());
    QTRY_VERIFY(!sheets.shown(HomeSheets::Slot::sheet));
    QCOMPARE(state.mode(), QStringLiteral("duzeradez"));
    QCOMPARE(state.focus(), elsewhere);
}

// The Q_OBJECT class is defined in this .cpp, so its generated meta-object code is included below,
// after the class is complete.
QTEST_MAIN(tst_HomeLifecycle)
#include "tst_HomeLifecycle.moc"
