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
    // Waits, turning the event loop, for the next line not yet taken that starts with `prefix`, and takes
    // it; empty when none came within `timeoutMs`.
    QString takeLine(const QString &prefix, int timeoutMs);
    // Every line it printed so far.
    [[nodiscard]] QStringList lines();
    // "approve", "dismiss" or "lock".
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
