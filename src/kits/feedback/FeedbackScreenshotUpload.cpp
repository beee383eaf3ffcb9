#include "kits/feedback/FeedbackScreenshotUpload.h"

#include "kits/feedback/FeedbackConfiguration.h"
#include "kits/feedback/FeedbackWire.h"
#include "platform/ServiceEndpoints.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace tessel::FeedbackScreenshotUpload {

using Feedback::ScreenshotUploadError;
using Feedback::ScreenshotUploadResult;

ScreenshotUploadResult resultOf(bool http, int status, const QByteArray &body)
{
    if (!http)
        return ScreenshotUploadResult::failure(
            ScreenshotUploadError::transport(QString::fromLatin1(noAnswerMessage)));
    if (status < 200 || status > 299)
        return ScreenshotUploadResult::failure(ScreenshotUploadError::http(status));
    const QJsonDocument document = QJsonDocument::fromJson(body);
    const QJsonValue id = document.isObject() ? document.object().value(QStringLiteral("id")) : QJsonValue();
    if (!id.isString() || id.toString().isEmpty())
        return ScreenshotUploadResult::failure(ScreenshotUploadError::badResponse());
    return ScreenshotUploadResult::success(ServiceEndpoints::feedback() + QStringLiteral("/screenshot/") +
                                           id.toString());
}

void uploadScreenshotResult(const QByteArray &bytes, const QString &contentType,
                            std::function<void(const ScreenshotUploadResult &)> done)
{
    const FeedbackConfiguration configuration = FeedbackConfiguration::current();
    if (configuration.appKey.isEmpty()) {
        FeedbackWire::Return().post([done = std::move(done)] {
            done(ScreenshotUploadResult::failure(ScreenshotUploadError::notConfigured()));
        });
        return;
    }
    QNetworkRequest request;
    request.setRawHeader("Content-Type", contentType.toUtf8());
    request.setRawHeader("X-App", configuration.appKey.toUtf8());
    request.setRawHeader("X-Purpose", "debug");
    request.setRawHeader(
        "X-App-Version",
        (configuration.version + QStringLiteral(" (") + configuration.build + QLatin1Char(')')).toUtf8());
    FeedbackWire::send(FeedbackWire::address(QStringLiteral("/screenshot")), request, "POST", bytes,
                       FeedbackWire::screenshotTimeoutMs, [done = std::move(done)](const WebAnswer &answer) {
                           done(resultOf(answer.http, answer.status, answer.body));
                       });
}

} // namespace tessel::FeedbackScreenshotUpload
