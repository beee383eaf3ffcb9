#include "platform/Keychain.h"

#include "platform/Guarded.h"
#include "platform/MemoryKeychain.h"
#include "platform/SecretItemLabel.h"
#include "platform/SecretUnlock.h"
#include "platform/SerialQueue.h"
#include "platform/SystemLog.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QMutex>
#include <QPointer>
#include <QThread>
#include <QWaitCondition>

#include <atomic>

#ifdef TESSEL_HAVE_KEYCHAIN
#include <qt6keychain/keychain.h>
#endif

namespace tessel {

namespace {

Guarded<std::shared_ptr<KeychainBackend>> &keychainBackendSlot()
{
    static Guarded<std::shared_ptr<KeychainBackend>> slot;
    return slot;
}

#ifdef TESSEL_HAVE_KEYCHAIN

constexpr int keychainBudgetMs = Keychain::budgetMs;
// A worker's question that the service leaves unanswered ends at the budget, and the worker goes on
// without it; the caller waits this much longer than the budget, so that the worker's own ending, not
// the caller's, decides what comes of it.
constexpr int keychainCallerWaitMs = keychainBudgetMs + 2000;
constexpr int keychainNotAvailable = -25291; // errSecNotAvailable

// QtKeychain over the Secret Service. Its jobs are asynchronous and need an event loop, so they all run
// on one worker thread; the caller blocks for at most the time budget after each question the worker
// sends. Before each job the worker makes sure the job meets no prompt of its own (`SecretUnlock`): a
// prompt the service needs is shown from there, and while it is open the caller waits for the person's
// answer instead of the budget, unless the caller is the GUI thread, which keeps its bound. A caller that
// stops waiting tells the worker: its prompt goes, and its job does not run after the failure it
// reported. The service has no access groups: items are found by service and account, and reads give no
// group.
class SecretServiceKeychain : public KeychainBackend
{
public:
    SecretServiceKeychain() = default;

    KeychainResult read(const KeychainItem &item) override
    {
        const Outcome out = run(Op::Read, item, {});
        if (out.error == QKeychain::NoError && !out.data.isEmpty()) return {Keychain::success, out.data, {}};
        // A keyring the person left locked holds what it holds: the item is there, out of reach.
        if (out.error == QKeychain::AccessDeniedByUser) return {Keychain::interactionNotAllowed, {}, {}};
        // Not found, refused or silent: the item reads as absent.
        return {Keychain::itemNotFound, {}, {}};
    }

    KeychainResult add(const KeychainItem &item, const QByteArray &data, const QString &label) override
    {
        const KeychainResult existing = read(item);
        if (existing.ok()) return {Keychain::duplicateItem, {}, {}};
        // An item that may be in the locked keyring is not written beside it.
        if (existing.status == Keychain::interactionNotAllowed) return {existing.status, {}, {}};
        const Outcome out = run(Op::Write, item, data);
        // The item is written; its label is only how a keyring manager lists it, so a label the service
        // does not take leaves the write as done.
        if (out.error == QKeychain::NoError && !label.isEmpty())
            SecretItemLabel::apply(item.service, item.account, label, keychainBudgetMs);
        return {statusOf(out.error), {}, {}};
    }

    int update(const KeychainItem &item, const QByteArray &data) override
    {
        const int found = read(item).status;
        if (found != Keychain::success) return found;
        return statusOf(run(Op::Write, item, data).error);
    }

    int remove(const KeychainItem &item) override
    {
        // The service answers a delete of nothing as done; the keychain's answer is "not found". An item in
        // the locked keyring stays.
        const int found = read(item).status;
        if (found != Keychain::success) return found;
        const Outcome out = run(Op::Delete, item, {});
        if (out.error == QKeychain::EntryNotFound) return Keychain::itemNotFound;
        return statusOf(out.error);
    }

    [[nodiscard]] bool persistent() const override { return true; }
    [[nodiscard]] QString name() const override { return QStringLiteral("secret-service"); }

private:
    enum class Op { Read, Write, Delete };
    struct Outcome
    {
        QKeychain::Error error = QKeychain::OtherError;
        QByteArray data;
    };
    // One call, shared by the caller that waits and the worker that answers.
    struct Pending
    {
        QMutex mutex;
        QWaitCondition changed;
        bool finished = false;
        // When the caller stops waiting: a budget from the last question to the service; forever while a
        // prompt is open.
        QDeadlineTimer deadline{keychainCallerWaitMs};
        bool open = false;
        // The caller stopped waiting and reported a failure.
        bool abandoned = false;
        Outcome outcome;
        // The unlock that readies the job. On the worker thread only.
        QPointer<SecretUnlock> unlock;

        void asking()
        {
            QMutexLocker lock(&mutex);
            if (open) return;
            deadline = QDeadlineTimer(keychainCallerWaitMs);
            changed.wakeAll();
        }
        void prompting(bool nowOpen)
        {
            QMutexLocker lock(&mutex);
            open = nowOpen;
            deadline = open ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(keychainCallerWaitMs);
            changed.wakeAll();
        }
        void finish(Outcome answer)
        {
            QMutexLocker lock(&mutex);
            if (finished) return;
            outcome = std::move(answer);
            finished = true;
            changed.wakeAll();
        }
        [[nodiscard]] bool callerGone()
        {
            QMutexLocker lock(&mutex);
            return abandoned;
        }
        // The outcome, or nothing once the deadline (or, for the GUI thread, the plain budget) passed:
        // the caller gives up.
        std::optional<Outcome> wait(bool guiThread)
        {
            const QDeadlineTimer guiBound(keychainBudgetMs);
            QMutexLocker lock(&mutex);
            for (;;) {
                if (finished) return outcome;
                const QDeadlineTimer until = guiThread ? guiBound : deadline;
                if (until.hasExpired()) {
                    abandoned = true;
                    return std::nullopt;
                }
                changed.wait(&mutex, until);
            }
        }
    };

    static int statusOf(QKeychain::Error error)
    {
        switch (error) {
        case QKeychain::NoError:
            return Keychain::success;
        case QKeychain::EntryNotFound:
            return Keychain::itemNotFound;
        case QKeychain::AccessDenied:
        case QKeychain::AccessDeniedByUser:
            return Keychain::interactionNotAllowed;
        default:
            return keychainNotAvailable;
        }
    }

    Outcome run(Op op, const KeychainItem &item, const QByteArray &data)
    {
        auto pending = std::make_shared<Pending>();
        QMetaObject::invokeMethod(keychainWorker(), [pending, op, item, data] {
            SecretUnlock::Hooks hooks;
            hooks.asking = [pending] { pending->asking(); };
            hooks.prompting = [pending](bool open) { pending->prompting(open); };
            hooks.done = [pending, op, item, data](SecretUnlock::Outcome outcome) {
                switch (outcome) {
                case SecretUnlock::Outcome::goOn:
                    // A job whose caller gave up is not run: its failure has been reported.
                    if (!pending->callerGone()) startJob(pending, op, item, data);
                    return;
                case SecretUnlock::Outcome::dismissed:
                    pending->finish({QKeychain::AccessDeniedByUser, {}});
                    return;
                case SecretUnlock::Outcome::refused:
                case SecretUnlock::Outcome::gone:
                case SecretUnlock::Outcome::gaveUp:
                    pending->finish({QKeychain::OtherError, {}});
                    return;
                }
            };
            pending->unlock = SecretUnlock::start(
                op == Op::Write ? SecretUnlock::Need::defaultKeyring : SecretUnlock::Need::items,
                item.service, item.account, keychainBudgetMs, std::move(hooks));
        });
        QCoreApplication *app = QCoreApplication::instance();
        if (std::optional<Outcome> answered = pending->wait(app && QThread::currentThread() == app->thread()))
            return *answered;
        QMetaObject::invokeMethod(keychainWorker(), [pending] {
            if (pending->unlock) pending->unlock->callerGone();
        });
        return {QKeychain::OtherError, {}};
    }

    // On the worker thread.
    static void startJob(const std::shared_ptr<Pending> &pending, Op op, const KeychainItem &item,
                         const QByteArray &data)
    {
        QKeychain::Job *job = nullptr;
        if (op == Op::Read) {
            job = new QKeychain::ReadPasswordJob(item.service);
        } else if (op == Op::Write) {
            auto *write = new QKeychain::WritePasswordJob(item.service);
            write->setBinaryData(data);
            job = write;
        } else {
            job = new QKeychain::DeletePasswordJob(item.service);
        }
        job->setAutoDelete(true);
        job->setInsecureFallback(false);
        job->setKey(item.account);
        // The job's own questions to the service have a budget of their own.
        pending->asking();
        QObject::connect(job, &QKeychain::Job::finished, job, [pending, op](QKeychain::Job *finished) {
            Outcome outcome{finished->error(), {}};
            if (op == Op::Read && finished->error() == QKeychain::NoError)
                outcome.data = static_cast<QKeychain::ReadPasswordJob *>(finished)->binaryData();
            pending->finish(std::move(outcome));
        });
        job->start();
    }

    // QtKeychain keeps one job queue for the process, bound to the thread of its first job, so every
    // backend instance hands its jobs to the same worker thread, kept for the life of the process.
    static QObject *keychainWorker()
    {
        static QObject *worker = [] {
            auto *thread = new QThread;
            thread->setObjectName(QStringLiteral("tessel.keychain"));
            auto *context = new QObject;
            context->moveToThread(thread);
            thread->start();
            return context;
        }();
        return worker;
    }
};

bool keychainSecretServiceRuns()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()) return false;
    const QString name = QStringLiteral("org.freedesktop.secrets");
    if (bus.interface()->isServiceRegistered(name).value()) return true;
    const QStringList activatable = bus.interface()->activatableServiceNames().value();
    return activatable.contains(name);
}

#endif

} // namespace

std::shared_ptr<KeychainBackend> Keychain::secretServiceBackend()
{
#ifdef TESSEL_HAVE_KEYCHAIN
    if (keychainSecretServiceRuns()) return std::make_shared<SecretServiceKeychain>();
#endif
    return nullptr;
}

std::shared_ptr<KeychainBackend> Keychain::backend()
{
    return keychainBackendSlot().with([](std::shared_ptr<KeychainBackend> &slot) {
        if (!slot) {
            slot = secretServiceBackend();
            if (!slot) slot = std::make_shared<MemoryKeychain>();
        }
        return slot;
    });
}

void Keychain::setBackend(std::shared_ptr<KeychainBackend> backend)
{
    keychainBackendSlot().set(std::move(backend));
}

namespace {
std::atomic<int> keychainGuiCalls{0};
std::atomic<int> keychainGuiAllowances{0};

// The backend for one call; notes a call that would make the GUI thread wait on the store.
std::shared_ptr<KeychainBackend> keychainBackendFor(const char *operation, const KeychainItem &item)
{
    QCoreApplication *app = QCoreApplication::instance();
    const bool guiThread = app && QThread::currentThread() == app->thread();
    std::shared_ptr<KeychainBackend> chosen = Keychain::backend();
    if (guiThread && chosen->persistent()) {
        if (keychainGuiCalls.fetch_add(1) == 0)
            SystemLog::write(QStringLiteral("keychain: %1 of %2/%3 blocked the GUI thread")
                                 .arg(QLatin1String(operation), item.service, item.account));
        Q_ASSERT_X(keychainGuiAllowances.load() > 0, "Keychain",
                   "a blocking keychain call on the GUI thread; use Keychain::runOnWorker");
    }
    return chosen;
}
} // namespace

KeychainResult Keychain::read(const KeychainItem &item)
{
    return keychainBackendFor("read", item)->read(item);
}
KeychainResult Keychain::add(const KeychainItem &item, const QByteArray &data, const QString &label)
{
    return keychainBackendFor("add", item)->add(item, data, label);
}
int Keychain::update(const KeychainItem &item, const QByteArray &data)
{
    return keychainBackendFor("update", item)->update(item, data);
}
int Keychain::remove(const KeychainItem &item)
{
    return keychainBackendFor("remove", item)->remove(item);
}

bool Keychain::memoryOnly()
{
    return !mayBlock();
}

bool Keychain::mayBlock()
{
    return keychainBackendSlot().with(
        [](std::shared_ptr<KeychainBackend> &slot) { return !slot || slot->persistent(); });
}

void Keychain::runOnWorker(std::function<void()> work)
{
    static SerialQueue *queue = new SerialQueue(QStringLiteral("tessel.keychain.calls"));
    queue->async(std::move(work));
}

void Keychain::runThen(std::function<void()> work, std::function<void()> then)
{
    if (!mayBlock()) {
        if (work) work();
        if (then) then();
        return;
    }
    runOnWorker([work = std::move(work), then = std::move(then)] {
        if (work) work();
        QCoreApplication *app = QCoreApplication::instance();
        if (!app || !then) return;
        QMetaObject::invokeMethod(app, then, Qt::QueuedConnection);
    });
}

void Keychain::dismissPromptAtQuit()
{
    if (SecretUnlock::dismissAtQuit(quitDismissMs))
        SystemLog::write(QStringLiteral("keychain: the keyring's prompt was dismissed at quit"));
}

int Keychain::guiThreadCalls()
{
    return keychainGuiCalls.load();
}
Keychain::GuiThreadAllowance::GuiThreadAllowance()
{
    keychainGuiAllowances.fetch_add(1);
}
Keychain::GuiThreadAllowance::~GuiThreadAllowance()
{
    keychainGuiAllowances.fetch_sub(1);
}
bool Keychain::persistent()
{
    return backend()->persistent();
}
QString Keychain::backendName()
{
    return backend()->name();
}

} // namespace tessel
