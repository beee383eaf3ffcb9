#pragma once

#include "platform/PasskeyProvider.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

namespace tessel {

// One ceremony's way to a FIDO2 security key: find the first key connected, ask it for an assertion
// (which waits for the person's touch) and end that wait from another thread. Made per ceremony by the
// passkey provider; `getAssertion` runs on a worker thread, the rest on any thread.
class FidoDevice
{
public:
    struct Outcome
    {
        std::optional<PasskeyProvider::Assertion> assertion;
        bool cancelled = false;
        QString error; // when neither
    };

    virtual ~FidoDevice() = default;
    // The first connected key, as the path to open; none when no key is connected.
    [[nodiscard]] virtual std::optional<QString> firstDevice() = 0;
    // Asks the key at `path` for an assertion of `rpId` over the client data's SHA-256, with user
    // presence and no allow list. Blocks until the key answers, fails or `cancel` ends the wait.
    [[nodiscard]] virtual Outcome getAssertion(const QString &path, const QString &rpId,
                                               const QByteArray &clientDataHash) = 0;
    // Ends the wait of `getAssertion`, also one that has not begun yet.
    virtual void cancel() = 0;

    // A device over the system's FIDO2 library (loaded at the first call); null when this build has none
    // or the library cannot be loaded.
    [[nodiscard]] static std::unique_ptr<FidoDevice> system();
    // Why `system` has no device to give (no library in the build, or it could not be loaded); empty when
    // it has.
    [[nodiscard]] static QString libraryError();
    // The bytes of a CBOR byte string (the library hands the authenticator data wrapped in one).
    [[nodiscard]] static std::optional<QByteArray> unwrapByteString(const QByteArray &cbor);
};

} // namespace tessel
