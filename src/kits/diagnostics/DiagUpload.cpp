#include "kits/diagnostics/DiagUpload.h"

#include "kits/diagnostics/Diag.h"
#include "platform/ServiceEndpoints.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace tessel::DiagUpload {

void sendBundle(const QString &reason, Completion completion)
{
    static QNetworkAccessManager *network = new QNetworkAccessManager(QCoreApplication::instance());
    QNetworkRequest request(QUrl(ServiceEndpoints::feedback() + QStringLiteral("/diagnostics")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("text/plain; charset=utf-8"));
    request.setRawHeader("X-Diag-Scrub", "1");
    request.setRawHeader("X-Diag-Reason", reason.left(60).toUtf8());
    request.setTransferTimeout(bundleTimeoutMs);
    QNetworkReply *reply = network->post(request, Diag::lines().join(QLatin1Char('\n')).toUtf8());
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, completion] {
        reply->deleteLater();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        std::optional<QString> code;
        if (status >= 200 && status < 300) {
            const QJsonValue value = QJsonDocument::fromJson(reply->readAll()).object().value(QStringLiteral("code"));
            if (value.isString() && !value.toString().isEmpty())
                code = value.toString();
        }
        if (completion)
            completion(code);
    });
}

} // namespace tessel::DiagUpload
