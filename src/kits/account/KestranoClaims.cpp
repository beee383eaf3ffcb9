/*
 * Decodes the payload of an account token and picks single claims out of it. claims() does the
 * decoding, and the other readers call it afresh on each use, so nothing is cached between calls.
 * A failure on the way, from a missing dot to JSON that is not an object, comes back as an empty
 * optional.
 */
#include "kits/account/KestranoClaims.h"

#include "kits/account/KestranoJson.h"

#include <QJsonDocument>
#include <QRegularExpression>

namespace tessel {

namespace {
// Strict standard Base64: the alphabet only, padding only at the end.
std::optional<QByteArray> claimsStrictBase64(const QString &text)
{
    const QByteArray bytes = text.toLatin1();
    // Text outside Latin-1 may be dropped or turned into '?': a drop shows as a changed length,
    // and '?' is outside the alphabet, so the decoding fails.
    if (text.size() != bytes.size()) return std::nullopt;
    auto decoded = QByteArray::fromBase64Encoding(bytes, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return std::nullopt;
    return *decoded;
}
} // namespace

std::optional<QJsonObject> KestranoClaims::claims(const QString &token)
{
    const qsizetype dot = token.lastIndexOf(QLatin1Char('.'));
    // Refuses a token with no dot (-1) and one with nothing before it (0).
    if (dot <= 0) return std::nullopt;
    QString part = token.left(dot);
    part.replace(QLatin1Char('-'), QLatin1Char('+')).replace(QLatin1Char('_'), QLatin1Char('/'));
    // The padding that URL-safe Base64 leaves out is needed by the decoder: 6 characters get two
    // '='.
    while (part.size() % 4 != 0)
        part.append(QLatin1Char('='));
    const std::optional<QByteArray> bytes = claimsStrictBase64(part);
    if (!bytes) return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(*bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
    return document.object();
}

std::optional<QDateTime> KestranoClaims::expiry(const QString &token)
{
    const auto c = claims(token);
    return c ? KestranoJson::time(c->value(QStringLiteral("exp"))) : std::nullopt;
}

std::optional<QDateTime> KestranoClaims::issuedAt(const QString &token)
{
    const auto c = claims(token);
    return c ? KestranoJson::time(c->value(QStringLiteral("iat"))) : std::nullopt;
}

std::optional<QString> KestranoClaims::cid(const QString &token)
{
    // A cid of seven letters, or one given as a number, counts as absent.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_-]{8,128}$"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    const auto c = claims(token);
    if (!c) return std::nullopt;
    const QJsonValue value = c->value(QStringLiteral("cid"));
    if (!value.isString() || !pattern.match(value.toString()).hasMatch()) return std::nullopt;
    return value.toString();
}

std::optional<QString> KestranoClaims::loginEmail(const QString &token)
{
    const auto c = claims(token);
    if (!c) return std::nullopt;
    QString address;
    const QJsonValue login = c->value(QStringLiteral("login_email"));
    const QJsonValue plain = c->value(QStringLiteral("email"));
    // The plain email is consulted only when login_email is not a text.
    if (login.isString())
        address = login.toString();
    else if (plain.isString())
        address = plain.toString();
    address = address.trimmed().toLower();
    if (address.isEmpty()) return std::nullopt;
    return address;
}

} // namespace tessel
