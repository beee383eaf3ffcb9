#pragma once

#include "kits/account/KestranoSignInMethod.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace tessel {

// The authorization-code steps every browser sign-in shares: the PKCE verifier and challenge, the
// hub's authorize address, and trading the returned code for the session at "/native/token".
// Stateless; callable from any thread, with the exchange's answer on the main thread.
class KestranoAuthorization
{
public:
    // A token (signed in and stored), a sentence for the person (failed), or neither (cancelled,
    // superseded or stale).
    using Completion = std::function<void(std::optional<QString> token, std::optional<QString> error)>;

    [[nodiscard]] static QString pkceVerifier();
    [[nodiscard]] static QString pkceChallenge(const QString &verifier);
    // `callback` defaults to "<urlScheme>://auth".
    [[nodiscard]] static std::optional<QUrl> authorizeURL(const QString &state, const QString &verifier,
                                                          std::optional<KestranoSignInMethod> method,
                                                          std::optional<QString> callback = std::nullopt);
    // Stores the session only while `attempt` is still the newest.
    static void exchange(const QString &code, std::optional<QString> verifier, quint64 attempt,
                         Completion completion);
};

} // namespace tessel
