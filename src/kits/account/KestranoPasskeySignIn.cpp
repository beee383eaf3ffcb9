/*
 * Signs in with a passkey in three stages: the hub hands out a challenge, the passkey provider
 * signs it, and the hub trades the assertion for an account token that goes into the session
 * store. Both entry points start in passkeyShared, and each later stage begins in the callback of
 * the one before. The attempt number is taken before the first request and carried along until the
 * session is stored. A caller hears a token, a sentence to show, or neither when the sign-in was
 * dismissed, replaced or not stored. Just the wait for the provider is tracked in static state,
 * one ceremony at a time.
 */
#include "kits/account/KestranoPasskeySignIn.h"

#include "kits/account/KestranoAccountGate.h"
#include "kits/account/KestranoAnchor.h"
#include "kits/account/KestranoBrowserSignIn.h"
#include "kits/account/KestranoConfiguration.h"
#include "kits/account/KestranoHubClient.h"
#include "kits/account/KestranoKeyringHandoff.h"
#include "kits/account/KestranoSessionStore.h"
#include "platform/Keychain.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QUrl>

#include <utility>

namespace tessel {

namespace {
// The one running ceremony, by number; 0 when none.
quint64 &passkeyLive()
{
    static quint64 live = 0;
    return live;
}

// The running ceremony's caller, answered as cancelled when a newer ceremony replaces it.
KestranoPasskeySignIn::Completion &passkeyLiveCompletion()
{
    static KestranoPasskeySignIn::Completion completion;
    return completion;
}

// The first number given out is 1, so a ceremony is not mistaken for the 0 that passkeyLive holds
// when none runs.
quint64 passkeyNextCeremony()
{
    static quint64 next = 0;
    return ++next;
}

// The alphabet with '-' and '_' and no '=' at the end, which decodeChallenge can read back.
QString passkeyUrlSafe(const QByteArray &bytes)
{
    return QString::fromLatin1(
        bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// Empty when the hub setting and the path do not form an absolute URL; a missing scheme or host is
// checked separately because a relative URL also counts as valid.
std::optional<QNetworkRequest> passkeyRequest(const QString &path)
{
    QUrl url(KestranoConfiguration::hub() + path, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty()) return std::nullopt;
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    return request;
}

// Goes through onMain because callers reach this from a keychain worker as well as from network
// and provider callbacks.
void passkeyAnswer(const KestranoPasskeySignIn::Completion &completion, std::optional<QString> token,
                   std::optional<QString> sentence)
{
    KestranoHubClient::onMain([completion, token, sentence] { completion(token, sentence); });
}

// Last stage: posts the assertion and reads the outcome from the JSON body. The HTTP status is not
// consulted: a non-empty account_token means success, otherwise the service's own error text is
// passed on, or refusedLine when it sent none.
void passkeyExchange(const PasskeyProvider::Assertion &assertion, const QString &relayChallenge,
                     quint64 attempt, KestranoPasskeySignIn::Completion completion)
{
    if (assertion.authenticatorData.isEmpty() || assertion.signature.isEmpty()) {
        passkeyAnswer(completion, std::nullopt, KestranoPasskeySignIn::unexpectedLine);
        return;
    }
    const auto request = passkeyRequest(QStringLiteral("/native/passkey/token"));
    if (!request) {
        passkeyAnswer(completion, std::nullopt, KestranoPasskeySignIn::badURLLine);
        return;
    }
    const QJsonObject body = KestranoPasskeySignIn::tokenBody(assertion, relayChallenge);
    KestranoHubClient::send(
        *request, "POST", QJsonDocument(body).toJson(QJsonDocument::Compact), {30000, false, false},
        [attempt, completion](const KestranoHubClient::Answer &answer) {
            if (answer.transportError) {
                passkeyAnswer(completion, std::nullopt, answer.errorText);
                return;
            }
            const QJsonDocument document = QJsonDocument::fromJson(answer.body);
            if (!document.isObject()) {
                passkeyAnswer(completion, std::nullopt, KestranoPasskeySignIn::unreadableLine);
                return;
            }
            const QJsonObject reply = document.object();
            const QJsonValue token = reply.value(QStringLiteral("account_token"));
            if (token.isString() && !token.toString().isEmpty()) {
                // Storing runs on the keychain worker, and the caller gets the token after that
                // has finished. If storeSignIn returns false the caller hears neither token nor
                // sentence, just as for a dismissal, so signInPreferring does not open the browser
                // either.
                Keychain::runOnWorker([reply, attempt, completion, value = token.toString()] {
                    const bool stored = KestranoSessionStore::storeSignIn(reply, attempt);
                    if (stored)
                        passkeyAnswer(completion, value, std::nullopt);
                    else
                        passkeyAnswer(completion, std::nullopt, std::nullopt);
                });
                return;
            }
            const QJsonValue error = reply.value(QStringLiteral("error"));
            passkeyAnswer(completion, std::nullopt,
                          error.isString() ? error.toString() : KestranoPasskeySignIn::refusedLine);
        });
}

// Second stage: registers itself as the live ceremony before asking the provider, so that its
// callback can tell whether it still counts. The static state has no lock, which is why
// passkeyShared comes here through onMain.
void passkeyCeremony(const QString &rpId, const QByteArray &challenge, const QString &relayChallenge,
                     quint64 attempt, const KestranoAnchor &anchor,
                     KestranoPasskeySignIn::Completion completion)
{
    const auto provider = PasskeyProvider::current();
    // A newer ceremony replaces the one before: its wait ends, and its caller hears it as cancelled
    // (neither token nor sentence) rather than waiting for an answer that never comes.
    if (passkeyLive() != 0) {
        provider->cancel();
        // The exchange empties the slot while taking the caller out. Had cancel already run the
        // old callback, that callback would have cleared the slot, so the replaced caller is not
        // answered twice.
        if (const auto replaced = std::exchange(passkeyLiveCompletion(), {}))
            passkeyAnswer(replaced, std::nullopt, std::nullopt);
    }
    const quint64 ceremony = passkeyNextCeremony();
    passkeyLive() = ceremony;
    passkeyLiveCompletion() = completion;
    provider->getAssertion(
        rpId, challenge, anchor.resolved(),
        [ceremony, relayChallenge, attempt, completion](const PasskeyProvider::Result &result) {
            // A late result from a replaced ceremony carries an older number. It must leave the
            // state alone, since that now belongs to the newer ceremony, and its caller has
            // already been answered.
            if (passkeyLive() != ceremony) return;
            // Cleared before the exchange starts, so a new ceremony begun during the token request
            // does not cancel or answer this one.
            passkeyLive() = 0;
            passkeyLiveCompletion() = {};
            if (result.assertion) {
                passkeyExchange(*result.assertion, relayChallenge, attempt, completion);
                return;
            }
            if (result.dismissed) {
                passkeyAnswer(completion, std::nullopt, std::nullopt);
                return;
            }
            passkeyAnswer(completion, std::nullopt, result.error);
        });
}

// First stage, shared by both entry points. The gate is asked before anything changes, so a closed
// gate leaves a running browser attempt and the attempt number as they were.
void passkeyShared(const KestranoAnchor &anchor, KestranoPasskeySignIn::Completion completion)
{
    if (!KestranoAccountGate::admit([] { return QStringLiteral("passkey sign-in"); })) {
        passkeyAnswer(completion, std::nullopt, QString::fromLatin1(KestranoAccountGate::closedMessage));
        return;
    }
    KestranoBrowserSignIn::retireAttempt();
    const auto request = passkeyRequest(QStringLiteral("/native/passkey/options"));
    if (!request) {
        passkeyAnswer(completion, std::nullopt, KestranoPasskeySignIn::badURLLine);
        return;
    }
    // Begun after the request is known to be buildable but before it is sent, so the number dates
    // from the start of the sign-in and not from the moment the key answered.
    const quint64 attempt = KestranoSessionStore::beginAuthAttempt();
    const QJsonObject body{{QStringLiteral("app"), KestranoConfiguration::product()}};
    KestranoHubClient::send(
        *request, "POST", QJsonDocument(body).toJson(QJsonDocument::Compact), {20000, false, false},
        [attempt, anchor, completion](const KestranoHubClient::Answer &answer) {
            if (answer.transportError) {
                passkeyAnswer(completion, std::nullopt, answer.errorText);
                return;
            }
            const QJsonDocument document = QJsonDocument::fromJson(answer.body);
            const QJsonObject reply = document.object();
            const QJsonValue options = reply.value(QStringLiteral("options"));
            const QJsonValue rpId = options.toObject().value(QStringLiteral("rpId"));
            const QJsonValue challenge = options.toObject().value(QStringLiteral("challenge"));
            const QJsonValue relay = reply.value(QStringLiteral("challenge"));
            const auto bytes = challenge.isString()
                                   ? KestranoPasskeySignIn::decodeChallenge(challenge.toString())
                                   : std::nullopt;
            // The reads above may run on a reply of the wrong shape, because Qt gives empty values
            // for missing members; this one check then turns down the whole reply. Two challenges
            // are needed: the one inside options is signed by the key, the outer one is sent back
            // to the hub as text.
            if (!document.isObject() || !options.isObject() || !rpId.isString() || !relay.isString() ||
                !bytes) {
                passkeyAnswer(completion, std::nullopt, KestranoPasskeySignIn::startFailedLine);
                return;
            }
            KestranoHubClient::onMain(
                [rpId = rpId.toString(), bytes = *bytes, relay = relay.toString(), attempt, anchor,
                 completion] { passkeyCeremony(rpId, bytes, relay, attempt, anchor, completion); });
        });
}
} // namespace

void KestranoPasskeySignIn::signIn(QWidget *from, Completion completion)
{
    passkeyShared(KestranoAnchor{from}, std::move(completion));
}

void KestranoPasskeySignIn::signInPreferring(QWidget *from, Completion completion)
{
    // The sign-in can outlast the window; the QPointer then yields null instead of a dangling
    // pointer.
    QPointer<QWidget> window(from);
    passkeyShared(KestranoAnchor{from},
                  [window, completion](std::optional<QString> token, std::optional<QString> sentence) {
                      // A sentence means the passkey path failed, including a closed gate or an
                      // unusable hub URL. Neither token nor sentence means the user or a newer
                      // ceremony ended it, and opening a browser then would be unwanted.
                      if (!token && sentence) {
                          KestranoBrowserSignIn::signInFrom(window.data(), std::nullopt, completion);
                          return;
                      }
                      completion(token, std::nullopt);
                  });
}

std::optional<QByteArray> KestranoPasskeySignIn::decodeChallenge(const QString &text)
{
    QByteArray standard = text.toLatin1();
    // Characters outside Latin-1 do not survive toLatin1, so the round trip exposes them before
    // decoding.
    if (QString::fromLatin1(standard) != text) return std::nullopt;
    standard.replace('-', '+').replace('_', '/');
    // Restores the padding that base64url may leave off: "-_8" becomes "+/8" and then "+/8=",
    // which decodes to the two bytes FB FF.
    while (standard.size() % 4 != 0)
        standard.append('=');
    const auto decoded = QByteArray::fromBase64Encoding(standard, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return std::nullopt;
    return decoded.decoded;
}

QJsonObject KestranoPasskeySignIn::tokenBody(const PasskeyProvider::Assertion &assertion,
                                             const QString &relayChallenge)
{
    QJsonObject inner{{QStringLiteral("clientDataJSON"), passkeyUrlSafe(assertion.clientDataJSON)},
                      {QStringLiteral("authenticatorData"), passkeyUrlSafe(assertion.authenticatorData)},
                      {QStringLiteral("signature"), passkeyUrlSafe(assertion.signature)}};
    // The user handle is optional in an assertion, so the member is left out rather than sent as
    // an empty string.
    if (!assertion.userId.isEmpty())
        inner.insert(QStringLiteral("userHandle"), passkeyUrlSafe(assertion.userId));
    const QString id = passkeyUrlSafe(assertion.credentialId);
    const QJsonObject response{{QStringLiteral("id"), id},
                               {QStringLiteral("rawId"), id},
                               {QStringLiteral("type"), QStringLiteral("public-key")},
                               {QStringLiteral("response"), inner}};
    return QJsonObject{{QStringLiteral("app"), KestranoConfiguration::product()},
                       {QStringLiteral("challenge"), relayChallenge},
                       {QStringLiteral("response"), response},
                       {QStringLiteral("platform"), QStringLiteral("linux")},
                       {QStringLiteral("device_label"), KestranoKeyringHandoff::deviceLabel()}};
}

// Covers just the wait for the provider; it is false during the options request before it and the
// token request after it.
bool KestranoPasskeySignIn::ceremonyIsLive()
{
    return passkeyLive() != 0;
}

} // namespace tessel
