#include "platform/PasskeyProvider.h"

#include "platform/FidoDevice.h"
#include "platform/FidoPasskeyProvider.h"

#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>

namespace tessel {

namespace {
const char *const passkeyNoLibrary =
    "Passkeys need FIDO2 security key support, which this build of the app does not include.";
const char *const passkeyLibraryMissing =
    "Passkeys need FIDO2 security key support, which is not available: ";

// Why the default provider cannot sign: the build has no FIDO2 library, or the system's cannot be
// loaded (opened here, at the first ceremony, not at start). Empty when it can.
QString passkeyUnavailableReason()
{
#ifdef TESSEL_HAVE_FIDO2
    const QString error = FidoDevice::libraryError();
    return error.isEmpty() ? QString() : QString::fromLatin1(passkeyLibraryMissing) + error;
#else
    return QString::fromLatin1(passkeyNoLibrary);
#endif
}

// Used where there is no FIDO2 library: every ceremony fails at once with the reason, on the main thread.
class PasskeyUnavailable : public PasskeyProvider
{
public:
    explicit PasskeyUnavailable(QString reason) : m_reason(std::move(reason)) {}

    void getAssertion(const QString &, const QByteArray &, QWidget *, Done done) override
    {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [done = std::move(done), reason = m_reason] {
                done(Result{std::nullopt, false, reason});
            },
            Qt::QueuedConnection);
    }
    void cancel() override {}

private:
    QString m_reason;
};

QMutex &passkeyProviderLock()
{
    static QMutex lock;
    return lock;
}

std::shared_ptr<PasskeyProvider> &passkeyProviderSlot()
{
    static std::shared_ptr<PasskeyProvider> provider;
    return provider;
}
} // namespace

std::shared_ptr<PasskeyProvider> PasskeyProvider::current()
{
    QMutexLocker locker(&passkeyProviderLock());
    if (!passkeyProviderSlot()) {
        const QString reason = passkeyUnavailableReason();
        if (reason.isEmpty())
            passkeyProviderSlot() = std::make_shared<FidoPasskeyProvider>(
                []() -> std::shared_ptr<FidoDevice> { return FidoDevice::system(); });
        else
            passkeyProviderSlot() = std::make_shared<PasskeyUnavailable>(reason);
    }
    return passkeyProviderSlot();
}

void PasskeyProvider::setCurrent(std::shared_ptr<PasskeyProvider> provider)
{
    QMutexLocker locker(&passkeyProviderLock());
    passkeyProviderSlot() = std::move(provider);
}

QString PasskeyProvider::unavailableReason()
{
    return passkeyUnavailableReason();
}

} // namespace tessel
