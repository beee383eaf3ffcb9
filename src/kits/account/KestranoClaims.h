#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace tessel {

// Reads the claims of an account token: the part before its last dot, in URL-safe Base64 JSON. Pure
// functions with no state, safe from any thread; nothing here checks a signature, the hub does.
class KestranoClaims
{
public:
    [[nodiscard]] static std::optional<QJsonObject> claims(const QString &token);
    [[nodiscard]] static std::optional<QDateTime> expiry(const QString &token);
    [[nodiscard]] static std::optional<QDateTime> issuedAt(const QString &token);
    // The person id, when it has the shape the hub gives it.
    [[nodiscard]] static std::optional<QString> cid(const QString &token);
    // The sign-in address, trimmed and in lower case.
    [[nodiscard]] static std::optional<QString> loginEmail(const QString &token);
};

} // namespace tessel
