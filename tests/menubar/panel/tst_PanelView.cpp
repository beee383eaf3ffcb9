/*
 * Drives a PanelView as a user would, with clicks, keys and a clock that moves on request, and
 * checks what it shows, asks for and records. PanelWorld supplies the feed, the app state, the
 * fixed time and a fake web service, and its open() builds a panel whose close calls are counted.
 * OpenedUrls stands in for the browser, and both write to CallLog, so a test can compare the order
 * of closing and opening. Clock, Defaults, Stats and CallLog are shared by the whole process, so
 * settings go in before the panel is opened. Sections are found by name, and looked up again after
 * a change that may have replaced them.
 */
#include "calendar/alerts/NotificationRouter.h"
#include "calendar/alerts/PanelOpen.h"
#include "kits/diagnostics/Stats.h"
#include "menubar/alerts/AlertController.h"
#include "menubar/feed/CalendarFeed.h"
#include "menubar/feed/FeedTestWorld.h"
#include "menubar/kit/EventRow.h"
#include "menubar/kit/GoldButton.h"
#include "menubar/kit/JoinOpener.h"
#include "menubar/kit/PressStyle.h"
#include "menubar/kit/Theme.h"
#include "menubar/panel/DayAgenda.h"
#include "menubar/panel/MonthCard.h"
#include "menubar/panel/MonthGridModel.h"
#include "menubar/panel/NextMeetingCard.h"
#include "menubar/panel/NextRow.h"
#include "menubar/panel/PanelActions.h"
#include "menubar/panel/PanelButton.h"
#include "menubar/panel/PanelFooter.h"
#include "menubar/panel/PanelView.h"
#include "menubar/panel/QuickAddRow.h"
#include "menubar/panel/TimelineCard.h"
#include "menubar/panel/WeekStrip.h"
#include "menubar/panel/WorldClockStrip.h"
#include "menubar/presence/AppPresence.h"
#include "menubar/presence/AppState.h"
#include "menubar/quickentry/QuickEntry.h"
#include "menubar/quickentry/TesselQuickEntryModel.h"
#include "platform/Appearance.h"
#include "platform/CallLog.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "support/ClockWorld.h"
#include "support/PanelTestKit.h"
#include "support/TempHome.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace tessel;
using namespace tessel::menubar;

namespace {
using test::at;
using test::click;
using test::ev;

// Records the addresses the panel hands to the URL opener, noting each in the call log, for as long as
// it lives; then the opener does nothing again.
struct OpenedUrls
{
    // One entry per call to the opener, in order, added whether or not the opening is then
    // reported as a success.
    QStringList urls;
    // Whether the opener reports that something opened the address (no browser: false).
    bool opens = true;
    // The notices the panel showed, as "title: text".
    QStringList notices;
    OpenedUrls()
    {
        // `done` is called before the opener returns, with the value `opens` has at that moment. A
        // test can therefore build the recorder first and set `opens` afterwards, as join() does.
        JoinOpener::urlOpener() = [this](const QUrl &u, const std::function<void(bool)> &done) {
            urls << u.toString();
            CallLog::note(QStringLiteral("open"));
            done(opens);
        };
        JoinOpener::notice() = [this](const QString &title, const QString &text) {
            notices << title + QStringLiteral(": ") + text;
        };
    }
    ~OpenedUrls()
    {
        // The installed functions hold a pointer to this object, so they must be replaced before
        // it goes. The new opener reports success, so a later join takes the ordinary path without
        // a notice.
        JoinOpener::urlOpener() = [](const QUrl &, const std::function<void(bool)> &done) { done(true); };
        JoinOpener::notice() = [](const QString &, const QString &) {};
    }
    // A copy would not be the object the installed functions write to, and its destructor would
    // take the recorder away while the first one was still in use.
    OpenedUrls(const OpenedUrls &) = delete;
    OpenedUrls &operator=(const OpenedUrls &) = delete;
};

// A meeting from `ev` with a join link through "Meet".
DayEvent meetOn(const QString &id, const QDateTime &start, const QDateTime &end, const QString &url)
{
    // The id serves as the title too: with "m", the Join button's accessible name reads "Join m on
    // Meet".
    DayEvent meeting = ev(id, start, end);
    meeting.join = JoinLink{url, QStringLiteral("Meet")};
    return meeting;
}

// A panel over its own account feed (with a stored web session and the web service as a fake server on
// 127.0.0.1) and app state at a fixed time, recording its close calls.
struct PanelWorld
{
    test::FeedWorld world;
    // A reference into `world`, which is declared above it and so is already built when this is
    // bound.
    CalendarFeed &feed = world.feed;
    // Held by pointer so that a test can build a new state after changing a setting. That has to
    // happen before open(), because the panel is given a reference to the object.
    std::unique_ptr<AppState> state;
    // Counts for all panels opened from this world, since each one's close callback adds to it.
    int closes = 0;

    explicit PanelWorld(const QDateTime &now, const QString &layout = QStringLiteral("timeline"),
                        bool signedIn = true)
    {
        // The clock belongs to the process, so a second PanelWorld in the same test also sets the
        // time for the first.
        Clock::setForTests([now] { return now; });
        Defaults::standard().setValue(QStringLiteral("menubar.panel"), layout);
        // The session is stored even for a signed-out world, so a test can later sign in with
        // setSignIn alone.
        world.seedSession(QStringLiteral("sess-1"), QStringLiteral("ada@example.com"), 4102444800.0);
        if (signedIn) feed.setSignIn(SignIn::signedIn(QStringLiteral("ada@example.com")));
        state = AppState::makeForTesting();
        // Cleared last, so that nothing recorded during the set-up counts. Tests compare the
        // complete lists, and one stray entry would fail them.
        Stats::clearRecorded();
        CallLog::clear();
    }
    // One answer of the web service to a month read: these events, or a failure (the feed answers
    // nothing), after `delayMs`.
    static test::FakeReply monthReply(const std::optional<QList<DayEvent>> &events, int delayMs = 0)
    {
        // No join link is written, so an event that has to be joined is put into the feed with
        // setEvents instead. With no events given, value_or yields an empty list and the loop does
        // nothing.
        QJsonArray list;
        for (const DayEvent &e : events.value_or(QList<DayEvent>{}))
            list.append(QJsonObject{{QStringLiteral("id"), e.id},
                                    {QStringLiteral("title"), e.title},
                                    {QStringLiteral("start"), e.start.toUTC().toString(Qt::ISODate)},
                                    {QStringLiteral("end"), e.end.toUTC().toString(Qt::ISODate)},
                                    {QStringLiteral("allDay"), e.allDay},
                                    {QStringLiteral("calendarName"), e.calendarName},
                                    {QStringLiteral("calendarColor"), e.color}});
        // An empty list and nullopt are different answers: the first is a good reply that holds no
        // events, the second is a reply with status 500.
        test::FakeReply reply =
            events ? test::FakeReply::json(test::jsonText({{QStringLiteral("events"), list}}))
                   : test::FakeReply::json("{}", 500);
        // A delay lets the answer to an earlier request arrive after the answer to a later one.
        reply.delayMs = delayMs;
        return reply;
    }
    // The answers to the next month reads, in order (the last repeats).
    void answerMonths(const QList<test::FakeReply> &replies)
    {
        // Must be called before open() if the first read matters, because a signed-in panel asks
        // for its month as it opens.
        world.web.onSequence("GET", QStringLiteral("/api/calendar/events"), replies);
    }
    // The ranges the panel asked the web service for, in order.
    [[nodiscard]] QList<std::pair<QDateTime, QDateTime>> monthAsks() const
    {
        // The times are parsed from the query text. QDateTime compares moments in time, so they
        // can be checked against local times whatever offset the text carries.
        QList<std::pair<QDateTime, QDateTime>> out;
        for (const test::RecordedRequest &r : world.web.requestsTo(QStringLiteral("/api/calendar/events")))
            out.append({QDateTime::fromString(r.query.queryItemValue(QStringLiteral("start")), Qt::ISODate),
                        QDateTime::fromString(r.query.queryItemValue(QStringLiteral("end")), Qt::ISODate)});
        return out;
    }
    std::unique_ptr<PanelView> open()
    {
        // The callback captures this world, so the panel must not outlive it. Tests declare the
        // world first and the panel after it, which destroys them in the right order.
        return std::make_unique<PanelView>(feed, *state, [this] {
            ++closes;
            CallLog::note(QStringLiteral("close"));
        });
    }
};
} // namespace

// The panel as a person uses it: which sections show, the sign-in block, the month load and the
// tick, moving through months and weeks, turning alerts on, quick add, the hand-over and Join.
class tst_PanelView : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { test::pinClockWorld(); }
    // Qt Test calls init() before each test function and also before each data row, so one row's
    // settings are reset ahead of the next.
    void init() { test::resetPanelTest(); }
    void sections_data();
    void sections();
    void nextRowOnlyOnToday();
    void tickFollowsTheClock();
    void signedOutButton_data();
    void signedOutButton();
    void loadMonthAsksTheGrid();
    void loadMonthKeepsOldOnNothingAndDropsStale();
    void monthCardNavigation();
    void monthCardDimmedDayMovesMonth();
    void weekStripSteps();
    void weekStripMondayFirst();
    void footerTurnOn();
    void quickAdd();
    void handOver();
    void twoHandOversKeepTheSecond();
    void join_data();
    void join();
    void agendaJoinClosesFirst();
    void countdownsReadOneNow();
    void shortcutLabels_data();
    void shortcutLabels();
    void returnJoinsTheNextMeeting();
};

// Expected names are listed in the order the panel reports them. Signed out, both layouts gain the
// account block at the front and lose quick add and the sections that list meetings. The last row
// shows that the layout name is matched with its case: "Month" is not "month" and gives the
// timeline.
void tst_PanelView::sections_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<QStringList>("expected");
    QTest::addRow("timeline signed in")
        << "timeline" << true
        << QStringList{"WeekStrip", "NextRow", "TimelineCard", "QuickAddRow", "WorldClockStrip"};
    QTest::addRow("timeline signed out")
        << "timeline" << false << QStringList{"AccountBlock", "WeekStrip", "WorldClockStrip"};
    QTest::addRow("month signed in") << "month" << true
                                     << QStringList{"NextMeetingCard", "QuickAddRow", "MonthCard",
                                                    "DayAgenda", "WorldClockStrip"};
    QTest::addRow("month signed out")
        << "month" << false << QStringList{"AccountBlock", "MonthCard", "WorldClockStrip"};
    QTest::addRow("Month reads as timeline")
        << "Month" << false << QStringList{"AccountBlock", "WeekStrip", "WorldClockStrip"};
}

void tst_PanelView::sections()
{
    QFETCH(QString, layout);
    QFETCH(bool, signedIn);
    QFETCH(QStringList, expected);
    const QDateTime now = at(2026, 12, 10, 9, 0);
    PanelWorld world(now, layout, signedIn);
    // Signed out, nothing was read (what a session's end leaves until the next cycle is the feed's own test).
    if (signedIn) world.feed.setEvents({ev("m", now.addSecs(600), now.addSecs(2400))});
    auto panel = world.open();
    // Compares whole lists, so a section that is extra, missing or out of order fails the row.
    QCOMPARE(panel->sections(), expected);
    QCOMPARE(panel->width(), PanelView::panelWidth);
}

// Shows that the next row depends on the picked day, while the next meeting itself depends on the
// time and the feed.
void tst_PanelView::nextRowOnlyOnToday()
{
    const QDateTime now = at(2026, 12, 10, 9, 0);
    PanelWorld world(now);
    world.feed.setEvents({ev("m", now.addSecs(600), now.addSecs(2400))});
    auto panel = world.open();
    QVERIFY(panel->section(QStringLiteral("NextRow")));
    panel->setPicked(at(2026, 12, 11));
    QVERIFY(!panel->section(QStringLiteral("NextRow")));
    // The meeting on the 10th is still the next one although the 11th is picked; it is the row
    // that went, not the meeting.
    QVERIFY(panel->nextMeeting().has_value());
    // Signing out while open shows the account block at once.
    world.feed.setSignIn(SignIn::noKeyring());
    QCOMPARE(panel->sections().first(), QStringLiteral("AccountBlock"));
}

// Moves the clock by hand and calls tick() directly, so the test need not wait for the 30-second
// timer.
void tst_PanelView::tickFollowsTheClock()
{
    QDateTime now = at(2026, 12, 10, 9, 0);
    PanelWorld world(now);
    world.feed.setEvents({ev("m", at(2026, 12, 10, 9, 20), at(2026, 12, 10, 9, 50))});
    auto panel = world.open();
    // findChild returns the first match in the panel's object tree, so this expects the first
    // QTimer found there to be the one that drives the tick.
    auto *timer = panel->findChild<QTimer *>();
    QVERIFY(timer && timer->isActive());
    QCOMPARE(timer->interval(), 30000);
    QCOMPARE(panel->picked(), at(2026, 12, 10));
    Clock::setForTests([] { return at(2026, 12, 10, 9, 25); });
    panel->tick();
    QCOMPARE(panel->now(), at(2026, 12, 10, 9, 25));
    // At 9:25 the meeting from 9:20 to 9:50 is running. It still counts as the next meeting, and
    // the row keeps its event button.
    QVERIFY(qobject_cast<NextRow *>(panel->section(QStringLiteral("NextRow")))->eventButton());
    QCOMPARE(NextRow::kicker(*panel->nextMeeting(), panel->now()), QStringLiteral("NOW"));
    // After midnight the picked day stays; it is no longer today, so the next row goes.
    Clock::setForTests([] { return at(2026, 12, 11, 0, 5); });
    // At 0:05 there is a meeting to come at 1:00, so the row's absence below comes from the picked
    // day and not from an empty calendar.
    world.feed.setEvents({ev("n", at(2026, 12, 11, 1, 0), at(2026, 12, 11, 2, 0))});
    panel->tick();
    QCOMPARE(panel->picked(), at(2026, 12, 10));
    QVERIFY(!panel->section(QStringLiteral("NextRow")));
}

void tst_PanelView::signedOutButton_data()
{
    // The number is an index into the `states` list in signedOutButton(), so the two must keep the
    // same order.
    QTest::addColumn<int>("state"); // 0 no keyring, 1 refused, 2 offline, 3 unknown
    QTest::addColumn<bool>("signingIn");
    // An empty text means that the account block has no button at all; `enabled` is then not
    // looked at.
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("enabled");
    QTest::addRow("needs a sign-in") << 0 << false << "Continue with Kestrano" << true;
    QTest::addRow("refused") << 1 << false << "Continue with Kestrano" << true;
    QTest::addRow("signing in") << 0 << true << "Opening sign-in…" << false;
    QTest::addRow("offline: no button") << 2 << false << "" << false;
    QTest::addRow("unknown: no button") << 3 << false << "" << false;
}

void tst_PanelView::signedOutButton()
{
    QFETCH(int, state);
    QFETCH(bool, signingIn);
    QFETCH(QString, button);
    QFETCH(bool, enabled);
    PanelWorld world(at(2026, 12, 10, 9, 0), QStringLiteral("timeline"), false);
    const QList<SignIn> states{SignIn::noKeyring(), SignIn::refused(QStringLiteral("no")),
                               SignIn::offline(QStringLiteral("net")), SignIn::unknown()};
    world.feed.setSignIn(states.at(state));
    world.feed.setSigningIn(signingIn);
    auto panel = world.open();
    // The block is expected in all four states, including those that offer no button.
    QWidget *block = panel->section(QStringLiteral("AccountBlock"));
    QVERIFY(block);
    auto *gold = block->findChild<GoldButton *>(QStringLiteral("signInButton"));
    if (button.isEmpty()) {
        QVERIFY(!gold);
        return;
    }
    QVERIFY(gold);
    QCOMPARE(gold->text(), button);
    QCOMPARE(gold->isEnabled(), enabled);
    // A click on the enabled button does two things: it closes the panel once and starts the
    // sign-in, which the feed reports through signingIn().
    if (enabled) {
        panel->show();
        click(gold);
        QCOMPARE(world.closes, 1);
        QVERIFY(world.feed.signingIn());
    }
}

// Checks the range of the month read, and when a read is made at all.
void tst_PanelView::loadMonthAsksTheGrid()
{
    // British weeks start on Monday, and the first day of the week decides the grid's range, so
    // the locale is set before the panel opens.
    QLocale::setDefault(QLocale(QStringLiteral("en_GB")));
    PanelWorld world(at(2026, 2, 10, 9, 0));
    world.answerMonths(
        {PanelWorld::monthReply(QList<DayEvent>{ev("x", at(2026, 2, 20, 10), at(2026, 2, 20, 11))})});
    auto panel = world.open();
    // The answer comes over a socket through the event loop, so the test has to wait for it rather
    // than compare at once.
    QTRY_COMPARE(panel->monthEvents().size(), 1);
    QCOMPARE(panel->monthEvents().first().title, QStringLiteral("x"));
    QCOMPARE(world.monthAsks().size(), 1);
    // 1 February 2026 is a Sunday, so a Monday-first grid begins on 26 January. Six weeks, or 42
    // days, later is 9 March, which is the end of the range and not a day in it. The timeline
    // layout asks for this range too, although it shows no month card.
    QCOMPARE(world.monthAsks().first().first, at(2026, 1, 26));
    QCOMPARE(world.monthAsks().first().second, at(2026, 3, 9));
    // Signed out: no load.
    PanelWorld out(at(2026, 2, 10, 9, 0), QStringLiteral("timeline"), false);
    out.answerMonths({PanelWorld::monthReply(QList<DayEvent>{})});
    auto other = out.open();
    // Gives an unwanted request time to reach the fake server, since a check made at once would
    // pass even if one were on its way.
    QTest::qWait(100);
    QVERIFY(out.monthAsks().isEmpty());
    // Signing in while open shows the meeting sections at once, but loads nothing until the month moves.
    out.feed.setSignIn(SignIn::signedIn(QStringLiteral("ada@example.com")));
    QVERIFY(other->sections().contains(QStringLiteral("TimelineCard")));
    QTest::qWait(100);
    QVERIFY(out.monthAsks().isEmpty());
    // The feed is signed in by now, so moving the month makes this panel's first request.
    other->setMonth(at(2026, 3, 1));
    QTRY_COMPARE(out.monthAsks().size(), 1);
}

// The four answers are handed out in the order the requests arrive, so each month change has to
// reach the server before the next one is made.
void tst_PanelView::loadMonthKeepsOldOnNothingAndDropsStale()
{
    PanelWorld world(at(2026, 12, 10, 9, 0), QStringLiteral("month"));
    // December's events, then a failed read for January, then February late and March at once.
    world.answerMonths(
        {PanelWorld::monthReply(QList<DayEvent>{ev("dec", at(2026, 12, 20, 10), at(2026, 12, 20, 11))}),
         PanelWorld::monthReply(std::nullopt),
         PanelWorld::monthReply(QList<DayEvent>{ev("feb", at(2027, 2, 3, 10), at(2027, 2, 3, 11))}, 400),
         PanelWorld::monthReply(QList<DayEvent>{ev("mar", at(2027, 3, 3, 10), at(2027, 3, 3, 11))})});
    auto panel = world.open();
    QTRY_COMPARE(panel->monthEvents().size(), 1);
    // No answer: the previous month events stay.
    panel->setMonth(at(2027, 1, 1));
    QTRY_COMPARE(world.monthAsks().size(), 2);
    // The line above proves only that the server got the request. This pause lets the failed
    // answer reach the panel before its events are checked.
    QTest::qWait(100);
    QCOMPARE(panel->monthEvents().first().title, QStringLiteral("dec"));
    // Two month changes before the answers arrive: the late answer for February is dropped.
    panel->setMonth(at(2027, 2, 1));
    // Waits until February's request has taken the third, delayed answer. Otherwise March's
    // request could arrive first and take it.
    QTRY_COMPARE(world.monthAsks().size(), 3);
    panel->setMonth(at(2027, 3, 1));
    QTRY_COMPARE(panel->monthEvents().first().title, QStringLiteral("mar"));
    // 600 ms is longer than February's 400 ms delay, so the late answer has come in by now. Had it
    // been applied, the title would read "feb".
    QTest::qWait(600);
    QCOMPARE(panel->monthEvents().first().title, QStringLiteral("mar"));
}

void tst_PanelView::monthCardNavigation()
{
    PanelWorld world(at(2026, 12, 10, 9, 0), QStringLiteral("month"));
    auto panel = world.open();
    panel->show();
    // Finds the card afresh on each call, because a click that moves the month may replace it.
    auto card = [&] { return qobject_cast<MonthCard *>(panel->section(QStringLiteral("MonthCard"))); };
    // Six weeks of seven days, whatever the length of the month.
    QCOMPARE(card()->cells().size(), 42);
    click(card()->nextButton());
    QCOMPARE(panel->month(), at(2027, 1, 1));
    // From January, two steps back cross the year's end to December and then November.
    click(card()->previousButton());
    click(card()->previousButton());
    QCOMPARE(panel->month(), at(2026, 11, 1));
    // Picks a day other than today first, so that the check after the Today button shows both the
    // month and the picked day moving back.
    panel->setPicked(at(2026, 11, 3));
    click(card()->todayButton());
    QCOMPARE(panel->month(), at(2026, 12, 1));
    QCOMPARE(panel->picked(), at(2026, 12, 10));
}

void tst_PanelView::monthCardDimmedDayMovesMonth()
{
    PanelWorld world(at(2026, 12, 10, 9, 0), QStringLiteral("month"));
    auto panel = world.open();
    panel->show();
    auto *card = qobject_cast<MonthCard *>(panel->section(QStringLiteral("MonthCard")));
    // A day of the shown month: picked, month unchanged.
    click(card->cells().at(card->cellDays().indexOf(at(2026, 12, 17))));
    // The click picks the day, and the card's month stays as it was because the 17th belongs to
    // it.
    QCOMPARE(panel->picked(), at(2026, 12, 17));
    QCOMPARE(panel->month(), at(2026, 12, 1));
    card = qobject_cast<MonthCard *>(panel->section(QStringLiteral("MonthCard")));
    // The last cell is a dimmed day of January.
    click(card->cells().last());
    // December 2026 starts on a Tuesday. With weeks starting on Sunday the grid begins on 29
    // November, and its 42nd cell is 9 January.
    QCOMPARE(panel->picked(), at(2027, 1, 9));
    QCOMPARE(panel->month(), at(2027, 1, 1));
    // Both clicks count as picking a day, whether or not the month moved with them.
    QCOMPARE(Stats::recorded().count(QStringLiteral("panel.day")), 2);
}

// An arrow moves the picked day by seven days, and the month follows: Friday 28 November plus a
// week is 5 December.
void tst_PanelView::weekStripSteps()
{
    PanelWorld world(at(2025, 11, 28, 9, 0));
    auto panel = world.open();
    panel->show();
    auto strip = [&] { return qobject_cast<WeekStrip *>(panel->section(QStringLiteral("WeekStrip"))); };
    click(strip()->nextButton());
    QCOMPARE(panel->picked(), at(2025, 12, 5));
    QCOMPARE(panel->month(), at(2025, 12, 1));
    click(strip()->previousButton());
    QCOMPARE(panel->picked(), at(2025, 11, 28));
    QCOMPARE(panel->month(), at(2025, 11, 1));
    // Stepping by the arrows changes the picked day but is not recorded as a click on a day.
    QVERIFY(!Stats::recorded().contains(QStringLiteral("panel.day")));
    click(strip()->cells().first());
    // With weeks starting on Sunday, the week of Friday the 28th begins on the 23rd.
    QCOMPARE(panel->picked(), at(2025, 11, 23));
    QCOMPARE(Stats::recorded().count(QStringLiteral("panel.day")), 1);
}

// A Sunday is the telling case: in a Monday-first week it is the last tile, in a Sunday-first week
// it would be the first.
void tst_PanelView::weekStripMondayFirst()
{
    QLocale::setDefault(QLocale(QStringLiteral("en_GB")));
    PanelWorld world(at(2026, 12, 13, 9, 0)); // a Sunday
    // Four meetings on the 9th and none on the week's other days, so the height check below covers
    // both a full tile and empty ones.
    world.feed.setEvents({ev("a", at(2026, 12, 9, 9), at(2026, 12, 9, 10)),
                          ev("b", at(2026, 12, 9, 11), at(2026, 12, 9, 12)),
                          ev("c", at(2026, 12, 9, 13), at(2026, 12, 9, 14)),
                          ev("d", at(2026, 12, 9, 15), at(2026, 12, 9, 16))});
    auto panel = world.open();
    auto *strip = qobject_cast<WeekStrip *>(panel->section(QStringLiteral("WeekStrip")));
    QCOMPARE(strip->cellDays().first(), at(2026, 12, 7));
    QCOMPARE(strip->cellDays().last(), at(2026, 12, 13));
    // Every tile keeps the same height, with or without dots.
    for (PanelButton *tile : strip->cells())
        QCOMPARE(tile->sizeHint().height(), 48);
}

void tst_PanelView::footerTurnOn()
{
    PanelWorld world(at(2026, 12, 10, 9, 0));
    // PanelWorld has already built a state by now, so a new one is made after the setting changes,
    // and before open() hands it to the panel.
    Defaults::standard().setValue(QStringLiteral("alertsOnThisMac"), false);
    world.state = AppState::makeForTesting();
    auto panel = world.open();
    QVERIFY(panel->footer()->showsNotice());
    panel->show();
    click(panel->footer()->button(QStringLiteral("Turn on")));
    // The click changes the app state, and the footer follows in the open panel without a tick or
    // a new panel.
    QVERIFY(world.state->macOn());
    QVERIFY(!panel->footer()->showsNotice());
    QVERIFY(Stats::recorded().contains(QStringLiteral("alerts.on")));
    // Signed out: no notice even with alerts off.
    PanelWorld out(at(2026, 12, 10, 9, 0), QStringLiteral("timeline"), false);
    QVERIFY(!out.open()->footer()->showsNotice());
}

void tst_PanelView::quickAdd()
{
    PanelWorld world(at(2026, 12, 10, 9, 0));
    // Written before open(), so that the setting is in place when the row is built.
    Defaults::standard().setValue(QStringLiteral("quickEntry.hotkey"), QStringLiteral("off"));
    auto panel = world.open();
    auto *row = qobject_cast<QuickAddRow *>(panel->section(QStringLiteral("QuickAddRow")));
    QVERIFY(row);
    QVERIFY(row->shortcut().isEmpty());
    panel->show();
    // QuickEntry is shared by the process and its count is not reset here, so the test checks for
    // one more than before.
    const int before = QuickEntry::shared().shows();
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(row->width() - 3, 3)); // an empty corner
    QCOMPARE(QuickEntry::shared().shows(), before + 1);
    QCOMPARE(world.closes, 1);
    // Checks just the first name, so further names recorded as the entry window opens do not
    // matter.
    QCOMPARE(Stats::recorded().first(), QStringLiteral("panel.quickadd"));
    Defaults::standard().setValue(QStringLiteral("quickEntry.hotkey"), QStringLiteral("opt-cmd-n"));
    // Uses a second panel to see the changed setting; the first one stays open beside it.
    auto second = world.open();
    QCOMPARE(qobject_cast<QuickAddRow *>(second->section(QStringLiteral("QuickAddRow")))->shortcut(),
             QStringLiteral("Ctrl+Alt+N"));
}

// Follows a click on the next row until the meeting has been handed to the main window: the panel
// closes, the main window is opened, and the router posts its notice and keeps the meeting.
void tst_PanelView::handOver()
{
    const QDateTime now = at(2026, 12, 10, 9, 0);
    PanelWorld world(now);
    const DayEvent meeting = ev("m", now.addSecs(600), now.addSecs(2400));
    world.feed.setEvents({meeting});
    // Emptied first, so that a value found after the click can only have come from the click.
    calendar::NotificationRouter::pendingMatch.reset();
    QSignalSpy posted(&calendar::NotificationRouter::notices(), &calendar::NotificationRouter::openMeeting);
    // Replaces the real window opening with a line in the call log; the hook is shared by the
    // process and is emptied again at the end.
    AppPresence::shared().openMainWindow = [] { CallLog::note(QStringLiteral("openMainWindow")); };
    QObject::connect(&calendar::NotificationRouter::notices(), &calendar::NotificationRouter::openMeeting,
                     qApp, [] { CallLog::note(QStringLiteral("tc.open.meeting")); });
    auto panel = world.open();
    panel->show();
    auto *row = qobject_cast<NextRow *>(panel->section(QStringLiteral("NextRow")));
    click(row->eventButton());
    QCOMPARE(Stats::recorded(), (QStringList{"panel.event", "mainwindow.open"}));
    // The order is the point here: the panel is closed before the main window opens, and the
    // notice goes out after both.
    QCOMPARE(CallLog::lines(), (QStringList{"close", "openMainWindow", "tc.open.meeting"}));
    QCOMPARE(posted.size(), 1);
    QVERIFY(calendar::NotificationRouter::pendingMatch.has_value());
    // The meeting is kept by its title and start, so these two are compared instead of an id.
    QCOMPARE(calendar::NotificationRouter::pendingMatch->title, meeting.title);
    QCOMPARE(calendar::NotificationRouter::pendingMatch->start, meeting.start);
    AppPresence::shared().openMainWindow = nullptr;
}

// Each hand-over posts its own notice, but there is one pending place, so the later meeting
// replaces the earlier one.
void tst_PanelView::twoHandOversKeepTheSecond()
{
    calendar::NotificationRouter::pendingMatch.reset();
    // A separate pending value, filled in to show that handing over a meeting leaves it untouched.
    calendar::NotificationRouter::pendingOpen = QStringLiteral("keep|me");
    QSignalSpy posted(&calendar::NotificationRouter::notices(), &calendar::NotificationRouter::openMeeting);
    calendar::PanelOpen::event(QStringLiteral("First"), at(2026, 12, 10, 9));
    calendar::PanelOpen::event(QStringLiteral("Second"), at(2026, 12, 10, 10));
    QCOMPARE(posted.size(), 2);
    QCOMPARE(calendar::NotificationRouter::pendingMatch->title, QStringLiteral("Second"));
    QCOMPARE(calendar::NotificationRouter::pendingMatch->start, at(2026, 12, 10, 10));
    QCOMPARE(calendar::NotificationRouter::pendingOpen, std::optional<QString>(QStringLiteral("keep|me")));
    // Both values are static and outlast the test, so they are emptied for the tests that follow.
    calendar::NotificationRouter::pendingOpen.reset();
    calendar::NotificationRouter::pendingMatch.reset();
}

void tst_PanelView::join_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("url");
    // Empty where the link is refused before it gets to the opener. `browser` makes no difference
    // to the opening then, and is true so that the clipboard is expected to stay empty.
    QTest::addColumn<QString>("opened");
    QTest::addColumn<bool>("browser");
    QTest::addColumn<QString>("notice");
    const QString refused = QStringLiteral("Could not join the meeting: The Meet link is not a secure web "
                                           "address, so it was not opened.");
    const QString unopened = QStringLiteral("Could not join the meeting: No browser opened the Meet link. It "
                                            "is on the clipboard: paste it into a browser to join.");
    QTest::addRow("row, https") << "timeline"
                                << "https://meet.example.com/abc"
                                << "https://meet.example.com/abc" << true << "";
    QTest::addRow("row, http refused") << "timeline"
                                       << "http://meet.example.com/abc"
                                       << "" << true << refused;
    QTest::addRow("row, https, no browser") << "timeline"
                                            << "https://meet.example.com/abc"
                                            << "https://meet.example.com/abc" << false << unopened;
    QTest::addRow("card, https") << "month"
                                 << "https://meet.example.com/abc"
                                 << "https://meet.example.com/abc" << true << "";
    QTest::addRow("card, no host") << "month"
                                   << "https:///abc"
                                   << "" << true << refused;
    QTest::addRow("card, https, no browser") << "month"
                                             << "https://meet.example.com/abc"
                                             << "https://meet.example.com/abc" << false << unopened;
}

// Joins from the next row or the next meeting card, whichever the layout shows, and checks the
// same results for both.
void tst_PanelView::join()
{
    QFETCH(QString, layout);
    QFETCH(QString, url);
    QFETCH(QString, opened);
    QFETCH(bool, browser);
    QFETCH(QString, notice);
    const QDateTime now = at(2026, 12, 10, 9, 0);
    PanelWorld world(now, layout);
    world.feed.setEvents({meetOn("m", now.addSecs(300), now.addSecs(2400), url)});
    OpenedUrls opener;
    opener.opens = browser;
    // The clipboard is shared between rows, so an address left by a row without a browser would
    // otherwise still be there.
    QGuiApplication::clipboard()->clear();
    auto panel = world.open();
    panel->show();
    QAbstractButton *button =
        layout == QLatin1String("month")
            ? qobject_cast<NextMeetingCard *>(panel->section(QStringLiteral("NextMeetingCard")))->joinButton()
            : qobject_cast<NextRow *>(panel->section(QStringLiteral("NextRow")))->joinButton();
    QCOMPARE(button->text(), QStringLiteral("Join"));
    QCOMPARE(button->toolTip(), QStringLiteral("Join on Meet"));
    QCOMPARE(button->accessibleName(), QStringLiteral("Join m on Meet"));
    click(button);
    QCOMPARE(Stats::recorded(), QStringList{"panel.join"});
    // The panel closes once in all rows, even where the link is refused or no browser opens it.
    QCOMPARE(world.closes, 1);
    QCOMPARE(opener.urls, opened.isEmpty() ? QStringList() : QStringList{opened});
    // A refused link leaves no "open" line, so the order is compared just for the rows that reach
    // the opener.
    if (!opened.isEmpty()) QCOMPARE(CallLog::lines(), (QStringList{"close", "open"}));
    // A join that opened nothing says so; when only the opening failed the address is on the clipboard.
    QCOMPARE(opener.notices, notice.isEmpty() ? QStringList() : QStringList{notice});
    // With a browser the clipboard stays empty, and that covers the refused rows as well. Without
    // one it holds the address that failed to open.
    QCOMPARE(QGuiApplication::clipboard()->text(), browser ? QString() : opened);
}

// The month layout's agenda has Join buttons of its own; this checks that they too close the panel
// before the address is opened.
void tst_PanelView::agendaJoinClosesFirst()
{
    const QDateTime now = at(2026, 12, 10, 9, 0);
    PanelWorld world(now, QStringLiteral("month"));
    world.feed.setEvents(
        {meetOn("m", now.addSecs(3600), now.addSecs(5400), QStringLiteral("https://meet.example.com/m"))});
    OpenedUrls opener;
    auto panel = world.open();
    panel->show();
    auto *agenda = qobject_cast<DayAgenda *>(panel->section(QStringLiteral("DayAgenda")));
    QVERIFY(agenda);
    QCOMPARE(agenda->rows().size(), 1);
    click(agenda->rows().first()->joinButton());
    QCOMPARE(Stats::recorded(), QStringList{"panel.join"});
    QCOMPARE(CallLog::lines(), (QStringList{"close", "open"}));
    QCOMPARE(opener.urls, QStringList{"https://meet.example.com/m"});
}

void tst_PanelView::countdownsReadOneNow()
{
    // A meeting 150 seconds away: the card (whole minutes rounded up) and the agenda row below it
    // (truncated) count from the panel's one time, also when the clock has moved on since the last
    // redraw.
    const QDateTime now = at(2026, 12, 10, 9, 0);
    // The month layout shows the next meeting card and the agenda together, so two different
    // roundings of one time are visible at once.
    PanelWorld world(now, QStringLiteral("month"));
    const DayEvent soon = ev("m", now.addSecs(150), now.addSecs(1950));
    world.feed.setEvents({soon});
    auto panel = world.open();
    panel->show();
    auto *agenda = qobject_cast<DayAgenda *>(panel->section(QStringLiteral("DayAgenda")));
    QVERIFY(agenda);
    QCOMPARE(agenda->rows().size(), 1);
    // 150 seconds are two and a half minutes: rounded up the card says 3, cut off the row says 2.
    QCOMPARE(NextMeetingCard::countdown(soon, panel->now()), QStringLiteral("In 3 min"));
    QVERIFY2(agenda->rows().first()->timeLine().startsWith(QStringLiteral("In 2 min \u00B7 ")),
             qPrintable(agenda->rows().first()->timeLine()));
    // The meeting is now 100 seconds away by the clock, but the panel has not ticked. A row that
    // read the clock itself would already say 1 minute.
    Clock::setForTests([now] { return now.addSecs(50); });
    QVERIFY2(agenda->rows().first()->timeLine().startsWith(QStringLiteral("In 2 min \u00B7 ")),
             qPrintable(agenda->rows().first()->timeLine()));
    // The tick brings the new time to both.
    panel->tick();
    // Looked up again, since the tick may have replaced the section. With 100 seconds left, the
    // card rounds up to 2 and the row cuts off to 1.
    agenda = qobject_cast<DayAgenda *>(panel->section(QStringLiteral("DayAgenda")));
    QCOMPARE(NextMeetingCard::countdown(soon, panel->now()), QStringLiteral("In 2 min"));
    QVERIFY2(agenda->rows().first()->timeLine().startsWith(QStringLiteral("In 1 min \u00B7 ")),
             qPrintable(agenda->rows().first()->timeLine()));
}

// The stored names map to the keys in a way that depends on the combination: "cmd" becomes Ctrl in
// "opt-cmd-n", but Shift in "ctrl-opt-cmd-space", where "ctrl" already gives Ctrl. A name outside
// the known choices yields an empty label, just as "off" does.
void tst_PanelView::shortcutLabels_data()
{
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QString>("label");
    QTest::addRow("the default") << "ctrl-opt-space"
                                 << "Ctrl+Alt+Space";
    QTest::addRow("with Shift") << "ctrl-opt-cmd-space"
                                << "Ctrl+Alt+Shift+Space";
    QTest::addRow("a letter") << "opt-cmd-n"
                              << "Ctrl+Alt+N";
    QTest::addRow("outside the choices") << "cmd-space"
                                         << "";
    QTest::addRow("off") << "off"
                         << "";
}

void tst_PanelView::shortcutLabels()
{
    QFETCH(QString, choice);
    QFETCH(QString, label);
    const QDateTime now = at(2026, 12, 10, 9, 0);
    PanelWorld world(now);
    Defaults::standard().setValue(QStringLiteral("quickEntry.hotkey"), choice);
    auto panel = world.open();
    auto *row = qobject_cast<QuickAddRow *>(panel->section(QStringLiteral("QuickAddRow")));
    QVERIFY(row);
    QCOMPARE(row->shortcut(), label);
    // The quick-entry model names the chord in the same form.
    QCOMPARE(TesselQuickEntryModel::symbols(choice), label);
}

// The key goes to the panel widget itself and not to a button in it, which is the case where
// Return stands for the next meeting's Join.
void tst_PanelView::returnJoinsTheNextMeeting()
{
    const QDateTime now = at(2026, 12, 10, 9, 0);
    PanelWorld world(now);
    world.feed.setEvents(
        {meetOn("m", now.addSecs(300), now.addSecs(2400), QStringLiteral("https://meet.example.com/m"))});
    OpenedUrls opener;
    auto panel = world.open();
    panel->show();
    QTest::keyClick(panel.get(), Qt::Key_Return);
    QCOMPARE(Stats::recorded(), QStringList{"panel.join"});
    QCOMPARE(CallLog::lines(), (QStringList{"close", "open"}));
    QCOMPARE(opener.urls, QStringList{"https://meet.example.com/m"});
    // Without a link Return does nothing.
    world.feed.setEvents({ev("plain", now.addSecs(300), now.addSecs(2400))});
    // Drops the first join's record, so that the empty list checked below speaks for the second
    // key press alone.
    Stats::clearRecorded();
    QTest::keyClick(panel.get(), Qt::Key_Return);
    QVERIFY(Stats::recorded().isEmpty());
    // Still the one address from the first key press.
    QCOMPARE(opener.urls.size(), 1);
}

// The class with Q_OBJECT is defined in this .cpp, so the code moc generates for it has to be
// included here, after the class.
QTEST_MAIN(tst_PanelView)
#include "tst_PanelView.moc"
