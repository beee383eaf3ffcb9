#include "menubar/feed/SessionVault.h"

#include "kits/account/KestranoJson.h"
#include "platform/Keychain.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace tessel::menubar {

std::atomic<bool> SessionVault::allowed{false};

namespace {
KeychainItem vaultItem()
{
    return KeychainItem{QString::fromLatin1(SessionVault::service),
                        QString::fromLatin1(SessionVault::account), std::nullopt};
}
} // namespace

std::optional<SessionVault::Session> SessionVault::load()
{
    if (!allowed) return std::nullopt;
    const KeychainResult result = Keychain::read(vaultItem());
    if (!result.ok() || result.data.isEmpty()) return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(result.data);
    if (!document.isObject()) return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue token = object.value(QStringLiteral("t"));
    if (!token.isString() || token.toString().isEmpty()) return std::nullopt;
    Session session;
    session.token = token.toString();
    session.email = object.value(QStringLiteral("e")).toString();
    // Read through the kit's number reader: a value out of the calendar's range is clamped, never a crash.
    const std::optional<QDateTime> exp = KestranoJson::time(object.value(QStringLiteral("x")));
    session.exp = exp ? double(exp->toMSecsSinceEpoch()) / 1000.0 : 0;
    return session;
}

void SessionVault::save(const QString &token, const QString &email, double exp)
{
    if (!allowed) return;
    QJsonObject object;
    object.insert(QStringLiteral("t"), token);
    object.insert(QStringLiteral("e"), email);
    object.insert(QStringLiteral("x"), std::isfinite(exp) ? exp : 0.0);
    const QByteArray data = QJsonDocument(object).toJson(QJsonDocument::Compact);
    if (Keychain::update(vaultItem(), data) == Keychain::itemNotFound) Keychain::add(vaultItem(), data);
}

void SessionVault::clear()
{
    if (!allowed) return;
    Keychain::remove(vaultItem());
}

} // namespace tessel::menubar
