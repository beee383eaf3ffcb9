/*
 * Drives the process-wide feedback reporter: an offer puts up the banner and takes a picture, and
 * `act`, `dismiss` or a timeout ends it. Tests that make offers first build a ReporterWorld, which
 * resets the shared reporter, collects its log lines and supplies the time. They then compare the
 * log, the phase, the picture and the composer window. The rules for muting are static functions
 * of their inputs and are tested without that world.
 */
#include "ComposerTestKit.h"
#include "FeedbackImages.h"
#include "kits/feedback/FeedbackBannerPanel.h"
#include "kits/feedback/FeedbackComposerWindow.h"
#include "kits/feedback/FeedbackReporter.h"
#include "kits/feedback/FeedbackScreenshotWatcher.h"
#include "platform/Clock.h"

#include <QLabel>
#include <QTest>

#include <memory>

using namespace tessel;
using Reporter = tessel::FeedbackReporter;
using Trigger = tessel::FeedbackReporter::Trigger;

namespace {
// Where each ReporterWorld's clock begins. Tests move on from here by assigning to `now`.
const QDateTime start = QDateTime(QDate(2026, 3, 2), QTime(10, 0), Qt::UTC);

// The shared reporter in a fresh hub: its log collected, a set clock, waits a hundredth as long, and a
// window in front to picture.
class ReporterWorld
{
public:
    // The callback reads `now` at each call, so assigning to it moves the reporter's time at once,
    // with no real waiting.
    ReporterWorld() : clock([this] { return now; })
    {
        // Set ahead of any offer so that timers started later are short: a wait of 8000 ms comes
        // down to 80 ms.
        Reporter::setWaitScaleForTests(0.01);
        FeedbackScreenshotWatcher::setScreenshotFolder(
            QDir(feedback.home.path()).filePath(QStringLiteral("Shots")));
        // `configure` edits the configuration in place. A test can call it again for its own
        // settings and the log handler stays installed.
        Feedback::configure([this](FeedbackConfiguration &configuration) {
            configuration.logHandler = [this](const QString &line) { log.append(line); };
        });
        // The reporter outlives each test, so an offer or an offer time left by the one before
        // would change what the next offer does.
        Reporter::shared().resetForTesting();
        window = std::make_unique<QLabel>(QStringLiteral("The calendar"));
        window->resize(640, 400);
        window->show();
        window->activateWindow();
        // Activation is up to the window system and comes later than the call that asks for it, so
        // wait for it before a test makes an offer.
        QVERIFY(QTest::qWaitForWindowActive(window.get(), tessel::test::mustComeMs));
    }
    ~ReporterWorld()
    {
        Reporter::shared().resetForTesting();
        // A handler can be cleared only under the key that set it, so ask for the current key and
        // hand it back.
        Reporter::shared().setHandler(Reporter::shared().handlerKey().value_or(QString()), {});
        if (QWidget *composer = FeedbackComposerWindow::openWindow()) composer->close();
        // The next test must not begin with a composer still open, because an open composer keeps
        // the banner from being offered.
        QTRY_VERIFY(!FeedbackComposerWindow::isOpen());
        // The wait scale and the screenshot folder are static settings that outlive this object,
        // so they are put back here.
        Reporter::setWaitScaleForTests(1);
        FeedbackScreenshotWatcher::setScreenshotFolder({});
    }

    // Counts whole lines equal to the text; a line that merely contains it does not count.
    [[nodiscard]] int linesWith(const QString &text) const
    {
        return int(std::count_if(log.cbegin(), log.cend(), [&text](const QString &l) { return l == text; }));
    }

    test::FeedbackWorld feedback;
    // Members are built in the order declared, so `now` has its value before `clock`, whose
    // callback reads it. Keep them in this order.
    QDateTime now = start;
    Clock::Override clock;
    QStringList log;
    std::unique_ptr<QLabel> window;
};
} // namespace

// The state machine behind the banner: when it offers, what "Tell us" and dismissal do, the switches.
class tst_FeedbackReporter : public QObject
{
    Q_OBJECT
private slots:
    void offersCloseTogetherAreSpaced_data();
    void offersCloseTogetherAreSpaced();
    void muting_data();
    void muting();
    void switchesFromTheEnvironmentAndArguments_data();
    void switchesFromTheEnvironmentAndArguments();
    void suppressPromptsMutesAnOffer();
    void anOpenComposerMeansNoBanner();
    void theBannerTimesOutAfterEightSeconds();
    void actAndDismissWhileIdleDoNothing();
    void tellUsOpensTheComposerForAnIdeaWithThePicture();
    void theUploadersAnswerIsLogged_data();
    void theUploadersAnswerIsLogged();
    void aHandlerTakesOverAndOnlyItsKeyClearsIt();
    void aProvidersPictureCountsOnlyWhileTheOfferIsUp();
    void theQaSwitchOffersAfterActivation_data();
    void theQaSwitchOffersAfterActivation();
};

void tst_FeedbackReporter::offersCloseTogetherAreSpaced_data()
{
    QTest::addColumn<int>("apartMs");
    QTest::addColumn<int>("offers");
    QTest::addRow("1.5 s apart") << 1500 << 1;
    // Exactly two seconds is still too close: the second offer is dropped at 2000 ms and accepted
    // at 2500 ms.
    QTest::addRow("2 s apart") << 2000 << 1;
    QTest::addRow("2.5 s apart") << 2500 << 2;
}

void tst_FeedbackReporter::offersCloseTogetherAreSpaced()
{
    QFETCH(int, apartMs);
    QFETCH(int, offers);
    ReporterWorld world;
    Reporter::shared().offer(Trigger::screenshot);
    QCOMPARE(Reporter::shared().phase(), Trigger::screenshot);
    world.now = start.addMSecs(apartMs);
    Reporter::shared().offer(Trigger::screenshot);
    // Builds a list of `offers` copies of the line. Comparing the whole log also shows that a
    // dropped offer logs nothing.
    QCOMPARE(world.log, QStringList(offers, QStringLiteral("screenshot: taken, feedback offered")));
    // A dropped offer leaves the time of the last one alone. With 1500 ms between them it stays at
    // `start`, so repeated triggers don't keep pushing the next offer back.
    QCOMPARE(Reporter::shared().lastOfferedAt(), offers == 2 ? world.now : start);
    QVERIFY(FeedbackBannerPanel::shared().panel()->isVisible());
}

void tst_FeedbackReporter::muting_data()
{
    QTest::addColumn<std::optional<bool>>("suppressPrompts");
    QTest::addColumn<bool>("envMuted");
    QTest::addColumn<bool>("muted");
    QTest::addRow("nothing set") << std::optional<bool>() << false << false;
    QTest::addRow("switch on") << std::optional<bool>() << true << true;
    // The host's setting wins in both directions; the switch counts only while the host has set
    // nothing.
    QTest::addRow("host says false over the switch") << std::optional<bool>(false) << true << false;
    QTest::addRow("host says true") << std::optional<bool>(true) << false << true;
}

void tst_FeedbackReporter::muting()
{
    QFETCH(std::optional<bool>, suppressPrompts);
    QFETCH(bool, envMuted);
    QFETCH(bool, muted);
    QCOMPARE(Reporter::mutedBy(suppressPrompts, envMuted), muted);
}

void tst_FeedbackReporter::switchesFromTheEnvironmentAndArguments_data()
{
    QTest::addColumn<QByteArray>("environment");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("muted");
    QTest::addRow("FEEDBACK_QA_MUTE=1") << QByteArray("1") << QStringList() << true;
    // The value has to be 1: neither "true" here nor "0" below mutes.
    QTest::addRow("FEEDBACK_QA_MUTE=true") << QByteArray("true") << QStringList() << false;
    // The argument is enough by itself, with the environment variable empty.
    QTest::addRow("-FeedbackQAMute") << QByteArray() << QStringList{"app", "-FeedbackQAMute"} << true;
    QTest::addRow("neither") << QByteArray("0") << QStringList{"app", "--demo"} << false;
}

void tst_FeedbackReporter::switchesFromTheEnvironmentAndArguments()
{
    QFETCH(QByteArray, environment);
    QFETCH(QStringList, arguments);
    QFETCH(bool, muted);
    QCOMPARE(Reporter::envMutedBy(environment, arguments), muted);
}

void tst_FeedbackReporter::suppressPromptsMutesAnOffer()
{
    ReporterWorld world;
    Feedback::configure([](FeedbackConfiguration &configuration) { configuration.suppressPrompts = true; });
    Reporter::shared().offer(Trigger::screenshot);
    // Made at the same instant as the first offer, yet it is logged too. A muted offer records no
    // offer time, so the spacing rule has nothing to measure from.
    Reporter::shared().offer(Trigger::shake);
    QCOMPARE(world.log, (QStringList{"screenshot: feedback banner MUTED", "shake: feedback banner MUTED"}));
    QVERIFY(!Reporter::shared().offering());
    QCOMPARE(Reporter::shared().lastOfferedAt(), std::nullopt);
}

void tst_FeedbackReporter::anOpenComposerMeansNoBanner()
{
    ReporterWorld world;
    FeedbackComposerWindow::present(FeedbackIntent::bug, std::nullopt);
    Reporter::shared().offer(Trigger::screenshot);
    QCOMPARE(world.log, QStringList{QStringLiteral("screenshot: composer already open, no banner")});
    // An offer turned away by the composer doesn't start the spacing, so it can't hold back a
    // later one.
    QCOMPARE(Reporter::shared().lastOfferedAt(), std::nullopt);
    QVERIFY(!Reporter::shared().offering());
}

void tst_FeedbackReporter::theBannerTimesOutAfterEightSeconds()
{
    ReporterWorld world;
    Reporter::shared().offer(Trigger::screenshot);
    QVERIFY(Reporter::shared().snapshot());
    // The polling macro runs the event loop, which the dismissal timer needs in order to fire.
    QTRY_VERIFY(!Reporter::shared().offering());
    QCOMPARE(world.log.last(), QStringLiteral("feedback: banner dismissed (timed out)"));
    // The picture goes with the banner, so an offer nobody took up leaves nothing behind.
    QCOMPARE(Reporter::shared().snapshot(), std::nullopt);
    QVERIFY(!FeedbackBannerPanel::shared().panel()->isVisible());
    // Only once.
    QTest::qWait(Reporter::scaledWait(Reporter::dismissAfterMs) * 2);
    QCOMPARE(world.linesWith(QStringLiteral("feedback: banner dismissed (timed out)")), 1);
}

void tst_FeedbackReporter::actAndDismissWhileIdleDoNothing()
{
    ReporterWorld world;
    Reporter::shared().act();
    Reporter::shared().dismiss(QStringLiteral("user"));
    // Neither call may even log when there is no offer to act on or dismiss.
    QVERIFY(world.log.isEmpty());
    QVERIFY(!FeedbackComposerWindow::isOpen());
}

void tst_FeedbackReporter::tellUsOpensTheComposerForAnIdeaWithThePicture()
{
    ReporterWorld world;
    // A code left from an earlier report. No uploader is installed here, so acting has to clear
    // it, or the new report would carry the old code.
    Feedback::configure([](FeedbackConfiguration &configuration) { configuration.composerDiagCode = "OLD"; });
    Reporter::shared().offer(Trigger::screenshot);
    const std::optional<QByteArray> picture = Reporter::shared().snapshot();
    QVERIFY(picture);
    // The size ReporterWorld gives its window, which shows that this window was pictured.
    QCOMPARE(test::formatAndSize(*picture), qMakePair(QByteArray("jpeg"), QSize(640, 400)));
    Reporter::shared().act();
    QVERIFY(!Reporter::shared().offering());
    QVERIFY(FeedbackComposerWindow::isOpen());
    QCOMPARE(FeedbackComposerWindow::openView()->state().intent, FeedbackIntent::idea);
    QCOMPARE(FeedbackComposerWindow::openView()->state().screenshot, picture);
    // The composer now has the picture and the reporter lets go of its own.
    QCOMPARE(Reporter::shared().snapshot(), std::nullopt);
    QCOMPARE(Feedback::configuration().composerDiagCode, std::nullopt);
    QCOMPARE(world.log.last(),
             QStringLiteral("feedback: opening the sheet (comment + optional diagnostics)"));
}

void tst_FeedbackReporter::theUploadersAnswerIsLogged_data()
{
    QTest::addColumn<std::optional<QString>>("code");
    QTest::addColumn<QString>("line");
    QTest::addRow("a code") << std::optional<QString>(QStringLiteral("K7Q2"))
                            << "feedback: diagnostics bundle uploaded, code=K7Q2";
    QTest::addRow("none") << std::optional<QString>()
                          << "feedback: diagnostics bundle upload FAILED (sheet unaffected)";
}

void tst_FeedbackReporter::theUploadersAnswerIsLogged()
{
    QFETCH(std::optional<QString>, code);
    QFETCH(QString, line);
    ReporterWorld world;
    QString asked;
    Feedback::configure([&asked, code](FeedbackConfiguration &configuration) {
        // Answers during the call itself, so the code can reach the configuration without a real
        // upload.
        configuration.diagnosticsUploader = [&asked, code](const QString &reason,
                                                           FeedbackConfiguration::TextCompletion done) {
            asked = reason;
            done(code);
        };
    });
    Reporter::shared().offer(Trigger::screenshot);
    Reporter::shared().act();
    QVERIFY(FeedbackComposerWindow::isOpen()); // not held back for the upload
    QCOMPARE(asked, QStringLiteral("user-report"));
    QTRY_COMPARE(world.log.last(), line);
    // With no code the configuration holds none either, so a failed upload adds no code to the
    // report.
    QCOMPARE(Feedback::configuration().composerDiagCode, code);
}

void tst_FeedbackReporter::aHandlerTakesOverAndOnlyItsKeyClearsIt()
{
    ReporterWorld world;
    int opened = 0;
    Reporter::shared().setHandler(QStringLiteral("board"), [&opened] { ++opened; });
    // Clearing under a different key is ignored. A surface that goes away late can't remove the
    // handler another one has installed since.
    Reporter::shared().setHandler(QStringLiteral("other"), {});
    QCOMPARE(Reporter::shared().handlerKey(), QStringLiteral("board"));
    Reporter::shared().offer(Trigger::screenshot);
    Reporter::shared().act();
    // The handler runs in place of the composer, not as well as it.
    QCOMPARE(opened, 1);
    QVERIFY(!FeedbackComposerWindow::isOpen());
    QVERIFY(Reporter::shared().snapshot()); // left for the surface to read
    QCOMPARE(world.log.last(), QStringLiteral("feedback: handing off to the surface's own reporting sheet"));
    Reporter::shared().setHandler(QStringLiteral("board"), {});
    QCOMPARE(Reporter::shared().handlerKey(), std::nullopt);
}

void tst_FeedbackReporter::aProvidersPictureCountsOnlyWhileTheOfferIsUp()
{
    ReporterWorld world;
    FeedbackConfiguration::DataCompletion answer;
    Feedback::configure([&answer](FeedbackConfiguration &configuration) {
        configuration.snapshotProvider = [&answer](FeedbackConfiguration::DataCompletion done) {
            // Keeps the completion instead of calling it, so the test decides when the picture
            // arrives.
            answer = done;
        };
    });
    Reporter::shared().offer(Trigger::screenshot);
    // The provider is asked within `offer` itself, before any event loop runs.
    QVERIFY(answer);
    answer(QByteArray("owner's picture"));
    QTRY_COMPARE(Reporter::shared().snapshot(), QByteArray("owner's picture"));

    Reporter::shared().dismiss(QStringLiteral("user"));
    // Five seconds clears the two-second spacing. Otherwise the second offer would be dropped, the
    // provider would not be asked again, and `answer` would still belong to the first offer.
    world.now = start.addSecs(5);
    Reporter::shared().offer(Trigger::screenshot);
    const auto latest = answer;
    Reporter::shared().dismiss(QStringLiteral("user"));
    latest(QByteArray("too late"));
    // Lets the event loop run, so that a late picture, if it were accepted, would have time to
    // show up.
    QTest::qWait(50);
    QCOMPARE(Reporter::shared().snapshot(), std::nullopt);
    QCOMPARE(world.log.last(), QStringLiteral("feedback: banner dismissed (user)"));
}

void tst_FeedbackReporter::theQaSwitchOffersAfterActivation_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("offered");
    // As with the mute switch, the value 1 turns it on and "true" does not.
    QTest::addRow("1") << QByteArray("1") << true;
    QTest::addRow("0") << QByteArray("0") << false;
    QTest::addRow("true") << QByteArray("true") << false;
}

void tst_FeedbackReporter::theQaSwitchOffersAfterActivation()
{
    QFETCH(QByteArray, value);
    QFETCH(bool, offered);
    ReporterWorld world;
    qputenv("FEEDBACK_QA_OFFER", value);
    Reporter::activate();
    // Removed before the delayed offer is due, so `activate` must have read the value during the
    // call. It also keeps the switch from reaching later tests.
    qunsetenv("FEEDBACK_QA_OFFER");
    QVERIFY(Reporter::shared().watcher().started());
    QVERIFY(!Reporter::shared().offering()); // not at once
    // Long enough for the delayed offer to come, but it must end before the banner times out,
    // since the phase below is still expected to be set.
    QTest::qWait(Reporter::scaledWait(Reporter::qaOfferDelayMs) * 3);
    QCOMPARE(Reporter::shared().phase(),
             offered ? std::optional<Trigger>(Trigger::screenshot) : std::nullopt);
    if (offered) QCOMPARE(world.linesWith(QStringLiteral("screenshot: taken, feedback offered")), 1);
}

// Widgets need a full QApplication, which the guiless main does not create.
QTEST_MAIN(tst_FeedbackReporter)
#include "tst_FeedbackReporter.moc"
