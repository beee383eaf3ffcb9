/*
 * Turns a state and verifier into the hub's authorize address, and later turns the code that comes
 * back into a stored session. Both halves must be given the same verifier: the address carries
 * only its SHA-256 challenge, while the exchange sends the verifier itself for the hub to compare.
 * The exchange's reply is parsed where the network answer arrives, stored on the keychain worker
 * and reported back through the main thread.
 */
#include "kits/account/KestranoAuthorization.h"

#include "kits/account/KestranoConfiguration.h"
#include "kits/account/KestranoHubClient.h"
#include "kits/account/KestranoSessionStore.h"
#include "platform/Keychain.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QUrlQuery>

namespace tessel {

namespace {
// Uses the alphabet with `-` and `_` in place of `+` and `/`, and drops the padding, as PKCE
// requires: 32 bytes give 43 characters, not 44.
QString authorizationUrlSafe(const QByteArray &bytes)
{
    return QString::fromLatin1(
        bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

} // namespace

QString KestranoAuthorization::pkceVerifier()
{
    // 32 bytes encode to 43 characters, the shortest verifier PKCE accepts, so this size must not
    // shrink. The system generator keeps the value unpredictable.
    QByteArray bytes(32, Qt::Uninitialized);
    QRandomGenerator::system()->generate(bytes.begin(), bytes.end());
    return authorizationUrlSafe(bytes);
}

QString KestranoAuthorization::pkceChallenge(const QString &verifier)
{
    // Hashes the verifier's encoded text, not the random bytes behind it, because that text is
    // what the exchange sends.
    return authorizationUrlSafe(QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256));
}

std::optional<QUrl> KestranoAuthorization::authorizeURL(const QString &state, const QString &verifier,
                                                        std::optional<KestranoSignInMethod> method,
                                                        std::optional<QString> callback)
{
    QUrl url(KestranoConfiguration::hub() + QStringLiteral("/native/authorize"), QUrl::StrictMode);
    // A relative address is still valid to QUrl: an empty hub would leave just
    // "/native/authorize", which only the scheme test catches.
    if (!url.isValid() || url.scheme().isEmpty()) return std::nullopt;
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("app"), KestranoConfiguration::product());
    query.addQueryItem(QStringLiteral("callback"),
                       callback.value_or(KestranoConfiguration::urlScheme() + QStringLiteral("://auth")));
    query.addQueryItem(QStringLiteral("state"), state);
    query.addQueryItem(QStringLiteral("code_challenge"), pkceChallenge(verifier));
    query.addQueryItem(QStringLiteral("code_challenge_method"), QStringLiteral("S256"));
    // Without a method no hint is added.
    if (method) {
        for (const auto &item : KestranoSignInMethods::hubHint(*method))
            query.addQueryItem(item.first, item.second);
    }
    // Encode every reserved character of the values ("://" in the callback included).
    QString encoded;
    // Items are read back fully decoded so that the encoding starts from plain text. With the
    // scheme `demo`, the default callback becomes demo%3A%2F%2Fauth.
    for (const auto &item : query.queryItems(QUrl::FullyDecoded)) {
        if (!encoded.isEmpty()) encoded += QLatin1Char('&');
        encoded += QString::fromLatin1(QUrl::toPercentEncoding(item.first)) + QLatin1Char('=') +
                   QString::fromLatin1(QUrl::toPercentEncoding(item.second));
    }
    url.setQuery(encoded, QUrl::StrictMode);
    if (!url.isValid()) return std::nullopt;
    return url;
}

// Posts the code and reports through `completion`, once on each path. The outcome is read from the
// reply's JSON: a non-empty `account_token` means signed in, anything else a failure.
void KestranoAuthorization::exchange(const QString &code, std::optional<QString> verifier, quint64 attempt,
                                     Completion completion)
{
    QNetworkRequest request = KestranoHubClient::hubRequest(QStringLiteral("/native/token"));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    QJsonObject body{{QStringLiteral("code"), code},
                     {QStringLiteral("app"), KestranoConfiguration::product()}};
    // The key is left out altogether when there is no verifier, rather than sent empty.
    if (verifier) body.insert(QStringLiteral("code_verifier"), *verifier);
    KestranoHubClient::send(
        request, "POST", QJsonDocument(body).toJson(QJsonDocument::Compact), {30000, false, false},
        [attempt, completion](const KestranoHubClient::Answer &answer) {
            if (answer.transportError) {
                completion(std::nullopt, answer.errorText);
                return;
            }
            const QJsonDocument document = QJsonDocument::fromJson(answer.body);
            // Broken JSON parses to a null document, so it ends here together with valid JSON that
            // is not an object.
            if (!document.isObject()) {
                completion(std::nullopt,
                           QStringLiteral("The account service returned an unreadable response"));
                return;
            }
            const QJsonObject reply = document.object();
            const QJsonValue token = reply.value(QStringLiteral("account_token"));
            if (token.isString() && !token.toString().isEmpty()) {
                // Storing writes the keychain: on its worker, then back to the main thread.
                Keychain::runOnWorker([reply, attempt, completion, value = token.toString()] {
                    // The attempt number goes along because a newer sign-in may have begun while
                    // the request was under way; its session must not be overwritten by this one.
                    const bool stored = KestranoSessionStore::storeSignIn(reply, attempt);
                    // Not stored while still the current attempt: the keychain did not keep it. A
                    // later attempt that replaced this one ends it as a cancel.
                    const bool unkept = !stored && KestranoSessionStore::ledgerCurrent() == attempt;
                    KestranoHubClient::onMain([stored, unkept, completion, value] {
                        if (stored)
                            completion(value, std::nullopt);
                        else if (unkept)
                            completion(std::nullopt,
                                       QStringLiteral("Your sign-in could not be saved in the keyring."));
                        else
                            completion(std::nullopt, std::nullopt);
                    });
                });
                return;
            }
            // A string is shown to the caller as it stands; a missing or non-string `error` gets
            // the fixed sentence instead.
            const QJsonValue error = reply.value(QStringLiteral("error"));
            completion(std::nullopt, error.isString()
                                         ? error.toString()
                                         : QStringLiteral("The account service refused the sign-in"));
        });
}

} // namespace tessel
