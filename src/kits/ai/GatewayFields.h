#pragma once

#include "kits/ai/NimbrelAIJSON.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace tessel {

// The strict reader of the gateway's answers. A key that is not required may be missing or null (both
// read as absent); a required key must hold a value of its type; a value of the wrong type anywhere,
// also in a key that is read and never used, spoils the whole answer. Keys compare exactly; keys nobody
// asks for are ignored. Each getter notes a fault, and `ok()` tells at the end whether the answer holds.
class GatewayFields
{
public:
    explicit GatewayFields(QJsonObject object) : m_object(std::move(object)) {}
    // The body as one JSON object; nothing when it is not valid JSON or not an object.
    [[nodiscard]] static std::optional<QJsonObject> objectOf(const QByteArray &body);

    [[nodiscard]] std::optional<QString> string(const QString &key, bool required = false);
    [[nodiscard]] std::optional<bool> boolean(const QString &key, bool required = false);
    // Any JSON number.
    [[nodiscard]] std::optional<double> number(const QString &key, bool required = false);
    // A whole number within 64 bits; a fraction or a larger number is the wrong type.
    [[nodiscard]] std::optional<qint64> integer(const QString &key, bool required = false);
    [[nodiscard]] std::optional<NimbrelAIJSON> json(const QString &key);
    // An array, handed back for its elements to be read; nothing when absent.
    [[nodiscard]] std::optional<QJsonArray> array(const QString &key, bool required = false);

    void fail() { m_ok = false; }
    [[nodiscard]] bool ok() const { return m_ok; }

private:
    // The value under the key, or nothing when it is missing or null (a fault when required).
    std::optional<QJsonValue> present(const QString &key, bool required);

    QJsonObject m_object;
    bool m_ok = true;
};

} // namespace tessel
