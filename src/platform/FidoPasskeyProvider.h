#pragma once

#include "platform/PasskeyProvider.h"

#include <QString>

#include <functional>
#include <memory>

class QDialog;

namespace tessel {

class FidoDevice;

// Passkeys on a FIDO2 security key: the first key connected is asked for an assertion on a worker
// thread while a window-modal dialog over the caller's window says "Touch your security key to sign
// in." with "Cancel". Cancel, or closing the dialog, is a dismissal. No key connected fails at once.
// A ceremony replaced by `cancel` closes its dialog, ends the key's wait and answers nothing.
// Main thread; one ceremony at a time.
class FidoPasskeyProvider : public PasskeyProvider
{
public:
    using DeviceFactory = std::function<std::shared_ptr<FidoDevice>()>;

    inline static const QString touchLine = QStringLiteral("Touch your security key to sign in.");
    inline static const QString cancelTitle = QStringLiteral("Cancel");
    inline static const QString noKeyLine = QStringLiteral("No security key is connected.");

    // Each ceremony gets a fresh device from `devices`.
    explicit FidoPasskeyProvider(DeviceFactory devices);
    ~FidoPasskeyProvider() override;

    void getAssertion(const QString &rpId, const QByteArray &challenge, QWidget *window, Done done) override;
    void cancel() override;

    // The WebAuthn client data the key signs over: type, challenge (base64url) and the relying
    // party's https origin, in that order.
    [[nodiscard]] static QByteArray clientData(const QString &rpId, const QByteArray &challenge);
    // The running ceremony's dialog, if any.
    [[nodiscard]] QDialog *dialog() const;

private:
    struct Ceremony;
    DeviceFactory m_devices;
    std::shared_ptr<Ceremony> m_live;
};

} // namespace tessel
