#include "kits/diagnostics/DiagUpload.h"

#include "kits/diagnostics/DiagBundle.h"
#include "kits/diagnostics/DiagConfiguring.h"
#include "kits/diagnostics/DiagDevice.h"
#include "kits/diagnostics/DiagRedact.h"
#include "platform/BoundedBody.h"
#include "platform/Guarded.h"
#include "platform/SerialQueue.h"
#include "platform/ServiceEndpoints.h"
#include "platform/TextCut.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QThread>
#include <QUrl>

namespace tessel {

namespace DiagServer {

namespace {
Guarded<QString> &diagServerBase()
{
    static Guarded<QString> base;
    return base;
}
} // namespace

QString base()
{
    const QString base = diagServerBase().get();
    return base.isEmpty() ? ServiceEndpoints::feedback() : base;
}

void setBase(const QString &value)
{
    diagServerBase().set(value);
}

} // namespace DiagServer

namespace DiagUpload {

namespace {
// How long the quit waits for a bundle being written: it waits for the device's facts a short while at
// most (`DiagDevice::lowPowerWaitMs`).
constexpr int bundleQuitWaitMs = 2000;

// The network thread and its client, made on first use and kept for the process.
QObject *diagUploadContext()
{
    static QObject *context = [] {
        auto *thread = new QThread;
        thread->setObjectName(QStringLiteral("diag.upload"));
        thread->start();
        auto *object = new QObject;
        object->moveToThread(thread);
        return object;
    }();
    return context;
}

QNetworkAccessManager *diagUploadClient()
{
    // Only touched on the network thread.
    static QNetworkAccessManager *client = new QNetworkAccessManager;
    return client;
}

std::optional<QUrl> diagUploadUrl(const QString &path)
{
    const QUrl url(DiagServer::base() + path);
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty()) return std::nullopt;
    return url;
}

// Posts on the network thread, where it is called.
void diagUploadPostHere(const QNetworkRequest &request, const QByteArray &body, const QString &member,
                        const Completion &completion)
{
    {
        QNetworkReply *reply = diagUploadClient()->post(request, body);
        BoundedBody *bounded = BoundedBody::attach(reply);
        QObject::connect(reply, &QNetworkReply::finished, reply, [reply, bounded, member, completion] {
            reply->deleteLater();
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            const QByteArray answer = bounded->take();
            if ((reply->error() != QNetworkReply::NoError && status == 0) || bounded->exceeded()) {
                completion(std::nullopt);
                return;
            }
            completion(answerMember(status, answer, member));
        });
    }
}

void diagUploadPost(QNetworkRequest request, QByteArray body, QString member, Completion completion)
{
    QMetaObject::invokeMethod(diagUploadContext(), [request, body, member, completion] {
        diagUploadPostHere(request, body, member, completion);
    });
}
} // namespace

std::optional<QString> answerMember(int status, const QByteArray &body, const QString &member)
{
    if (status < 200 || status > 299 || body.isEmpty()) return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject()) return std::nullopt;
    const QJsonValue value = document.object().value(member);
    if (!value.isString()) return std::nullopt;
    return value.toString();
}

std::optional<QNetworkRequest> bundleRequest(const QString &reason, const QByteArray &)
{
    const auto url = diagUploadUrl(QStringLiteral("/diagnostics"));
    if (!url) return std::nullopt;
    QNetworkRequest request(*url);
    request.setTransferTimeout(bundleTimeoutMs);
    request.setRawHeader("Content-Type", "application/json");
    request.setRawHeader("X-App", DiagConfiguring::current().app().toUtf8());
    request.setRawHeader("X-Device-ID", DiagDevice::installID().toUtf8());
    request.setRawHeader("X-App-Version", DiagBundle::appVersionLabel().toUtf8());
    request.setRawHeader("X-Platform", DiagDevice::platform().toUtf8());
    request.setRawHeader("X-Diag-Scrub", "1");
    request.setRawHeader("X-Diag-Reason",
                         TextCut::prefix(DiagRedact::scrub(reason), reasonHeaderCap).toUtf8());
    return request;
}

std::optional<QNetworkRequest> screenshotRequest(const QString &purpose, const QString &screen,
                                                 const std::optional<QString> &supportCode)
{
    const auto url = diagUploadUrl(QStringLiteral("/screenshot"));
    if (!url) return std::nullopt;
    QNetworkRequest request(*url);
    request.setTransferTimeout(screenshotTimeoutMs);
    request.setRawHeader("Content-Type", "image/png");
    request.setRawHeader("X-App", DiagConfiguring::current().app().toUtf8());
    request.setRawHeader("X-Purpose", purpose.toUtf8());
    request.setRawHeader("X-Screen", screen.toUtf8());
    request.setRawHeader("X-Device-ID", DiagDevice::installID().toUtf8());
    request.setRawHeader("X-App-Version", DiagBundle::appVersionLabel().toUtf8());
    request.setRawHeader("X-Platform", DiagDevice::platform().toUtf8());
    if (supportCode) request.setRawHeader("X-Support-Code", supportCode->toUtf8());
    return request;
}

void sendBundle(const QString &reason, Completion completion)
{
    // What the program holds is taken here; the device's facts are read and the bundle written on a
    // queue of its own, so neither the caller nor the network thread's other requests wait for them
    // (the first bundle may wait a short while for the one fact the system bus gives).
    const DiagBundle::Inputs inputs = DiagBundle::current(reason);
    // Stopped as the application object goes, so no bundle is written from the statics being torn down.
    static auto *writer = [] {
        auto *made = new SerialQueue(QStringLiteral("diag.bundle"));
        made->stopWithTheApplication(std::chrono::milliseconds(bundleQuitWaitMs),
                                     QStringLiteral("a diagnostics bundle being written"));
        return made;
    }();
    writer->async([inputs, completion = std::move(completion)] {
        const QByteArray body = DiagBundle::json(inputs);
        const auto request = bundleRequest(inputs.reason, body);
        if (!request) {
            completion(std::nullopt);
            return;
        }
        diagUploadPost(*request, body, QStringLiteral("code"), completion);
    });
}

void sendScreenshot(const QByteArray &png, const QString &purpose, const QString &screen,
                    const std::optional<QString> &supportCode, Completion completion)
{
    const auto request = screenshotRequest(purpose, screen, supportCode);
    if (!request) {
        completion(std::nullopt);
        return;
    }
    diagUploadPost(*request, png, QStringLiteral("id"), std::move(completion));
}

} // namespace DiagUpload

} // namespace tessel
