/*
 * Exercises the two entry points of the calendar's feedback door against the fake server of a
 * FeedbackWorld. start() must fill in the hub's configuration, ask for the rewards and deal with
 * the reports left in the outbox; open() must show a single composer window. That window is
 * reached through static functions and is not owned by a test, so it is closed after every test.
 * Server answers are registered before start(), because it can send stored reports itself.
 */
#include "BuildInfo.h"
#include "ComposerTestKit.h"
#include "kits/feedback/FeedbackComposerWindow.h"
#include "kits/feedback/TesselCalendarFeedback.h"

#include <QFile>
#include <QRegularExpression>

using namespace tessel;
using tessel::test::FakeReply;
using tessel::test::FeedbackWorld;

namespace {
// A stored report whose content was last written `ageDays` ago.
QString facadeStoredReport(const QString &name, double ageDays, const QByteArray &body)
{
    // The folder may not exist yet in a fresh home. The name is appended to it directly, so
    // directory() has to end in a separator.
    QDir().mkpath(FeedbackOutbox::directory());
    const QString path = FeedbackOutbox::directory() + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return {};
    file.write(body);
    file.close();
    // Stamped after the write is closed, so closing does not stamp it again.
    QFile stamped(path);
    // Append mode opens the file for writing without emptying it, so the body stays as it was. An
    // age of 8 days sets the time back by 691200 seconds.
    if (!stamped.open(QIODevice::Append)) return {};
    stamped.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-qint64(ageDays * 86400)),
                        QFileDevice::FileModificationTime);
    return path;
}

// Does nothing when no composer is open. The wait lets a window that goes away on a later turn of
// the event loop finish closing, so the next test starts without one.
void facadeCloseComposer()
{
    if (QWidget *window = FeedbackComposerWindow::openWindow()) window->close();
    QTRY_VERIFY(!FeedbackComposerWindow::isOpen());
}
} // namespace

// The calendar window's door to the hub: the launch configuration, the token source and the open
// command.
class tst_TesselCalendarFeedback : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this after each test function, including one that failed.
    void cleanup() { facadeCloseComposer(); }
    void buildIngestKeyHasItsForm();
    void startConfiguresTheHubAndRefreshesTheRewards();
    void startDropsStaleReportsAndPostsTheRestOnce();
    void openWithoutAnActiveWindowHasNoPicture();
    void openWhileOpenBringsTheWindowForward();
};

void tst_TesselCalendarFeedback::buildIngestKeyHasItsForm()
{
    // The anchors make the pattern cover the whole key, so an empty key or one of 39 digits fails.
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{40}$"))
                .match(QString::fromLatin1(build::feedbackIngestKey))
                .hasMatch());
}

void tst_TesselCalendarFeedback::startConfiguresTheHubAndRefreshesTheRewards()
{
    FeedbackWorld world;
    // Sets each value to the opposite of what is expected, so that what is read after start() must
    // have come from start() and not from the world's own setup.
    Feedback::configure([](FeedbackConfiguration &configuration) {
        configuration.appKey.clear();
        configuration.ingestKey.clear();
        configuration.snapshotAttachedByDefault = false;
    });
    FeedbackConfiguration::tracksSuccess = false;
    world.server.on("POST", QStringLiteral("/report"), FakeReply::json(R"({"code":"TC-1"})"));
    TesselCalendarFeedback::start();
    QVERIFY(CallLog::lines().contains(QStringLiteral("TesselCalendarFeedback.start")));
    const FeedbackConfiguration configuration = Feedback::configuration();
    QCOMPARE(configuration.appKey, QStringLiteral("tesselcalendar"));
    QCOMPARE(configuration.ingestKey, QString::fromLatin1(build::feedbackIngestKey));
    QVERIFY(configuration.snapshotAttachedByDefault);
    QVERIFY(FeedbackConfiguration::tracksSuccess);
    // The rewards copy is asked for under the key set just before.
    QTRY_VERIFY(!world.server.requestsTo(QStringLiteral("/rewards")).isEmpty());
    QCOMPARE(world.server.requestsTo(QStringLiteral("/rewards")).first().query.queryItemValue("app"),
             QStringLiteral("tesselcalendar"));

    // Sends a real report to show that the key and the application name reach the request, and
    // that the code in the server's answer becomes the outcome.
    const auto outcome = test::sendAndWait(FeedbackIntent::idea, QStringLiteral("Agenda widget"));
    QCOMPARE(outcome, Feedback::SendOutcome::sent(QStringLiteral("TC-1")));
    const auto report = world.server.requestsTo(QStringLiteral("/report")).last();
    QCOMPARE(test::jsonObject(report.body).value("app_key").toString(), QStringLiteral("tesselcalendar"));
    QCOMPARE(report.headers.value("x-fb-key"), QByteArray(build::feedbackIngestKey));
}

void tst_TesselCalendarFeedback::startDropsStaleReportsAndPostsTheRestOnce()
{
    FeedbackWorld world;
    world.server.on("POST", QStringLiteral("/report"), FakeReply::json(R"({"code":"TC-2"})"));
    // The ages of 8 and 2 days lie on either side of the outbox's age limit, so only the younger
    // report may be posted.
    const QString stale = facadeStoredReport(QStringLiteral("A.json"), 8, R"({"message":"old"})");
    const QString young = facadeStoredReport(QStringLiteral("B.json"), 2, R"({"message":"young"})");
    QVERIFY(!stale.isEmpty() && !young.isEmpty());
    TesselCalendarFeedback::start();
    QTRY_VERIFY(!QFile::exists(young));
    QVERIFY(!QFile::exists(stale));
    // Leaves time for a second post of the same report to arrive before the requests are counted.
    QTest::qWait(200);
    const auto reports = world.server.requestsTo(QStringLiteral("/report"));
    QCOMPARE(reports.size(), 1);
    QCOMPARE(reports.first().body, QByteArray(R"({"message":"young"})"));
}

void tst_TesselCalendarFeedback::openWithoutAnActiveWindowHasNoPicture()
{
    FeedbackWorld world;
    // A precondition: an active window would give open() something to take a picture of.
    QVERIFY(!QApplication::activeWindow());
    TesselCalendarFeedback::open();
    QVERIFY(CallLog::lines().contains(QStringLiteral("TesselCalendarFeedback.open")));
    QVERIFY(FeedbackComposerWindow::isOpen());
    const FeedbackView::State &state = FeedbackComposerWindow::openView()->state();
    QCOMPARE(state.intent, FeedbackIntent(FeedbackIntent::idea));
    QVERIFY(!state.screenshot);
    QVERIFY(!FeedbackComposerWindow::openView()->form()->screenshotRow());
}

void tst_TesselCalendarFeedback::openWhileOpenBringsTheWindowForward()
{
    FeedbackWorld world;
    TesselCalendarFeedback::open();
    QWidget *window = FeedbackComposerWindow::openWindow();
    QVERIFY(window);
    // Takes the focus away from the composer, so that the second open() has to bring it back.
    QWidget other;
    other.show();
    other.activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), &other);
    TesselCalendarFeedback::open();
    // The same pointer means the window was reused. The composer also gains no picture, although
    // another window was active at the second call.
    QCOMPARE(FeedbackComposerWindow::openWindow(), window);
    QTRY_COMPARE(QApplication::activeWindow(), window);
    QVERIFY(!FeedbackComposerWindow::openView()->state().screenshot);
}

QTEST_MAIN(tst_TesselCalendarFeedback)
#include "tst_TesselCalendarFeedback.moc"
