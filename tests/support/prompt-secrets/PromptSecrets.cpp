// A secret service whose keyring asks the person first. It owns "org.freedesktop.secrets" on the session
// bus and keeps its items in memory, in one keyring ("login", under the alias "default"), with as much
// of the service as the keychain library uses: plain sessions, search, secrets, items made, replaced,
// labelled and deleted. While the keyring is locked, or before it exists, unlocking or creating it
// answers with a prompt, as a desktop keyring that shows its password dialog does. A prompt opens when
// its Prompt method is called and stays open until standard input says "approve" or "dismiss" (for
// every open prompt), or, with --hold, until the hold has passed and the --answer is given.
// Standard input also takes "lock" (the keyring locks), "delay <method> <ms>" (the next call of that
// method on the service or on a prompt not yet delayed is handled that late, as a busy service answers)
// and "ping" (answered "pong", after every line before it). Standard output says "ready" once the
// name is owned, "prompt <path>" when a prompt opens, "approved <path>" or "dismissed <path>" just
// before its Completed signal goes out, "locked", "delayed <method>" when a call is held back and
// "answered <method>" once a held call has been handled.
//   tessel-prompt-secrets [--keyring locked|unlocked|none] [--hold <ms>] [--answer approve|dismiss]
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QDateTime>
#include <QMap>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

namespace {
// Answer picks a handler by comparing a call's path with these. Items, prompts and sessions are a
// prefix plus a decimal number, so item 3 is /org/freedesktop/secrets/collection/login/3.
const QString rootPath = QStringLiteral("/org/freedesktop/secrets");
const QString collectionPath = QStringLiteral("/org/freedesktop/secrets/collection/login");
const QString aliasPath = QStringLiteral("/org/freedesktop/secrets/aliases/default");
// Must stay below collectionPath: statics of one source file are initialised in the order they are
// written, and this one reads the other. The closing slash keeps the keyring's own path from
// matching as an item.
const QString itemPrefix = collectionPath + QLatin1Char('/');
const QString promptPrefix = QStringLiteral("/org/freedesktop/secrets/prompt/p");
const QString sessionPrefix = QStringLiteral("/org/freedesktop/secrets/session/s");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString itemInterface = QStringLiteral("org.freedesktop.Secret.Item");

} // namespace

// A secret as it travels: (session, parameters, value, content type).
struct WireSecret
{
    // Replies carry back the session the caller named in its call.
    QDBusObjectPath session;
    // Empty in each secret sent from here, since plain sessions have no cipher parameters.
    QByteArray parameters;
    QByteArray value;
    QString contentType;
};

// The order of the fields gives the D-Bus signature (oayays). Both operators must stream them in
// the same order, or a secret is read into the wrong fields.
QDBusArgument &operator<<(QDBusArgument &argument, const WireSecret &secret)
{
    argument.beginStructure();
    argument << secret.session << secret.parameters << secret.value << secret.contentType;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, WireSecret &secret)
{
    argument.beginStructure();
    argument >> secret.session >> secret.parameters >> secret.value >> secret.contentType;
    argument.endStructure();
    return argument;
}

// Lets QVariant hold a WireSecret, which fromValue and qdbus_cast need. The D-Bus type system also
// has to know it, which main sees to before the first call.
Q_DECLARE_METATYPE(WireSecret)

using SecretsByItem = QMap<QDBusObjectPath, WireSecret>;
using Attributes = QMap<QString, QString>;

namespace {
// Flushes after each line, because output to a pipe is buffered in blocks and a test waiting for
// "ready" would otherwise not see it.
void say(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

struct StoredItem
{
    QString label;
    // Searches match on these, and createItem compares them whole to find the item to replace.
    Attributes attributes;
    QByteArray value;
    QString contentType;
    // Seconds since the epoch. It is reported as both Created and Modified; replacing the item
    // sets it anew, while SetSecret and a new label leave it.
    quint64 created = 0;
};

// Lives in m_prompts from newPrompt until complete takes it out, whichever way it is answered.
struct OpenPrompt
{
    bool creates = false;           // creating the keyring, else unlocking it
    // Sent back in the Completed signal on approval; empty for a creation.
    QList<QDBusObjectPath> objects; // what an unlock was asked for
    // Set by the first Prompt call. "approve" and "dismiss" pass over prompts where it is still
    // false.
    bool shown = false;
};

// Takes each call through handleMessage to answer, which hands it to the handler for its path.
// Calls, timers and standard input all run on the one event loop, so the keyring state, items and
// prompts need no lock.
class PromptingSecrets : public QDBusVirtualObject
{
public:
    // An approved prompt leads from none or locked to unlocked, and "lock" leads from unlocked to
    // locked. Nothing leads back to none.
    enum class Keyring { none, locked, unlocked };

    // A negative holdMs means that no prompt answers itself; with 0 it is answered on a later turn
    // of the event loop.
    PromptingSecrets(Keyring keyring, int holdMs, bool approveAfterHold)
        : m_keyring(keyring), m_holdMs(holdMs), m_approveAfterHold(approveAfterHold)
    {
    }

    QString introspect(const QString &) const override { return {}; }

    // Returns true for each method call, because an answer goes out from here even when it is an
    // error. Other messages are left to Qt.
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        if (message.type() != QDBusMessage::MethodCallMessage) return false;
        // Calls on the keyring and its items are never held back. The lookup uses value(), which
        // adds no empty entry for methods without a delay.
        const bool delayable = message.path() == rootPath || message.path().startsWith(promptPrefix);
        if (delayable && !m_delays.value(message.member()).isEmpty()) {
            // Delays are used up in the order they came: after "delay Unlock 500" and "delay
            // Unlock 200" the first Unlock waits 500 ms, the second 200 ms and the third not at
            // all.
            const int delayMs = m_delays[message.member()].takeFirst();
            say(QStringLiteral("delayed ") + message.member());
            // The message and connection are captured by value, as the references end with this
            // call. The answer is worked out only when the timer fires, so it shows the state of
            // that moment: an Unlock held while the keyring is approved open needs no prompt.
            QTimer::singleShot(delayMs, [this, message, connection] {
                connection.send(answer(message));
                say(QStringLiteral("answered ") + message.member());
            });
            return true;
        }
        connection.send(answer(message));
        return true;
    }

    void command(const QByteArray &line)
    {
        if (line == "approve" || line == "dismiss") {
            // keys() is a copy, which the loop needs because complete removes entries from
            // m_prompts. Paths sort as text, so p10 is answered before p2.
            for (const QString &path : m_prompts.keys())
                if (m_prompts.value(path).shown) complete(path, line == "approve");
        } else if (line == "lock") {
            // A keyring that doesn't exist stays so, but "locked" is printed in each case, so that
            // whoever sent the command can wait for it. Open prompts stay open.
            if (m_keyring == Keyring::unlocked) m_keyring = Keyring::locked;
            say(QStringLiteral("locked"));
        } else if (line == "ping") {
            say(QStringLiteral("pong"));
        } else if (line.startsWith("delay ")) {
            const QList<QByteArray> words = line.split(' ');
            // A line without exactly three words is ignored. Delays for the same method queue up
            // behind each other.
            if (words.size() == 3) m_delays[QString::fromLatin1(words.at(1))].append(words.at(2).toInt());
        }
    }

private:
    static QDBusMessage error(const QDBusMessage &message, const char *name, const QString &text)
    {
        return message.createErrorReply(QString::fromLatin1(name), text);
    }

    // The order of the checks matters: property calls can name any path, so they are sorted out by
    // interface before the path is looked at. Whatever no branch takes, including a known method
    // with too few arguments, ends as UnknownMethod.
    QDBusMessage answer(const QDBusMessage &message)
    {
        const QString path = message.path();
        const QString member = message.member();
        const QList<QVariant> args = message.arguments();
        if (message.interface() == propertiesInterface) return properties(message);
        if (path == rootPath) return service(message);
        if (path == collectionPath || path == aliasPath) {
            // Until it is created, the keyring answers each call here as an object that isn't
            // there, under its own path and its alias alike.
            if (m_keyring == Keyring::none)
                return error(message, "org.freedesktop.Secret.Error.NoSuchObject",
                             QStringLiteral("no keyring"));
            if (member == QLatin1String("CreateItem") && args.size() == 3) return createItem(message);
            if (member == QLatin1String("SearchItems") && !args.isEmpty()) {
                const auto [unlocked, locked] = search(qdbus_cast<Attributes>(args.at(0)));
                // The keyring's own search replies with a single list. At most one of the two
                // halves holds anything, so joining them loses nothing.
                return message.createReply(QVariant::fromValue(unlocked + locked));
            }
        }
        if (path.startsWith(itemPrefix)) return item(message);
        // An answered prompt has left the map, so further calls on its path get UnknownMethod.
        if (path.startsWith(promptPrefix) && m_prompts.contains(path)) {
            if (member == QLatin1String("Prompt")) {
                OpenPrompt &prompt = m_prompts[path];
                // A second Prompt call on an open prompt is answered but prints nothing and starts
                // no second hold.
                if (!prompt.shown) {
                    prompt.shown = true;
                    say(QStringLiteral("prompt ") + path);
                    // The timer keeps the path, not the prompt. If standard input answers first,
                    // complete finds no such path and does nothing, and since prompt numbers are
                    // not reused, the late timer can't hit another prompt.
                    if (m_holdMs >= 0)
                        QTimer::singleShot(m_holdMs, [this, path] { complete(path, m_approveAfterHold); });
                }
                return message.createReply();
            }
            if (member == QLatin1String("Dismiss")) {
                // Works on a prompt that was never shown, too. Completed goes out before the reply
                // to this call.
                complete(path, false);
                return message.createReply();
            }
        }
        // Sessions leave nothing to clean up, so closing one is just acknowledged.
        if (path.startsWith(sessionPrefix) && member == QLatin1String("Close")) return message.createReply();
        return error(message, "org.freedesktop.DBus.Error.UnknownMethod",
                     QStringLiteral("not in this stand-in"));
    }

    QDBusMessage service(const QDBusMessage &message)
    {
        const QString member = message.member();
        const QList<QVariant> args = message.arguments();
        if (member == QLatin1String("OpenSession") && !args.isEmpty()) {
            // Plain sessions only: the library asks for an encrypted one first and falls back.
            if (args.at(0).toString() != QLatin1String("plain"))
                return error(message, "org.freedesktop.DBus.Error.NotSupported",
                             QStringLiteral("plain only"));
            // Only the counter is kept for a session; it gives each one its own path: s1, s2 and
            // so on.
            return message.createReply(
                {QVariant::fromValue(QDBusVariant(QString())),
                 QVariant::fromValue(QDBusObjectPath(sessionPrefix + QString::number(++m_sessions)))});
        }
        if (member == QLatin1String("SearchItems") && !args.isEmpty()) {
            const auto [unlocked, locked] = search(qdbus_cast<Attributes>(args.at(0)));
            // Two lists, unlocked first, tell the caller whether it has to unlock before it reads.
            return message.createReply({QVariant::fromValue(unlocked), QVariant::fromValue(locked)});
        }
        if (member == QLatin1String("ReadAlias") && !args.isEmpty()) {
            const bool known =
                args.at(0).toString() == QLatin1String("default") && m_keyring != Keyring::none;
            // The path "/" stands for no keyring: the alias is another one, or the keyring is yet
            // to be created.
            return message.createReply(
                QVariant::fromValue(QDBusObjectPath(known ? collectionPath : QStringLiteral("/"))));
        }
        if (member == QLatin1String("Unlock") && !args.isEmpty()) {
            const QList<QDBusObjectPath> objects = qdbus_cast<QList<QDBusObjectPath>>(args.at(0));
            // The reply holds either the objects and no prompt ("/"), or no objects and a prompt
            // to call. Only a locked keyring leads to the prompt.
            if (m_keyring != Keyring::locked)
                return message.createReply(
                    {QVariant::fromValue(objects), QVariant::fromValue(QDBusObjectPath("/"))});
            return message.createReply({QVariant::fromValue(QList<QDBusObjectPath>()),
                                        QVariant::fromValue(QDBusObjectPath(newPrompt(false, objects)))});
        }
        if (member == QLatin1String("CreateCollection") && args.size() == 2) {
            // An existing keyring is handed back without a prompt even while it is locked; opening
            // it is left to Unlock. The properties and alias in the call are not read.
            if (m_keyring != Keyring::none)
                return message.createReply({QVariant::fromValue(QDBusObjectPath(collectionPath)),
                                            QVariant::fromValue(QDBusObjectPath("/"))});
            return message.createReply({QVariant::fromValue(QDBusObjectPath("/")),
                                        QVariant::fromValue(QDBusObjectPath(newPrompt(true, {})))});
        }
        if (member == QLatin1String("GetSecrets") && args.size() == 2) {
            const QDBusObjectPath session = args.at(1).value<QDBusObjectPath>();
            SecretsByItem secrets;
            // Without an open keyring the reply is an empty map, not an error.
            if (m_keyring == Keyring::unlocked) {
                for (const QDBusObjectPath &wanted : qdbus_cast<QList<QDBusObjectPath>>(args.at(0))) {
                    // A path that is no item gives id 0, which no item has, so it is left out of
                    // the reply like a deleted one.
                    const auto found = m_items.constFind(itemId(wanted.path()));
                    if (found != m_items.constEnd())
                        secrets.insert(wanted, WireSecret{session, {}, found->value, found->contentType});
                }
            }
            return message.createReply(QVariant::fromValue(secrets));
        }
        return error(message, "org.freedesktop.DBus.Error.UnknownMethod",
                     QStringLiteral("not in this stand-in"));
    }

    QDBusMessage createItem(const QDBusMessage &message)
    {
        // Only the locked state is checked, because answer has already turned the call away when
        // there is no keyring.
        if (m_keyring == Keyring::locked)
            return error(message, "org.freedesktop.Secret.Error.IsLocked",
                         QStringLiteral("the keyring is locked"));
        const QList<QVariant> args = message.arguments();
        const QVariantMap properties = qdbus_cast<QVariantMap>(args.at(0));
        const WireSecret secret = qdbus_cast<WireSecret>(args.at(1));
        StoredItem stored;
        // The property names come with their interface in front, as
        // "org.freedesktop.Secret.Item.Label".
        stored.label = properties.value(itemInterface + QStringLiteral(".Label")).toString();
        // The map arrives as a still packed D-Bus argument inside the variant, so it needs
        // qdbus_cast to unpack it.
        stored.attributes =
            qdbus_cast<Attributes>(properties.value(itemInterface + QStringLiteral(".Attributes")));
        stored.value = secret.value;
        stored.contentType = secret.contentType;
        stored.created = quint64(QDateTime::currentSecsSinceEpoch());
        int id = 0;
        // Replacing needs equal attributes in full, unlike search: a new {a: 1} does not replace
        // {a: 1, b: 2}. If several items are equal, the one with the highest id is taken, as the
        // loop runs on to the end.
        if (args.at(2).toBool()) {
            for (auto it = m_items.cbegin(); it != m_items.cend(); ++it)
                if (it->attributes == stored.attributes) id = it.key();
        }
        // Zero means no match, as ids start at 1. A replaced item keeps its id and so its path; a
        // new one gets a number never used before, even after deletions.
        if (id == 0) id = ++m_lastItem;
        m_items.insert(id, stored);
        return message.createReply({QVariant::fromValue(QDBusObjectPath(itemPrefix + QString::number(id))),
                                    QVariant::fromValue(QDBusObjectPath("/"))});
    }

    QDBusMessage item(const QDBusMessage &message)
    {
        const int id = itemId(message.path());
        // Checked before the lock, so a missing item is reported as missing even while the keyring
        // is locked.
        if (!m_items.contains(id))
            return error(message, "org.freedesktop.Secret.Error.NoSuchObject",
                         QStringLiteral("no such item"));
        if (m_keyring != Keyring::unlocked)
            return error(message, "org.freedesktop.Secret.Error.IsLocked",
                         QStringLiteral("the keyring is locked"));
        const QString member = message.member();
        const QList<QVariant> args = message.arguments();
        if (member == QLatin1String("Delete")) {
            m_items.remove(id);
            // The path "/" says that the deletion needs no prompt.
            return message.createReply(QVariant::fromValue(QDBusObjectPath("/")));
        }
        if (member == QLatin1String("GetSecret") && !args.isEmpty()) {
            const StoredItem &stored = m_items[id];
            return message.createReply(QVariant::fromValue(
                WireSecret{args.at(0).value<QDBusObjectPath>(), {}, stored.value, stored.contentType}));
        }
        if (member == QLatin1String("SetSecret") && !args.isEmpty()) {
            const WireSecret secret = qdbus_cast<WireSecret>(args.at(0));
            // Only the value and its type change; label, attributes and time stay.
            m_items[id].value = secret.value;
            m_items[id].contentType = secret.contentType;
            return message.createReply();
        }
        return error(message, "org.freedesktop.DBus.Error.UnknownMethod",
                     QStringLiteral("not in this stand-in"));
    }

    // Collects the properties of the object first, then GetAll sends them all and Get picks one by
    // name. Unlike item, it doesn't refuse while the keyring is locked, so labels and attributes
    // stay readable.
    QDBusMessage properties(const QDBusMessage &message)
    {
        const QList<QVariant> args = message.arguments();
        const QString path = message.path();
        QVariantMap all;
        if (path == rootPath) {
            QList<QDBusObjectPath> collections;
            if (m_keyring != Keyring::none) collections << QDBusObjectPath(collectionPath);
            all.insert(QStringLiteral("Collections"), QVariant::fromValue(collections));
        } else if (path == collectionPath || path == aliasPath) {
            if (m_keyring == Keyring::none)
                return error(message, "org.freedesktop.Secret.Error.NoSuchObject",
                             QStringLiteral("no keyring"));
            QList<QDBusObjectPath> items;
            for (int id : m_items.keys())
                items << QDBusObjectPath(itemPrefix + QString::number(id));
            all.insert(QStringLiteral("Items"), QVariant::fromValue(items));
            all.insert(QStringLiteral("Label"), QStringLiteral("Login"));
            all.insert(QStringLiteral("Locked"), m_keyring == Keyring::locked);
            // The cast sets the D-Bus type to an unsigned 64-bit number; a bare 0 would go out as
            // a 32-bit int.
            all.insert(QStringLiteral("Created"), quint64(0));
            all.insert(QStringLiteral("Modified"), quint64(0));
        } else if (path.startsWith(itemPrefix)) {
            const int id = itemId(path);
            if (!m_items.contains(id))
                return error(message, "org.freedesktop.Secret.Error.NoSuchObject",
                             QStringLiteral("no such item"));
            // A reference, so that a new label lands in the stored item and not in a copy.
            StoredItem &stored = m_items[id];
            // Label is the one property that can be set. Any other Set runs on to the InvalidArgs
            // error at the end.
            if (message.member() == QLatin1String("Set") && args.size() == 3 &&
                args.at(1).toString() == QLatin1String("Label")) {
                stored.label = args.at(2).value<QDBusVariant>().variant().toString();
                return message.createReply();
            }
            all.insert(QStringLiteral("Label"), stored.label);
            all.insert(QStringLiteral("Attributes"), QVariant::fromValue(stored.attributes));
            all.insert(QStringLiteral("Locked"), m_keyring == Keyring::locked);
            all.insert(QStringLiteral("Created"), stored.created);
            all.insert(QStringLiteral("Modified"), stored.created);
        }
        if (message.member() == QLatin1String("GetAll")) return message.createReply(all);
        // Get has to reply with a variant, hence the QDBusVariant around the value.
        if (message.member() == QLatin1String("Get") && args.size() == 2 &&
            all.contains(args.at(1).toString()))
            return message.createReply(QVariant::fromValue(QDBusVariant(all.value(args.at(1).toString()))));
        return error(message, "org.freedesktop.DBus.Error.InvalidArgs", QStringLiteral("no such property"));
    }

    // An item matches when it has each wanted pair; further attributes don't matter. {a: 1} finds
    // {a: 1, b: 2}, and an empty map finds every item.
    std::pair<QList<QDBusObjectPath>, QList<QDBusObjectPath>> search(const Attributes &wanted) const
    {
        QList<QDBusObjectPath> found;
        for (auto it = m_items.cbegin(); it != m_items.cend(); ++it) {
            bool matches = true;
            for (auto want = wanted.cbegin(); want != wanted.cend() && matches; ++want)
                matches = it->attributes.value(want.key()) == want.value();
            if (matches) found << QDBusObjectPath(itemPrefix + QString::number(it.key()));
        }
        // The lock covers the whole keyring, so all matches go into one list and the other stays
        // empty.
        if (m_keyring == Keyring::unlocked) return {found, {}};
        return {{}, found};
    }

    // ".../login/12" gives 12. Other paths, and endings that are no number, give 0.
    static int itemId(const QString &path)
    {
        return path.startsWith(itemPrefix) ? path.mid(itemPrefix.size()).toInt() : 0;
    }

    // Only registers the prompt; it opens when the caller calls Prompt on the path returned.
    QString newPrompt(bool creates, const QList<QDBusObjectPath> &objects)
    {
        const QString path = promptPrefix + QString::number(++m_lastPrompt);
        m_prompts.insert(path, OpenPrompt{creates, objects, false});
        return path;
    }

    void complete(const QString &path, bool approved)
    {
        // Answering and removing happen together, so a prompt completes once at most, whichever of
        // standard input, Dismiss and the hold comes first.
        if (!m_prompts.contains(path)) return;
        const OpenPrompt prompt = m_prompts.take(path);
        // The type depends on the prompt: a creation gives one path, or "/" when dismissed, and an
        // unlock gives the list asked for, or an empty one.
        QVariant result;
        if (prompt.creates)
            result = QVariant::fromValue(QDBusObjectPath(approved ? collectionPath : QStringLiteral("/")));
        else
            result = QVariant::fromValue(approved ? prompt.objects : QList<QDBusObjectPath>());
        // Comes before the signal, so a caller that acts on Completed at once finds the keyring
        // open.
        if (approved) m_keyring = Keyring::unlocked;
        say((approved ? QStringLiteral("approved ") : QStringLiteral("dismissed ")) + path);
        QDBusMessage completed = QDBusMessage::createSignal(
            path, QStringLiteral("org.freedesktop.Secret.Prompt"), QStringLiteral("Completed"));
        // The signal's first argument says whether the prompt was dismissed, so approval is
        // negated.
        completed << !approved << QVariant::fromValue(QDBusVariant(result));
        // sessionBus() gives the same shared connection on which main owns the name, so the signal
        // comes from the service.
        QDBusConnection::sessionBus().send(completed);
    }

    Keyring m_keyring;
    int m_holdMs;
    bool m_approveAfterHold;
    QMap<int, StoredItem> m_items;
    QMap<QString, OpenPrompt> m_prompts;
    // The counters only grow, so that a path never comes to mean a second object.
    int m_lastItem = 0;
    int m_lastPrompt = 0;
    int m_sessions = 0;
    // For each method, how late its next calls on the service are answered, in milliseconds.
    QMap<QString, QList<int>> m_delays;
};
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Has to run before calls arrive: Qt can't pack or unpack these types until they are
    // registered.
    qDBusRegisterMetaType<WireSecret>();
    qDBusRegisterMetaType<SecretsByItem>();
    qDBusRegisterMetaType<Attributes>();

    PromptingSecrets::Keyring keyring = PromptingSecrets::Keyring::locked;
    int holdMs = -1;
    bool approve = true;
    const QStringList args = app.arguments();
    // Reads names and values in pairs. A last name without a value is dropped, and an unknown name
    // is skipped together with its value.
    for (int i = 1; i + 1 < args.size(); i += 2) {
        const QString &name = args.at(i);
        const QString &value = args.at(i + 1);
        if (name == QLatin1String("--keyring"))
            keyring = value == QLatin1String("none")       ? PromptingSecrets::Keyring::none
                      : value == QLatin1String("unlocked") ? PromptingSecrets::Keyring::unlocked
                                                           : PromptingSecrets::Keyring::locked;
        else if (name == QLatin1String("--hold"))
            holdMs = value.toInt();
        else if (name == QLatin1String("--answer"))
            approve = value != QLatin1String("dismiss");
    }

    PromptingSecrets secrets(keyring, holdMs, approve);
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The object comes before the name, since calls can arrive as soon as the name is owned.
    // SubPath sends each path below "/" to this one object.
    if (!bus.registerVirtualObject(QStringLiteral("/"), &secrets, QDBusConnection::SubPath) ||
        !bus.registerService(QStringLiteral("org.freedesktop.secrets"))) {
        std::fprintf(stderr, "tessel-prompt-secrets: cannot own org.freedesktop.secrets\n");
        return 1;
    }

    // Commands, one a line.
    QByteArray input;
    QSocketNotifier stdinReady(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&stdinReady, &QSocketNotifier::activated, [&] {
        char buffer[256];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) {
            // A closed input stays readable, so the notifier would fire without end. The service
            // itself runs on.
            stdinReady.setEnabled(false);
            return;
        }
        input.append(buffer, got);
        qsizetype end;
        // A read can end inside a line or bring several: "app" and then "rove\nping\n" run as
        // "approve" and "ping". An unfinished rest waits in input for the next read.
        while ((end = input.indexOf('\n')) >= 0) {
            secrets.command(input.left(end).trimmed());
            input.remove(0, end + 1);
        }
    });
    say(QStringLiteral("ready"));
    return app.exec();
}
