#include "kits/account/KestranoJson.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace tessel::KestranoJson {

namespace {
// Year 9999's last second and year 1's first: the range every clamped time stays in.
constexpr double jsonTimeMaxSeconds = 253402300799.0;
constexpr double jsonTimeMinSeconds = -62135596800.0;
} // namespace

std::optional<QDateTime> time(const QJsonValue &value)
{
    if (!value.isDouble()) return std::nullopt;
    double seconds = value.toDouble();
    if (!std::isfinite(seconds)) return std::nullopt;
    seconds = std::clamp(seconds, jsonTimeMinSeconds, jsonTimeMaxSeconds);
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(seconds * 1000.0)), Qt::UTC);
}

std::optional<qint64> integer(const QJsonValue &value)
{
    if (!value.isDouble()) return std::nullopt;
    const double number = value.toDouble();
    if (!std::isfinite(number) || number != std::trunc(number)) return std::nullopt;
    // 2^63 itself does not fit; every double below it that is whole does.
    if (number >= 9223372036854775808.0 || number < -9223372036854775808.0) return std::nullopt;
    return qint64(number);
}

QJsonObject object(const QByteArray &body)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return {};
    return document.object();
}

} // namespace tessel::KestranoJson
