/*
 * Parses a body into one JSON object and reads typed fields out of it. Each getter goes through
 * `present`, which settles missing and null values, then checks the type. Faults gather in one
 * flag that no getter clears, so callers read their fields in a row and ask `ok()` last.
 */
#include "kits/ai/GatewayFields.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

namespace tessel {

std::optional<QJsonObject> GatewayFields::objectOf(const QByteArray &body)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
    return document.object();
}

std::optional<QJsonValue> GatewayFields::present(const QString &key, bool required)
{
    const QJsonValue value = m_object.value(key);
    // A missing key yields undefined and an explicit null yields null; both count as absent, so
    // {"text": null} reads like {}.
    if (value.isUndefined() || value.isNull()) {
        if (required) m_ok = false;
        return std::nullopt;
    }
    return value;
}

std::optional<QString> GatewayFields::string(const QString &key, bool required)
{
    const auto value = present(key, required);
    if (!value) return std::nullopt;
    if (!value->isString()) {
        m_ok = false;
        return std::nullopt;
    }
    return value->toString();
}

std::optional<bool> GatewayFields::boolean(const QString &key, bool required)
{
    const auto value = present(key, required);
    if (!value) return std::nullopt;
    if (!value->isBool()) {
        m_ok = false;
        return std::nullopt;
    }
    return value->toBool();
}

std::optional<double> GatewayFields::number(const QString &key, bool required)
{
    const auto value = present(key, required);
    if (!value) return std::nullopt;
    if (!value->isDouble()) {
        m_ok = false;
        return std::nullopt;
    }
    return value->toDouble();
}

std::optional<qint64> GatewayFields::integer(const QString &key, bool required)
{
    const auto value = present(key, required);
    if (!value) return std::nullopt;
    // toInteger gives its default for anything that is not a whole number within 64 bits: two
    // different defaults agree only when the value itself is such a number.
    const qint64 low = value->isDouble() ? value->toInteger(0) : 0;
    // For 7 both calls give 7; for 2.5 they give 0 and 1, and a string takes the constants 0 and
    // 1, so both are faults.
    const qint64 high = value->isDouble() ? value->toInteger(1) : 1;
    if (low != high) {
        m_ok = false;
        return std::nullopt;
    }
    return low;
}

std::optional<NimbrelAIJSON> GatewayFields::json(const QString &key)
{
    const auto value = present(key, false);
    if (!value) return std::nullopt;
    auto read = NimbrelAIJSON::read(*value);
    // A null never gets this far, so "json": null leaves the answer intact and lets the caller
    // turn to the text.
    if (!read) m_ok = false;
    return read;
}

std::optional<QJsonArray> GatewayFields::array(const QString &key, bool required)
{
    const auto value = present(key, required);
    if (!value) return std::nullopt;
    if (!value->isArray()) {
        m_ok = false;
        return std::nullopt;
    }
    return value->toArray();
}

} // namespace tessel
