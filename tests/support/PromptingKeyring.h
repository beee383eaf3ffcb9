#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace tessel::test {

// The secret service whose keyring asks the person (tests/support/prompt-secrets), run beside a test in
// the test's own D-Bus session: started with its arguments, its lines read as they come, told to approve
// or dismiss its open prompts or to lock its keyring. Owned by the test on the main thread; the process
// ends with the object.
class PromptingKeyring
{
public:
    // `program` is the stand-in's path (TESSEL_PROMPT_SECRETS); `arguments` its options.
    PromptingKeyring(const QString &program, const QStringList &arguments);
    ~PromptingKeyring();
    PromptingKeyring(const PromptingKeyring &) = delete;
    PromptingKeyring &operator=(const PromptingKeyring &) = delete;

    // Starts it and waits until it owns the service's name; false when it did not.
    bool start();
    // Starts it and makes it the program's keychain; false when it did not start or is not the one used.
    bool startAsTheKeychain();
    // Locks its keyring and waits until it says so; false when it did not in time.
    bool lock();
    // Waits, turning the event loop, for the next line not yet taken that starts with `prefix`, and takes
    // it; empty when none came within `timeoutMs`.
    QString takeLine(const QString &prefix, int timeoutMs);
    // Every line it printed so far.
    [[nodiscard]] QStringList lines();
    // How many of the lines it printed before now start with `prefix` (it is asked for a line of its own
    // and answers after all of those); -1 when it does not answer.
    [[nodiscard]] qsizetype count(const QString &prefix);
    // "approve", "dismiss", "lock", "ping" or "delay <method> <ms>".
    void send(const QByteArray &command);
    // Ends it at once, as a service that crashes.
    void kill();

private:
    void readLines();

    QProcess m_process;
    QStringList m_lines;
    qsizetype m_taken = 0;
    QByteArray m_partial;
};

} // namespace tessel::test
