// The shared keyring item of the maker's applications, the zero-click hand-off that trades it for this
// application's session, and revoking it.

#include "kits/account/KestranoAccountGate.h"
#include "kits/account/KestranoJson.h"
#include "kits/account/KestranoLog.h"
#include "kits/account/KestranoPro.h"
#include "kits/account/KestranoProState.h"
#include "platform/AppInfo.h"
#include "platform/Defaults.h"
#include "platform/Keychain.h"
#include "platform/Platform.h"

#include <QFile>
#include <QStringDecoder>
#include <QJsonDocument>
#include <QMutexLocker>
#include <QProcess>
#include <QSysInfo>

namespace tessel::KestranoPro {

namespace {
// The leading dot joins this to the team prefix that keyringLookUpGroup finds.
constexpr const char *keyringGroupSuffix = ".app.kestrano.keyring";

// Remembers the group for the life of the process. The separate looked flag keeps "searched and
// found none" apart from "not searched yet", so a failed lookup is not repeated on every call.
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
    // The caller supplies the refused value because the calls return different types, a full
    // result or a bare status. Only admitted calls are counted.
    if (!KestranoAccountGate::admit([] { return QStringLiteral("keyring keychain call"); })) return refused;
    KestranoAccountGate::noteKeychainCall();
    return call();
}

// Load, save and delete all build their query here, so they address the same item.
KeychainItem keyringQuery(const QString &group)
{
    return {QString::fromLatin1(keyringService), QString::fromLatin1(keyringAccount), group};
}

// Finds the shared group's full name: from the application's property list if given there,
// otherwise by reading the team prefix off a probe item's access group.
std::optional<QString> keyringLookUpGroup()
{
    const QJsonValue plist = AppInfo::value(QStringLiteral("KestranoKeyringAccessGroup"));
    // A value still containing "$(" is a build variable that was not filled in, so it is passed
    // over and the probe decides.
    if (plist.isString() && !plist.toString().isEmpty() && !plist.toString().contains(QLatin1String("$(")))
        return plist.toString();

    const KeychainItem probe{QStringLiteral("app.kestrano.teamprobe"), QStringLiteral("probe"), std::nullopt};
    KeychainResult result = keyringStep([&] { return Keychain::read(probe); },
                                        KeychainResult{Keychain::interactionNotAllowed, {}, {}});
    // On the first run the probe does not exist and is added. It is left in place, so later
    // lookups need only the read.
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
    // For "AB12.com.example.app" the dot is at 4 and the result is "AB12.app.kestrano.keyring". No
    // dot gives -1 and a leading dot gives 0; neither yields a prefix, so there is no group.
    const qsizetype dot = result.accessGroup.indexOf(QLatin1Char('.'));
    if (dot <= 0) return std::nullopt;
    return result.accessGroup.left(dot) + QLatin1String(keyringGroupSuffix);
}

QString keyringPrettyHostName()
{
    QFile file(QStringLiteral("/etc/machine-info"));
    if (file.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : file.readAll().split('\n')) {
            if (!line.startsWith("PRETTY_HOSTNAME=")) continue;
            // 16 is the length of "PRETTY_HOSTNAME=". From a line with "Lab PC" in quotes, 8
            // characters remain, and mid(1, 6) takes off the quotes.
            QString value = QString::fromUtf8(line.mid(16)).trimmed();
            if (value.size() >= 2 &&
                (value.startsWith(QLatin1Char('"')) || value.startsWith(QLatin1Char('\''))))
                value = value.mid(1, value.size() - 2);
            return value.trimmed();
        }
    }
    return {};
}
} // namespace

// The lock is held during the lookup, so threads asking at once wait for a single probe. The
// lookup must not call back into this function, as the mutex is not recursive.
std::optional<QString> keyringAccessGroup()
{
    KeyringGroupCache &cache = keyringGroupCache();
    QMutexLocker lock(&cache.mutex);
    if (!cache.looked) {
        cache.group = keyringLookUpGroup();
        cache.looked = true;
    }
    return cache.group;
}

// Clears the flag along with the group, so the next request searches again.
void forgetKeyringAccessGroupForTests()
{
    KeyringGroupCache &cache = keyringGroupCache();
    QMutexLocker lock(&cache.mutex);
    cache.looked = false;
    cache.group.reset();
}

std::optional<QString> keyringLoad()
{
    // Checked before the group is requested: a lookup refused by a closed gate would otherwise be
    // cached as "no group".
    if (!KestranoAccountGate::isOpen()) return std::nullopt;
    const std::optional<QString> group = keyringAccessGroup();
    if (!group) return std::nullopt;
    const KeychainResult result = keyringStep([&] { return Keychain::read(keyringQuery(*group)); },
                                              KeychainResult{Keychain::interactionNotAllowed, {}, {}});
    if (!result.ok()) return std::nullopt;
    // Stateless decoding treats a sequence cut off at the end as an error. The conversion to
    // QString does the decoding, so hasError() is meaningful only after it.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(result.data);
    // Data that is not valid UTF-8 or lacks the token prefix counts as no token, so it is not sent
    // to the hub.
    if (decoder.hasError() || !text.startsWith(QLatin1String(keyringTokenPrefix))) return std::nullopt;
    return text;
}

// Updates first and adds only when the item is missing. Failure is logged and not reported to the
// caller, since this application's own sign-in does not depend on it.
void keyringSave(const QString &token)
{
    if (!KestranoAccountGate::isOpen()) return;
    const std::optional<QString> group = keyringAccessGroup();
    if (!group) return;
    const QByteArray data = token.toUtf8();
    const KeychainItem query = keyringQuery(*group);
    int status = keyringStep([&] { return Keychain::update(query, data); }, Keychain::interactionNotAllowed);
    if (status == Keychain::itemNotFound) {
        status =
            keyringStep([&] { return Keychain::add(query, data, QString::fromLatin1(keyringLabel)).status; },
                        Keychain::interactionNotAllowed);
        // Another application can add the item between the failed update and this add, so the
        // update is tried once more.
        if (status == Keychain::duplicateItem)
            status =
                keyringStep([&] { return Keychain::update(query, data); }, Keychain::interactionNotAllowed);
    }
    if (status != Keychain::success)
        KestranoLog::write(
            QStringLiteral("Kestrano keyring not saved (OSStatus %1); other apps will ask for a sign-in.")
                .arg(status));
}

void keyringDelete()
{
    if (!KestranoAccountGate::isOpen()) return;
    const std::optional<QString> group = keyringAccessGroup();
    if (!group) return;
    (void)keyringStep([&] { return Keychain::remove(keyringQuery(*group)); },
                      Keychain::interactionNotAllowed);
}

// Performs a full load, with its keychain read and token check, so it is not a cheap flag to poll.
bool keyringAvailable()
{
    return keyringLoad().has_value();
}

// Prefers the name in /etc/machine-info, then the host name, then a fixed word, so the hand-off
// request has a label even on an unnamed machine.
QString deviceLabel()
{
    const QString pretty = keyringPrettyHostName();
    if (!pretty.isEmpty()) return pretty;
    const QString host = QSysInfo::machineHostName();
    if (!host.isEmpty()) return host;
    return QStringLiteral("computer");
}

void signInFromKeyring(std::function<void(bool)> completion)
{
    auto answer = [completion](bool value) { detail::onMain([completion, value] { completion(value); }); };
    // Stops without a request if the gate is closed, the product or scheme is not set, the
    // application already has a token, or the declined setting is on.
    if (!KestranoAccountGate::isOpen() || !configuredProduct() || !configuredUrlScheme() || token() ||
        Defaults::standard().boolValue(QString::fromLatin1(declinedDefaultsKey)) == true) {
        answer(false);
        return;
    }
    const std::optional<QString> keyring = keyringLoad();
    if (!keyring) {
        answer(false);
        return;
    }
    // The number is drawn only once there is a token to trade, so the early exits above do not
    // begin an attempt.
    const quint64 attempt = beginAuthAttempt();

    QNetworkRequest request = detail::hubRequest(QStringLiteral("/native/handoff"));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setRawHeader("Authorization", "Bearer " + keyring->toUtf8());
    const QJsonObject body{{QStringLiteral("app"), product()},
                           {QStringLiteral("platform"), QString::fromLatin1(Platform::wirePlatform)},
                           {QStringLiteral("device_label"), deviceLabel()}};
    // Kept for the reply, which must know which token the hub was judging.
    const QString sent = *keyring;
    detail::send(request, "POST", QJsonDocument(body).toJson(QJsonDocument::Compact), {20000, false, false},
                 [sent, attempt, completion](const detail::HttpAnswer &reply) {
                     const QJsonObject object = KestranoJson::object(reply.body);
                     if (reply.status == 401) {
                         const QString reason = object.value(QStringLiteral("reason")).toString();
                         // Only these reasons mean the shared token itself is finished. Another
                         // 401 leaves it in place for the other applications.
                         if (reason == QLatin1String("revoked") ||
                             reason == QLatin1String("max_session_age") ||
                             reason == QLatin1String("unknown")) {
                             // Another application may have saved a newer token while the request
                             // ran, so the item is deleted only if it still holds the one that was
                             // sent.
                             if (keyringLoad() == sent) keyringDelete();
                         }
                         completion(false);
                         return;
                     }
                     const QJsonValue fresh = object.value(QStringLiteral("account_token"));
                     if (reply.status == 200 && fresh.isString() && !fresh.toString().isEmpty()) {
                         // A sign-in by another route may have finished during the request; its
                         // session is kept and the fresh token is not stored.
                         if (token()) {
                             completion(false);
                             return;
                         }
                         // The hand-off succeeds only if storeSignIn accepts the reply for this
                         // attempt number.
                         completion(storeSignIn(object, attempt));
                         return;
                     }
                     completion(false);
                 });
}

// Removes the shared token locally and asks the hub to revoke it. The completion is optional and
// runs whatever the hub replies; with no token stored it runs at once, before this function
// returns.
void forgetKeyring(std::function<void()> completion)
{
    const std::optional<QString> keyring = keyringLoad();
    if (!keyring) {
        if (completion) completion();
        return;
    }
    // Deleted before the request, so the item does not wait on the network. The copy read above
    // still supplies the authorization header.
    keyringDelete();
    QNetworkRequest request = detail::hubRequest(QStringLiteral("/native/keyring/revoke"));
    request.setRawHeader("Authorization", "Bearer " + keyring->toUtf8());
    detail::send(request, "POST", QByteArray(), {15000, false, false},
                 [completion](const detail::HttpAnswer &) {
                     if (completion) completion();
                 });
}

} // namespace tessel::KestranoPro
