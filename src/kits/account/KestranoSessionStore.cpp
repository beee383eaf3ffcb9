/*
 * Keeps the account session as separate keychain items for the token, address and sync token, and
 * mirrors the address into the defaults. Reads and writes pass the account gate and then reach the
 * keychain. Changes of several items run under one lock, which load and save do not take
 * themselves. A counter, the ledger, advances with each sign-in attempt, stored sign-in and
 * sign-out, so that late answers can be recognised as outdated. The address is published and the
 * change announced after the lock is released.
 */
#include "kits/account/KestranoSessionStore.h"

#include "kits/account/KestranoAccountEvents.h"
#include "kits/account/KestranoAccountGate.h"
#include "kits/account/KestranoClaims.h"
#include "kits/account/KestranoHubClient.h"
#include "kits/account/KestranoLog.h"
#include "kits/account/KestranoSharedKeyring.h"
#include "kits/diagnostics/Diag.h"
#include "platform/AppBundle.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/Keychain.h"

#include <QMutex>
#include <QMutexLocker>
#include <QStringDecoder>
#include <QUuid>

#include <atomic>

namespace tessel {

namespace {
// Says once per process that the session cannot outlive the process.
void proNoteKeychainBackendOnce()
{
    static std::atomic<bool> noted{false};
    // exchange lets just one thread through, even when two arrive together.
    if (noted.exchange(true)) return;
    if (!Keychain::persistent())
        Diag::note(QStringLiteral("account: no secret service is running, so the sign-in lives in memory "
                                  "until the app quits"));
}
} // namespace

// Not recursive: a holder must not call beginAuthAttempt, ledgerCurrent, storeSignIn or signOut.
QMutex &KestranoSessionStore::lock()
{
    static QMutex mutex;
    return mutex;
}

// Hands out the bare counter, so the caller must hold lock(); ledgerCurrent is the variant that
// locks for itself.
quint64 &KestranoSessionStore::ledger()
{
    static quint64 current = 0;
    return current;
}

QString KestranoSessionStore::service()
{
    const QString id = AppBundle::identifier();
    return (id.isEmpty() ? QStringLiteral("com.kestrano.app") : id) + QStringLiteral(".account");
}

// A token whose remaining life is at or below expiryMarginMs counts as absent, though its item
// stays in the keychain. One without a readable expiry is returned as it is.
std::optional<QString> KestranoSessionStore::token()
{
    const std::optional<QString> stored = load(QStringLiteral("token"));
    if (!stored) return std::nullopt;
    const std::optional<QDateTime> expires = KestranoClaims::expiry(*stored);
    if (!expires) return stored;
    if (Clock::now().msecsTo(*expires) > expiryMarginMs) return stored;
    return std::nullopt;
}

QString KestranoSessionStore::email()
{
    return load(QStringLiteral("email")).value_or(QString());
}

std::optional<QString> KestranoSessionStore::syncToken()
{
    return load(QStringLiteral("sync"));
}

bool KestranoSessionStore::signedIn()
{
    return token().has_value();
}

QString KestranoSessionStore::signedInLine()
{
    if (!KestranoAccountGate::admit([] { return QStringLiteral("signedInLine"); }))
        return QString::fromLatin1(notSignedInLine);
    if (!token()) return QString::fromLatin1(notSignedInLine);
    const QString address = email();
    if (!address.isEmpty())
        return QStringLiteral("Signed into your Kestrano account with ") + address + QLatin1Char('.');
    return QStringLiteral("Signed into your Kestrano account.");
}

// A fresh random service name means no such item can be expected. readItem is called directly, so
// the keychain call is counted but the gate is not asked.
std::optional<QString> KestranoSessionStore::absentKeychainProbeForSelfTest()
{
    return readItem(QStringLiteral("app.kestrano.gate-selftest-") +
                        QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(),
                    QStringLiteral("control"));
}

std::optional<QDateTime> KestranoSessionStore::tokenIssuedAt()
{
    const auto t = token();
    return t ? KestranoClaims::issuedAt(*t) : std::nullopt;
}

// Reads the item past the expiry check of token(), so an expired token still yields its cid.
std::optional<QString> KestranoSessionStore::storedCid()
{
    const auto stored = load(QStringLiteral("token"));
    return stored ? KestranoClaims::cid(*stored) : std::nullopt;
}

quint64 KestranoSessionStore::beginAuthAttempt()
{
    QMutexLocker locker(&lock());
    return ++ledger();
}

quint64 KestranoSessionStore::ledgerCurrent()
{
    QMutexLocker locker(&lock());
    return ledger();
}

bool KestranoSessionStore::storeSignIn(const QJsonObject &reply, std::optional<quint64> attempt)
{
    auto text = [&reply](const char *key) {
        const QJsonValue value = reply.value(QLatin1String(key));
        return value.isString() ? value.toString() : QString();
    };
    {
        QMutexLocker locker(&lock());
        // If attempt 5 is followed by a sign-out, the ledger is 6 and the late reply is dropped
        // with nothing written. Without an attempt number this check is skipped.
        if (attempt && *attempt != ledger()) return false;
        const bool hadToken = load(QStringLiteral("token")).has_value();
        if (!save(QStringLiteral("token"), text("account_token"))) {
            // The old token went before the new one failed to be written: this app is signed out now,
            // so the rest of the old session goes too and everyone watching the account hears of it.
            if (hadToken && !load(QStringLiteral("token"))) {
                save(QStringLiteral("email"), QString());
                save(QStringLiteral("sync"), QString());
                locker.unlock();
                publishSignedInAddress();
                postAccountDidChange();
            }
            return false;
        }
        // An empty text deletes the item, so the address or sync token of an earlier account
        // cannot remain beside the new token.
        save(QStringLiteral("email"), text("email"));
        save(QStringLiteral("sync"), text("sync_token"));
        const QString keyring = text("keyring_token");
        if (!keyring.isEmpty()) KestranoSharedKeyring::save(keyring);
        Defaults::standard().remove(QString::fromLatin1(declinedDefaultsKey));
        // Outdates the attempt number just used, others still held, and a renewal sent for the
        // earlier token.
        ++ledger();
    }
    publishSignedInAddress();
    postAccountDidChange();
    return true;
}

// The items and the ledger change under one lock, so a renewal answer is applied either wholly
// before the sign-out or not at all.
void KestranoSessionStore::signOut()
{
    if (!KestranoAccountGate::admit([] { return QStringLiteral("sign out"); })) return;
    {
        QMutexLocker locker(&lock());
        save(QStringLiteral("token"), QString());
        save(QStringLiteral("email"), QString());
        save(QStringLiteral("sync"), QString());
        ++ledger();
        Defaults::standard().setValue(QString::fromLatin1(declinedDefaultsKey), true);
    }
    publishSignedInAddress();
    postAccountDidChange();
}

// A failed read, an empty item and broken UTF-8 all come back as nothing; callers cannot tell them
// apart.
std::optional<QString> KestranoSessionStore::readItem(const QString &service, const QString &account)
{
    KestranoAccountGate::noteKeychainCall();
    proNoteKeychainBackendOnce();
    const KeychainResult result = Keychain::read({service, account, std::nullopt});
    if (!result.ok() || result.data.isEmpty()) return std::nullopt;
    // Stateless makes a sequence cut off at the end an error at once, instead of being held back
    // for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(result.data);
    if (decoder.hasError() || text.isEmpty()) return std::nullopt;
    return text;
}

std::optional<QString> KestranoSessionStore::load(const QString &account)
{
    if (!KestranoAccountGate::admit([account] { return QStringLiteral("keychain read of ") + account; }))
        return std::nullopt;
    return readItem(service(), account);
}

// An empty value means delete and reports true whatever the removal gave. Otherwise the old item
// goes first, so a failed add leaves no item at all; storeSignIn checks for that.
bool KestranoSessionStore::save(const QString &account, const QString &value)
{
    if (!KestranoAccountGate::admit([account] { return QStringLiteral("keychain write of ") + account; }))
        return false;
    KestranoAccountGate::noteKeychainCall();
    proNoteKeychainBackendOnce();
    const KeychainItem item{service(), account, std::nullopt};
    (void)Keychain::remove(item);
    if (value.isEmpty()) return true;
    const KeychainResult added = Keychain::add(item, value.toUtf8());
    if (added.ok()) return true;
    KestranoLog::write(
        QStringLiteral("Kestrano account keychain write failed: OSStatus %1").arg(added.status));
    return false;
}

void KestranoSessionStore::publishSignedInAddress()
{
    // A closed gate would make load return nothing, and the published address would be removed as
    // if the user had signed out.
    if (!KestranoAccountGate::isOpen()) return;
    const QString address = load(QStringLiteral("email")).value_or(QString());
    const QString key = QString::fromLatin1(emailDefaultsKey);
    Defaults &defaults = Defaults::standard();
    if (!address.isEmpty()) {
        // Written only when it differs, so repeated publishing of one address leaves the defaults
        // untouched.
        if (defaults.stringValue(key) != address) defaults.setValue(key, address);
    } else if (defaults.contains(key)) {
        defaults.remove(key);
    }
}

void KestranoSessionStore::postAccountDidChange()
{
    KestranoHubClient::onMain([] { emit KestranoAccountEvents::shared().accountDidChange(); });
}

} // namespace tessel
