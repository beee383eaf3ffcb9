/*
 * Uploads a picture in asynchronous steps: prepare on the pool, post from the calling thread, and
 * at most one second request chosen by how the first one failed. Everything a later step needs is
 * captured by value, since the starting function has long returned. resultOf() alone judges an
 * answer, and its error decides between stopping, a pause with the same bytes, and a smaller
 * picture.
 */
#include "kits/feedback/FeedbackScreenshotUpload.h"

#include "kits/feedback/FeedbackConfiguration.h"
#include "kits/feedback/FeedbackScreenshotPrep.h"
#include "kits/feedback/FeedbackWire.h"
#include "platform/ServiceEndpoints.h"
#include "platform/WorkerPool.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QTimer>

#include <memory>

namespace tessel::FeedbackScreenshotUpload {

using Feedback::ScreenshotUploadError;
using Feedback::ScreenshotUploadResult;
using Done = std::function<void(const ScreenshotUploadResult &)>;

namespace {
const QString jpegType = QStringLiteral("image/jpeg");

// Prepares `bytes` on the computation pool and hands the result back to this thread.
void screenshotUploadPrepare(const QByteArray &bytes, std::optional<int> edge, std::optional<int> budget,
                             std::function<void(std::optional<QByteArray>)> then)
{
    // Made on the calling thread, before the job starts, because it is the way back to that
    // thread.
    const FeedbackWire::Return back;
    WorkerPool::compute().start([bytes, edge, budget, back, then = std::move(then)] {
        std::optional<QByteArray> prepared = FeedbackScreenshotPrep::preparedScreenshot(bytes, edge, budget);
        back.post([prepared = std::move(prepared), then] { then(prepared); });
    });
}

// Waits the retry pause on this thread, then runs `then`.
void screenshotUploadPause(std::function<void()> then)
{
    // The manager is the timer's context: the callback runs on the manager's thread and is dropped
    // if the manager is destroyed first.
    QTimer::singleShot(retryPauseMs, &FeedbackWire::manager(), std::move(then));
}
} // namespace

// The checks go from the outside in, as the status means nothing without an answer and the body
// nothing without a 2xx status.
ScreenshotUploadResult resultOf(bool http, int status, const QByteArray &body)
{
    if (!http)
        return ScreenshotUploadResult::failure(
            ScreenshotUploadError::transport(QString::fromLatin1(noAnswerMessage)));
    if (status < 200 || status > 299)
        return ScreenshotUploadResult::failure(ScreenshotUploadError::http(status));
    const QJsonDocument document = QJsonDocument::fromJson(body);
    const QJsonValue id = document.isObject() ? document.object().value(QStringLiteral("id")) : QJsonValue();
    // A body that is no JSON object, a missing "id", a numeric one and an empty one all end here,
    // so no address without an id is ever built.
    if (!id.isString() || id.toString().isEmpty())
        return ScreenshotUploadResult::failure(ScreenshotUploadError::badResponse());
    return ScreenshotUploadResult::success(ServiceEndpoints::feedback() + QStringLiteral("/screenshot/") +
                                           id.toString());
}

void postScreenshot(const QByteArray &bytes, const QString &contentType, Done done)
{
    const FeedbackConfiguration configuration = FeedbackConfiguration::current();
    QNetworkRequest request;
    request.setRawHeader("Content-Type", contentType.toUtf8());
    request.setRawHeader("X-App", configuration.appKey.toUtf8());
    request.setRawHeader("X-Purpose", "debug");
    // Version 2.1 with build 340 reads "2.1 (340)".
    request.setRawHeader(
        "X-App-Version",
        (configuration.version + QStringLiteral(" (") + configuration.build + QLatin1Char(')')).toUtf8());
    FeedbackWire::send(FeedbackWire::address(QStringLiteral("/screenshot")), request, "POST", bytes,
                       FeedbackWire::screenshotTimeoutMs, [done = std::move(done)](const WebAnswer &answer) {
                           done(resultOf(answer.http, answer.status, answer.body));
                       });
}

void uploadScreenshotResult(const QByteArray &bytes, const QString &contentType, Done done)
{
    const FeedbackConfiguration configuration = FeedbackConfiguration::current();
    if (configuration.appKey.isEmpty()) {
        // Posted, not called directly, so `done` runs after this function has returned here too.
        FeedbackWire::Return().post([done = std::move(done)] {
            done(ScreenshotUploadResult::failure(ScreenshotUploadError::notConfigured()));
        });
        return;
    }
    // Limits of 2000 and 900000 would become 1000 and 300000. Both are taken now, so a retry keeps
    // to the configuration the upload began with.
    const int smallerEdge = configuration.screenshotMaxLongEdge / 2;
    const int smallerBudget = configuration.screenshotMaxBytes / 3;
    screenshotUploadPrepare(
        bytes, configuration.screenshotMaxLongEdge, configuration.screenshotMaxBytes,
        [bytes, contentType, smallerEdge, smallerBudget, done](const std::optional<QByteArray> &prepared) {
            // When the picture could not be prepared, the caller's own bytes are sent and the
            // service decides.
            const QByteArray first = prepared.value_or(bytes);
            // Unchanged bytes keep the caller's type; re-encoded ones are JPEG whatever they were
            // before.
            const QString firstType = first == bytes ? contentType : jpegType;
            // Calls postScreenshot(), which never retries, and hands `done` straight to it; this
            // is what limits the upload to two requests.
            const auto again = [first, firstType, done] {
                screenshotUploadPause([first, firstType, done] { postScreenshot(first, firstType, done); });
            };
            postScreenshot(first, firstType, [=](const ScreenshotUploadResult &result) {
                // Success and lasting failures finish here; from this point on the error is a
                // retryable one.
                if (result.succeeded() || !result.error.retryable()) {
                    done(result);
                    return;
                }
                // Only 413 calls for other bytes. Any other retryable failure sends the same ones
                // after the pause.
                if (result.error.kind != ScreenshotUploadError::Kind::http || result.error.status != 413) {
                    again();
                    return;
                }
                // Too large for the service: the caller's picture again, smaller, at once.
                screenshotUploadPrepare(bytes, smallerEdge, smallerBudget,
                                        [again, done](const std::optional<QByteArray> &smaller) {
                                            // No pause is needed, as the request differs from the
                                            // refused one. Without a smaller picture the first
                                            // bytes go out once more, after the pause.
                                            if (smaller)
                                                postScreenshot(*smaller, jpegType, done);
                                            else
                                                again();
                                        });
            });
        });
}

} // namespace tessel::FeedbackScreenshotUpload
