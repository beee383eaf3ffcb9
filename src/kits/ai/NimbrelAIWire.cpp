/*
 * Turns AI questions into gateway POSTs in two steps: a body builder makes compact JSON, then
 * request() wraps those bytes with address, headers and time-out. The caller pairs each body with
 * its path. The time budget is in milliseconds inside the call body but in seconds on the HTTP
 * request.
 */
#include "kits/ai/NimbrelAIWire.h"

#include "kits/ai/NimbrelAIPelluxRequest.h"
#include "kits/ai/NimbrelAIRequest.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace tessel::NimbrelAIWire {

std::optional<QByteArray> callBody(const NimbrelAIRequest &request, qint64 timeoutMs)
{
    QJsonObject body;
    body.insert(QStringLiteral("task"), request.task);
    if (request.system) body.insert(QStringLiteral("system"), *request.system);
    body.insert(QStringLiteral("user"), request.user);
    // A schema that cannot be written gives up the whole body, so a question is not sent without
    // the schema it asked for.
    if (request.schema) {
        const auto schema = request.schema->write();
        if (!schema) return std::nullopt;
        body.insert(QStringLiteral("schema"), *schema);
    }
    if (request.maxTokens) body.insert(QStringLiteral("maxTokens"), *request.maxTokens);
    if (request.maxCostUsd) {
        // JSON has no NaN or infinity and Qt would write null in their place, so such a cap yields
        // no body.
        if (!std::isfinite(*request.maxCostUsd)) return std::nullopt;
        body.insert(QStringLiteral("maxCostUsd"), *request.maxCostUsd);
    }
    body.insert(QStringLiteral("consumer"), request.consumer);
    body.insert(QStringLiteral("timeoutMs"), timeoutMs);
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

QByteArray pelluxBody(const NimbrelAIPelluxRequest &request)
{
    QJsonObject body;
    body.insert(QStringLiteral("question"), request.question);
    if (request.choices) body.insert(QStringLiteral("choices"), QJsonArray::fromStringList(*request.choices));
    body.insert(QStringLiteral("task"), request.task);
    body.insert(QStringLiteral("seats"), request.seats);
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

std::optional<NimbrelAIHttpRequest> request(const NimbrelAIConfig &config, const QString &path,
                                            const QByteArray &body, double timeoutSeconds,
                                            const std::optional<QString> &userProviderKey)
{
    NimbrelAIHttpRequest http;
    http.url = appending(config.gatewayURL, path);
    http.method = "POST";
    http.body = body;
    http.timeoutSeconds = timeoutSeconds;
    http.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    http.headers.append(
        qMakePair(QByteArray("Authorization"), QByteArray("Bearer " + config.productKey.toUtf8())));
    http.headers.append(qMakePair(QByteArray("X-End-User"), QByteArray(config.endUser.toUtf8())));
    if (userProviderKey && !userProviderKey->isEmpty())
        http.headers.append(
            qMakePair(QByteArray("X-User-Provider-Key"), QByteArray(userProviderKey->toUtf8())));
    // Runs after the last append, so it covers every header. Without the cast, UTF-8 bytes from
    // 0x80 up would be negative where char is signed, and an accented name would be refused. Tab
    // (0x09) is refused too.
    for (const auto &[name, value] : std::as_const(http.headers))
        for (const char c : value)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return std::nullopt;
    return http;
}

QUrl appending(const QUrl &base, const QString &path)
{
    QUrl url = base;
    QString joined = base.path();
    // Pass `path` without a leading slash: base path "/api" and "v1/call" give "/api/v1/call", and
    // an empty base path gives "/v1/call".
    if (!joined.endsWith(QLatin1Char('/'))) joined += QLatin1Char('/');
    joined += path;
    url.setPath(joined);
    return url;
}

} // namespace tessel::NimbrelAIWire
