#include "platform/SecretUnlock.h"

#include "platform/KeychainPrompts.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QMap>
#include <QMutex>

#include <atomic>

namespace tessel {

namespace {
const QString secretUnlockName = QStringLiteral("org.freedesktop.secrets");
const QString secretUnlockServicePath = QStringLiteral("/org/freedesktop/secrets");
const QString secretUnlockServiceInterface = QStringLiteral("org.freedesktop.Secret.Service");
const QString secretUnlockCollectionInterface = QStringLiteral("org.freedesktop.Secret.Collection");
const QString secretUnlockPromptInterface = QStringLiteral("org.freedesktop.Secret.Prompt");
const QString secretUnlockNoObject = QStringLiteral("/");

// The keychain library files its items under these attributes: "server" is the service, "user" the
// account.
QMap<QString, QString> secretUnlockAttributes(const QString &service, const QString &account)
{
    return {{QStringLiteral("server"), service}, {QStringLiteral("user"), account}};
}

QList<QDBusObjectPath> secretUnlockPaths(const QVariant &value)
{
    return qdbus_cast<QList<QDBusObjectPath>>(value);
}

// The jobs' unlocks, one at a time, so that the person meets one prompt however many jobs find the
// keyring locked. On the keychain's worker thread only.
struct SecretUnlockTurns
{
    SecretUnlock *running = nullptr;
    bool open = false;
    QList<SecretUnlock *> waiting;
};
SecretUnlockTurns &secretUnlockTurns()
{
    static SecretUnlockTurns turns;
    return turns;
}

// The prompt this process asked the service to show and has not seen answered, for the quit to dismiss
// from the main thread; and whether the quit has begun, after which nothing more is shown or answered.
struct SecretUnlockShown
{
    QMutex mutex;
    QString prompt;
};
SecretUnlockShown &secretUnlockShown()
{
    static SecretUnlockShown shown;
    return shown;
}
std::atomic<bool> secretUnlockQuitting{false};

// Notes the prompt about to be asked for; false once the quit has begun, when none may be. Under the lock
// the quit takes, so that a prompt is either seen by the quit or never asked for.
bool secretUnlockNoteShown(const QString &prompt)
{
    SecretUnlockShown &shown = secretUnlockShown();
    QMutexLocker lock(&shown.mutex);
    if (secretUnlockQuitting) return false;
    shown.prompt = prompt;
    return true;
}

QDBusMessage secretUnlockDismissal(const QString &prompt)
{
    QDBusMessage call = QDBusMessage::createMethodCall(secretUnlockName, prompt, secretUnlockPromptInterface,
                                                       QStringLiteral("Dismiss"));
    // A service that has gone took its prompt with it: none is started to be told.
    call.setAutoStartService(false);
    return call;
}
} // namespace

SecretUnlock::SecretUnlock(Need need, QString service, QString account, int callTimeoutMs, Hooks hooks)
    : m_need(need), m_service(std::move(service)), m_account(std::move(account)),
      m_callTimeoutMs(callTimeoutMs), m_hooks(std::move(hooks))
{
}

SecretUnlock *SecretUnlock::start(Need need, const QString &service, const QString &account,
                                  int callTimeoutMs, Hooks hooks)
{
    static const QMetaType attributesType = qDBusRegisterMetaType<QMap<QString, QString>>();
    Q_UNUSED(attributesType);
    auto *unlock = new SecretUnlock(need, service, account, callTimeoutMs, std::move(hooks));
    SecretUnlockTurns &turns = secretUnlockTurns();
    if (turns.running) {
        turns.waiting.append(unlock);
        if (turns.open) unlock->waitingBehind(true);
        return unlock;
    }
    turns.running = unlock;
    unlock->begin();
    return unlock;
}

void SecretUnlock::callerGone()
{
    if (m_finished || m_callerGone) return;
    m_callerGone = true;
    SecretUnlockTurns &turns = secretUnlockTurns();
    if (turns.running == this) return dismissUnwanted();
    // Waiting its turn: it leaves the queue, and the prompt it waited behind may be nobody's now.
    turns.waiting.removeOne(this);
    finish(Outcome::gaveUp);
    if (turns.running) turns.running->dismissUnwanted();
}

void SecretUnlock::dismissUnwanted()
{
    // Before its prompt this job asks on, and stops at the prompt (`show`); while others wait behind
    // the prompt, their answer is still wanted.
    if (m_finished || !m_callerGone || m_prompt.isEmpty() || !secretUnlockTurns().waiting.isEmpty()) return;
    dismiss(m_prompt);
    finish(Outcome::gaveUp);
}

void SecretUnlock::dismiss(const QString &prompt)
{
    // Sent, not waited for: the service takes the prompt away whether or not anyone reads its answer.
    (void)QDBusConnection::sessionBus().asyncCall(secretUnlockDismissal(prompt), m_callTimeoutMs);
}

bool SecretUnlock::dismissAtQuit(int timeoutMs)
{
    QString prompt;
    {
        SecretUnlockShown &shown = secretUnlockShown();
        QMutexLocker lock(&shown.mutex);
        secretUnlockQuitting = true;
        prompt = std::exchange(shown.prompt, QString());
    }
    if (prompt.isEmpty()) return false;
    const QDBusMessage reply =
        QDBusConnection::sessionBus().call(secretUnlockDismissal(prompt), QDBus::Block, timeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage;
}

void SecretUnlock::begin()
{
    if (m_need == Need::items)
        searchItems();
    else
        readDefaultAlias();
}

void SecretUnlock::waitingBehind(bool open)
{
    if (m_behindOpen == open) return;
    m_behindOpen = open;
    if (m_hooks.prompting) m_hooks.prompting(open);
}

void SecretUnlock::ask(const QString &path, const QString &interface, const QString &method,
                       const QList<QVariant> &arguments,
                       std::function<void(const QList<QVariant> &reply)> then)
{
    QDBusMessage call = QDBusMessage::createMethodCall(secretUnlockName, path, interface, method);
    call.setArguments(arguments);
    restartBudgets();
    auto *watcher =
        new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call, m_callTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, then = std::move(then)](QDBusPendingCallWatcher *answered) {
                answered->deleteLater();
                const QDBusMessage reply = answered->reply();
                if (reply.type() != QDBusMessage::ReplyMessage) {
                    finish(Outcome::goOn);
                    return;
                }
                then(reply.arguments());
            });
}

void SecretUnlock::restartBudgets()
{
    // Each question has a budget of its own, for this job and for those waiting their turn behind it.
    if (m_hooks.asking) m_hooks.asking();
    for (SecretUnlock *waiting : std::as_const(secretUnlockTurns().waiting))
        if (waiting->m_hooks.asking) waiting->m_hooks.asking();
}

void SecretUnlock::searchItems()
{
    ask(secretUnlockServicePath, secretUnlockServiceInterface, QStringLiteral("SearchItems"),
        {QVariant::fromValue(secretUnlockAttributes(m_service, m_account))},
        [this](const QList<QVariant> &reply) {
            if (reply.size() < 2) return finish(Outcome::goOn);
            const QList<QDBusObjectPath> locked = secretUnlockPaths(reply.at(1));
            // An unlocked copy is what the job reads; only locked copies alone need the person.
            if (!secretUnlockPaths(reply.at(0)).isEmpty() || locked.isEmpty()) return finish(Outcome::goOn);
            unlock(locked);
        });
}

void SecretUnlock::readDefaultAlias()
{
    ask(secretUnlockServicePath, secretUnlockServiceInterface, QStringLiteral("ReadAlias"),
        {QStringLiteral("default")}, [this](const QList<QVariant> &reply) {
            if (reply.isEmpty()) return finish(Outcome::goOn);
            const QString collection = reply.constFirst().value<QDBusObjectPath>().path();
            if (collection.isEmpty() || collection == secretUnlockNoObject)
                createDefaultKeyring();
            else
                askLocked(collection);
        });
}

void SecretUnlock::askLocked(const QString &collection)
{
    ask(collection, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
        {secretUnlockCollectionInterface, QStringLiteral("Locked")},
        [this, collection](const QList<QVariant> &reply) {
            if (reply.isEmpty() || !reply.constFirst().value<QDBusVariant>().variant().toBool())
                return finish(Outcome::goOn);
            unlock({QDBusObjectPath(collection)});
        });
}

void SecretUnlock::createDefaultKeyring()
{
    // The name the keychain library gives the keyring it would create itself.
    const QVariantMap properties{
        {QStringLiteral("org.freedesktop.Secret.Collection.Label"), QStringLiteral("Default keyring")}};
    ask(secretUnlockServicePath, secretUnlockServiceInterface, QStringLiteral("CreateCollection"),
        {properties, QStringLiteral("default")}, [this](const QList<QVariant> &reply) {
            if (reply.size() < 2) return finish(Outcome::goOn);
            // Its prompt asks for the new keyring's password, not to unlock one.
            m_creates = true;
            promptOrGoOn(reply.at(1).value<QDBusObjectPath>());
        });
}

void SecretUnlock::unlock(const QList<QDBusObjectPath> &objects)
{
    ask(secretUnlockServicePath, secretUnlockServiceInterface, QStringLiteral("Unlock"),
        {QVariant::fromValue(objects)}, [this](const QList<QVariant> &reply) {
            if (reply.size() < 2) return finish(Outcome::goOn);
            m_creates = false;
            promptOrGoOn(reply.at(1).value<QDBusObjectPath>());
        });
}

void SecretUnlock::promptOrGoOn(const QDBusObjectPath &prompt)
{
    if (prompt.path().isEmpty() || prompt.path() == secretUnlockNoObject) return finish(Outcome::goOn);
    show(prompt.path());
}

void SecretUnlock::show(const QString &prompt)
{
    // Nobody waits for the answer any more.
    if (m_callerGone && secretUnlockTurns().waiting.isEmpty()) return finish(Outcome::gaveUp);
    // The person dismissed the last prompt: they are not asked again until they ask themselves.
    if (!KeychainPrompts::mayAsk()) return finish(Outcome::dismissed);
    m_prompt = prompt;
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Listen before asking, so that an answer given at once is not missed; and watch the service, whose
    // prompt ends with it.
    // Without the answer to listen for, the prompt is left to the job, which shows it itself.
    if (!bus.connect(secretUnlockName, prompt, secretUnlockPromptInterface, QStringLiteral("Completed"), this,
                     SLOT(completed(bool, QDBusVariant)))) {
        m_prompt.clear();
        return finish(Outcome::goOn);
    }
    m_owner = new QDBusServiceWatcher(secretUnlockName, bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(m_owner, &QDBusServiceWatcher::serviceOwnerChanged, this, [this] { finish(Outcome::gone); });

    // No window of ours to put the prompt over: the service shows it on its own.
    QDBusMessage call = QDBusMessage::createMethodCall(secretUnlockName, prompt, secretUnlockPromptInterface,
                                                       QStringLiteral("Prompt"));
    call.setArguments({QString()});
    // The process is ending: nothing more goes on screen, and the caller is left waiting as the process
    // ends around it.
    if (!secretUnlockNoteShown(prompt)) return;
    // This question has its budget too, and its caller waits as long as for any other.
    restartBudgets();
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, m_callTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *answered) {
        answered->deleteLater();
        if (m_finished || secretUnlockQuitting) return;
        // Refused, or not answered in time: a service that shows the prompt late takes it away again,
        // since the job fails now.
        if (answered->reply().type() != QDBusMessage::ReplyMessage) {
            dismiss(m_prompt);
            return finish(Outcome::refused);
        }
        m_open = true;
        if (m_hooks.prompting) m_hooks.prompting(true);
        SecretUnlockTurns &turns = secretUnlockTurns();
        turns.open = true;
        KeychainPrompts::noteOpen(true, m_creates);
        for (SecretUnlock *waiting : std::as_const(turns.waiting))
            waiting->waitingBehind(true);
    });
}

void SecretUnlock::completed(bool dismissed, const QDBusVariant &result)
{
    Q_UNUSED(result);
    // At the process's end the answer, the quit's own dismissal included, is nobody's.
    if (m_finished || secretUnlockQuitting) return;
    if (m_open && m_hooks.prompting) m_hooks.prompting(false);
    m_open = false;
    if (dismissed) KeychainPrompts::noteDismissed();
    finish(dismissed ? Outcome::dismissed : Outcome::goOn);
}

void SecretUnlock::finish(Outcome outcome)
{
    if (m_finished) return;
    m_finished = true;
    if (!m_prompt.isEmpty()) {
        SecretUnlockShown &shown = secretUnlockShown();
        {
            QMutexLocker lock(&shown.mutex);
            if (shown.prompt == m_prompt) shown.prompt.clear();
        }
        QDBusConnection::sessionBus().disconnect(secretUnlockName, m_prompt, secretUnlockPromptInterface,
                                                 QStringLiteral("Completed"), this,
                                                 SLOT(completed(bool, QDBusVariant)));
    }
    if (m_owner) m_owner->disconnect(this);
    // The prompt is closed before anyone hears how it ended: a caller that looks at once sees it so.
    SecretUnlockTurns &turns = secretUnlockTurns();
    if (turns.running == this) {
        if (turns.open) KeychainPrompts::noteOpen(false);
        turns.open = false;
    }
    if (m_hooks.done) m_hooks.done(outcome);
    deleteLater();

    // The next job's turn: it looks afresh, so a keyring the person just unlocked asks nothing more, and
    // one they declined fails it at its prompt.
    if (turns.running != this) return;
    turns.running = turns.waiting.isEmpty() ? nullptr : turns.waiting.takeFirst();
    for (SecretUnlock *waiting : std::as_const(turns.waiting))
        waiting->waitingBehind(false);
    if (!turns.running) return;
    turns.running->waitingBehind(false);
    turns.running->begin();
}

} // namespace tessel
