#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace tessel {

// The way to a passkey on this computer: asks an authenticator for a WebAuthn assertion of a relying
// party's challenge. One ceremony at a time; main thread only. The default provider speaks to the first
// FIDO2 security key where the build has the FIDO2 library, and otherwise fails at once with its reason.
class PasskeyProvider
{
public:
    struct Assertion
    {
        QByteArray credentialId;
        QByteArray clientDataJSON;
        QByteArray authenticatorData;
        QByteArray signature;
        QByteArray userId; // empty when the authenticator gave none
    };
    struct Result
    {
        std::optional<Assertion> assertion;
        bool dismissed = false; // the person cancelled
        QString error;          // when neither an assertion nor dismissed
    };
    using Done = std::function<void(const Result &)>;

    virtual ~PasskeyProvider() = default;
    // Starts a ceremony presented on `window` (may be null); `done` runs once on the main thread unless
    // `cancel` comes first.
    virtual void getAssertion(const QString &rpId, const QByteArray &challenge, QWidget *window,
                              Done done) = 0;
    // Ends the running ceremony without an answer.
    virtual void cancel() = 0;

    [[nodiscard]] static std::shared_ptr<PasskeyProvider> current();
    // Replaces the provider; an empty pointer brings back the default one.
    static void setCurrent(std::shared_ptr<PasskeyProvider> provider);
    // Why the default provider cannot be used on this build, empty when it can.
    [[nodiscard]] static QString unavailableReason();
};

} // namespace tessel
