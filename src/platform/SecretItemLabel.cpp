/*
 * Reads and sets the label of keyring items through blocking Secret Service calls on the session
 * bus. `apply` and `read` both begin with `unlockedItems`, then reach the `Label` property at an
 * item's path through the standard D-Bus properties interface. Errors are not told apart: a failed
 * or late call ends like a search without a match, in false or an empty text.
 */
#include "platform/SecretItemLabel.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QMap>

namespace tessel::SecretItemLabel {

namespace {
const QString secretsService = QStringLiteral("org.freedesktop.secrets");
const QString secretsPath = QStringLiteral("/org/freedesktop/secrets");
const QString itemInterface = QStringLiteral("org.freedesktop.Secret.Item");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

// The unlocked items the keychain library wrote for this service and account: it files them under the
// attributes "server" (the service) and "user" (the account).
QList<QDBusObjectPath> unlockedItems(const QString &service, const QString &account, int timeoutMs)
{
    // Qt can only marshal the string map once its type is registered, so this comes before the
    // search message is built; the static does it once.
    static const QMetaType attributesType = qDBusRegisterMetaType<QMap<QString, QString>>();
    Q_UNUSED(attributesType);
    QDBusMessage search = QDBusMessage::createMethodCall(secretsService, secretsPath,
                                                         QStringLiteral("org.freedesktop.Secret.Service"),
                                                         QStringLiteral("SearchItems"));
    const QMap<QString, QString> attributes{{QStringLiteral("server"), service},
                                            {QStringLiteral("user"), account}};
    search << QVariant::fromValue(attributes);
    const QDBusMessage reply = QDBusConnection::sessionBus().call(search, QDBus::Block, timeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
    // SearchItems answers with two lists, unlocked items first and locked ones second. Only the
    // first is taken, so a locked item is left alone and no unlocking is asked for.
    return qdbus_cast<QList<QDBusObjectPath>>(reply.arguments().constFirst());
}
} // namespace

bool apply(const QString &service, const QString &account, const QString &label, int timeoutMs)
{
    bool named = false;
    // The timeout bounds each call, not the whole: with three items and 1000 ms, the search and
    // three sets may block for about 4 seconds.
    for (const QDBusObjectPath &item : unlockedItems(service, account, timeoutMs)) {
        QDBusMessage set = QDBusMessage::createMethodCall(secretsService, item.path(), propertiesInterface,
                                                          QStringLiteral("Set"));
        // Set expects its value as a D-Bus variant; a bare string would give the message the wrong
        // signature.
        set << itemInterface << QStringLiteral("Label") << QVariant::fromValue(QDBusVariant(label));
        const QDBusMessage reply = QDBusConnection::sessionBus().call(set, QDBus::Block, timeoutMs);
        // One success is enough for true, and an item that fails does not keep the others from
        // being named.
        if (reply.type() == QDBusMessage::ReplyMessage) named = true;
    }
    return named;
}

QString read(const QString &service, const QString &account, int timeoutMs)
{
    const QList<QDBusObjectPath> items = unlockedItems(service, account, timeoutMs);
    if (items.isEmpty()) return {};
    QDBusMessage get = QDBusMessage::createMethodCall(secretsService, items.constFirst().path(),
                                                      propertiesInterface, QStringLiteral("Get"));
    get << itemInterface << QStringLiteral("Label");
    const QDBusMessage reply = QDBusConnection::sessionBus().call(get, QDBus::Block, timeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
    // Get wraps the value in a variant, which is opened before the text is read. An item whose
    // label is empty looks the same as no item.
    return reply.arguments().constFirst().value<QDBusVariant>().variant().toString();
}

} // namespace tessel::SecretItemLabel
