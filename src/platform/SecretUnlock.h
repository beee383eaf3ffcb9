#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class QDBusObjectPath;
class QDBusPendingCallWatcher;
class QDBusServiceWatcher;
class QDBusVariant;

namespace tessel {

// Readies the Secret Service for one keychain job, so that the job meets no prompt of its own: before a
// read or a delete it unlocks the locked items the job will look for; before a write it creates or
// unlocks the default keyring the write goes to. When the service answers with a prompt (the keyring's
// password, a new keyring's password), this shows it and waits for the person's answer for as long as
// it takes; the answer, the service refusing to show it, or the service leaving the bus ends the wait.
// Every question before the prompt is bounded by `callTimeoutMs`; one that fails or times out leaves the
// job to find out for itself, as it would without this step. The question that puts the prompt on screen
// has that budget too: one the service does not answer in time fails the job, and its prompt is dismissed,
// so that a slow service shows no dialog after the failure was reported.
//
// The person is asked once: while a prompt is open, every other job's unlock waits for its answer and
// then looks again (an unlocked keyring asks nothing more); once the person dismissed a prompt, no
// further one is shown until they ask for the keyring again (`KeychainPrompts`), and the job fails as
// the dismissed one did. A prompt that no caller waits for any more (each gave up) is dismissed too, and
// an answer that comes anyway runs no job: its caller has already reported the failure.
//
// Lives on the keychain's worker thread, whose event loop carries the replies and the prompt's signal:
// `start` is called there, the hooks run there, and the object deletes itself after its one `done`.
class SecretUnlock : public QObject
{
    Q_OBJECT
public:
    // What the job is about to touch.
    enum class Need { items, defaultKeyring };
    enum class Outcome {
        goOn,      // nothing to ask, the person allowed it, or the service could not say: run the job
        dismissed, // the person dismissed the prompt
        refused,   // the service would not show its prompt
        gone,      // the service left the bus while its prompt was open
        gaveUp,    // the caller stopped waiting; a prompt shown for it alone was dismissed
    };
    struct Hooks
    {
        // A question goes to the service: the caller's time budget starts again.
        std::function<void()> asking;
        // True once a prompt is on screen (this job's, or another's it waits behind), false when the
        // person answered it.
        std::function<void(bool open)> prompting;
        std::function<void(Outcome outcome)> done;
    };

    // `service` and `account` name the item for `Need::items`. The unlock lives until its `done`; the
    // caller may keep it in a `QPointer` to tell it `callerGone`.
    static SecretUnlock *start(Need need, const QString &service, const QString &account, int callTimeoutMs,
                               Hooks hooks);
    // The caller stopped waiting for the answer: nothing more is asked for it, and its prompt is dismissed
    // unless another caller waits for it. On the keychain's worker thread.
    void callerGone();

    // At the process's end: dismisses the prompt this process asked the service to show (on screen, or
    // asked for and not yet answered), waiting at most `timeoutMs` for the service, and shows none after
    // it. A caller waiting for a prompt is left waiting, as the process ends. Any thread; true when a
    // prompt was dismissed.
    static bool dismissAtQuit(int timeoutMs);

private slots:
    void completed(bool dismissed, const QDBusVariant &result);

private:
    SecretUnlock(Need need, QString service, QString account, int callTimeoutMs, Hooks hooks);

    // Runs the steps the job needs, from the first; again after a prompt it waited behind.
    void begin();
    // Tells this job, waiting its turn, that a prompt went on screen or away.
    void waitingBehind(bool open);
    void searchItems();
    void readDefaultAlias();
    void askLocked(const QString &collection);
    void createDefaultKeyring();
    void unlock(const QList<QDBusObjectPath> &objects);
    // Takes the prompt path a method answered with: "/" needs nothing, any other is shown.
    void promptOrGoOn(const QDBusObjectPath &prompt);
    void show(const QString &prompt);
    // Tells the service to take `prompt` off the screen; the answer is not waited for.
    void dismiss(const QString &prompt);
    // Dismisses this job's prompt once no caller waits for it.
    void dismissUnwanted();
    // Restarts the time budget of this job's caller and of those waiting their turn behind it.
    void restartBudgets();
    void finish(Outcome outcome);
    // Sends a call to the service and hands its reply to `then`; an error or a timeout goes on without
    // calling it.
    void ask(const QString &path, const QString &interface, const QString &method,
             const QList<QVariant> &arguments, std::function<void(const QList<QVariant> &reply)> then);

    Need m_need;
    QString m_service;
    QString m_account;
    int m_callTimeoutMs;
    Hooks m_hooks;
    // Waiting behind another job's prompt, told that it is open.
    bool m_behindOpen = false;
    QString m_prompt;
    // The prompt asks for the password of a new keyring, not to unlock one.
    bool m_creates = false;
    bool m_open = false;
    bool m_finished = false;
    bool m_callerGone = false;
    QDBusServiceWatcher *m_owner = nullptr;
};

} // namespace tessel
