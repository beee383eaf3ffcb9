#include "FeedbackTestKit.h"
#include "kits/feedback/Feedback.h"

#include <QTest>

using namespace tessel;
using tessel::test::FakeReply;
using tessel::test::FeedbackWorld;
using Result = tessel::Feedback::ScreenshotUploadResult;
using Error = tessel::Feedback::ScreenshotUploadError;

Q_DECLARE_METATYPE(tessel::test::FakeReply)
Q_DECLARE_METATYPE(tessel::Feedback::ScreenshotUploadError)

namespace {
std::optional<Result> uploadAndWait(const QByteArray &bytes, const QString &contentType)
{
    return test::waitFor<Result>([&](std::function<void(Result)> done) {
        Feedback::uploadScreenshotResult(bytes, contentType, [done](const Result &r) { done(r); });
    });
}
} // namespace

// One upload of a report's picture to the feedback service: its request and how its answer reads.
class tst_FeedbackScreenshotUpload : public QObject
{
    Q_OBJECT
private slots:
    void emptyAppKeyIsNotConfiguredWithoutARequest();
    void requestCarriesTheBytesAndHeaders();
    void answers_data();
    void answers();
    void unreachableServiceIsATransportError();
};

void tst_FeedbackScreenshotUpload::emptyAppKeyIsNotConfiguredWithoutARequest()
{
    FeedbackWorld world;
    world.server.on("POST", QStringLiteral("/screenshot"), FakeReply::json(R"({"id":"x"})"));
    Feedback::configure([](FeedbackConfiguration &configuration) { configuration.appKey.clear(); });
    QCOMPARE(uploadAndWait("png", QStringLiteral("image/png")), Result::failure(Error::notConfigured()));
    QVERIFY(world.server.requests().isEmpty());
}

void tst_FeedbackScreenshotUpload::requestCarriesTheBytesAndHeaders()
{
    FeedbackWorld world;
    world.server.on("POST", QStringLiteral("/screenshot"), FakeReply::json(R"({"id":"shot-1"})"));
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
    QTest::addRow("2xx with an id") << FakeReply::json(R"({"id":"a1"})", 201) << "a1" << Error();
    QTest::addRow("2xx with an empty id") << FakeReply::json(R"({"id":""})") << "" << Error::badResponse();
    QTest::addRow("2xx with a numeric id") << FakeReply::json(R"({"id":7})") << "" << Error::badResponse();
    QTest::addRow("2xx that is no JSON") << FakeReply::text("ok") << "" << Error::badResponse();
    QTest::addRow("404") << FakeReply::json(R"({"id":"a1"})", 404) << "" << Error::http(404);
    QTest::addRow("503") << FakeReply::json("{}", 503) << "" << Error::http(503);
}

void tst_FeedbackScreenshotUpload::answers()
{
    QFETCH(FakeReply, reply);
    QFETCH(QString, id);
    QFETCH(Error, error);
    FeedbackWorld world;
    world.server.on("POST", QStringLiteral("/screenshot"), reply);
    const auto result = uploadAndWait("jpeg", QStringLiteral("image/jpeg"));
    if (id.isEmpty())
        QCOMPARE(result, Result::failure(error));
    else
        QCOMPARE(result, Result::success(world.server.baseUrl() + QStringLiteral("/screenshot/") + id));
    QCOMPARE(world.server.requestsTo(QStringLiteral("/screenshot")).size(), 1);
}

void tst_FeedbackScreenshotUpload::unreachableServiceIsATransportError()
{
    FeedbackWorld world;
    qputenv("TESSEL_FEEDBACK_URL", "http://127.0.0.1:1");
    const auto result = uploadAndWait("jpeg", QStringLiteral("image/jpeg"));
    QVERIFY(result && !result->succeeded());
    QCOMPARE(result->error.kind, Error::Kind::transport);
    QVERIFY(result->error.summary().startsWith(QStringLiteral("network error (")));
}

QTEST_GUILESS_MAIN(tst_FeedbackScreenshotUpload)
#include "tst_FeedbackScreenshotUpload.moc"
