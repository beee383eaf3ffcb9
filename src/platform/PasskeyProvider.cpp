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

// Used where the build has no FIDO2 library: every ceremony fails at once, on the main thread.
class PasskeyUnavailable : public PasskeyProvider
{
public:
    void getAssertion(const QString &, const QByteArray &, QWidget *, Done done) override
    {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [done = std::move(done)] {
                done(Result{std::nullopt, false, QString::fromLatin1(passkeyNoLibrary)});
            },
            Qt::QueuedConnection);
    }
    void cancel() override {}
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
#ifdef TESSEL_HAVE_FIDO2
        passkeyProviderSlot() = std::make_shared<FidoPasskeyProvider>(
            []() -> std::shared_ptr<FidoDevice> { return FidoDevice::system(); });
#else
        passkeyProviderSlot() = std::make_shared<PasskeyUnavailable>();
#endif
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
#ifdef TESSEL_HAVE_FIDO2
    return {};
#else
    return QString::fromLatin1(passkeyNoLibrary);
#endif
}

} // namespace tessel
