/*
 * Finds, saves and removes one shared token in the platform keychain, under an access group that
 * several applications can reach. Each of these operations first checks that the account gate is
 * open, then gets the group, then runs its keychain calls through one helper that asks the gate
 * again and counts the call. The group is looked up on first use and kept in a process-wide cache
 * behind its own mutex. Without a group, finding yields nothing, and saving or removing ends
 * without touching the shared item.
 */
#include "kits/account/KestranoSharedKeyring.h"

#include "kits/account/KestranoAccountGate.h"
#include "kits/account/KestranoLog.h"
#include "platform/AppInfo.h"
#include "platform/Keychain.h"

#include <QMutex>
#include <QMutexLocker>
#include <QStringDecoder>

namespace tessel {

namespace {
constexpr const char *keyringGroupSuffix = ".app.kestrano.keyring";

// `looked` is kept apart from `group` because a lookup that ends with no group is also an answer
// worth keeping.
struct KeyringGroupCache
{
    QMutex mutex;
    bool looked = false;
    std::optional<QString> group;
};

KeyringGroupCache &keyringGroupCache()
{
    static KeyringGroupCache cache;
    return cache;
}

// One keychain call on the keyring or probe item: asks the gate, counts the call, or answers -25308.
template <typename Call> auto keyringStep(Call call, decltype(call()) refused) -> decltype(call())
{
    // On refusal `call` never runs, so nothing it would set changes; find() relies on this to tell
    // a refusal from the keychain's own answer.
    if (!KestranoAccountGate::admit([] { return QStringLiteral("keyring keychain call"); })) return refused;
    KestranoAccountGate::noteKeychainCall();
    return call();
}

KeychainItem keyringQuery(const QString &group)
{
    return {QString::fromLatin1(KestranoSharedKeyring::service),
            QString::fromLatin1(KestranoSharedKeyring::account), group};
}

// Prefers the group declared in the application's property list. Otherwise it borrows the prefix
// of the group the keychain gave a probe item: "AB12.some.app" has its first dot at 4, so the
// result is "AB12.app.kestrano.keyring".
std::optional<QString> keyringLookUpGroup()
{
    const QJsonValue plist = AppInfo::value(QStringLiteral("KestranoKeyringAccessGroup"));
    // A value that still holds "$(" is a build variable that was never expanded, so it names no
    // real group.
    if (plist.isString() && !plist.toString().isEmpty() && !plist.toString().contains(QLatin1String("$(")))
        return plist.toString();

    const KeychainItem probe{QStringLiteral("app.kestrano.teamprobe"), QStringLiteral("probe"), std::nullopt};
    KeychainResult result = keyringStep([&] { return Keychain::read(probe); },
                                        KeychainResult{Keychain::interactionNotAllowed, {}, {}});
    // Only a missing probe is added; any other failure stands and ends the lookup below.
    if (result.status == Keychain::itemNotFound)
        result = keyringStep([&] { return Keychain::add(probe, QByteArrayLiteral("probe")); },
                             KeychainResult{Keychain::interactionNotAllowed, {}, {}});
    if (!result.ok()) {
        KestranoLog::write(
            QStringLiteral("Kestrano keyring off in this build (keychain OSStatus %1): the app "
                           "signs in on its own.")
                .arg(result.status));
        return std::nullopt;
    }
    const qsizetype dot = result.accessGroup.indexOf(QLatin1Char('.'));
    // Covers both no dot (-1) and a leading dot (0), where there is no prefix to take.
    if (dot <= 0) return std::nullopt;
    return result.accessGroup.left(dot) + QLatin1String(keyringGroupSuffix);
}

} // namespace

std::optional<QString> KestranoSharedKeyring::accessGroup()
{
    KeyringGroupCache &cache = keyringGroupCache();
    QMutexLocker lock(&cache.mutex);
    // The mutex stays held during the lookup, so threads that arrive together wait for one result
    // instead of each probing the keychain.
    if (!cache.looked) {
        cache.group = keyringLookUpGroup();
        cache.looked = true;
    }
    return cache.group;
}

void KestranoSharedKeyring::forgetAccessGroupForTests()
{
    KeyringGroupCache &cache = keyringGroupCache();
    QMutexLocker lock(&cache.mutex);
    cache.looked = false;
    cache.group.reset();
}

KestranoSharedKeyring::Found KestranoSharedKeyring::find()
{
    if (!KestranoAccountGate::isOpen()) return {};
    const std::optional<QString> group = accessGroup();
    if (!group) return {};
    // The gate's refusal reads as nothing found, not as a locked item.
    bool admitted = false;
    const KeychainResult result = keyringStep(
        [&] {
            admitted = true;
            return Keychain::read(keyringQuery(*group));
        },
        KeychainResult{Keychain::interactionNotAllowed, {}, {}});
    // Only an interaction refusal from the keychain itself counts as locked; an absent item or
    // another error is a plain miss.
    if (!result.ok()) return {std::nullopt, admitted && result.status == Keychain::interactionNotAllowed};
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(result.data);
    // Data that is not valid UTF-8 or lacks the token prefix counts as no token; the item itself
    // stays as it is.
    if (decoder.hasError() || !text.startsWith(QLatin1String(tokenPrefix))) return {};
    return {text, false};
}

std::optional<QString> KestranoSharedKeyring::load()
{
    return find().token;
}

void KestranoSharedKeyring::save(const QString &token)
{
    if (!KestranoAccountGate::isOpen()) return;
    const std::optional<QString> group = accessGroup();
    if (!group) return;
    const QByteArray data = token.toUtf8();
    const KeychainItem query = keyringQuery(*group);
    // Update comes first so that an existing item is changed in place. The add runs only when
    // there is none, and if another process creates the item in between, the duplicate status
    // leads to a second update, so the newest token still lands.
    int status = keyringStep([&] { return Keychain::update(query, data); }, Keychain::interactionNotAllowed);
    if (status == Keychain::itemNotFound) {
        status = keyringStep([&] { return Keychain::add(query, data, QString::fromLatin1(label)).status; },
                             Keychain::interactionNotAllowed);
        if (status == Keychain::duplicateItem)
            status =
                keyringStep([&] { return Keychain::update(query, data); }, Keychain::interactionNotAllowed);
    }
    if (status != Keychain::success)
        KestranoLog::write(
            QStringLiteral("Kestrano keyring not saved (OSStatus %1); other apps will ask for a sign-in.")
                .arg(status));
}

// The status is dropped, so removing an item that does not exist passes silently.
void KestranoSharedKeyring::remove()
{
    if (!KestranoAccountGate::isOpen()) return;
    const std::optional<QString> group = accessGroup();
    if (!group) return;
    (void)keyringStep([&] { return Keychain::remove(keyringQuery(*group)); },
                      Keychain::interactionNotAllowed);
}

bool KestranoSharedKeyring::available()
{
    return load().has_value();
}

} // namespace tessel
