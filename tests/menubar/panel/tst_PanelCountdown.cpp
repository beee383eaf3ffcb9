#include "engine/AlertEngine.h"
#include "menubar/clock/ClockHandoff.h"
#include "menubar/clock/MenuBarClock.h"
#include "menubar/feed/CalendarFeed.h"
#include "menubar/feed/FeedTestWorld.h"
#include "menubar/panel/NextMeetingCard.h"
#include "menubar/panel/NextRow.h"
#include "menubar/panel/PanelView.h"
#include "menubar/presence/AppState.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "support/ClockWorld.h"
#include "support/PanelTestKit.h"
#include "support/RecordingStatusButton.h"

#include <QTest>

using namespace tessel;
using namespace tessel::menubar;

namespace {
QDateTime countdownAt(int minute, int second, int msec = 0)
{
    return test::clockWorldAt(2026, 12, 10, 7, minute, second).addMSecs(msec);
}

// The panel's time as its timer moves it: each tick at the moment the panel set it for, up to
// `reading`, with the shared clock reading that moment; then the clock reads `reading`.
void countdownRunTo(PanelView &panel, QDateTime &clock, const QDateTime &reading)
{
    for (int ticks = 0; panel.nextTick() <= reading; ++ticks) {
        QVERIFY2(ticks < 1000, "the panel's ticks never reach the reading");
        clock = panel.nextTick();
        panel.tick();
    }
    clock = reading;
}
} // namespace

// The three countdowns to one meeting, the tray's pill, the panel's next meeting (the timeline's row
// and the month's card) and the alert, read at one moment, each through its own view and formatter:
// they say the same minute, however long the panel has been open.
class tst_PanelCountdown : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { test::pinClockWorld(); }
    void init() { test::resetPanelTest(); }
    void oneMinuteForTheThree_data();
    void oneMinuteForTheThree();
};

void tst_PanelCountdown::oneMinuteForTheThree_data()
{
    QTest::addColumn<QDateTime>("opened");  // when the panel opened
    QTest::addColumn<QDateTime>("reading"); // when the three are read
    QTest::addColumn<QString>("row");       // the timeline's next meeting row
    QTest::addColumn<QString>("card");      // the month layout's next meeting card
    QTest::addColumn<QString>("tray");      // the end of the tray's spoken text
    QTest::addColumn<QString>("alert");     // the alert's countdown
    // The meeting starts at 07:53:00.
    QTest::addRow("07:51:11, open since 07:50:42")
        << countdownAt(50, 42) << countdownAt(51, 11) << "NEXT · IN 2 MIN"
        << "In 2 min"
        << "next: Standup, in 2 minutes"
        << "in 1:49";
    QTest::addRow("a second before the minute turns")
        << countdownAt(50, 42) << countdownAt(51, 59) << "NEXT · IN 2 MIN"
        << "In 2 min"
        << "next: Standup, in 2 minutes"
        << "in 1:01";
    QTest::addRow("half a second after it turned")
        << countdownAt(50, 42) << countdownAt(52, 0, 500) << "NEXT · IN 1 MIN"
        << "In 1 min"
        << "next: Standup, in 1 minutes"
        << "in 1:00";
    QTest::addRow("open for seven minutes") << countdownAt(38, 20) << countdownAt(45, 10) << "NEXT · IN 8 MIN"
                                            << "In 8 min"
                                            << "next: Standup, in 8 minutes"
                                            << "in 7:50";
    QTest::addRow("20 seconds after the start") << countdownAt(50, 42) << countdownAt(53, 20) << "NOW"
                                                << "Under way · 7 min left"
                                                << "next: Standup, now"
                                                << "Starting now";
}

void tst_PanelCountdown::oneMinuteForTheThree()
{
    QFETCH(QDateTime, opened);
    QFETCH(QDateTime, reading);
    QFETCH(QString, row);
    QFETCH(QString, card);
    QFETCH(QString, tray);
    QFETCH(QString, alert);
    DayEvent standup = test::clockWorldMeeting(QStringLiteral("Standup"), countdownAt(53, 0));
    standup.end = test::clockWorldAt(2026, 12, 10, 8, 0);
    // The panel in both layouts, opened at `opened` and kept open; the clock the test's own.
    test::FeedWorld world;
    QDateTime clock = opened;
    Clock::Override clockOverride([&clock] { return clock; });
    world.seedSession(QStringLiteral("sess-1"), QStringLiteral("ada@example.com"), 4102444800.0);
    world.feed.setSignIn(SignIn::signedIn(QStringLiteral("ada@example.com")));
    world.feed.setEvents({standup});
    const std::unique_ptr<AppState> state = AppState::makeForTesting();
    Defaults::standard().setValue(QStringLiteral("menubar.panel"), QStringLiteral("timeline"));
    PanelView timeline(world.feed, *state, [] {});
    Defaults::standard().setValue(QStringLiteral("menubar.panel"), QStringLiteral("month"));
    PanelView month(world.feed, *state, [] {});
    countdownRunTo(timeline, clock, reading);
    countdownRunTo(month, clock, reading);
    if (QTest::currentTestFailed()) return;

    auto *nextRow = qobject_cast<NextRow *>(timeline.section(QStringLiteral("NextRow")));
    QVERIFY(nextRow);
    QCOMPARE(NextRow::kicker(standup, timeline.now()), row);
    auto *nextCard = qobject_cast<NextMeetingCard *>(month.section(QStringLiteral("NextMeetingCard")));
    QVERIFY(nextCard);
    QCOMPARE(NextMeetingCard::countdown(standup, month.now()), card);

    // The tray, drawn at the reading as its own timer draws it.
    ClockHandoff::forgetLastClaim();
    CalendarFeed::shared().setEvents({standup});
    MenuBarClock trayClock;
    test::RecordingStatusButton button;
    trayClock.attach(&button);
    trayClock.render(true, reading);
    QVERIFY2(button.accessibleText().endsWith(tray), qPrintable(button.accessibleText()));
    CalendarFeed::shared().setEvents({});

    // The alert's card and banner, through the shipped rules.
    AlertEngine engine;
    QVERIFY(engine.ready());
    QCOMPARE(engine.countdown(double(standup.start.toMSecsSinceEpoch()), double(reading.toMSecsSinceEpoch())),
             alert);
}

QTEST_MAIN(tst_PanelCountdown)
#include "tst_PanelCountdown.moc"
