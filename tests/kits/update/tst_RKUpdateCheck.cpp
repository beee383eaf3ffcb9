/*
 * Runs whole update checks against a fake feed server and compares what the kit reports and does:
 * status lines, notices, announced versions and install steps, all recorded by CheckProbe. The
 * usual order is UpdateWorld, server and feed base, installed app, switches, fixed clock, probe,
 * then the check. UpdateWorld must come first because it resets the kit's shared state and puts
 * the production install side back. Most tests then replace that side with the probe's fake one,
 * so that downloads and swaps become words in calls(). The table-driven tests vary mainly who
 * asked, a person (interactive) or the timer.
 */
#include "kits/update/CheckProbe.h"
#include "kits/update/UpdateTestKit.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "support/FakeServer.h"

#include <QtTest>

#include <ctime>

using namespace tessel;

namespace {

// Each entry made here has the same digest, 64 times "b"; no test in this file downloads an
// archive that would have to match it.
QByteArray feed(const QString &version, qint64 build, const QJsonObject &more = {})
{
    return test::feedAnswer(version, build, more, QLatin1Char('b'));
}

// Noon on 5 March 2026 in UTC, the tests' time zone, so time stamps read "12:00pm".
const QDateTime noon(QDate(2026, 3, 5), QTime(12, 0), Qt::UTC);

} // namespace

class TestRKUpdateCheck : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the first test, as the time zone, the locale and the confirmation wait hold
    // for the whole process.
    void initTestCase()
    {
        // tzset makes the C library read the new TZ value; both come before a time is formatted.
        qputenv("TZ", "UTC");
        ::tzset();
        QLocale::setDefault(QLocale(QStringLiteral("en_US")));
        // Rows where a person is asked and doesn't answer wait this long, so it is kept to 300 ms.
        RKUpdate::setConfirmationWaitForTests(std::chrono::milliseconds(300));
    }

    // Checks that end at the feed's answer: pending and calls are empty in each row, as nothing
    // gets downloaded. `running` is version and build joined by a slash, such as "1.4.2/57".
    void outcomes_data()
    {
        QTest::addColumn<QByteArray>("feedBody");
        QTest::addColumn<QString>("running");
        QTest::addColumn<bool>("interactive");
        QTest::addColumn<QStringList>("statuses");
        QTest::addColumn<QStringList>("notices");
        QTest::addColumn<QStringList>("pending");
        QTest::addColumn<QStringList>("calls");
        const QString ts = QStringLiteral("checked 12:00pm · ");
        // The status leaves out the day when the publishing date is the clock's own day: 1 March
        // reads "Mar 1, 9:30am" and 5 March just "9:30am".
        const QJsonObject march1{{QStringLiteral("pubdate"), QStringLiteral("2026-03-01T09:30:00Z")}};
        const QJsonObject today{{QStringLiteral("pubdate"), QStringLiteral("2026-03-05T09:30:00Z")}};
        QTest::addRow("up to date, published earlier")
            << feed(QStringLiteral("1.4.2"), 57, march1) << "1.4.2/57" << true
            << QStringList{ts + "up to date · build 57 is the newest published, published Mar 1, 9:30am"}
            << QStringList{"You're up to date | Build 57 (v1.4.2) is the newest published build, published "
                           "Mar 1, "
                           "9:30am."}
            << QStringList{} << QStringList{};
        // Same build as the row above, but the timer asked: the status line still changes and the
        // notice stays away.
        QTest::addRow("up to date, published today, timer check")
            << feed(QStringLiteral("1.4.2"), 57, today) << "1.4.2/57" << false
            << QStringList{ts + "up to date · build 57 is the newest published, published 9:30am"}
            << QStringList{} << QStringList{} << QStringList{};
        // The version outranks the build: 1.4.1 is older than 1.4.2, so the higher build 60 does
        // not make it an update over 58.
        QTest::addRow("older feed version with a higher build is up to date")
            << feed(QStringLiteral("1.4.1"), 60) << "1.4.2/58" << false
            << QStringList{ts + "up to date · build 58 is the newest published"} << QStringList{}
            << QStringList{} << QStringList{};
        // With equal versions the build decides: 57 on the feed against 58 here means that this
        // computer is ahead.
        QTest::addRow("ahead of the feed")
            << feed(QStringLiteral("1.4.2"), 57) << "1.4.2/58" << true
            << QStringList{ts + "build 58 is newer than the published build 57"}
            << QStringList{"This computer is ahead of the update feed | This computer runs build 58. The "
                           "newest "
                           "published build is 57, so other computers will not see build 58 until it is "
                           "published."}
            << QStringList{} << QStringList{};
        // Build 50 is lower than 58, yet 1.4.3 counts as newer because its version is. The check
        // therefore gets as far as the glibc requirement, which is set at 99 so that no real
        // system meets it.
        QTest::addRow("needs a newer glibc, asked")
            << feed(QStringLiteral("1.4.3"), 50, {{QStringLiteral("min_glibc"), QStringLiteral("99")}})
            << "1.4.2/58" << true << QStringList{ts + "v1.4.3 needs glibc 99"}
            << QStringList{"Update needs a newer system | v1.4.3 requires glibc 99."} << QStringList{}
            << QStringList{};
        // The timer's form of the same refusal tells the person through the status line alone.
        QTest::addRow("needs a newer glibc, timer")
            << feed(QStringLiteral("1.4.3"), 50, {{QStringLiteral("min_glibc"), QStringLiteral("99")}})
            << "1.4.2/58" << false << QStringList{ts + "v1.4.3 needs glibc 99"} << QStringList{}
            << QStringList{} << QStringList{};
    }
    void outcomes()
    {
        QFETCH(QByteArray, feedBody);
        QFETCH(QString, running);
        QFETCH(bool, interactive);
        QFETCH(QStringList, statuses);
        QFETCH(QStringList, notices);
        QFETCH(QStringList, pending);
        QFETCH(QStringList, calls);
        // Locals are destroyed in reverse order, so the probe, the clock and the server go before
        // the world resets the kit.
        test::UpdateWorld world;
        test::FakeServer server;
        server.on("GET", test::feedPath, test::FakeReply::json(feedBody));
        RKUpdate::setFeedBase(server.baseUrl());
        // Splits at the slash: "1.4.2/57" installs version "1.4.2" with build "57".
        world.installApp(running.section(QLatin1Char('/'), 0, 0), running.section(QLatin1Char('/'), 1));
        // Must be in place before the check, since both the "checked 12:00pm" stamp and the last
        // check date come from it.
        Clock::Override clock(noon);
        test::CheckProbe probe;
        // Has to follow UpdateWorld, whose constructor selects the production install side.
        probe.useFakeInstallSide();
        QVERIFY(probe.check(interactive));
        QCOMPARE(probe.statuses(), statuses);
        QCOMPARE(probe.notices(), notices);
        QCOMPARE(probe.pending(), pending);
        QCOMPARE(probe.calls(), calls);
        // The date is recorded for each outcome in the table, including the update refused for its
        // glibc. Seconds are precise enough here.
        QCOMPARE(RKUpdate::lastCheckDate()->toSecsSinceEpoch(), noon.toSecsSinceEpoch());
    }

    // What a verified download leads to, by the switches, the holds and the person's answer.
    void decisions_data()
    {
        QTest::addColumn<bool>("interactive");
        QTest::addColumn<bool>("autoInstall");
        QTest::addColumn<bool>("silent");
        QTest::addColumn<bool>("liveWork");
        QTest::addColumn<bool>("courtesy");
        // Held as an int in the table and cast back to the probe's Answer in decisions().
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("last");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QStringList>("pending");
        const int never = int(test::CheckProbe::Answer::never);
        const int yes = int(test::CheckProbe::Answer::yes);
        const int no = int(test::CheckProbe::Answer::no);
        // Expected wherever the waiting version is announced to the person; rows that expect an
        // empty list install it or hold it without a word.
        const QStringList announced{QStringLiteral("1.4.3")};
        // The timer doesn't ask: its rows have no "confirm" among the calls, so their answer
        // column plays no part.
        QTest::addRow("timer, auto install off: hold")
            << false << false << false << false << false << never << "v1.4.3 ready to install"
            << QStringList{"download 1.4.3", "hold"} << announced;
        // Live work adds "retry" to the hold, which the plain hold above lacks: here the kit tries
        // again by itself.
        QTest::addRow("timer, live work: hold and retry")
            << false << true << false << true << false << never
            << "v1.4.3 ready. Holding while this computer is in use"
            << QStringList{"download 1.4.3", "hold", "retry"} << announced;
        // The same steps as for live work, but another sentence, because the hold is only out of
        // courtesy and nothing would be lost.
        QTest::addRow("timer, courtesy hold")
            << false << true << false << false << true << never
            << "v1.4.3 ready. Installs on its own when you're not using the app"
            << QStringList{"download 1.4.3", "hold", "retry"} << announced;
        // front=0 is an install in the background; relaunch=1 follows from decisions() giving the
        // kit a running target.
        QTest::addRow("timer, nothing holds: install in the background")
            << false << true << false << false << false << never << "installing v1.4.3…"
            << QStringList{"download 1.4.3", "swap relaunch=1 front=0 mark=1.4.3"} << QStringList{};
        // Silent mode skips the question but not the protection of live work. The pending list
        // stays empty although the update is held.
        QTest::addRow("asked, silent: live work holds without announcing")
            << true << true << true << true << false << never
            << "v1.4.3 ready. Holding while this computer is in use"
            << QStringList{"download 1.4.3", "hold", "retry"} << QStringList{};
        // The courtesy hold is on, yet it doesn't stop this install: it applies to the timer's
        // checks, not to one a person asked for.
        QTest::addRow("asked, silent: no courtesy hold, installs without asking")
            << true << true << true << false << true << never << "installing v1.4.3…"
            << QStringList{"download 1.4.3", "swap relaunch=1 front=0 mark=1.4.3"} << QStringList{};
        // A yes brings the program back in front (front=1), unlike the silent and timer installs.
        QTest::addRow("asked, not silent: yes installs in front")
            << true << true << false << false << false << yes << "installing v1.4.3…"
            << QStringList{"download 1.4.3", "confirm", "swap relaunch=1 front=1 mark=1.4.3"}
            << QStringList{};
        // Live work is on here too, but the person is asked first and the no settles it: a plain
        // hold with no "retry" and without the "Holding" sentence.
        QTest::addRow("asked, not silent: no holds")
            << true << true << false << true << false << no << "v1.4.3 ready to install"
            << QStringList{"download 1.4.3", "confirm", "hold"} << announced;
        // Silence counts as no: once the confirmation wait is over, the update is held and
        // announced just as in the row above.
        QTest::addRow("asked, not silent: unanswered holds")
            << true << true << false << false << false << never << "v1.4.3 ready to install"
            << QStringList{"download 1.4.3", "confirm", "hold"} << announced;
        // The silent switch is on and the question still comes: it takes auto install as well to
        // skip it, as the silent rows above have.
        QTest::addRow("asked, auto install off: yes installs in front")
            << true << false << true << false << false << yes << "installing v1.4.3…"
            << QStringList{"download 1.4.3", "confirm", "swap relaunch=1 front=1 mark=1.4.3"}
            << QStringList{};
        QTest::addRow("asked, auto install off: no holds")
            << true << false << false << false << false << no << "v1.4.3 ready to install"
            << QStringList{"download 1.4.3", "confirm", "hold"} << announced;
    }
    // Each row runs one check from 1.4.2 (58) to a feed offering 1.4.3 (59), so the switches, the
    // hooks and the answer are all that differ.
    void decisions()
    {
        QFETCH(bool, interactive);
        QFETCH(bool, autoInstall);
        QFETCH(bool, silent);
        QFETCH(bool, liveWork);
        QFETCH(bool, courtesy);
        QFETCH(int, answer);
        QFETCH(QString, last);
        QFETCH(QStringList, calls);
        QFETCH(QStringList, pending);
        test::UpdateWorld world;
        test::FakeServer server;
        server.on("GET", test::feedPath, test::FakeReply::json(feed(QStringLiteral("1.4.3"), 59)));
        RKUpdate::setFeedBase(server.baseUrl());
        world.installApp(QStringLiteral("1.4.2"), QStringLiteral("58"));
        RKUpdate::setAutoInstall(autoInstall);
        RKUpdate::setSilentWhenActive(silent);
        // Declaring the hook, even with a false answer, also keeps the kit from logging that it is
        // undeclared.
        RKUpdate::setMustNotInstallNow([liveWork] { return liveWork; });
        // The target runs (as this process), so an install relaunches it.
        RKUpdate::setTargetPID(qint32(QCoreApplication::applicationPid()));
        Clock::Override clock(noon);
        test::CheckProbe probe;
        probe.useFakeInstallSide();
        // Both fields must be set before the check, which consults them on its way.
        probe.courtesy = courtesy;
        probe.answer = test::CheckProbe::Answer(answer);
        QVERIFY(probe.check(interactive));
        // value(0) gives an empty string for an empty list, so a check without statuses fails the
        // comparison instead of stopping the run on an assertion.
        QCOMPARE(probe.statuses().value(0), QStringLiteral("downloading v1.4.3…"));
        QCOMPARE(probe.statuses().last(), last);
        QCOMPARE(probe.calls(), calls);
        QCOMPARE(probe.pending(), pending);
        // An update is left pending exactly in the rows that hold it; a swap leaves none.
        QCOMPARE(RKUpdate::hasPendingUpdate(), calls.contains(QStringLiteral("hold")));
        QVERIFY(probe.notices().isEmpty());
        // The log line and the "Holding" status must come together or not at all. With live work
        // on and the answer no, neither appears.
        QCOMPARE(world.systemLog().contains(
                     QStringLiteral("[RKUpdate] holding v1.4.3: installing now would end live work")),
                 last.contains(QLatin1String("Holding")));
    }

    // Covers an app folder that was updated by other means while the old program still runs: the
    // kit must offer a relaunch and not install the same build again.
    void newerBuildOnDisk()
    {
        test::UpdateWorld world;
        test::FakeServer server;
        server.on("GET", test::feedPath, test::FakeReply::json(feed(QStringLiteral("1.4.3"), 59)));
        RKUpdate::setFeedBase(server.baseUrl());
        const QString folder = world.installApp(QStringLiteral("1.4.2"), QStringLiteral("58"));
        // The version is read while the manifest still says 58, before the rewrite to 59 below, so
        // that the running build and the one on disk differ.
        QCOMPARE(RKUpdate::currentVersion().build, 58);
        test::UpdateWorld::writeManifest(folder, QStringLiteral("1.4.3"), QStringLiteral("59"));
        Clock::Override clock(noon);
        test::CheckProbe probe;
        probe.useFakeInstallSide();
        QVERIFY(probe.check(true));
        QCOMPARE(probe.statuses(),
                 QStringList{QStringLiteral(
                     "checked 12:00pm · a newer build is installed (v1.4.3); relaunch to use it")});
        // The build on disk is reported through its own channel, and no download follows, because
        // the feed's 59 is not above the 59 on disk.
        QCOMPARE(probe.newer(), QStringList{QStringLiteral("1.4.3 (59)")});
        QVERIFY(probe.calls().isEmpty());
        QVERIFY(probe.notices().isEmpty());
        QVERIFY(world.logSentences().contains(
            QStringLiteral("feed v1.4.3 (59) is not newer than the build on disk v1.4.3 (59); leaving it")));
    }

    // After repeated failed swaps of one version the timer leaves it alone, while a person may
    // still try it.
    void pausedForTimerChecksOnly()
    {
        test::UpdateWorld world;
        test::FakeServer server;
        server.on("GET", test::feedPath, test::FakeReply::json(feed(QStringLiteral("1.4.3"), 59)));
        RKUpdate::setFeedBase(server.baseUrl());
        world.installApp(QStringLiteral("1.4.2"), QStringLiteral("58"));
        // The failures are written straight into the kit's store, against the same version that
        // the feed offers, so no swap has to fail three times here.
        RKUpdate::rkStore().setValue(QStringLiteral("RKUpdateSwapFailVersion"), QStringLiteral("1.4.3"));
        RKUpdate::rkStore().setValue(QStringLiteral("RKUpdateSwapFailCount"), 3);
        Clock::Override clock(noon);
        test::CheckProbe probe;
        probe.useFakeInstallSide();
        QVERIFY(probe.check(false));
        QCOMPARE(probe.statuses(),
                 QStringList{QStringLiteral(
                     "checked 12:00pm · v1.4.3 could not be installed. Automatic retries are paused")});
        QVERIFY(probe.calls().isEmpty());
        // With a no, the second check ends in a hold once the download is done, so no swap is
        // started.
        probe.answer = test::CheckProbe::Answer::no;
        QVERIFY(probe.check(true));
        QCOMPARE(probe.calls().value(0), QStringLiteral("download 1.4.3"));
    }

    void availableWithoutAutomaticDownload()
    {
        test::UpdateWorld world;
        test::FakeServer server;
        server.on("GET", test::feedPath, test::FakeReply::json(feed(QStringLiteral("1.4.3"), 59)));
        RKUpdate::setFeedBase(server.baseUrl());
        world.installApp(QStringLiteral("1.4.2"), QStringLiteral("58"));
        // With automatic download off, a timer check stops after finding the update: it announces
        // 1.4.3 and touches nothing on the install side.
        RKUpdate::setAutoDownload(false);
        Clock::Override clock(noon);
        test::CheckProbe probe;
        probe.useFakeInstallSide();
        QVERIFY(probe.check(false));
        QCOMPARE(probe.statuses(), QStringList{QStringLiteral("checked 12:00pm · v1.4.3 available")});
        QCOMPARE(probe.pending(), QStringList{QStringLiteral("1.4.3")});
        QVERIFY(probe.calls().isEmpty());
    }

    void feedUnreachable_data()
    {
        QTest::addColumn<bool>("interactive");
        QTest::addColumn<int>("notices");
        QTest::addRow("asked") << true << 1;
        QTest::addRow("timer") << false << 0;
    }
    // The server gets no reply for the feed path, which the kit reports as an unreachable feed.
    // The status changes in both rows, but only the person who asked gets a notice.
    void feedUnreachable()
    {
        QFETCH(bool, interactive);
        QFETCH(int, notices);
        test::UpdateWorld world;
        test::FakeServer server;
        RKUpdate::setFeedBase(server.baseUrl());
        world.installApp(QStringLiteral("1.4.2"), QStringLiteral("58"));
        Clock::Override clock(noon);
        // No fake install side is needed, since the check ends before anything could be
        // downloaded.
        test::CheckProbe probe;
        QVERIFY(probe.check(interactive));
        QCOMPARE(probe.statuses(), QStringList{QStringLiteral("checked 12:00pm · feed unreachable")});
        QCOMPARE(probe.notices().size(), notices);
        // The timer row has an empty list, on which first() must not be called.
        if (notices)
            QCOMPARE(probe.notices().first(),
                     QStringLiteral("Couldn't reach the update feed | No update was applied. ") +
                         server.baseUrl() +
                         QStringLiteral(" may be unreachable from this network; the app "
                                        "keeps working as-is."));
    }

    // `fake` picks the install side and `plain` is the sentence that the person sees for the
    // failure.
    void failures_data()
    {
        QTest::addColumn<bool>("fake");
        QTest::addColumn<QString>("plain");
        QTest::addRow("a verification failure")
            << true << "the download could not be checked (sha256 mismatch)";
        QTest::addRow("the kit's own install side, archive unreachable")
            << false << "Could not reach the update server. Check your connection and try again.";
    }
    void failures()
    {
        QFETCH(bool, fake);
        QFETCH(QString, plain);
        test::UpdateWorld world;
        test::FakeServer server;
        // Nothing listens on port 1 of this computer: the archive cannot be fetched.
        server.on("GET", test::feedPath,
                  test::FakeReply::json(
                      feed(QStringLiteral("1.4.3"), 59,
                           {{QStringLiteral("url"), QStringLiteral("https://127.0.0.1:1/tc.tar.gz")}})));
        RKUpdate::setFeedBase(server.baseUrl());
        world.installApp(QStringLiteral("1.4.2"), QStringLiteral("58"));
        Clock::Override clock(noon);
        test::CheckProbe probe;
        // Without the fake side, the production one that UpdateWorld selected stays and really
        // tries the address on port 1.
        if (fake) probe.useFakeInstallSide();
        // Set in both rows but used only by the fake side: in the other row the logged cause is
        // "download failed", not this text.
        probe.downloadFails = QStringLiteral("sha256 mismatch");
        QVERIFY(probe.check(true));
        // The status and the notice carry the sentence meant for people, while the log, checked
        // below, keeps the short technical cause.
        QCOMPARE(probe.statuses(),
                 (QStringList{QStringLiteral("downloading v1.4.3…"),
                              QStringLiteral("checked 12:00pm · v1.4.3 failed: ") + plain}));
        QCOMPARE(probe.notices(), QStringList{QStringLiteral("Update failed | ") + plain});
        // A failed download must leave nothing behind that could later be installed.
        QVERIFY(!RKUpdate::hasPendingUpdate());
        const QString cause = fake ? QStringLiteral("sha256 mismatch") : QStringLiteral("download failed");
        QVERIFY(world.logSentences().contains(QStringLiteral("update to v1.4.3 failed: ") + cause));
    }

    // Neither the live-work hook nor the statement that there is none is set here, which the kit
    // points out once, however many checks follow.
    void undeclaredHookLineOnce()
    {
        test::UpdateWorld world;
        test::FakeServer server;
        server.on("GET", test::feedPath, test::FakeReply::json(feed(QStringLiteral("1.4.3"), 59)));
        RKUpdate::setFeedBase(server.baseUrl());
        world.installApp(QStringLiteral("1.4.2"), QStringLiteral("58"));
        test::CheckProbe probe;
        probe.useFakeInstallSide();
        QVERIFY(probe.check(false));
        // The fake swap leaves the folder at 1.4.2, so the second check finds the same update and
        // goes all the way again. That makes two swaps but one hook line.
        QVERIFY(probe.check(false));
        const QString line = QStringLiteral(
            "[RKUpdate] live-work hook UNDECLARED for tessel-calendar: this install relaunches the app with "
            "no hold. "
            "Assign RKUpdate.mustNotInstallNow, or set RKUpdate.holdsNoLiveWork = true if it holds none.");
        QCOMPARE(world.systemLog().count(line), 1);
        // A target path with no process id is a copy that does not run: it is not relaunched.
        QCOMPARE(probe.calls().count(QStringLiteral("swap relaunch=0 front=0 mark=1.4.3")), 2);
        // Unlike the hook line, this one belongs to each install, so it is there twice.
        QCOMPARE(world.systemLog().count(
                     QStringLiteral("[RKUpdate] target was not running; installing without relaunch")),
                 2);
    }

    void refusedAfterScheduledSwap_data()
    {
        QTest::addColumn<bool>("interactive");
        QTest::addRow("asked") << true;
        QTest::addRow("timer") << false;
    }
    // No server or feed base is set up: the check has to be turned down before it asks a feed.
    void refusedAfterScheduledSwap()
    {
        QFETCH(bool, interactive);
        test::UpdateWorld world;
        world.installApp(QStringLiteral("1.4.2"), QStringLiteral("58"));
        RKUpdate::setSwapScheduled(true);
        test::CheckProbe probe;
        // Called directly and not through the probe, because a refused check doesn't start and so
        // has no end to wait for. The status is waited for instead.
        RKUpdate::checkNow(interactive);
        QTRY_COMPARE(probe.statuses(), QStringList{QStringLiteral("an update is already installing")});
        // Even a person who asked gets just the status line here, unlike the refusal while another
        // check is in flight.
        QVERIFY(probe.notices().isEmpty());
        QVERIFY(world.logSentences().contains(
            QStringLiteral("check requested (interactive=") +
            (interactive ? QStringLiteral("true") : QStringLiteral("false")) +
            QStringLiteral(") after a swap was already scheduled; not started")));
    }

    void refusedWhileInFlight_data()
    {
        QTest::addColumn<bool>("interactive");
        QTest::addColumn<int>("notices");
        QTest::addRow("asked: a notice") << true << 1;
        QTest::addRow("timer: no notice") << false << 0;
    }
    void refusedWhileInFlight()
    {
        QFETCH(bool, interactive);
        QFETCH(int, notices);
        test::UpdateWorld world;
        test::FakeServer server;
        // The feed offers the installed build, so the first check ends as up to date and adds no
        // notice to the count.
        test::FakeReply slow = test::FakeReply::json(feed(QStringLiteral("1.4.2"), 58));
        // Keeps the first check waiting for its answer, so the second call surely meets it in
        // flight.
        slow.delayMs = 800;
        server.on("GET", test::feedPath, slow);
        RKUpdate::setFeedBase(server.baseUrl());
        world.installApp(QStringLiteral("1.4.2"), QStringLiteral("58"));
        test::CheckProbe probe;
        RKUpdate::checkNow(false);
        QVERIFY(RKUpdate::isChecking());
        // Must follow at once: after the 800 ms the first check could be over and this call would
        // start a second one.
        RKUpdate::checkNow(interactive);
        // Lets the first check finish, so that the counts below are final.
        QVERIFY(probe.settle());
        QCOMPARE(probe.notices().size(), notices);
        if (notices)
            QCOMPARE(probe.notices().first(),
                     QStringLiteral(
                         "Already checking for updates | A check started a moment ago is still running. If "
                         "it finds a newer build, it will offer to install it."));
        QVERIFY(world.logSentences().contains(
            QStringLiteral("check requested (interactive=") +
            (interactive ? QStringLiteral("true") : QStringLiteral("false")) +
            QStringLiteral(") while a check is already in flight; not started")));
        // One request in all: the refused call did not reach the feed.
        QCOMPARE(server.requests().size(), 1);
    }

    void refusedWhenNotInstalled()
    {
        test::UpdateWorld world;
        // A folder under Downloads is in neither /opt nor ~/.local/opt, and the place alone is
        // enough for the refusal: nothing is created there.
        RKUpdate::setTargetBundlePath(world.home() + QStringLiteral("/Downloads/tessel-calendar"));
        test::CheckProbe probe;
        RKUpdate::checkNow(true);
        QTRY_COMPARE(probe.notices().size(), 1);
        QCOMPARE(probe.notices().first(),
                 QStringLiteral("Updates install into an installed copy | This copy runs from ") +
                     world.home() +
                     QStringLiteral("/Downloads/tessel-calendar. Updates install only into a "
                                    "copy in /opt or ~/.local/opt, so open that copy to update."));
        QVERIFY(!RKUpdate::isChecking());
        // Left to the end because the empty key disables the updater altogether; this second call
        // is checked by its log sentence alone.
        RKUpdate::setAppKey(QString());
        RKUpdate::checkNow(true);
        QVERIFY(world.logSentences().contains(
            QStringLiteral("check requested but appKey is empty; updater disabled")));
    }
};

QTEST_MAIN(TestRKUpdateCheck)
#include "tst_RKUpdateCheck.moc"
