// The alert windows on a real X session (Xvfb, openbox, two RandR monitors): placement per display,
// the window-manager hints, the keyboard going back to the alert, keys through X, screen changes,
// and screenshots of the card, the full-screen alert and the banner.
#include "kits/diagnostics/Stats.h"
#include "menubar/alerts/AlertCardView.h"
#include "menubar/alerts/AlertController.h"
#include "menubar/alerts/AlertPanel.h"
#include "menubar/feed/CalendarFeed.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/WindowHints.h"
#include "support/JoinCatcher.h"
#include "support/ShotFolder.h"
#include "support/TempHome.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QCursor>
#include <QDeadlineTimer>
#include <QDir>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

using namespace tessel;
using namespace tessel::menubar;

namespace {

// Runs a helper program to its end and gives its exit code, or -1 when it could not start or took
// more than a minute. Its errors go to the test's own error output and its normal output is
// dropped. After a timeout the QProcess destructor kills the program.
int run(const QString &program, const QStringList &args)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(program, args);
    if (!process.waitForFinished(60000)) return -1;
    return process.exitCode();
}

// The folder object is static, so all the pictures of one run go to the same place, and it is made
// when the first one is asked for.
QString shotsFolder()
{
    static const test::ShotFolder shots(QStringLiteral("gui_AlertWindows"));
    return shots.path();
}

// The whole X screen, as a person would see it.
void shoot(const QString &name)
{
    // Gives the last repaint time to reach the screen before it is copied.
    QTest::qWait(300);
    // Window 0 is the root window, and 1600 by 1000 covers both monitors of 800 by 1000 side by
    // side.
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0, 0, 0, 1600, 1000);
    QVERIFY(shot.save(shotsFolder() + QLatin1Char('/') + name + QStringLiteral(".png")));
}

// Builds an event in the feed's JSON form that starts `inSeconds` from now and lasts 30 minutes.
// It reads the real clock, not Clock, so a test that overrides Clock has to begin its override at
// the present. Qt::ISODate drops the milliseconds, so the start falls on a whole second.
QJsonObject meeting(const QString &id, qint64 inSeconds, const QJsonObject &extra = {})
{
    const QDateTime start = QDateTime::currentDateTimeUtc().addSecs(inSeconds);
    QJsonObject o{{QStringLiteral("id"), id},
                  {QStringLiteral("title"), QStringLiteral("Quarterly planning with the design team")},
                  {QStringLiteral("start"), start.toString(Qt::ISODate)},
                  {QStringLiteral("end"), start.addSecs(1800).toString(Qt::ISODate)},
                  {QStringLiteral("calendarName"), QStringLiteral("Work")},
                  {QStringLiteral("calendarColor"), QStringLiteral("#4F7CAC")},
                  {QStringLiteral("where"), QStringLiteral("Room 4, North building")},
                  {QStringLiteral("attendees"),
                   QJsonArray{QJsonObject{{QStringLiteral("name"), QStringLiteral("Ada Byron")}},
                              QJsonObject{{QStringLiteral("name"), QStringLiteral("Grace Hopper")}}}},
                  {QStringLiteral("meetLink"), QStringLiteral("https://zoom.us/j/812345678?pwd=abc")}};
    // insert() replaces a key that is already there, so `extra` can blank a default as well as add
    // to it; the banner test empties the link and the guests this way.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        o.insert(it.key(), it.value());
    return o;
}

// Finds a monitor by the name that xrandr gave it, or null when it is not there. Qt owns the
// screen and deletes it when the monitor is removed, so look it up again after a change.
QScreen *screenNamed(const QString &name)
{
    for (QScreen *screen : QGuiApplication::screens())
        if (screen->name() == name) return screen;
    return nullptr;
}

} // namespace

// Each test gets its own home, feed and controller from init(), while the two monitors and the
// join catcher are set up once for the whole run. Keys and mouse presses are sent by xdotool
// through the X server, so they take the same way through the window manager's focus as a person's
// would.
class gui_AlertWindows : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void fullScreenOnBothMonitors();
    void monitorRemovedAndAddedPresentsAgain();
    void cardCentresOnThePointersMonitor();
    void keyboardReturnsToTheAlert();
    void keysThroughTheDisplayServer();
    void bannerInTheCorner();
    void pressHeldAcrossAPassStillActs_data();
    void pressHeldAcrossAPassStillActs();
    void panelHidingItselfDoesNotShowTheAlertAgain();
    void joinThatNothingOpensSaysSo_data();
    void joinThatNothingOpensSaysSo();
    void piledCopiesAlertOnce();

private:
    // A pass now; a full alert held for the microphone's reading shows once the reading came.
    void tick();
    // Starts the controller's one-second passes over a meeting in 150 seconds and waits for its
    // card on the pointer's monitor; null when it did not show.
    AlertPanel *openCardWithPasses();
    // The order of these three matters: the controller keeps a plain pointer to the feed, so it is
    // declared after the feed and destroyed before it.
    std::unique_ptr<test::TempHome> m_home;
    std::unique_ptr<CalendarFeed> m_feed;
    std::unique_ptr<AlertController> m_controller;
    // What the program asked the desktop to open, whether a browser takes it, and the notices shown.
    std::unique_ptr<test::JoinCatcher> m_join;
    // Counted by the player that init() installs in place of the sound.
    int m_chimes = 0;
};

void gui_AlertWindows::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    // The geometry reads width/millimetres x height/millimetres + x + y. The left monitor takes
    // the 800 pixels from x = 0 and the right one those from x = 800.
    QCOMPARE(
        run(QStringLiteral("xrandr"), {QStringLiteral("--setmonitor"), QStringLiteral("left"),
                                       QStringLiteral("800/211x1000/264+0+0"), QStringLiteral("screen")}),
        0);
    QCOMPARE(
        run(QStringLiteral("xrandr"), {QStringLiteral("--setmonitor"), QStringLiteral("right"),
                                       QStringLiteral("800/211x1000/264+800+0"), QStringLiteral("none")}),
        0);
    // Qt learns of the monitors through X events, some time after xrandr has returned.
    QVERIFY(QTest::qWaitFor([] { return QGuiApplication::screens().size() == 2; }, 60000));
    QVERIFY(screenNamed(QStringLiteral("left")));
    QVERIFY(screenNamed(QStringLiteral("right")));
    // Made once and kept for the whole run; init() clears what it caught before each test.
    m_join = std::make_unique<test::JoinCatcher>();
}

void gui_AlertWindows::cleanupTestCase()
{
    m_join.reset();
}

void gui_AlertWindows::init()
{
    // Must come before the feed and the controller, so that both are made inside the new home.
    m_home = std::make_unique<test::TempHome>();
    // The recorded events are shared by the whole process; without this, the counts of one test
    // would add to those of the next.
    Stats::clearRecorded();
    m_feed = std::make_unique<CalendarFeed>();
    m_controller = AlertController::makeForTesting(m_feed.get());
    // A fixed answer, so that the alerts do not depend on whether the test machine's microphone is
    // in use.
    m_controller->setMicrophoneProbe([] { return false; });
    m_controller->setPlayer([this] { ++m_chimes; });
    m_join->clear();
    m_chimes = 0;
    AlertController::setMacOn(true);
}

void gui_AlertWindows::cleanup()
{
    // The controller goes first because it still points at the feed, and the home goes last
    // because both were made in it.
    m_controller.reset();
    m_feed.reset();
    m_home.reset();
}

void gui_AlertWindows::tick()
{
    m_controller->tick();
    // The microphone's answer does not come within tick() itself. Without this wait a test could
    // count the panels while a full alert is still being held back.
    QVERIFY(QTest::qWaitFor([this] { return !m_controller->waitingForMicrophone(); }, 60000));
}

AlertPanel *gui_AlertWindows::openCardWithPasses()
{
    AlertController::setStyle(QStringLiteral("card"));
    QCursor::setPos(300, 500);
    m_feed->ingest({meeting(QStringLiteral("m1"), 150)}, std::nullopt);
    // Starts the passes that come by themselves, which the tests using this helper need; the
    // direct tick() after it saves waiting for the first one.
    m_controller->start();
    m_controller->tick();
    if (!QTest::qWaitFor([this] { return m_controller->panelCount() == 1; }, 60000)) return nullptr;
    AlertPanel *card = m_controller->panels().first();
    // A null result can mean that no card came or that it was not exposed in time. The callers
    // check for it before they use the card.
    return QTest::qWaitForWindowExposed(card, 60000) ? card : nullptr;
}

// Two meetings in the full style on two monitors: one panel per monitor, with the keyboard going
// to the one where the pointer is.
void gui_AlertWindows::fullScreenOnBothMonitors()
{
    AlertController::setStyle(QStringLiteral("full"));
    QCursor::setPos(1200, 500);
    // Moving the pointer goes through the X server, so the test waits until the new position reads
    // back; the pass picks the key panel by it. x = 1200 lies on the right monitor, which spans
    // 800 to 1599.
    QVERIFY(QTest::qWaitFor([] { return QCursor::pos() == QPoint(1200, 500); }, 60000));
    m_feed->ingest({meeting(QStringLiteral("m1"), 90), meeting(QStringLiteral("m2"), 120)}, std::nullopt);
    tick();
    QCOMPARE(m_controller->panelCount(), 2);
    const QList<AlertPanel *> panels = m_controller->panels();
    for (AlertPanel *panel : panels)
        QVERIFY(QTest::qWaitForWindowExposed(panel, 60000));
    // Index 1 is the right monitor's panel, the one under the pointer.
    QVERIFY(QTest::qWaitFor([&] { return panels.at(1)->isKey(); }, 60000));
    QCOMPARE(panels.at(0)->geometry(), QRect(0, 0, 800, 1000));
    QCOMPARE(panels.at(1)->geometry(), QRect(800, 0, 800, 1000));
    QCOMPARE(panels.at(0)->windowHandle()->screen()->name(), QStringLiteral("left"));
    QCOMPARE(panels.at(1)->windowHandle()->screen()->name(), QStringLiteral("right"));

    // The report lists the windows in the same order as panels(), left before right.
    const QList<QVariantMap> report = m_controller->windowReport();
    QCOMPARE(report.size(), 2);
    QCOMPARE(report.at(0).value(QStringLiteral("screen")).toString(), QStringLiteral("left"));
    QCOMPARE(report.at(1).value(QStringLiteral("screen")).toString(), QStringLiteral("right"));
    QCOMPARE(report.at(0).value(QStringLiteral("key")).toBool(), false);
    QCOMPARE(report.at(1).value(QStringLiteral("key")).toBool(), true);
    for (const QVariantMap &entry : report) {
        QCOMPARE(entry.value(QStringLiteral("level")).toInt(), 1000);
        QCOMPARE(entry.value(QStringLiteral("behavior")).toUInt(), 337u);
        QCOMPARE(entry.value(QStringLiteral("sharing")).toUInt(), 0u);
    }
    // The window-manager hints travel with the windows.
    for (AlertPanel *panel : panels) {
        // A window without the property gives an empty list here, so the check below fails with
        // the name of the missing atom.
        const QStringList state = WindowHints::netWmState(panel->windowHandle()).value_or(QStringList());
        for (const char *atom : {"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_STICKY", "_NET_WM_STATE_SKIP_TASKBAR",
                                 "_NET_WM_STATE_SKIP_PAGER", "_NET_WM_STATE_FULLSCREEN"})
            QVERIFY2(state.contains(QLatin1String(atom)), atom);
        // 0xFFFFFFFF is the value by which the window-manager hints say "on all desktops".
        QCOMPARE(WindowHints::desktop(panel->windowHandle()), std::optional<quint32>(0xFFFFFFFFu));
    }
    // Later passes repaint: the primary panel stays the pointer's, nothing is counted again.
    tick();
    // The event and the chime belong to the alert and not to its windows: two panels and two
    // passes still give one of each.
    QCOMPARE(Stats::recorded().count(QStringLiteral("alert.shown")), 1);
    QCOMPARE(m_chimes, 1);
    auto *primary = qobject_cast<AlertCardView *>(panels.at(1)->content());
    QVERIFY(primary->model().primary);
    // Two meetings were fed in and the card speaks for one, which leaves 1 as "more".
    QCOMPARE(primary->model().more, 1);
    QVERIFY(!qobject_cast<AlertCardView *>(panels.at(0)->content())->model().primary);
    shoot(QStringLiteral("full-screen-two-monitors"));
}

void gui_AlertWindows::monitorRemovedAndAddedPresentsAgain()
{
    AlertController::setStyle(QStringLiteral("full"));
    // The controller is started here because the test makes no pass after it changes the monitors;
    // the controller has to react to the change by itself.
    m_controller->start();
    m_feed->ingest({meeting(QStringLiteral("m1"), 90)}, std::nullopt);
    tick();
    QCOMPARE(m_controller->panelCount(), 2);
    QCOMPARE(run(QStringLiteral("xrandr"), {QStringLiteral("--delmonitor"), QStringLiteral("right")}), 0);
    QVERIFY(QTest::qWaitFor([&] { return m_controller->panelCount() == 1; }, 60000));
    // The remaining panel must be the left one at its full size, not the right one moved over.
    QCOMPARE(m_controller->panels().first()->geometry(), QRect(0, 0, 800, 1000));
    QCOMPARE(
        run(QStringLiteral("xrandr"), {QStringLiteral("--setmonitor"), QStringLiteral("right"),
                                       QStringLiteral("800/211x1000/264+800+0"), QStringLiteral("none")}),
        0);
    QVERIFY(QTest::qWaitFor([&] { return m_controller->panelCount() == 2; }, 60000));
    // Counted as at least three: the first showing, the one after the removal and the one after
    // the return. The change may reach the program in more than one step, so more are allowed.
    QVERIFY(Stats::recorded().count(QStringLiteral("alert.shown")) >= 3);
    QCOMPARE(m_controller->panels().at(1)->geometry(), QRect(800, 0, 800, 1000));
}

// In the card style there is one window, on the monitor under the pointer, even though two
// monitors are connected.
void gui_AlertWindows::cardCentresOnThePointersMonitor()
{
    AlertController::setStyle(QStringLiteral("card"));
    QCursor::setPos(1200, 500);
    QVERIFY(QTest::qWaitFor([] { return QCursor::pos() == QPoint(1200, 500); }, 60000));
    m_feed->ingest({meeting(QStringLiteral("m1"), 150)}, std::nullopt);
    tick();
    QCOMPARE(m_controller->panelCount(), 1);
    AlertPanel *card = m_controller->panels().first();
    QVERIFY(QTest::qWaitForWindowExposed(card, 60000));
    QVERIFY(QTest::qWaitFor([&] { return card->isKey(); }, 60000));
    // Measured against the available area, which leaves out what docks reserve, and not against
    // the monitor's full area.
    const QRect area = screenNamed(QStringLiteral("right"))->availableGeometry();
    // One pixel of slack, because halving an odd difference between the card's size and the area's
    // has to round to one side.
    QVERIFY(qAbs(card->geometry().center().x() - area.center().x()) <= 1);
    QVERIFY(qAbs(card->geometry().center().y() - area.center().y()) <= 1);
    QCOMPARE(m_controller->windowReport().first().value(QStringLiteral("screen")).toString(),
             QStringLiteral("right"));
    const QStringList state = WindowHints::netWmState(card->windowHandle()).value_or(QStringList());
    QVERIFY(state.contains(QStringLiteral("_NET_WM_STATE_ABOVE")));
    QVERIFY(state.contains(QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR")));
    // The card stays above other windows like the full alert does, but it must not ask the window
    // manager for the whole screen.
    QVERIFY(!state.contains(QStringLiteral("_NET_WM_STATE_FULLSCREEN")));
    shoot(QStringLiteral("card"));
}

void gui_AlertWindows::keyboardReturnsToTheAlert()
{
    // Both styles run in one test with the same meeting id, which is why each round ends by hiding
    // its panels.
    for (const QString &style : {QStringLiteral("card"), QStringLiteral("full")}) {
        AlertController::setStyle(style);
        QCursor::setPos(300, 500);
        QVERIFY(QTest::qWaitFor([] { return QCursor::pos() == QPoint(300, 500); }, 60000));
        m_feed->ingest({meeting(QStringLiteral("m1"), 150)}, std::nullopt);
        tick();
        const QList<AlertPanel *> panels = m_controller->panels();
        // The pointer at x = 300 is on the left monitor, so the first panel is the one that takes
        // the keyboard in either style.
        AlertPanel *keyPanel = panels.first();
        QVERIFY(QTest::qWaitFor([&] { return keyPanel->isKey(); }, 60000));

        QWidget other;
        other.setWindowTitle(QStringLiteral("Another window"));
        other.setGeometry(100, 100, 300, 200);
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other, 60000));
        other.activateWindow();
        QVERIFY2(QTest::qWaitFor([&] { return other.isActiveWindow(); }, 60000), qPrintable(style));
        // Confirms that the keyboard really left the alert; otherwise the loop below would succeed
        // without proving anything.
        QVERIFY(!keyPanel->isKey());
        // A pass gives the keyboard back. The window manager may still be acting on the other
        // window's showing and activation when one runs, and take the keyboard again after it;
        // then the next pass, a second later as the controller's own passes come, takes it back.
        const QDeadlineTimer deadline(60000);
        bool key = false;
        while (!key && !deadline.hasExpired()) {
            tick();
            // Each round makes one pass and gives the window manager up to a second to move the
            // focus before the next pass tries again.
            key = QTest::qWaitFor([&] { return keyPanel->isKey(); }, 1000);
        }
        QVERIFY2(key, qPrintable(style));
        // Clears the panels before the next style is set, so that the second round is judged on
        // windows of its own.
        m_controller->hideAll();
    }
}

void gui_AlertWindows::piledCopiesAlertOnce()
{
    // 300 copies of one meeting (one title, start and link, each its own event): one card, and one
    // Escape answers for all of them. The clock stands still but for what the test skips ahead.
    qint64 skippedMs = 0;
    // The frozen clock starts at the real present because meeting() counts its 150 seconds from
    // the real clock.
    const QDateTime start = QDateTime::currentDateTime();
    // The lambda reads skippedMs by reference, so adding to that variable moves the clock for the
    // controller as well. It is declared before the override and therefore outlives it.
    Clock::Override clock([&skippedMs, start] { return start.addMSecs(skippedMs); });
    AlertController::setStyle(QStringLiteral("card"));
    QCursor::setPos(300, 500);
    // One start for every copy: made one by one from the clock, a slow machine could give the later
    // ones the next second, another meeting.
    const QJsonObject first = meeting(QStringLiteral("copy-0"), 150);
    QJsonArray copies;
    // The copies differ in their id alone, so it is the equal title, start and link that must fold
    // them together.
    for (int i = 0; i < 300; ++i) {
        QJsonObject copy = first;
        copy.insert(QStringLiteral("id"), QStringLiteral("copy-%1").arg(i));
        copies.append(copy);
    }
    m_feed->ingest(copies, std::nullopt);
    tick();
    QCOMPARE(m_controller->panelCount(), 1);
    AlertPanel *card = m_controller->panels().first();
    QVERIFY(QTest::qWaitForWindowExposed(card, 60000));
    QVERIFY(QTest::qWaitFor([&] { return card->isKey(); }, 60000));
    // The other 299 copies must not be announced as further meetings, so the text for "more" stays
    // empty.
    QCOMPARE(qobject_cast<AlertCardView *>(card->content())->shown().more, QString());
    shoot(QStringLiteral("piled-copies"));

    // Skips the 1.5 seconds of grace during which a fresh alert swallows keys; without it the
    // Escape below would be ignored.
    skippedMs += 1500;
    // X delivers the key to whichever window has the focus, which is why the test first waited for
    // the card to be the key window.
    QCOMPARE(run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Escape")}), 0);
    QVERIFY(QTest::qWaitFor([&] { return m_controller->panelCount() == 0; }, 60000));
    // The passes that follow bring no second card.
    for (int pass = 0; pass < 3; ++pass) {
        // One second a step, the pace of the controller's own passes. A copy that the dismissal
        // had missed would come up in one of them.
        skippedMs += 1000;
        tick();
        QCOMPARE(m_controller->panelCount(), 0);
        QVERIFY(!m_controller->current());
    }
    // One dismissal is recorded for the one press, not one for each of the 300 copies.
    QCOMPARE(Stats::recorded().count(QStringLiteral("alert.dismiss")), 1);
    QCOMPARE(Stats::recorded().count(QStringLiteral("alert.shown")), 1);
    QCOMPARE(m_chimes, 1);
}

void gui_AlertWindows::keysThroughTheDisplayServer()
{
    // The clock stands still but for what the test skips ahead, so the grace cannot run out while a
    // loaded machine delivers the first key.
    qint64 skippedMs = 0;
    // Begins at the real present, so that the meeting made below is 150 seconds away for the
    // controller too.
    const QDateTime start = QDateTime::currentDateTime();
    Clock::Override clock([&skippedMs, start] { return start.addMSecs(skippedMs); });
    AlertController::setStyle(QStringLiteral("full"));
    QCursor::setPos(300, 500);
    m_feed->ingest({meeting(QStringLiteral("m1"), 150)}, std::nullopt);
    tick();
    AlertPanel *keyPanel = m_controller->panels().first();
    // The keys come from outside the program, so the panel must have the X focus before the first
    // one is sent.
    QVERIFY(QTest::qWaitFor([&] { return keyPanel->isKey(); }, 60000));
    // Within the grace the key is swallowed.
    QCOMPARE(run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")}), 0);
    // A swallowed key leaves nothing to wait for, so the test allows a fixed time in which a wrong
    // join would show itself.
    QTest::qWait(200);
    // Still two panels, one per monitor: the early key neither joined nor closed anything.
    QCOMPARE(m_controller->panelCount(), 2);
    QVERIFY(m_join->opened.isEmpty());
    // After the 1.5 s grace Return joins: the https link, as the Zoom application is not installed here.
    skippedMs += 1500;
    QCOMPARE(run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")}), 0);
    QVERIFY(QTest::qWaitFor([&] { return !m_join->opened.isEmpty(); }, 60000));
    // The query part with the passcode has to survive the way from the feed to the opener.
    QCOMPARE(m_join->opened.first(), QUrl(QStringLiteral("https://zoom.us/j/812345678?pwd=abc")));
    // Joining answers the alert on both monitors, not just on the one that had the keyboard.
    QCOMPARE(m_controller->panelCount(), 0);
    QVERIFY(!m_controller->current());
}

void gui_AlertWindows::bannerInTheCorner()
{
    // The style is not set here. Without a link and without guests the meeting comes up as a
    // banner, so both defaults of meeting() are emptied.
    m_feed->ingest(
        {meeting(QStringLiteral("b1"), 100,
                 {{QStringLiteral("meetLink"), QString()}, {QStringLiteral("attendees"), QJsonArray()}})},
        std::nullopt);
    QCursor::setPos(300, 500);
    // Another window holds the keyboard before the banner comes, so that a banner taking it away
    // would be noticed.
    QWidget other;
    other.setGeometry(200, 200, 300, 200);
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitFor([&] { return other.isActiveWindow(); }, 60000));
    tick();
    AlertPanel *banner = m_controller->banner();
    QVERIFY(banner);
    QVERIFY(QTest::qWaitForWindowExposed(banner, 60000));
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // right() is the last pixel inside a QRect on both sides of the comparison, so the gap is a
    // true 16 pixels: an area ending at x = 799 puts the banner's edge at 783.
    QCOMPARE(banner->geometry().right(), area.right() - 16);
    QCOMPARE(banner->geometry().top(), area.top() + 12);
    // Time in which the banner could still grab the keyboard; checked at once, a late grab would
    // be missed.
    QTest::qWait(300);
    QVERIFY(!banner->isKey());
    QVERIFY(other.isActiveWindow());
    // A banner comes silently, unlike the card and the full alert.
    QCOMPARE(m_chimes, 0);
    shoot(QStringLiteral("banner"));
}

// Each row pairs the text on a button with the event that a completed press on it must record.
void gui_AlertWindows::pressHeldAcrossAPassStillActs_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("recorded");
    QTest::addRow("join") << QStringLiteral("Join Zoom") << QStringLiteral("alert.join");
    QTest::addRow("snooze chip") << QStringLiteral("5 min") << QStringLiteral("alert.snooze");
    QTest::addRow("dismiss") << QStringLiteral("Dismiss") << QStringLiteral("alert.dismiss");
}

void gui_AlertWindows::pressHeldAcrossAPassStillActs()
{
    // A person presses a button of the card and lets go a moment later; the card is refreshed every
    // second in between.
    QFETCH(QString, button);
    QFETCH(QString, recorded);
    // A QPointer, because the controller may delete the panel during its passes; the pointer then
    // turns null instead of dangling.
    const QPointer<AlertPanel> card = openCardWithPasses();
    QVERIFY(card);
    QPointer<QAbstractButton> target;
    // Buttons are told apart by their visible text alone. Hidden ones are skipped, so the press
    // cannot be aimed at a button that is not on the screen.
    for (QAbstractButton *b : card->content()->findChildren<QAbstractButton *>())
        if (b->isVisible() && b->text() == button) target = b;
    QVERIFY2(target, qPrintable(button));
    const QPoint at = target->mapToGlobal(target->rect().center());
    QCOMPARE(run(QStringLiteral("xdotool"),
                 {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())}),
             0);
    // Press and release are sent by separate runs of xdotool, so that the button stays held while
    // the card refreshes.
    QCOMPARE(run(QStringLiteral("xdotool"), {QStringLiteral("mousedown"), QStringLiteral("1")}), 0);
    // `target` is tested as well, because a refresh that replaced the button would leave it null,
    // which is the failure this test looks for.
    QTRY_VERIFY(target && target->isDown());
    const int passes = m_controller->ticks();
    // At least two passes go by with the button down, so at least one of them falls wholly within
    // the press.
    QTRY_VERIFY(m_controller->ticks() >= passes + 2);
    QCOMPARE(m_controller->panelCount(), 1);
    QCOMPARE(run(QStringLiteral("xdotool"), {QStringLiteral("mouseup"), QStringLiteral("1")}), 0);
    // Recorded once: neither lost through the refreshes nor repeated by them.
    QTRY_COMPARE(Stats::recorded().count(recorded), 1);
    QCOMPARE(m_controller->panelCount(), 0);
    if (recorded == QStringLiteral("alert.join"))
        QCOMPARE(m_join->opened, QList<QUrl>{QUrl(QStringLiteral("https://zoom.us/j/812345678?pwd=abc"))});
}

// A dock that takes space and gives it back changes the monitor's available area but not the
// monitor itself, and that must not count as a display change which presents the alert anew.
void gui_AlertWindows::panelHidingItselfDoesNotShowTheAlertAgain()
{
    const QPointer<AlertPanel> card = openCardWithPasses();
    QVERIFY(card);
    auto *view = qobject_cast<AlertCardView *>(card->content());
    QVERIFY(view);
    // The keys wake after the grace.
    QTRY_VERIFY(view->model().keysLive);
    QCOMPARE(Stats::recorded().count(QStringLiteral("alert.shown")), 1);
    QCOMPARE(m_chimes, 1);

    // A dock along the bottom of the left monitor reserves 60 pixels, then hides itself.
    QScreen *left = screenNamed(QStringLiteral("left"));
    const QRect area = left->availableGeometry();
    // Watches the monitor's full geometry, which must stay the same throughout; the reserved space
    // shows up in availableGeometry() instead.
    QSignalSpy displays(left, &QScreen::geometryChanged);
    QWidget dock;
    dock.setAttribute(Qt::WA_X11NetWmWindowTypeDock);
    // 940 + 60 = 1000, so the dock sits exactly on the bottom edge of the left monitor.
    dock.setGeometry(0, 940, 800, 60);
    dock.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dock, 60000));
    // The fourth number reserves 60 pixels at the bottom, and the last two limit that to x = 0 to
    // 799, the left monitor's width. The property is set on the window from outside by xprop.
    QCOMPARE(run(QStringLiteral("xprop"),
                 {QStringLiteral("-id"), QString::number(dock.winId()), QStringLiteral("-f"),
                  QStringLiteral("_NET_WM_STRUT_PARTIAL"), QStringLiteral("32c"), QStringLiteral("-set"),
                  QStringLiteral("_NET_WM_STRUT_PARTIAL"), QStringLiteral("0,0,0,60,0,0,0,0,0,0,0,799")}),
             0);
    // The window manager has to read the property and publish a new work area first, so both this
    // change and its undoing are awaited.
    QTRY_VERIFY(left->availableGeometry() != area);
    dock.hide();
    QTRY_COMPARE(left->availableGeometry(), area);
    // What the change queued has run.
    bool delivered = false;
    // A queued call joins the end of the event queue. Once it has run, whatever the area change
    // had queued before it for this thread has run too.
    QMetaObject::invokeMethod(
        qApp, [&delivered] { delivered = true; }, Qt::QueuedConnection);
    QTRY_VERIFY(delivered);
    QCOMPARE(displays.count(), 0);

    // The same card, shown once, with one chime; a pass later its keys are still awake.
    const int passes = m_controller->ticks();
    QTRY_VERIFY(m_controller->ticks() > passes);
    QVERIFY(card);
    // Compares the very same panel object: an equal-looking card that was made anew would fail
    // here.
    QCOMPARE(m_controller->panels(), QList<AlertPanel *>{card.data()});
    QCOMPARE(Stats::recorded().count(QStringLiteral("alert.shown")), 1);
    QCOMPARE(m_chimes, 1);
    // A card presented again would be back in its grace and would still be swallowing keys.
    QVERIFY(view->model().keysLive);
}

// The mouse and the keyboard reach Join by different ways, and both have to end in the same
// notice.
void gui_AlertWindows::joinThatNothingOpensSaysSo_data()
{
    QTest::addColumn<bool>("byKey");
    QTest::addRow("clicked") << false;
    QTest::addRow("Return") << true;
}

void gui_AlertWindows::joinThatNothingOpensSaysSo()
{
    // No browser on this desktop: the alert's Join says so and leaves the link on the clipboard, as the
    // tray panel's Join does.
    QFETCH(bool, byKey);
    // The catcher still notes the link it was asked to open but answers as a desktop where no
    // browser takes it.
    m_join->browserOpens = false;
    // Emptied first, so that a link found there at the end can only have come from this join.
    QGuiApplication::clipboard()->clear();
    const QPointer<AlertPanel> card = openCardWithPasses();
    QVERIFY(card);
    auto *view = qobject_cast<AlertCardView *>(card->content());
    QVERIFY(view);
    if (byKey) {
        // Both are needed before the key is sent: during the grace Return is swallowed, and
        // without the X focus it would go to another window.
        QTRY_VERIFY(view->model().keysLive);
        QTRY_VERIFY(card->isKey());
        QCOMPARE(run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")}), 0);
    } else {
        // The click does not wait for the grace, which holds back the keys.
        QPointer<QAbstractButton> join;
        for (QAbstractButton *b : view->findChildren<QAbstractButton *>())
            if (b->isVisible() && b->text() == QStringLiteral("Join Zoom")) join = b;
        QVERIFY(join);
        const QPoint at = join->mapToGlobal(join->rect().center());
        QCOMPARE(run(QStringLiteral("xdotool"),
                     {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                      QStringLiteral("click"), QStringLiteral("1")}),
                 0);
    }
    // One notice exactly; the failure must not be reported again by the passes that go on in the
    // background.
    QTRY_COMPARE(m_join->notices.size(), 1);
    QVERIFY2(m_join->notices.first().startsWith(
                 QStringLiteral("Could not join the meeting: No browser opened the ")),
             qPrintable(m_join->notices.first()));
    QVERIFY2(m_join->notices.first().contains(QStringLiteral("It is on the clipboard")),
             qPrintable(m_join->notices.first()));
    const QUrl link(QStringLiteral("https://zoom.us/j/812345678?pwd=abc"));
    // The link was tried once and not again after the refusal.
    QCOMPARE(m_join->opened, QList<QUrl>{link});
    QCOMPARE(QGuiApplication::clipboard()->text(), link.toString());
    // The card closes although the join failed; the notice and the clipboard take over from it.
    QCOMPARE(m_controller->panelCount(), 0);
}

QTEST_MAIN(gui_AlertWindows)
#include "gui_AlertWindows.moc"
