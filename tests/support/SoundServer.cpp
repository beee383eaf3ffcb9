/*
 * Runs a PulseAudio daemon and its command-line clients as child processes. The constructor moves
 * XDG_RUNTIME_DIR to a temporary folder before `start` can run, since the daemon and each later
 * pactl or parecord inherit the variable and find one another through it. `start` polls until
 * pactl gets an answer, and the destructor ends the daemon before it puts the variable back.
 */
#include "support/SoundServer.h"

#include "support/TestWaits.h"

#include <QStandardPaths>
#include <QTest>

namespace tessel::test {

namespace {
// Runs a tool to its end without letting it print; its exit status, -1 when it did not run.
int soundRunQuietly(const QString &program, const QStringList &args)
{
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(program, args);
    // Also false when the program could not be started; one still running at the bound is killed
    // as `process` goes out of scope.
    if (!process.waitForFinished(tessel::test::mustComeMs)) return -1;
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

bool soundServerAnswers()
{
    return soundRunQuietly(QStringLiteral("pactl"), {QStringLiteral("info")}) == 0;
}
} // namespace

SoundServer::SoundServer()
{
    m_saved = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", m_runtime.path().toUtf8());
    // PULSE_SERVER would take precedence over the socket in the runtime folder and lead the
    // clients to another server.
    qunsetenv("PULSE_SERVER");
}

SoundServer::~SoundServer()
{
    if (m_started) {
        soundRunQuietly(QStringLiteral("pulseaudio"), {QStringLiteral("--kill")});
        // The kill request may return before the daemon has ended, so this polls until pactl
        // fails, for at most 5 seconds.
        const bool gone = QTest::qWaitFor([] { return !soundServerAnswers(); }, 5000);
        Q_UNUSED(gone);
    }
    qputenv("XDG_RUNTIME_DIR", m_saved);
}

bool SoundServer::available()
{
    return !QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty() &&
           !QStandardPaths::findExecutable(QStringLiteral("pactl")).isEmpty() &&
           !QStandardPaths::findExecutable(QStringLiteral("parecord")).isEmpty();
}

bool SoundServer::start()
{
    // "-n" skips the default start-up script, so the modules come from this list alone; the
    // negative idle time keeps the daemon up while no client is connected.
    const int status = soundRunQuietly(QStringLiteral("pulseaudio"),
                                       {QStringLiteral("--daemonize=yes"), QStringLiteral("-n"),
                                        QStringLiteral("--exit-idle-time=-1"),
                                        QStringLiteral("--load=module-native-protocol-unix"),
                                        QStringLiteral("--load=module-null-source source_name=mic"),
                                        QStringLiteral("--load=module-null-source source_name=mic2"),
                                        QStringLiteral("--load=module-null-sink sink_name=spk")});
    m_started = status == 0;
    return m_started && QTest::qWaitFor([] { return soundServerAnswers(); }, tessel::test::mustComeMs) &&
           setDefaultSource(QStringLiteral("mic"));
}

bool SoundServer::setDefaultSource(const QString &source)
{
    return soundRunQuietly(QStringLiteral("pactl"), {QStringLiteral("set-default-source"), source}) == 0;
}

QByteArray SoundServer::captureStreams()
{
    QProcess process;
    process.start(QStringLiteral("pactl"),
                  {QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("source-outputs")});
    // An empty result therefore means no capture stream, or a pactl that did not finish in time.
    if (!process.waitForFinished(tessel::test::mustComeMs)) return {};
    return process.readAllStandardOutput().trimmed();
}

Recorder::Recorder(const QString &device)
{
    m_process.start(QStringLiteral("parecord"),
                    {QStringLiteral("--device=") + device, QStringLiteral("/dev/null")});
    m_process.waitForStarted();
}

Recorder::~Recorder()
{
    stop();
}

void Recorder::stop()
{
    if (m_process.state() == QProcess::NotRunning) return;
    m_process.terminate();
    // SIGTERM gets 3 seconds before SIGKILL, and the last wait collects the ended process, so
    // stopping blocks for about 4 seconds at most.
    if (!m_process.waitForFinished(3000)) m_process.kill();
    m_process.waitForFinished(1000);
}

} // namespace tessel::test
