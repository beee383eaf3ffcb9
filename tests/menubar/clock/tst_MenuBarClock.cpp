/*
 * Drives the tray clock with made-up times, settings and calendar events, and checks what reaches
 * a button that only records. Settings are written first, then a button is attached and a face
 * rendered for a given time. The results are read from the button and from the clock's own key,
 * draw count and timer state. The feed, the appearance and the defaults are shared by the whole
 * process, so they are set back around each test. The claim tests also read the defaults file
 * itself, because a claim can be in the settings before it is on disk.
 */
#include "menubar/clock/ClockFormat.h"
#include "menubar/clock/ClockHandoff.h"
#include "menubar/clock/MenuBarClock.h"
#include "menubar/feed/CalendarFeed.h"
#include "platform/Appearance.h"
#include "platform/Defaults.h"
#include "support/ClockWorld.h"
#include "support/RecordingStatusButton.h"
#include "support/TempHome.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QTimeZone>

using namespace tessel;
using namespace tessel::menubar;

namespace {

// The character before PM is a narrow no-break space. An ordinary space looks much the same here
// but would make the comparisons fail.
const QString fullDate = QStringLiteral("Saturday, November 28, 2026 at 7:05\u202FPM");

// The hour stays at 19, so two calls differ only by minutes and seconds: clockAt(5) is 7:05:00 PM
// and clockAt(5, 40) is forty seconds later.
QDateTime clockAt(int minute, int second = 0)
{
    return test::clockWorldAt(2026, 11, 28, 19, minute, second);
}

// Takes a QVariant so that a test can also store a value of the wrong type, such as the text "no"
// or the number 0 where a boolean belongs.
void clockSet(const char *key, const QVariant &value)
{
    Defaults::standard().setValue(QString::fromLatin1(key), value);
}
} // namespace

// What the tray item shows, when it redraws, and what it says about itself.
class tst_MenuBarClock : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { test::pinClockWorld(); }
    // Qt Test runs this before each test function and each data row. The last claim, the events
    // and the appearance outlive a test, so without these resets one test's meeting or claim would
    // carry over into the next.
    void init()
    {
        m_home = std::make_unique<test::TempHome>();
        ClockHandoff::forgetLastClaim();
        CalendarFeed::shared().setEvents({});
        Appearance::shared().setOverride(false);
    }
    void cleanup()
    {
        // An empty override ends the forced light appearance that init() set.
        Appearance::shared().setOverride(std::nullopt);
        m_home.reset();
    }
    void nothingStoredShowsStackedClockWithPill();
    void settingsFallBack();
    void modesAndLayouts_data();
    void modesAndLayouts();
    void pillOffDropsTheMeeting();
    void unforcedRenderDrawsOnlyOnChange();
    void meetingEnteringItsWindowRedraws();
    void accessibilityAndToolTip();
    void timerPeriodFollowsSecondsInClockMode_data();
    void timerPeriodFollowsSecondsInClockMode();
    void claimFollowsMode();
    void firstClaimReachesTheDiskOnTheNextTurn();
    void aClaimBeforeThatTurnWins();
    void noButtonDrawsNothing();

private:
    std::unique_ptr<test::TempHome> m_home;
};

// The meeting is at 7:15 and the face is drawn for 7:05, hence "in 10 min". The whole key is
// compared, so a changed default for mode, layout, pill style or tint fails here. The time text
// itself contains bars, so the key cannot be split into fields at each bar.
void tst_MenuBarClock::nothingStoredShowsStackedClockWithPill()
{
    CalendarFeed::shared().setEvents({test::clockWorldMeeting(QStringLiteral("Design review"), clockAt(15))});
    MenuBarClock clock;
    test::RecordingStatusButton button;
    clock.attach(&button);
    clock.render(true, clockAt(5));
    QCOMPARE(clock.lastKey(),
             QStringLiteral("clock|stacked|7:05PM || Nov 28|Design review, in 10 min|twoLayers|gold|light"));
    QCOMPARE(button.image.deviceIndependentSize().height(), 22.0);
    QCOMPARE(button.image.text(QStringLiteral("Description")), QStringLiteral("7:05\u202FPM, Sat Nov 28"));
    // The width has to be kept now, because the second render replaces the recorded image.
    const double withPill = button.image.deviceIndependentSize().width();
    CalendarFeed::shared().setEvents({});
    clock.render(true, clockAt(5));
    QVERIFY(withPill > button.image.deviceIndependentSize().width() + 40);
}

// Unknown words fall back to the defaults, and the match is case-sensitive: "Date" gives the
// clock, not the date tile. For the pill, the text "no" and the integer 0 both leave it on, and
// only a stored false turns it off.
void tst_MenuBarClock::settingsFallBack()
{
    QCOMPARE(MenuBarClock::mode(), QStringLiteral("clock"));
    QCOMPARE(MenuBarClock::layout(), QStringLiteral("stacked"));
    QVERIFY(MenuBarClock::pillOn());
    clockSet(MenuBarClock::modeKey, QStringLiteral("Date"));
    clockSet(MenuBarClock::layoutKey, QStringLiteral("lines"));
    clockSet(MenuBarClock::pillKey, QStringLiteral("no"));
    QCOMPARE(MenuBarClock::mode(), QStringLiteral("clock"));
    QCOMPARE(MenuBarClock::layout(), QStringLiteral("stacked"));
    QVERIFY(MenuBarClock::pillOn()); // only a boolean counts
    clockSet(MenuBarClock::pillKey, 0);
    QVERIFY(MenuBarClock::pillOn());
    clockSet(MenuBarClock::pillKey, false);
    QVERIFY(!MenuBarClock::pillOn());
}

// Only the start of the key is given, since the rest changes with the meeting. An empty
// description means the image carries none, as with the one-line clock. The date and mark keys
// name the layout too, although those faces are a single tile.
void tst_MenuBarClock::modesAndLayouts_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("keyStart");
    QTest::addColumn<QString>("description");
    QTest::addRow("stacked clock") << QStringLiteral("clock") << QStringLiteral("stacked")
                                   << QStringLiteral("clock|stacked|")
                                   << QStringLiteral("7:05\u202FPM, Sat Nov 28");
    QTest::addRow("one-line clock") << QStringLiteral("clock") << QStringLiteral("line")
                                    << QStringLiteral("clock|line|") << QString();
    QTest::addRow("date tile") << QStringLiteral("date") << QStringLiteral("line")
                               << QStringLiteral("date|line|") << QStringLiteral("SAT 28");
    QTest::addRow("mark") << QStringLiteral("mark") << QStringLiteral("stacked")
                          << QStringLiteral("mark|stacked|") << QStringLiteral("Tessel Calendar");
}

void tst_MenuBarClock::modesAndLayouts()
{
    QFETCH(QString, mode);
    QFETCH(QString, layout);
    QFETCH(QString, keyStart);
    QFETCH(QString, description);
    clockSet(MenuBarClock::modeKey, mode);
    clockSet(MenuBarClock::layoutKey, layout);
    MenuBarClock clock;
    test::RecordingStatusButton button;
    clock.attach(&button);
    clock.render(true, clockAt(5));
    QVERIFY2(clock.lastKey().startsWith(keyStart), qPrintable(clock.lastKey()));
    QCOMPARE(button.image.text(QStringLiteral("Description")), description);
    QCOMPARE(button.image.deviceIndependentSize().height(), 22.0);
    // Measured while the feed is still empty, so it is the width of the face without a pill and
    // the base for the comparison below.
    const double bare = button.image.deviceIndependentSize().width();
    if (mode != QLatin1String("clock")) QCOMPARE(bare, 16.0); // the tile or the mark alone, at size 13

    // A meeting adds the pill beside every face.
    CalendarFeed::shared().setEvents({test::clockWorldMeeting(QStringLiteral("Standup"), clockAt(10))});
    // Rendering for a stated time fixes the count: 7:10 less 7:05 gives "in 5 min".
    clock.render(true, clockAt(5));
    QVERIFY(clock.lastKey().contains(QStringLiteral("|Standup, in 5 min|")));
    QVERIFY(button.image.deviceIndependentSize().width() > bare + 30);
    // With TESSEL_KEEP_SHOTS set to a folder, the faces are kept there to look at.
    const QString keep = qEnvironmentVariable("TESSEL_KEEP_SHOTS");
    // Without the variable nothing is written. With it, each data row gets its own file, for
    // example face-clock-line.png.
    if (!keep.isEmpty())
        button.image.save(keep + QStringLiteral("/face-") + mode + QLatin1Char('-') + layout +
                          QStringLiteral(".png"));
}

// The meeting is five minutes away and would show if the pill were on. In the key the pill's text
// is left empty and its style and tint go as well, which leaves two bars before "light". The
// accessible text must not mention the meeting either.
void tst_MenuBarClock::pillOffDropsTheMeeting()
{
    clockSet(MenuBarClock::pillKey, false);
    CalendarFeed::shared().setEvents({test::clockWorldMeeting(QStringLiteral("Standup"), clockAt(10))});
    MenuBarClock clock;
    test::RecordingStatusButton button;
    clock.attach(&button);
    clock.render(true, clockAt(5));
    QCOMPARE(clock.lastKey(), QStringLiteral("clock|stacked|7:05PM || Nov 28||light"));
    QVERIFY(!button.accessibleText().contains(QStringLiteral("next:")));
}

void tst_MenuBarClock::unforcedRenderDrawsOnlyOnChange()
{
    MenuBarClock clock;
    test::RecordingStatusButton button;
    clock.attach(&button);
    clock.render(true, clockAt(5));
    // Attaching has already drawn once, so the checks count from here and not from zero.
    const int draws = clock.drawCount();
    clock.render(false, clockAt(5, 40));
    QCOMPARE(clock.drawCount(), draws); // same minute, nothing changed
    clock.render(false, clockAt(6));
    QCOMPARE(clock.drawCount(), draws + 1); // the minute turned
    Appearance::shared().setOverride(true);
    clock.render(false, clockAt(6, 20));
    QCOMPARE(clock.drawCount(), draws + 2); // light to dark
    QVERIFY(clock.lastKey().endsWith(QStringLiteral("|dark")));
    clock.render(true, clockAt(6, 20));
    QCOMPARE(clock.drawCount(), draws + 3); // forced always draws
    // The feed's new events draw at once, not at the next minute.
    CalendarFeed::shared().setEvents({test::clockWorldMeeting(QStringLiteral("Standup"), clockAt(10))});
    // No render call comes between the new events and this check: the clock follows the feed by
    // itself and draws before setEvents returns.
    QCOMPARE(clock.drawCount(), draws + 4);
    // A change of pill style shows at the next unforced render while a meeting is due, within the minute.
    clock.render(false, clockAt(6, 30));
    // The feed's redraw was given no time by the test, so the render above first settles the face
    // at 7:06:30. The next one then shows that the same time draws nothing, which leaves the style
    // as the only cause of the last draw.
    const int beforeStyle = clock.drawCount();
    clock.render(false, clockAt(6, 30));
    QCOMPARE(clock.drawCount(), beforeStyle);
    clockSet("menubar.countdown.style", QStringLiteral("minutesOnly"));
    clock.render(false, clockAt(6, 30));
    QCOMPARE(clock.drawCount(), beforeStyle + 1);
}

// The start is 7:20:30. At 7:05:00 it is 930 seconds away and stays hidden; at 7:05:30 it is
// exactly 900 seconds away and shows, so the limit itself belongs to the window. The clock text is
// 7:05 both times, so the pill alone causes the redraw.
void tst_MenuBarClock::meetingEnteringItsWindowRedraws()
{
    CalendarFeed::shared().setEvents({test::clockWorldMeeting(QStringLiteral("Review"), clockAt(20, 30))});
    MenuBarClock clock;
    test::RecordingStatusButton button;
    clock.attach(&button);
    clock.render(true, clockAt(5));
    QVERIFY(!clock.lastKey().contains(QStringLiteral("Review")));
    const int draws = clock.drawCount();
    clock.render(false, clockAt(5, 30)); // 900 s before the start: the pill's window opens
    QCOMPARE(clock.drawCount(), draws + 1);
    QVERIFY(clock.lastKey().contains(QStringLiteral("Review, in 15 min")));
}

// On this button the tool tip holds only the date, while the accessible text adds the meeting and
// spells out "minutes" where the pill has "min". Once the meeting is gone, the text must end at
// the date with no comma left behind.
void tst_MenuBarClock::accessibilityAndToolTip()
{
    CalendarFeed::shared().setEvents({test::clockWorldMeeting(QStringLiteral("Standup"), clockAt(10))});
    MenuBarClock clock;
    test::RecordingStatusButton button;
    clock.attach(&button);
    clock.render(true, clockAt(5));
    QCOMPARE(button.accessibleText(), QStringLiteral("Tessel Calendar, ") + fullDate +
                                          QStringLiteral(", next: Standup, in 5 minutes"));
    QCOMPARE(button.toolTip, fullDate);
    CalendarFeed::shared().setEvents({});
    clock.render(true, clockAt(5));
    QCOMPARE(button.accessibleText(), QStringLiteral("Tessel Calendar, ") + fullDate);
}

// Seconds in the format matter only while the clock face is shown. The date tile and the mark stay
// on the one-minute period even when the saved format has seconds.
void tst_MenuBarClock::timerPeriodFollowsSecondsInClockMode_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("seconds");
    QTest::addColumn<int>("period");
    QTest::addRow("seconds in clock mode tick every second") << QStringLiteral("clock") << true << 1;
    QTest::addRow("seconds in date mode tick every minute") << QStringLiteral("date") << true << 60;
    QTest::addRow("seconds in mark mode tick every minute") << QStringLiteral("mark") << true << 60;
    QTest::addRow("no seconds in clock mode tick every minute") << QStringLiteral("clock") << false << 60;
}

void tst_MenuBarClock::timerPeriodFollowsSecondsInClockMode()
{
    QFETCH(QString, mode);
    QFETCH(bool, seconds);
    QFETCH(int, period);
    clockSet(MenuBarClock::modeKey, mode);
    MenuBarClock clock;
    test::RecordingStatusButton button;
    clock.attach(&button);
    // The format with seconds is not saved yet, so attaching arms the one-minute timer in each
    // row. It takes the reload below to pick up the saved format.
    QCOMPARE(clock.armedPeriod(), 60);
    if (seconds)
        ClockFormat{{ClockToken::Kind::hour24, ClockToken::Kind::minute, ClockToken::Kind::second}}.save();
    clock.reload();
    QCOMPARE(clock.armedPeriod(), period);
    QVERIFY(clock.timerActive());
    // Each firing draws (when the text changed) and arms the next one.
    const int draws = clock.drawCount();
    // This waits on real time: 2.5 seconds leave room for a one-second tick that comes late. The
    // one-minute rows only check that the timer is armed, as waiting for it would hold up the run.
    if (period == 1) QTRY_VERIFY_WITH_TIMEOUT(clock.drawCount() > draws, 2500);
}

// The claim is true while the clock face is shown and turns false as soon as a render finds
// another mode. Handing back after that leaves a stored false; an empty value would not match.
void tst_MenuBarClock::claimFollowsMode()
{
    MenuBarClock clock;
    test::RecordingStatusButton button;
    clock.attach(&button);
    QCOMPARE(Defaults::standard().boolValue(QString::fromLatin1(ClockHandoff::ownerKey)),
             std::optional<bool>(true));
    clockSet(MenuBarClock::modeKey, QStringLiteral("date"));
    clock.render(false, clockAt(5));
    QCOMPARE(Defaults::standard().boolValue(QString::fromLatin1(ClockHandoff::ownerKey)),
             std::optional<bool>(false));
    MenuBarClock::handBack();
    QCOMPARE(Defaults::standard().boolValue(QString::fromLatin1(ClockHandoff::ownerKey)),
             std::optional<bool>(false));
}

namespace {
// The claim as the defaults file holds it now.
QVariant clockClaimOnDisk()
{
    // Reads the file directly, because the settings object already has the new value before it is
    // written. A file that cannot be opened and a file without the key both give an invalid
    // QVariant, which the tests take as "no claim on disk yet".
    QFile file(Defaults::standard().filePath());
    if (!file.open(QIODevice::ReadOnly)) return QVariant();
    return QJsonDocument::fromJson(file.readAll())
        .object()
        .value(QString::fromLatin1(ClockHandoff::ownerKey))
        .toVariant();
}
} // namespace

void tst_MenuBarClock::firstClaimReachesTheDiskOnTheNextTurn()
{
    MenuBarClock clock;
    test::RecordingStatusButton button;
    clock.attach(&button);
    // The face is drawn and the claim is in the settings at once; the file waits for the loop.
    QCOMPARE(clock.drawCount(), 1);
    QCOMPARE(Defaults::standard().boolValue(QString::fromLatin1(ClockHandoff::ownerKey)),
             std::optional<bool>(true));
    QCOMPARE(clockClaimOnDisk(), QVariant());
    // Lets the event loop run its waiting work, which includes the first claim's write.
    QCoreApplication::processEvents();
    QCOMPARE(clockClaimOnDisk(), QVariant(true));
    // Later faces publish within the call again.
    clockSet(MenuBarClock::modeKey, QStringLiteral("date"));
    clock.render(false, clockAt(5));
    QCOMPARE(clockClaimOnDisk(), QVariant(false));
}

// Attaching leaves a true claim waiting, and the switch to date mode writes false at once. Running
// the loop gives the waiting claim its chance, and both the file and the settings must still say
// false.
void tst_MenuBarClock::aClaimBeforeThatTurnWins()
{
    MenuBarClock clock;
    test::RecordingStatusButton button;
    clock.attach(&button);
    // The mode changes before the loop turns: the newer claim is published and the first one, still
    // waiting, does not overwrite it.
    clockSet(MenuBarClock::modeKey, QStringLiteral("date"));
    clock.render(false, clockAt(5));
    QCOMPARE(clockClaimOnDisk(), QVariant(false));
    QCoreApplication::processEvents();
    QCOMPARE(clockClaimOnDisk(), QVariant(false));
    QCOMPARE(Defaults::standard().boolValue(QString::fromLatin1(ClockHandoff::ownerKey)),
             std::optional<bool>(false));
}

void tst_MenuBarClock::noButtonDrawsNothing()
{
    MenuBarClock clock;
    clock.render(true, clockAt(5));
    QCOMPARE(clock.drawCount(), 0);
    auto *button = new test::RecordingStatusButton;
    clock.attach(button);
    QCOMPARE(clock.drawCount(), 1);
    // The clock does not own its button and has to notice when it goes. The other tests rely on
    // this too: they declare the button after the clock, so it is destroyed first.
    delete button;
    clock.render(true, clockAt(6));
    QCOMPARE(clock.drawCount(), 1);
}

// A Q_OBJECT class defined in a .cpp needs its moc output included in that same file, after the
// class.
QTEST_MAIN(tst_MenuBarClock)
#include "tst_MenuBarClock.moc"
