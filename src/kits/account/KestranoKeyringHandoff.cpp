/*
 * Trades the keyring token shared between applications for a session of this one, and revokes that
 * token on request. signIn() moves to the keychain worker, checks that a trade is wanted and
 * possible, and posts the token to the hub. The answer comes back on the main thread and returns
 * to the worker, where it either stores a session or drops a token the hub has refused for good.
 * forget() removes the local copy first and then tells the hub.
 */
#include "kits/account/KestranoKeyringHandoff.h"

#include "kits/account/KestranoAccountGate.h"
#include "kits/account/KestranoConfiguration.h"
#include "kits/account/KestranoHubClient.h"
#include "kits/account/KestranoJson.h"
#include "kits/account/KestranoSessionStore.h"
#include "kits/account/KestranoSharedKeyring.h"
#include "platform/Defaults.h"
#include "platform/Keychain.h"
#include "platform/Platform.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSysInfo>

namespace tessel {

namespace {
// Takes the first PRETTY_HOSTNAME line, whose prefix is 16 characters long, and strips the quotes:
// `PRETTY_HOSTNAME="Study laptop"` gives `Study laptop`. A file that is missing or has no such
// line gives an empty string, which sends deviceLabel() on to the machine's host name.
QString keyringPrettyHostName()
{
    QFile file(QStringLiteral("/etc/machine-info"));
    if (file.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : file.readAll().split('\n')) {
            if (!line.startsWith("PRETTY_HOSTNAME=")) continue;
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

QString KestranoKeyringHandoff::deviceLabel()
{
    const QString pretty = keyringPrettyHostName();
    if (!pretty.isEmpty()) return pretty;
    const QString host = QSysInfo::machineHostName();
    if (!host.isEmpty()) return host;
    return QStringLiteral("computer");
}

void KestranoKeyringHandoff::signIn(std::function<void(bool)> completion)
{
    // Every step below reads the keychain: never on the main thread.
    if (KestranoHubClient::onMainThread()) {
        // The same method starts over on the worker, where the main-thread test fails and the
        // steps below run.
        Keychain::runOnWorker([completion = std::move(completion)] { signIn(completion); });
        return;
    }
    auto answer = [completion](bool value) {
        KestranoHubClient::onMain([completion, value] { completion(value); });
    };
    // These checks come before the shared keyring is read, so a closed gate, a missing
    // configuration, an existing session or an earlier refusal by the person ends the call without
    // a request.
    if (!KestranoAccountGate::isOpen() || !KestranoConfiguration::configuredProduct() ||
        !KestranoConfiguration::configuredUrlScheme() || KestranoSessionStore::token() ||
        Defaults::standard().boolValue(QString::fromLatin1(KestranoSessionStore::declinedDefaultsKey)) ==
            true) {
        answer(false);
        return;
    }
    const std::optional<QString> keyring = KestranoSharedKeyring::load();
    if (!keyring) {
        answer(false);
        return;
    }
    // Taken before the request leaves and handed to storeSignIn() with the answer, which ties the
    // stored session to the attempt that asked for it.
    const quint64 attempt = KestranoSessionStore::beginAuthAttempt();

    QNetworkRequest request = KestranoHubClient::hubRequest(QStringLiteral("/native/handoff"));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setRawHeader("Authorization", "Bearer " + keyring->toUtf8());
    const QJsonObject body{{QStringLiteral("app"), KestranoConfiguration::product()},
                           {QStringLiteral("platform"), QString::fromLatin1(Platform::wirePlatform)},
                           {QStringLiteral("device_label"), deviceLabel()}};
    // Kept to tell later whether the keyring still holds the token this request used.
    const QString sent = *keyring;
    KestranoHubClient::send(
        request, "POST", QJsonDocument(body).toJson(QJsonDocument::Compact), {20000, false, false},
        [sent, attempt, answer](const KestranoHubClient::Answer &reply) {
            // The answer arrives on the main thread; what it does to the keychain happens on the worker.
            Keychain::runOnWorker([sent, attempt, answer, reply] {
                // A transport error has status 0 and an empty body, so the object is empty,
                // neither branch below matches and the answer is false.
                const QJsonObject object = KestranoJson::object(reply.body);
                if (reply.status == 401) {
                    const QString reason = object.value(QStringLiteral("reason")).toString();
                    // Only these three reasons give up the shared token; a 401 with another
                    // reason, or with none, leaves it for a later try. The comparison spares a
                    // newer token that was saved while the request was under way.
                    if (reason == QLatin1String("revoked") || reason == QLatin1String("max_session_age") ||
                        reason == QLatin1String("unknown")) {
                        if (KestranoSharedKeyring::load() == sent) KestranoSharedKeyring::remove();
                    }
                    answer(false);
                    return;
                }
                const QJsonValue fresh = object.value(QStringLiteral("account_token"));
                if (reply.status == 200 && fresh.isString() && !fresh.toString().isEmpty()) {
                    // Checked again because another sign-in may have stored a session during the
                    // wait; that one is kept and the fresh token is not used.
                    if (KestranoSessionStore::token()) {
                        answer(false);
                        return;
                    }
                    answer(KestranoSessionStore::storeSignIn(object, attempt));
                    return;
                }
                answer(false);
            });
        });
}

void KestranoKeyringHandoff::forget(std::function<void()> completion)
{
    const std::optional<QString> keyring = KestranoSharedKeyring::load();
    if (!keyring) {
        if (completion) completion();
        return;
    }
    // Removed before the hub is asked, so the token is gone from this computer even when the
    // request fails. The hub's answer is ignored for the same reason.
    KestranoSharedKeyring::remove();
    QNetworkRequest request = KestranoHubClient::hubRequest(QStringLiteral("/native/keyring/revoke"));
    request.setRawHeader("Authorization", "Bearer " + keyring->toUtf8());
    KestranoHubClient::send(request, "POST", QByteArray(), {15000, false, false},
                            [completion](const KestranoHubClient::Answer &) {
                                if (completion) completion();
                            });
}

} // namespace tessel
