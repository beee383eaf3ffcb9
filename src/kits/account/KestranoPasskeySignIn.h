#pragma once

#include "kits/account/KestranoAuthorization.h"
#include "platform/PasskeyProvider.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

class QWidget;

namespace tessel {

// The passkey sign-in: the hub issues an assertion challenge, the passkey provider asks the security
// key for a signed assertion, and the hub trades it for the account session, stored under the attempt
// number begun before the challenge was asked for. Main thread; every answer on the main thread.
class KestranoPasskeySignIn
{
public:
    using Completion = KestranoAuthorization::Completion;

    inline static const QString startFailedLine = QStringLiteral("Could not start the passkey sign-in");
    inline static const QString badURLLine = QStringLiteral("Could not build the passkey sign-in URL");
    inline static const QString refusedLine =
        QStringLiteral("The account service refused the passkey sign-in");
    inline static const QString unreadableLine =
        QStringLiteral("The account service returned an unreadable response");
    inline static const QString unexpectedLine =
        QStringLiteral("Unexpected credential type from the passkey ceremony");

    static void signIn(QWidget *from, Completion completion);
    // A sentence from the passkey path starts the browser sign-in instead; a dismissal does not.
    static void signInPreferring(QWidget *from, Completion completion);

    // base64url with padding optional; empty when a character is outside the alphabet.
    [[nodiscard]] static std::optional<QByteArray> decodeChallenge(const QString &text);
    // The token request's body for an assertion.
    [[nodiscard]] static QJsonObject tokenBody(const PasskeyProvider::Assertion &assertion,
                                               const QString &relayChallenge);
    // True while a ceremony waits for its result.
    [[nodiscard]] static bool ceremonyIsLive();
};

} // namespace tessel
