/*
 * Checks Feedback::uploadScreenshotResult() against a fake server, from the picture handed in to
 * the result passed to the callback. A picture is fitted first, while bytes that do not decode go
 * out unchanged with their own content type. The answer then becomes a URL built from the returned
 * id, or an error; some failures lead to a second request after a pause, and a 413 leads to a
 * smaller picture. Tests that count requests after a failure wait past that pause, so that a
 * surplus request would be seen.
 */
#include "FeedbackImages.h"
#include "FeedbackTestKit.h"
#include "kits/feedback/Feedback.h"
#include "kits/feedback/FeedbackScreenshotUpload.h"

#include <QElapsedTimer>
#include <QTest>

using namespace tessel;
using tessel::test::FakeReply;
using tessel::test::FeedbackWorld;
using Result = tessel::Feedback::ScreenshotUploadResult;
using Error = tessel::Feedback::ScreenshotUploadError;

namespace {
// Turns the callback into a return value. The optional can be empty, so callers check it or
// compare it with a whole Result. The inner lambda copies done because the upload calls back after
// the outer lambda has returned.
std::optional<Result> uploadAndWait(const QByteArray &bytes, const QString &contentType)
{
    return test::waitFor<Result>([&](std::function<void(Result)> done) {
        Feedback::uploadScreenshotResult(bytes, contentType, [done](const Result &r) { done(r); });
    });
}
} // namespace

// Arrival times of the requests to one server, in milliseconds from the start.
class Arrivals
{
public:
    // Create it before the upload starts, or the first arrival is missed. The connection holds a
    // pointer to this object, so it must stay alive and in place while requests come in.
    explicit Arrivals(test::FakeServer &server)
    {
        m_clock.start();
        QObject::connect(&server, &test::FakeServer::requestArrived, &server,
                         [this] { times.append(m_clock.elapsed()); });
    }
    // Filled in order of arrival. The tests use the difference between two entries, so the moment
    // the clock started does not matter.
    QList<qint64> times;

private:
    QElapsedTimer m_clock;
};

// One upload of a report's picture to the feedback service: its request, how its answer reads, the
// picture fitted first and the one retry.
class tst_FeedbackScreenshotUpload : public QObject
{
    Q_OBJECT
private slots:
    void emptyAppKeyIsNotConfiguredWithoutARequest();
    void requestCarriesTheBytesAndHeaders();
    void answers_data();
    void answers();
    void unreachableServiceIsATransportError();
    void aPictureIsPreparedBeforeItGoes();
    void tooLargeSendsASmallerPictureOnce();
    void tooLargeWithBytesThatAreNoImageSendsThemAgainAfterThePause();
    void retryableFailuresPauseAndTryOnceMore_data();
    void retryableFailuresPauseAndTryOnceMore();
};

void tst_FeedbackScreenshotUpload::emptyAppKeyIsNotConfiguredWithoutARequest()
{
    FeedbackWorld world;
    world.server.on("POST", QStringLiteral("/screenshot"), FakeReply::json(R"({"id":"x"})"));
    Feedback::configure([](FeedbackConfiguration &configuration) { configuration.appKey.clear(); });
    // A missing app key is reported to the caller through the callback, not silently dropped.
    QCOMPARE(uploadAndWait("png", QStringLiteral("image/png")), Result::failure(Error::notConfigured()));
    QVERIFY(world.server.requests().isEmpty());
}

void tst_FeedbackScreenshotUpload::requestCarriesTheBytesAndHeaders()
{
    FeedbackWorld world;
    world.server.on("POST", QStringLiteral("/screenshot"), FakeReply::json(R"({"id":"shot-1"})"));
    // The bytes begin like a PNG but do not decode, so there is nothing to fit and both body and
    // content type must arrive unchanged. The length of 21 leaves out the literal's closing zero
    // byte.
    const QByteArray bytes("\x89PNG not decoded here", 21);
    QCOMPARE(uploadAndWait(bytes, QStringLiteral("image/png")),
             Result::success(world.server.baseUrl() + QStringLiteral("/screenshot/shot-1")));
    const auto requests = world.server.requestsTo(QStringLiteral("/screenshot"));
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.first().body, bytes);
    QCOMPARE(requests.first().headers.value("content-type"), QByteArray("image/png"));
    QCOMPARE(requests.first().headers.value("x-app"), QByteArray("tesselcalendar"));
    QCOMPARE(requests.first().headers.value("x-purpose"), QByteArray("debug"));
    QCOMPARE(requests.first().headers.value("x-app-version"), QByteArray("2.4 (118)"));
}

void tst_FeedbackScreenshotUpload::answers_data()
{
    QTest::addColumn<FakeReply>("reply");
    QTest::addColumn<QString>("id"); // success with this id when not empty
    QTest::addColumn<Error>("error");
    QTest::addColumn<int>("requests"); // a retryable failure is tried once more, never a third time
    // Status 201 shows that success is not tied to 200.
    QTest::addRow("2xx with an id") << FakeReply::json(R"({"id":"a1"})", 201) << "a1" << Error() << 1;
    // A 2xx answer without a usable id counts as a bad response and is tried again, like 503 and
    // 429 and unlike 400 and 404.
    QTest::addRow("2xx with an empty id")
        << FakeReply::json(R"({"id":""})") << "" << Error::badResponse() << 2;
    QTest::addRow("2xx with a numeric id")
        << FakeReply::json(R"({"id":7})") << "" << Error::badResponse() << 2;
    QTest::addRow("2xx that is no JSON") << FakeReply::text("ok") << "" << Error::badResponse() << 2;
    // The body holds a usable id, so this row proves that the status is judged before the body.
    QTest::addRow("404") << FakeReply::json(R"({"id":"a1"})", 404) << "" << Error::http(404) << 1;
    QTest::addRow("400") << FakeReply::json("{}", 400) << "" << Error::http(400) << 1;
    QTest::addRow("503") << FakeReply::json("{}", 503) << "" << Error::http(503) << 2;
    QTest::addRow("429") << FakeReply::json("{}", 429) << "" << Error::http(429) << 2;
}

void tst_FeedbackScreenshotUpload::answers()
{
    QFETCH(FakeReply, reply);
    QFETCH(QString, id);
    QFETCH(Error, error);
    QFETCH(int, requests);
    FeedbackWorld world;
    world.server.on("POST", QStringLiteral("/screenshot"), reply);
    const auto result = uploadAndWait("jpeg", QStringLiteral("image/jpeg"));
    if (id.isEmpty())
        QCOMPARE(result, Result::failure(error));
    else
        QCOMPARE(result, Result::success(world.server.baseUrl() + QStringLiteral("/screenshot/") + id));
    // The result is already in, but one more request could still be waiting out its pause. The
    // extra 200 ms let it reach the server and spoil the count.
    QTest::qWait(FeedbackScreenshotUpload::retryPauseMs + 200);
    QCOMPARE(world.server.requestsTo(QStringLiteral("/screenshot")).size(), requests);
}

void tst_FeedbackScreenshotUpload::unreachableServiceIsATransportError()
{
    FeedbackWorld world;
    // Set after the world is made, so that it replaces the address of the fake server. Nothing is
    // expected to listen on port 1, so the connection fails before there is an HTTP status.
    qputenv("TESSEL_FEEDBACK_URL", "http://127.0.0.1:1");
    const auto result = uploadAndWait("jpeg", QStringLiteral("image/jpeg"));
    QVERIFY(result && !result->succeeded());
    QCOMPARE(result->error.kind, Error::Kind::transport);
    // Just the fixed beginning is compared; the detail in the parentheses is left open.
    QVERIFY(result->error.summary().startsWith(QStringLiteral("network error (")));
}

void tst_FeedbackScreenshotUpload::aPictureIsPreparedBeforeItGoes()
{
    FeedbackWorld world;
    world.server.on("POST", QStringLiteral("/screenshot"), FakeReply::json(R"({"id":"p"})"));
    const QByteArray png = test::encoded(test::gradientImage(3000, 2000), "png");
    QVERIFY(uploadAndWait(png, QStringLiteral("image/png"))->succeeded());
    const auto sent = world.server.requestsTo(QStringLiteral("/screenshot"));
    QCOMPARE(sent.size(), 1);
    // The upload was handed a PNG, but the header has to describe the JPEG that was really sent.
    QCOMPARE(sent.first().headers.value("content-type"), QByteArray("image/jpeg"));
    QCOMPARE(test::formatAndSize(sent.first().body), qMakePair(QByteArray("jpeg"), QSize(1600, 1067)));
}

void tst_FeedbackScreenshotUpload::tooLargeSendsASmallerPictureOnce()
{
    FeedbackWorld world;
    // Each request gets the 413, so the smaller picture is refused too and that error becomes the
    // final result.
    world.server.on("POST", QStringLiteral("/screenshot"), FakeReply::json("{}", 413));
    const QByteArray png = test::encoded(test::noiseImage(2000, 1250), "png");
    QCOMPARE(uploadAndWait(png, QStringLiteral("image/png")), Result::failure(Error::http(413)));
    QTest::qWait(FeedbackScreenshotUpload::retryPauseMs + 200);
    const auto sent = world.server.requestsTo(QStringLiteral("/screenshot"));
    QCOMPARE(sent.size(), 2);
    // The first request carries the normal fit: 1250 × 1600 / 2000 = 1000.
    QCOMPARE(test::formatAndSize(sent.at(0).body).second, QSize(1600, 1000));
    QCOMPARE(sent.at(1).headers.value("content-type"), QByteArray("image/jpeg"));
    const auto [format, size] = test::formatAndSize(sent.at(1).body);
    QCOMPARE(format, QByteArray("jpeg"));
    // The second picture is held to half the usual edge of 1600 and to 500,000 bytes. The message
    // prints the width if the check fails.
    QVERIFY2(std::max(size.width(), size.height()) <= 800, qPrintable(QString::number(size.width())));
    QVERIFY(sent.at(1).body.size() <= 500000);
}

void tst_FeedbackScreenshotUpload::tooLargeWithBytesThatAreNoImageSendsThemAgainAfterThePause()
{
    FeedbackWorld world;
    Arrivals arrivals(world.server);
    world.server.onSequence("POST", QStringLiteral("/screenshot"),
                            {FakeReply::json("{}", 413), FakeReply::json(R"({"id":"b"})")});
    // These bytes cannot be shrunk after the 413, so the retry repeats them as they are and,
    // unlike an immediate resend, waits for the pause.
    QVERIFY(uploadAndWait("opaque bytes", QStringLiteral("application/x-thing"))->succeeded());
    const auto sent = world.server.requestsTo(QStringLiteral("/screenshot"));
    QCOMPARE(sent.size(), 2);
    QCOMPARE(sent.at(1).body, QByteArray("opaque bytes"));
    QCOMPARE(sent.at(1).headers.value("content-type"), QByteArray("application/x-thing"));
    // The check above guarantees two entries. The 50 ms taken off allow for timers that fire
    // slightly early.
    QVERIFY(arrivals.times.at(1) - arrivals.times.at(0) >= FeedbackScreenshotUpload::retryPauseMs - 50);
}

void tst_FeedbackScreenshotUpload::retryableFailuresPauseAndTryOnceMore_data()
{
    QTest::addColumn<QList<FakeReply>>("replies");
    QTest::addColumn<bool>("succeeds");
    QTest::addRow("503 then an id") << QList<FakeReply>{FakeReply::json("{}", 503),
                                                        FakeReply::json(R"({"id":"c"})")}
                                    << true;
    // One listed reply serves both requests, as the server repeats the last entry of its sequence.
    QTest::addRow("503 twice") << QList<FakeReply>{FakeReply::json("{}", 503)} << false;
    QTest::addRow("408 then an id") << QList<FakeReply>{FakeReply::json("{}", 408),
                                                        FakeReply::json(R"({"id":"c"})")}
                                    << true;
    // The status is fine both times; the empty id alone triggers the second attempt.
    QTest::addRow("no id then an id")
        << QList<FakeReply>{FakeReply::json(R"({"id":""})"), FakeReply::json(R"({"id":"c"})")} << true;
}

void tst_FeedbackScreenshotUpload::retryableFailuresPauseAndTryOnceMore()
{
    QFETCH(QList<FakeReply>, replies);
    QFETCH(bool, succeeds);
    FeedbackWorld world;
    Arrivals arrivals(world.server);
    world.server.onSequence("POST", QStringLiteral("/screenshot"), replies);
    // A JPEG this small is within the limits and goes out untouched, which lets both bodies be
    // compared with the original bytes.
    const QByteArray jpeg = test::encoded(test::gradientImage(640, 400), "jpeg", 80);
    const auto result = uploadAndWait(jpeg, QStringLiteral("image/jpeg"));
    QVERIFY(result);
    QCOMPARE(result->succeeded(), succeeds);
    // When the second attempt fails as well, the caller gets its HTTP error and no third request
    // follows.
    if (!succeeds) QCOMPARE(*result, Result::failure(Error::http(503)));
    const auto sent = world.server.requestsTo(QStringLiteral("/screenshot"));
    QCOMPARE(sent.size(), 2);
    QCOMPARE(sent.at(1).body, jpeg);
    QCOMPARE(sent.at(1).body, sent.at(0).body);
    QVERIFY(arrivals.times.at(1) - arrivals.times.at(0) >= FeedbackScreenshotUpload::retryPauseMs - 50);
}

// Images can be encoded and decoded without a GUI application, so a core application is enough
// here.
QTEST_GUILESS_MAIN(tst_FeedbackScreenshotUpload)
#include "tst_FeedbackScreenshotUpload.moc"
