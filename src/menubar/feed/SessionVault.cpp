#include "menubar/feed/SessionVault.h"

#include "kits/account/KestranoJson.h"
#include "platform/Defaults.h"
#include "platform/Keychain.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QThread>

#include <cmath>

namespace tessel::menubar {

std::atomic<bool> SessionVault::allowed{false};

namespace {
KeychainItem vaultItem()
{
    return KeychainItem{QString::fromLatin1(SessionVault::service),
                        QString::fromLatin1(SessionVault::account), std::nullopt};
}

// Runs a write here, or on the keychain's worker when this is the main thread and the keychain blocks.
void vaultWrite(std::function<void()> write)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread() && Keychain::mayBlock()) {
        Keychain::runOnWorker(std::move(write));
        return;
    }
    write();
}

bool vaultSignedOut()
{
    return Defaults::standard().boolOr(QString::fromLatin1(SessionVault::signedOutKey), false);
}

void vaultMarkSignedOut(bool signedOut)
{
    const QString key = QString::fromLatin1(SessionVault::signedOutKey);
    if (signedOut)
        Defaults::standard().setValue(key, true);
    else if (Defaults::standard().contains(key))
        Defaults::standard().remove(key);
}

// Removes the item; until the keychain has let it go, the session stays signed out.
void vaultRemove()
{
    const int status = Keychain::remove(vaultItem());
    vaultMarkSignedOut(status != Keychain::success && status != Keychain::itemNotFound);
}

// Runs `job` on the keychain's worker and hands its answer to `done` on the main thread unless `context`
// is gone by then; with a keychain that answers at once, both run here and now.
template <typename Answer>
void vaultThen(const QObject *context, std::function<Answer()> job, std::function<void(Answer)> done)
{
    if (!Keychain::mayBlock()) {
        done(job());
        return;
    }
    const QPointer<const QObject> guard(context);
    Keychain::runOnWorker([guard, job = std::move(job), done = std::move(done)] {
        const Answer answer = job();
        QCoreApplication *app = QCoreApplication::instance();
        if (!app) return;
        QMetaObject::invokeMethod(
            app,
            [guard, done, answer] {
                if (guard) done(answer);
            },
            Qt::QueuedConnection);
    });
}
} // namespace

std::optional<SessionVault::Session> SessionVault::load()
{
    return find().session;
}

SessionVault::Found SessionVault::find()
{
    if (!allowed) return {};
    // Signed out here while the keyring kept it out of reach: it goes now if it can, and is never read
    // back in either way.
    if (vaultSignedOut()) {
        vaultRemove();
        return {std::nullopt, false, true, vaultSignedOut()};
    }
    const KeychainResult result = Keychain::read(vaultItem());
    if (result.status == Keychain::interactionNotAllowed) return {std::nullopt, true};
    if (!result.ok() || result.data.isEmpty()) return {};
    const QJsonDocument document = QJsonDocument::fromJson(result.data);
    if (!document.isObject()) return {};
    const QJsonObject object = document.object();
    const QJsonValue token = object.value(QStringLiteral("t"));
    if (!token.isString() || token.toString().isEmpty()) return {};
    Session session;
    session.token = token.toString();
    session.email = object.value(QStringLiteral("e")).toString();
    // Read through the kit's number reader: a value out of the calendar's range is clamped, never a crash.
    const std::optional<QDateTime> exp = KestranoJson::time(object.value(QStringLiteral("x")));
    session.exp = exp ? double(exp->toMSecsSinceEpoch()) / 1000.0 : 0;
    return {session, false};
}

void SessionVault::loadThen(const QObject *context, std::function<void(std::optional<Session>)> done)
{
    findThen(context, [done = std::move(done)](const Found &found) { done(found.session); });
}

void SessionVault::findThen(const QObject *context, std::function<void(Found)> done)
{
    // A store that answers at once (the in-memory one) answers here and now.
    vaultThen<Found>(
        context, [] { return find(); }, std::move(done));
}

void SessionVault::save(const QString &token, const QString &email, double exp)
{
    if (!allowed) return;
    QJsonObject object;
    object.insert(QStringLiteral("t"), token);
    object.insert(QStringLiteral("e"), email);
    object.insert(QStringLiteral("x"), std::isfinite(exp) ? exp : 0.0);
    const QByteArray data = QJsonDocument(object).toJson(QJsonDocument::Compact);
    vaultWrite([data] {
        int status = Keychain::update(vaultItem(), data);
        if (status == Keychain::itemNotFound) status = Keychain::add(vaultItem(), data).status;
        // The signed-out session, if one was still there, is replaced by this one.
        if (status == Keychain::success) vaultMarkSignedOut(false);
    });
}

void SessionVault::clear()
{
    if (!allowed) return;
    vaultWrite([] { vaultRemove(); });
}

void SessionVault::clearThen(const QObject *context, std::function<void(bool removalWaits)> done)
{
    if (!allowed) {
        done(false);
        return;
    }
    // On the worker, in order with the reads, as `clear` goes where the keychain may block.
    vaultThen<bool>(
        context,
        [] {
            vaultRemove();
            return vaultSignedOut();
        },
        std::move(done));
}

} // namespace tessel::menubar
