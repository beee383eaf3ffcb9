#include "menubar/alerts/AlertCardView.h"
#include "menubar/alerts/AlertController.h"
#include "menubar/alerts/AlertPanel.h"
#include "menubar/alerts/AlertWorld.h"
#include "menubar/alerts/BannerView.h"
#include "platform/BootTimer.h"
#include "platform/WakeWatcher.h"
#include "platform/WallClockWatch.h"
#include "support/SoundServer.h"

#include <QAbstractButton>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <cmath>

using namespace tessel;
using namespace tessel::menubar;
using tessel::test::AlertWorld;

namespace {
// `count` copies of one call at `minutes` after 11:00 (one title, start and link; each its own event).
QJsonArray copiesOf(const QString &title, double minutes, int count)
{
    QJsonArray copies;
    for (int i = 0; i < count; ++i)
        copies.append(AlertWorld::event(
            title + QStringLiteral("-%1").arg(i), minutes,
            {{QStringLiteral("title"), title},
             {QStringLiteral("meetLink"), QStringLiteral("https://zoom.us/j/812345678?pwd=abc")}}));
    return copies;
}

// `events` with `extra` set on the one at `position`, or on each when `position` is -1; `extra` may
// name the event's own id with "%1".
QJsonArray withFields(QJsonArray events, qsizetype position, const QJsonObject &extra)
{
    for (qsizetype i = 0; i < events.size(); ++i) {
        if (position >= 0 && i != position) continue;
        QJsonObject event = events.at(i).toObject();
        for (auto it = extra.begin(); it != extra.end(); ++it)
            event.insert(it.key(),
                         it->toString().contains(QStringLiteral("%1"))
                             ? QJsonValue(it->toString().arg(event.value(QStringLiteral("id")).toString()))
                             : *it);
        events.replace(i, event);
    }
    return events;
}

QJsonArray joined(std::initializer_list<QJsonArray> parts)
{
    QJsonArray all;
    for (const QJsonArray &part : parts)
        for (const QJsonValue &event : part)
            all.append(event);
    return all;
}
} // namespace

// The pass: gate, split, quiet on call, presentation and repaint, when it runs. Where alerts show:
// tst_AlertDisplays.
class tst_AlertController : public QObject
{
    Q_OBJECT

private slots:
    void gateClosedShowsNothingUntilTheSample();
    void sampleTakesItsPlaceInTheRulesOrder_data();
    void sampleTakesItsPlaceInTheRulesOrder();
    void tickNeverWaitsForTheMicrophone();
    void quietOnCallReadsOnlyTheDefaultInput();
    void firstFullAlertWinsAndCountsTheOthers();
    void moreCountsTheOtherMeetingsStartingSoon_data();
    void moreCountsTheOtherMeetingsStartingSoon();
    void piledCopiesReachTheRulesOnce_data();
    void piledCopiesReachTheRulesOnce();
    void passesHandTheRulesOnlyTheEventsNearNow_data();
    void passesHandTheRulesOnlyTheEventsNearNow();
    void quietOnCallTurnsFullAlertsIntoBanners_data();
    void quietOnCallTurnsFullAlertsIntoBanners();
    void sameAlertRepaintsWithoutChimeOrCount();
    void chimeFollowsTheSettingAndSilent_data();
    void chimeFollowsTheSettingAndSilent();
    void alertLeavesWhenTheRulesStopReportingIt();
    void engineWithoutRulesClosesEverything();
    void passesSleepUntilTheNextAlertAndShowItOnTime();
    void aFeedChangeWakesTheIdlePasses();
    void aJumpOfTheClockShowsTheAlertAtOnce_data();
    void aJumpOfTheClockShowsTheAlertAtOnce();
};

void tst_AlertController::gateClosedShowsNothingUntilTheSample()
{
    AlertWorld world;
    world.setEvents({AlertWorld::call(QStringLiteral("m1"), 1)});
    QSignalSpy changed(world.controller.get(), &AlertController::currentChanged);
    world.tick();
    QVERIFY(!world.controller->current());
    QCOMPARE(world.controller->panelCount(), 0);
    QVERIFY(!world.controller->banner());
    QCOMPARE(changed.count(), 0);
    QCOMPARE(world.recorded(QStringLiteral("alert.shown")), 0);

    // The sample opens the gate although alerts are off for this computer, for every due alert in the
    // rules' order: the real meeting starts first and shows, the sample counts as one more.
    world.showTest();
    QVERIFY(world.controller->testEvent());
    QVERIFY(world.controller->current());
    QVERIFY(!world.controller->current()->isTest);
    QCOMPARE(world.controller->current()->title, QStringLiteral("Meeting m1"));
    QCOMPARE(world.controller->panelCount(), 1);
    QCOMPARE(AlertWorld::card(world.controller->panels().first())->model().more, 1);
    QCOMPARE(world.recorded(QStringLiteral("alert.test")), 1);
    QCOMPARE(world.recorded(QStringLiteral("alert.shown")), 1);
    QCOMPARE(changed.count(), 1);

    // Alone, the sample shows itself.
    AlertWorld alone;
    alone.showTest();
    QVERIFY(alone.controller->current()->isTest);
    QCOMPARE(alone.controller->current()->title, QStringLiteral("TEST: Sample meeting"));
    QCOMPARE(alone.controller->panelCount(), 1);

    // The screenshot override opens it too.
    AlertWorld shots;
    shots.setEvents({AlertWorld::call(QStringLiteral("m1"), 1)});
    AlertController::macOnOverrideForShots = true;
    shots.tick();
    QVERIFY(shots.controller->current());
    QCOMPARE(shots.controller->current()->key, QStringLiteral("m1|2026-03-14T11:01:00Z"));
}

void tst_AlertController::sampleTakesItsPlaceInTheRulesOrder_data()
{
    QTest::addColumn<double>("meetingMinutes"); // after 11:00; the sample starts at 11:01:50
    QTest::addColumn<QString>("shownTitle");

    QTest::addRow("a meeting that starts first shows first") << 1.0 << QStringLiteral("Meeting m1");
    QTest::addRow("a meeting that starts later waits behind the sample")
        << 2.0 << QStringLiteral("TEST: Sample meeting");
}

void tst_AlertController::sampleTakesItsPlaceInTheRulesOrder()
{
    QFETCH(double, meetingMinutes);
    QFETCH(QString, shownTitle);

    AlertWorld world;
    AlertController::setMacOn(true);
    world.setEvents({AlertWorld::call(QStringLiteral("m1"), meetingMinutes)});
    world.showTest();
    QVERIFY(world.controller->current());
    QCOMPARE(world.controller->current()->title, shownTitle);
    QCOMPARE(world.controller->panelCount(), 1);
    QCOMPARE(AlertWorld::card(world.controller->panels().first())->model().title, shownTitle);
    QCOMPARE(AlertWorld::card(world.controller->panels().first())->model().more, 1);

    // Handling the one on screen brings the other.
    world.controller->dismiss(*world.controller->current());
    world.advance(1);
    QVERIFY(world.controller->current());
    QVERIFY(world.controller->current()->title != shownTitle);
    QCOMPARE(world.controller->panelCount(), 1);
}

void tst_AlertController::tickNeverWaitsForTheMicrophone()
{
    // The reading blocks until the test lets it go: the pass must not wait for it. (Made before the
    // world, so they outlive the watch's worker.)
    QSemaphore release;
    std::atomic<bool> finished{false};
    AlertWorld world;
    world.controller->setMicrophoneProbe([&release, &finished] {
        const bool released = release.tryAcquire(1, tessel::test::mustComeMs);
        finished = true;
        return !released; // a reading let go reads as a silent microphone
    });
    AlertController::setMacOn(true);
    world.setEvents({AlertWorld::call(QStringLiteral("m1"), 1)});
    world.controller->tick(world.now);
    QVERIFY(!finished);
    // Nothing shows while the reading is out: the alert waits for it rather than interrupt a call.
    QVERIFY(world.controller->waitingForMicrophone());
    QVERIFY(!world.controller->current());
    QCOMPARE(world.controller->panelCount(), 0);
    QCOMPARE(world.chimes, 0);

    release.release();
    QTRY_VERIFY_WITH_TIMEOUT(world.controller->current(), 20000);
    QVERIFY(finished);
    QCOMPARE(world.controller->panelCount(), 1);
    QCOMPARE(world.chimes, 1);
    QVERIFY(!world.controller->waitingForMicrophone());
    // Later readings are let go at once.
    release.release(1000);
    world.advance(1);
    QCOMPARE(world.controller->panelCount(), 1);
    QCOMPARE(world.recorded(QStringLiteral("alert.shown")), 1);
}

void tst_AlertController::quietOnCallReadsOnlyTheDefaultInput()
{
    if (!test::SoundServer::available())
        QFAIL("pulseaudio and pulseaudio-utils are needed (scripts/setup installs them)");
    test::SoundServer server;
    QVERIFY(server.start());
    AlertWorld world;
    world.controller->setMicrophoneProbe({}); // the real reading of the sound server
    AlertController::setMacOn(true);
    world.setEvents({AlertWorld::call(QStringLiteral("m1"), 1)});

    // Another program records from the second input: no call on the default one, the alert is full.
    {
        test::Recorder other(QStringLiteral("mic2"));
        QVERIFY(QTest::qWaitFor([] { return !test::SoundServer::captureStreams().isEmpty(); },
                                tessel::test::mustComeMs));
        world.tick();
        QCOMPARE(world.controller->panelCount(), 1);
        QVERIFY(!world.controller->banner());
        world.controller->hideAll();
    }
    QVERIFY(QTest::qWaitFor([] { return test::SoundServer::captureStreams().isEmpty(); },
                            tessel::test::mustComeMs));

    // Recording from the default input quiets it into the banner.
    test::Recorder call(QStringLiteral("mic"));
    QVERIFY(QTest::qWaitFor([] { return !test::SoundServer::captureStreams().isEmpty(); },
                            tessel::test::mustComeMs));
    QTRY_VERIFY_WITH_TIMEOUT((world.tick(), world.controller->banner() != nullptr), 20000);
    QCOMPARE(world.controller->panelCount(), 0);
    QCOMPARE(world.controller->current()->title, QStringLiteral("Meeting m1"));
}

void tst_AlertController::firstFullAlertWinsAndCountsTheOthers()
{
    AlertWorld world;
    AlertController::setMacOn(true);
    world.setEvents({AlertWorld::call(QStringLiteral("m1"), 1), AlertWorld::call(QStringLiteral("m2"), 2),
                     AlertWorld::solo(QStringLiteral("b1"), 0.5)});
    world.tick();
    QCOMPARE(world.controller->panelCount(), 1);
    QVERIFY(!world.controller->banner());
    QCOMPARE(world.controller->current()->key, QStringLiteral("m1|2026-03-14T11:01:00Z"));
    AlertCardView *card = AlertWorld::card(world.controller->panels().first());
    QVERIFY(card);
    QCOMPARE(card->model().more, 1);
    QVERIFY(card->centered());
    QCOMPARE(card->model().title, QStringLiteral("Meeting m1"));
    QCOMPARE(card->model().joinLabel, std::optional<QString>(QStringLiteral("Join Zoom")));
    QCOMPARE(Diag::lines().last(), QStringLiteral("alert shown as the centered card: full, Zoom"));
}

void tst_AlertController::moreCountsTheOtherMeetingsStartingSoon_data()
{
    // At 10:59:40. The card's more line counts other meetings, each once, that are still to start.
    QTest::addColumn<QJsonArray>("events");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("more");
    QTest::addColumn<QString>("line");
    QTest::addRow("300 copies of the meeting shown")
        << copiesOf(QStringLiteral("Standup"), -3, 300) << QStringLiteral("Standup") << 0 << QString();
    QTest::addRow("300 copies of the next meeting")
        << joined({copiesOf(QStringLiteral("Standup"), -3, 3), copiesOf(QStringLiteral("Review"), 1, 300)})
        << QStringLiteral("Standup") << 1 << QStringLiteral("1 more meeting is starting soon");
    QTest::addRow("meetings already started are not starting soon")
        << joined({copiesOf(QStringLiteral("Standup"), -3, 2), copiesOf(QStringLiteral("Sync"), -2, 5),
                   copiesOf(QStringLiteral("Review"), 1, 2), copiesOf(QStringLiteral("Planning"), 2, 1)})
        << QStringLiteral("Standup") << 2 << QStringLiteral("2 more meetings are starting soon");
    QTest::addRow("a meeting with a link of its own is another meeting")
        << joined({copiesOf(QStringLiteral("Standup"), 0.5, 2),
                   QJsonArray{AlertWorld::event(QStringLiteral("other-link"), 0.5,
                                                {{QStringLiteral("title"), QStringLiteral("Standup")},
                                                 {QStringLiteral("meetLink"),
                                                  QStringLiteral("https://meet.google.com/abc-defg-hij")}})}})
        << QStringLiteral("Standup") << 1 << QStringLiteral("1 more meeting is starting soon");
}

void tst_AlertController::moreCountsTheOtherMeetingsStartingSoon()
{
    QFETCH(QJsonArray, events);
    QFETCH(QString, shown);
    QFETCH(int, more);
    QFETCH(QString, line);
    AlertWorld world;
    AlertController::setMacOn(true);
    AlertController::setQuietOnCall(false);
    world.setEvents(events);
    world.tick();
    QCOMPARE(world.controller->panelCount(), 1);
    QCOMPARE(world.controller->current()->title, shown);
    AlertCardView *card = AlertWorld::card(world.controller->panels().first());
    QCOMPARE(card->model().more, more);
    QCOMPARE(card->shown().more, line);
    // The repaints a second later say the same.
    world.advance(1);
    QCOMPARE(AlertWorld::card(world.controller->panels().first())->shown().more, line);
}

void tst_AlertController::piledCopiesReachTheRulesOnce_data()
{
    // At 10:59:40, 300 copies of one call at 11:00:30, each its own event: the rules judge each distinct
    // meeting once, one card shows, one dismissal answers for every copy, and no copy alerts after it.
    QTest::addColumn<QJsonArray>("events");
    QTest::addColumn<int>("handed");   // events the rules are handed at each pass
    QTest::addColumn<int>("answered"); // alerts they give back
    QTest::addColumn<QString>("shownId");
    QTest::addColumn<QString>("page");  // the shown alert's page
    QTest::addColumn<QString>("after"); // what shows once the copies are dismissed; empty: nothing
    QTest::addColumn<int>("marked");    // copies the dismissal marks
    const QJsonArray pile = copiesOf(QStringLiteral("Standup"), 0.5, 300);
    QTest::addRow("300 copies") << pile << 1 << 1 << QStringLiteral("Standup-0") << QString() << QString()
                                << 300;
    QTest::addRow("300 copies, each with its own page")
        << withFields(pile, -1,
                      {{QStringLiteral("htmlLink"), QStringLiteral("https://calendar.example.com/%1")}})
        << 1 << 1 << QStringLiteral("Standup-0") << QStringLiteral("https://calendar.example.com/Standup-0")
        << QString() << 300;
    QTest::addRow("300 copies beside another call")
        << joined({pile, QJsonArray{AlertWorld::call(QStringLiteral("m2"), 1)}}) << 2 << 2
        << QStringLiteral("Standup-0") << QString() << QStringLiteral("Meeting m2") << 300;
    // What the rules judge on differs, so they judge both; the answer is still one meeting.
    QTest::addRow("copies on two calendars")
        << joined({copiesOf(QStringLiteral("Standup"), 0.5, 150),
                   withFields(copiesOf(QStringLiteral("Standup"), 0.5, 150), -1,
                              {{QStringLiteral("id"), QStringLiteral("home-%1")},
                               {QStringLiteral("calendarName"), QStringLiteral("Home")}})})
        << 2 << 2 << QStringLiteral("Standup-0") << QString() << QString() << 300;
    QTest::addRow("the first copy declined")
        << withFields(pile, 0, {{QStringLiteral("response"), QStringLiteral("declined")}}) << 2 << 1
        << QStringLiteral("Standup-1") << QString() << QString() << 299;
}

void tst_AlertController::piledCopiesReachTheRulesOnce()
{
    QFETCH(QJsonArray, events);
    QFETCH(int, handed);
    QFETCH(int, answered);
    QFETCH(QString, shownId);
    QFETCH(QString, page);
    QFETCH(QString, after);
    QFETCH(int, marked);
    AlertWorld world;
    AlertController::setMacOn(true);
    AlertController::setQuietOnCall(false);
    world.countRulesWork();
    world.setEvents(events);

    // Pass after pass while the card shows, the rules are handed the distinct meetings alone.
    world.tick();
    for (int pass = 0; pass < 3; ++pass) {
        QCOMPARE(world.handed(), handed);
        QCOMPARE(world.answered(), answered);
        QCOMPARE(world.controller->panelCount(), 1);
        QVERIFY(!world.controller->banner());
        QCOMPARE(world.controller->current()->eventID, shownId);
        QCOMPARE(world.controller->current()->htmlLink, page);
        world.advance(1);
    }

    world.controller->actions(*world.controller->current()).dismiss();
    QCOMPARE(world.controller->panelCount(), 0);
    // Every copy the rules would alert for is dismissed, those they were never handed included.
    int dismissed = 0;
    for (const QJsonValue &value : std::as_const(events)) {
        const QJsonObject event = value.toObject();
        const QString key = event.value(QStringLiteral("id")).toString() + QLatin1Char('|') +
                            event.value(QStringLiteral("start")).toString();
        const bool copy = event.value(QStringLiteral("title")) == QStringLiteral("Standup") &&
                          !event.contains(QStringLiteral("response"));
        QCOMPARE(world.controller->state().value(key).toMap().value(QStringLiteral("dismissed")).toBool(),
                 copy);
        dismissed += copy;
    }
    QCOMPARE(dismissed, marked);
    for (int pass = 0; pass < 3; ++pass) {
        world.advance(1);
        if (after.isEmpty()) {
            QVERIFY(!world.controller->current());
            QCOMPARE(world.controller->panelCount(), 0);
        } else {
            QCOMPARE(world.controller->current()->title, after);
        }
    }
    QCOMPARE(world.recorded(QStringLiteral("alert.dismiss")), 1);
    QCOMPARE(world.recorded(QStringLiteral("alert.shown")), after.isEmpty() ? 1 : 2);
}

void tst_AlertController::passesHandTheRulesOnlyTheEventsNearNow_data()
{
    QTest::addColumn<QVariantMap>("prefs");
    QTest::addColumn<int>("most");
    // A meeting a minute over two days and a few hours: the reach around a pass (2.5 minutes before
    // a start, 5 after) and the next minute, and a quarter of an hour to spare.
    QTest::addRow("default lead") << QVariantMap() << 30;
    QTest::addRow("lead 10") << QVariantMap{{QStringLiteral("lead"), 10}} << 38;
}

void tst_AlertController::passesHandTheRulesOnlyTheEventsNearNow()
{
    QFETCH(QVariantMap, prefs);
    QFETCH(int, most);
    AlertWorld world;
    AlertController::setMacOn(true);
    AlertController::setQuietOnCall(false);
    world.setPrefs(prefs);
    world.countRulesWork();
    // 3,180 meetings of the feed, a minute apart from 10:00, with no guests or link (banners), and
    // one call at 11:01 among them.
    QJsonArray events;
    for (int i = 0; i < 3180; ++i)
        events.append(i == 61 ? AlertWorld::call(QStringLiteral("m1"), 1)
                              : AlertWorld::solo(QStringLiteral("b%1").arg(i), i - 60));
    world.setEvents(events);

    // While the call shows, pass after pass.
    world.tick();
    QCOMPARE(world.controller->current()->title, QStringLiteral("Meeting m1"));
    const int first = world.handed();
    QVERIFY2(first > 0 && first <= most, qPrintable(QString::number(first)));
    for (int i = 0; i < 20; ++i) {
        world.advance(1);
        QCOMPARE(world.controller->current()->title, QStringLiteral("Meeting m1"));
        const int handed = world.handed();
        QVERIFY2(handed <= most, qPrintable(QString::number(handed)));
    }
    // Hours later, and back before them (the wall clock set back): the meetings of then, and the
    // banner of the one starting then.
    for (const int minutes : {1500, 2900, 200, 30}) {
        world.now = QDateTime(QDate(2026, 3, 14), QTime(11, 0), Qt::UTC).addSecs(minutes * 60 - 20);
        world.tick();
        QVERIFY2(world.controller->banner(), qPrintable(QString::number(minutes)));
        QCOMPARE(world.controller->current()->title, QStringLiteral("Meeting b%1").arg(minutes - 5 + 60));
        const int handed = world.handed();
        QVERIFY2(handed > 0 && handed <= most, qPrintable(QString::number(handed)));
    }
}

void tst_AlertController::quietOnCallTurnsFullAlertsIntoBanners_data()
{
    QTest::addColumn<QVariant>("quiet"); // invalid: unset
    QTest::addColumn<bool>("microphone");
    QTest::addColumn<bool>("sample");
    QTest::addColumn<QString>("shownTitle");
    QTest::addColumn<bool>("asBanner");
    QTest::addColumn<int>("asked");

    QTest::addRow("unset quiet, recording: the earlier banner")
        << QVariant() << true << false << QStringLiteral("Meeting b1") << true << 1;
    QTest::addRow("quiet on, silent microphone: full")
        << QVariant(true) << false << false << QStringLiteral("Meeting m1") << false << 1;
    QTest::addRow("quiet off, recording: full, microphone not asked")
        << QVariant(false) << true << false << QStringLiteral("Meeting m1") << false << 0;
    QTest::addRow("quiet stored as text counts as on")
        << QVariant(QStringLiteral("no")) << true << false << QStringLiteral("Meeting b1") << true << 1;
    QTest::addRow("the sample is never quieted")
        << QVariant(true) << true << true << QStringLiteral("TEST: Sample meeting") << false << 0;
}

void tst_AlertController::quietOnCallTurnsFullAlertsIntoBanners()
{
    QFETCH(QVariant, quiet);
    QFETCH(bool, microphone);
    QFETCH(bool, sample);
    QFETCH(QString, shownTitle);
    QFETCH(bool, asBanner);
    QFETCH(int, asked);

    AlertWorld world;
    AlertController::setMacOn(true);
    if (quiet.isValid()) Defaults::standard().setValue(QStringLiteral("quietOnCall"), quiet);
    world.microphone = microphone;
    // The banner starts before both full alerts.
    world.setEvents({AlertWorld::call(QStringLiteral("m1"), 1), AlertWorld::solo(QStringLiteral("b1"), 0.5)});
    if (sample) {
        // The sample starts 130 seconds ahead, before the real meetings are due.
        world.now = world.now.addSecs(-60);
        world.showTest();
        world.microphoneAsked = 0;
        world.now = world.now.addSecs(60);
    }
    world.tick();
    QVERIFY(world.controller->current());
    QCOMPARE(world.controller->current()->title, shownTitle);
    QCOMPARE(world.controller->panelCount(), asBanner ? 0 : 1);
    QCOMPARE(bool(world.controller->banner()), asBanner);
    if (asBanner) {
        auto *view = qobject_cast<BannerView *>(world.controller->banner()->content());
        QVERIFY(view);
        QCOMPARE(view->shownTitle(), shownTitle);
    }
    QCOMPARE(world.microphoneAsked.load(), asked);
}

void tst_AlertController::sameAlertRepaintsWithoutChimeOrCount()
{
    AlertWorld world;
    AlertController::setMacOn(true);
    world.setEvents({AlertWorld::call(QStringLiteral("m1"), 1)});
    world.tick();
    const QPointer<AlertPanel> first = world.controller->panels().first();
    const QString countdownBefore = AlertWorld::card(first)->model().countdown;
    for (int i = 0; i < 5; ++i)
        world.advance(1);
    QCOMPARE(world.controller->panels().first(), first.data());
    QCOMPARE(world.recorded(QStringLiteral("alert.shown")), 1);
    QCOMPARE(world.chimes, 1);
    // Six passes, and the one the microphone's first reading ran for the first alert it held.
    QCOMPARE(world.controller->ticks(), 7);
    // The countdown moves with the repaints.
    world.advance(60);
    QVERIFY(AlertWorld::card(first)->model().countdown != countdownBefore);
    QCOMPARE(world.recorded(QStringLiteral("alert.shown")), 1);
}

void tst_AlertController::chimeFollowsTheSettingAndSilent_data()
{
    QTest::addColumn<QVariant>("chime");
    QTest::addColumn<bool>("silent");
    QTest::addColumn<int>("chimes");
    QTest::addRow("absent") << QVariant() << false << 1;
    QTest::addRow("true") << QVariant(true) << false << 1;
    QTest::addRow("false") << QVariant(false) << false << 0;
    QTest::addRow("not a boolean") << QVariant(QStringLiteral("off")) << false << 1;
    QTest::addRow("silent (demo)") << QVariant(true) << true << 0;
}

void tst_AlertController::chimeFollowsTheSettingAndSilent()
{
    QFETCH(QVariant, chime);
    QFETCH(bool, silent);
    QFETCH(int, chimes);
    AlertWorld world;
    AlertController::setMacOn(true);
    if (chime.isValid()) world.setPrefs({{QStringLiteral("chime"), chime}});
    world.controller->silent = silent;
    world.setEvents({AlertWorld::call(QStringLiteral("m1"), 1)});
    world.tick();
    world.advance(1);
    QCOMPARE(world.controller->panelCount(), 1);
    QCOMPARE(world.chimes, chimes);
    QCOMPARE(world.recorded(QStringLiteral("alert.shown")), 1);
}

void tst_AlertController::alertLeavesWhenTheRulesStopReportingIt()
{
    AlertWorld world;
    AlertController::setMacOn(true);
    world.setEvents({AlertWorld::call(QStringLiteral("m1"), 1)});
    world.tick();
    QPointer<AlertPanel> panel = world.controller->panels().first();
    // Five minutes after the start the rules let it go.
    world.advance(8 * 60);
    QVERIFY(!world.controller->current());
    QCOMPARE(world.controller->panelCount(), 0);
    QTest::qWait(0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!panel);

    // Turning alerts off closes what is open.
    AlertWorld off;
    AlertController::setMacOn(true);
    off.setEvents({AlertWorld::solo(QStringLiteral("b1"), 1)});
    off.tick();
    QVERIFY(off.controller->banner());
    AlertController::setMacOn(false);
    off.advance(1);
    QVERIFY(!off.controller->banner());
    QVERIFY(!off.controller->current());
}

void tst_AlertController::engineWithoutRulesClosesEverything()
{
    AlertWorld world;
    AlertController::setMacOn(true);
    world.setEvents({AlertWorld::call(QStringLiteral("m1"), 1)});
    world.tick();
    QCOMPARE(world.controller->panelCount(), 1);
    // The rules throw on every call from now on.
    world.controller->engine().evaluateForSelftest(
        QStringLiteral("TCAlerts.due = function () { throw new Error('x') };"));
    world.advance(1);
    QCOMPARE(world.controller->panelCount(), 0);
    QVERIFY(!world.controller->current());
}

namespace {
// Lets the controller's pass timer run out now with the clock at the instant it was armed for, as if
// the time had passed; false when no pass came.
bool runToNextPass(AlertWorld &world)
{
    world.now = world.controller->nextPass();
    const int before = world.controller->ticks();
    world.controller->findChild<BootTimer *>()->start(0);
    return QTest::qWaitFor([&] { return world.controller->ticks() > before; }, tessel::test::mustComeMs) &&
           world.settleMicrophone();
}
} // namespace

void tst_AlertController::passesSleepUntilTheNextAlertAndShowItOnTime()
{
    AlertWorld world;
    AlertController::setMacOn(true);
    AlertController::setQuietOnCall(false);
    // A call at 14:00, three hours ahead: its alert opens at 13:57:30.
    world.setEvents({AlertWorld::call(QStringLiteral("m1"), 180)});
    const QDateTime start(QDate(2026, 3, 14), QTime(14, 0), Qt::UTC);
    const QDateTime opens = start.addSecs(-150);
    world.controller->start();
    QTRY_VERIFY_WITH_TIMEOUT(world.controller->ticks() >= 1, 20000);

    // Idle: a pass a minute at most, never past the opening, nothing on screen before it.
    int idlePasses = 0;
    while (world.now < opens) {
        const QDateTime next = world.controller->nextPass();
        QVERIFY2(next > world.now && world.now.msecsTo(next) <= AlertController::passCheckMs,
                 qPrintable(next.toString(Qt::ISODateWithMs)));
        QVERIFY2(next <= opens, qPrintable(next.toString(Qt::ISODateWithMs)));
        QVERIFY(!world.controller->current());
        QVERIFY(runToNextPass(world));
        QVERIFY(++idlePasses <= 3 * 60 + 1);
    }
    QCOMPARE(world.now, opens);
    QVERIFY(world.controller->current());
    QCOMPARE(world.controller->current()->title, QStringLiteral("Meeting m1"));
    QCOMPARE(world.controller->panelCount(), 1);
    QCOMPARE(world.chimes, 1);
    // While it shows, a pass every second moves its countdown.
    QCOMPARE(world.controller->nextPass(), opens.addMSecs(AlertController::passRepaintMs));
    QVERIFY(runToNextPass(world));
    QCOMPARE(AlertWorld::card(world.controller->panels().first())->model().countdown,
             QStringLiteral("in 2:29"));

    // Snoozed until the start: quiet until then, back at the start exactly.
    world.controller->snooze(*world.controller->current(), double(start.toMSecsSinceEpoch()));
    QVERIFY(runToNextPass(world));
    QVERIFY(!world.controller->current());
    while (world.now < start) {
        QVERIFY(!world.controller->current());
        QVERIFY2(world.controller->nextPass() <= start,
                 qPrintable(world.controller->nextPass().toString(Qt::ISODateWithMs)));
        QVERIFY(runToNextPass(world));
    }
    QCOMPARE(world.now, start);
    QVERIFY(world.controller->current());
    QCOMPARE(world.controller->panelCount(), 1);
}

void tst_AlertController::aFeedChangeWakesTheIdlePasses()
{
    AlertWorld world;
    AlertController::setMacOn(true);
    AlertController::setQuietOnCall(false);
    world.controller->start();
    QTRY_VERIFY_WITH_TIMEOUT(world.controller->ticks() >= 1, 20000);
    QCOMPARE(world.controller->nextPass(), world.now.addMSecs(AlertController::passCheckMs));
    // A refresh brings a call that is due now: it shows without waiting for the next check.
    world.setEvents({AlertWorld::call(QStringLiteral("m1"), 1)});
    QTRY_VERIFY_WITH_TIMEOUT(world.controller->panelCount() == 1, 20000);
    QCOMPARE(world.controller->current()->title, QStringLiteral("Meeting m1"));
}

void tst_AlertController::aJumpOfTheClockShowsTheAlertAtOnce_data()
{
    QTest::addColumn<bool>("wake");
    QTest::addRow("the wall clock is set") << false;
    QTest::addRow("the computer wakes") << true;
}

void tst_AlertController::aJumpOfTheClockShowsTheAlertAtOnce()
{
    // The passes sleep on their long timer (a minute of elapsed time); the wall clock then jumps
    // forward to the very second a call's alert opens. The alert comes at the next turns of the loop,
    // not when the timer armed on the old time runs out.
    QFETCH(bool, wake);
    AlertWorld world;
    AlertController::setMacOn(true);
    AlertController::setQuietOnCall(false);
    // A call at 12:00: its alert opens at 11:57:30, an hour ahead.
    world.setEvents({AlertWorld::call(QStringLiteral("m1"), 60)});
    const QDateTime opens = QDateTime(QDate(2026, 3, 14), QTime(11, 57, 30), Qt::UTC);
    world.controller->start();
    QTRY_VERIFY_WITH_TIMEOUT(world.controller->ticks() >= 1, 20000);
    QCOMPARE(world.controller->nextPass(), world.now.addMSecs(AlertController::passCheckMs));
    auto *timer = world.controller->findChild<BootTimer *>();
    QVERIFY(timer && timer->isActive());
    QVERIFY(!world.controller->current());

    const int before = world.controller->ticks();
    world.now = opens;
    if (wake)
        emit WakeWatcher::shared().didWake();
    else
        WallClockWatch::shared().announceSetForTests();
    // A handful of turns of the loop: the word, the pass it arms, the pass.
    for (int turn = 0; turn < 50 && world.controller->ticks() == before; ++turn)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
    QCOMPARE(world.controller->ticks(), before + 1);
    QVERIFY(world.controller->current());
    QCOMPARE(world.controller->current()->title, QStringLiteral("Meeting m1"));
    QCOMPARE(world.controller->panelCount(), 1);
    QCOMPARE(world.chimes, 1);
    QCOMPARE(world.controller->nextPass(), opens.addMSecs(AlertController::passRepaintMs));
}

QTEST_MAIN(tst_AlertController)
#include "tst_AlertController.moc"
