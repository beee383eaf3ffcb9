#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace tessel {

// One generic-password item as the keychain sees it: found by service and account. The access group
// is kept by backends that model groups (the in-memory one); the Secret Service has none, so there it
// only selects nothing and the item is found by service and account alone.
struct KeychainItem
{
    QString service;
    QString account;
    std::optional<QString> accessGroup;
};

// What one keychain call answered. Statuses keep the keychain's own codes so that log lines read
// "OSStatus -25300" on every system.
struct KeychainResult
{
    int status = 0;
    QByteArray data;     // the value, for reads
    QString accessGroup; // the group the item lives in, for reads and adds (empty when none)
    [[nodiscard]] bool ok() const { return status == 0; }
};

// A store of items behind the Keychain facade. Calls are synchronous; implementations decide which
// thread really talks to the store.
class KeychainBackend
{
public:
    virtual ~KeychainBackend() = default;
    virtual KeychainResult read(const KeychainItem &item) = 0;
    // Adds a new item; -25299 when one with the same service, account (and group) exists.
    virtual KeychainResult add(const KeychainItem &item, const QByteArray &data, const QString &label) = 0;
    // Replaces the value of an existing item; -25300 when there is none.
    virtual int update(const KeychainItem &item, const QByteArray &data) = 0;
    virtual int remove(const KeychainItem &item) = 0;
    // False when the items vanish with the process (no secret service running).
    [[nodiscard]] virtual bool persistent() const = 0;
    [[nodiscard]] virtual QString name() const = 0;
};

// The process's keychain: generic-password items over the Secret Service (QtKeychain) when it is
// built in and a service answers, else an in-memory store that lives as long as the process.
// Every call is synchronous and safe from any thread; the Secret Service backend does its work on
// one worker thread with a time budget while the caller waits (no nested event loop). When the service
// must ask the person first (a keyring to unlock or to create), the call shows the service's prompt and
// waits for the answer, however long it takes; a dismissed prompt fails the call (a read answers
// `interactionNotAllowed`: the item may be there, out of reach), and so does a service that refuses the
// prompt, does not show it within the budget, or leaves the bus. A call that stops waiting (the GUI thread
// at its bound) takes its prompt away unless another call waits for it, and its write or removal does not
// run after it reported its failure. Once the person dismissed a prompt, no call shows another until they ask
// for the keyring again (`KeychainPrompts::askAgain`): each fails at once as the dismissed one did, and
// none writes or removes beside an item it cannot see. Only the GUI thread never waits past the budget. The
// GUI thread never waits on a store that blocks: it hands keychain work to `runOnWorker` and takes the answer
// back as a queued call. A blocking call made on the GUI thread anyway is a fault: it is counted,
// logged once, and asserted in debug builds.
namespace Keychain {
inline constexpr int success = 0;
inline constexpr int itemNotFound = -25300;          // errSecItemNotFound
inline constexpr int duplicateItem = -25299;         // errSecDuplicateItem
inline constexpr int interactionNotAllowed = -25308; // errSecInteractionNotAllowed
// How long a call may wait for each of its questions to the secret service before it reads as absent:
// the budget starts again with each question. The time a prompt of the service is on screen does not
// count: the budget starts again once the person answered.
inline constexpr int budgetMs = 5000;

KeychainResult read(const KeychainItem &item);
KeychainResult add(const KeychainItem &item, const QByteArray &data, const QString &label = {});
int update(const KeychainItem &item, const QByteArray &data);
int remove(const KeychainItem &item);
[[nodiscard]] bool persistent();
[[nodiscard]] QString backendName();

// True once the store in use is known to be the in-memory one, which forgets with the process (no
// secret service runs). Never waits: false before the first call picked the store.
[[nodiscard]] bool memoryOnly();
// True unless the store in use is known to answer at once (the in-memory one); before the first call
// picks the store it is not known, so true. Never waits itself.
[[nodiscard]] bool mayBlock();
// Runs `work` on the keychain's own worker thread ("tessel.keychain.calls"), one item at a time in
// order of submission. The work calls the functions above synchronously there.
void runOnWorker(std::function<void()> work);
// Runs `work` where keychain calls may be made, then `then` on the GUI thread: both at once, in this
// call, when the store answers at once; else `work` on the worker and `then` queued back afterwards.
// `then` is dropped when the application is gone.
void runThen(std::function<void()> work, std::function<void()> then);
// How long the quit waits for the secret service to take its prompt away.
inline constexpr int quitDismissMs = 1000;
// At the process's end: the keyring prompt this process asked the secret service to show is dismissed,
// so that no dialog outlives the program holding the keyboard and pointer, and none is shown after it.
// Waits for the service at most `quitDismissMs`. From the quit sequence; any thread.
void dismissPromptAtQuit();
// Calls that reached a blocking (persistent) store from the GUI thread since the process started.
[[nodiscard]] int guiThreadCalls();
// While one lives, a blocking call on the GUI thread is still counted and logged but not asserted:
// for tests that make such calls on purpose, to count them or to talk to a real service from their
// own thread. The program never makes one. Any thread; they nest.
class GuiThreadAllowance
{
public:
    GuiThreadAllowance();
    ~GuiThreadAllowance();
    GuiThreadAllowance(const GuiThreadAllowance &) = delete;
    GuiThreadAllowance &operator=(const GuiThreadAllowance &) = delete;
};

// The backend in use; the first call picks the default one. Tests install their own.
std::shared_ptr<KeychainBackend> backend();
void setBackend(std::shared_ptr<KeychainBackend> backend);
// The Secret Service backend when built in and a service answers on the session bus, else nothing.
std::shared_ptr<KeychainBackend> secretServiceBackend();
} // namespace Keychain

} // namespace tessel
