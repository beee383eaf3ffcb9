/*
 * Drives a helper process through lines on its standard input and output. Output gathers in
 * `m_partial`, whole lines move to `m_lines`, which keeps them all, and `m_taken` marks how far
 * `takeLine` has come. `start` has to succeed before the commands can be answered.
 */
#include "support/PromptingKeyring.h"

#include "platform/Keychain.h"
#include "support/TestWaits.h"

#include <QTest>

namespace tessel::test {

PromptingKeyring::PromptingKeyring(const QString &program, const QStringList &arguments)
{
    m_process.setProgram(program);
    m_process.setArguments(arguments);
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] { readLines(); });
}

PromptingKeyring::~PromptingKeyring()
{
    kill();
}

bool PromptingKeyring::start()
{
    m_process.start();
    if (!m_process.waitForStarted(tessel::test::mustComeMs)) return false;
    return !takeLine(QStringLiteral("ready"), 20000).isEmpty();
}

bool PromptingKeyring::startAsTheKeychain()
{
    if (!start()) return false;
    // Switched only after "ready", when the service can be reached.
    Keychain::setBackend(Keychain::secretServiceBackend());
    return Keychain::backendName() == QLatin1String("secret-service");
}

bool PromptingKeyring::lock()
{
    send("lock");
    return !takeLine(QStringLiteral("locked"), tessel::test::mustComeMs).isEmpty();
}

void PromptingKeyring::readLines()
{
    m_partial += m_process.readAllStandardOutput();
    qsizetype end;
    // Output may arrive in pieces: "rea" waits in `m_partial` until "dy\n" completes the line.
    while ((end = m_partial.indexOf('\n')) >= 0) {
        m_lines << QString::fromUtf8(m_partial.left(end));
        m_partial.remove(0, end + 1);
    }
}

QString PromptingKeyring::takeLine(const QString &prefix, int timeoutMs)
{
    QString found;
    (void)QTest::qWaitFor(
        [&] {
            readLines();
            for (qsizetype i = m_taken; i < m_lines.size(); ++i) {
                if (m_lines.at(i).startsWith(prefix)) {
                    found = m_lines.at(i);
                    // Lines before the match are passed over for good: a match at index 1 sets
                    // `m_taken` to 2, and index 0 is not looked at again.
                    m_taken = i + 1;
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
    return found;
}

QStringList PromptingKeyring::lines()
{
    readLines();
    return m_lines;
}

qsizetype PromptingKeyring::count(const QString &prefix)
{
    // The "pong" proves that earlier output has been read. Waiting for it also moves `m_taken`
    // past lines not yet taken, so a later `takeLine` misses them; the count itself covers taken
    // lines too.
    send("ping");
    if (takeLine(QStringLiteral("pong"), tessel::test::mustComeMs).isEmpty()) return -1;
    qsizetype found = 0;
    for (const QString &line : std::as_const(m_lines))
        if (line.startsWith(prefix)) ++found;
    return found;
}

void PromptingKeyring::send(const QByteArray &command)
{
    m_process.write(command + '\n');
    m_process.waitForBytesWritten(tessel::test::mustComeMs);
}

void PromptingKeyring::kill()
{
    if (m_process.state() == QProcess::NotRunning) return;
    m_process.kill();
    // Waits for the end, so that the process is gone when this returns in time.
    m_process.waitForFinished(5000);
}

} // namespace tessel::test
