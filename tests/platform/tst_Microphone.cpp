#include "platform/Microphone.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace tessel;

namespace {
void writeStatus(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// Runs a tool to its end without letting it print; its exit status, -1 when it did not run.
int runQuietly(const QString &program, const QStringList &args)
{
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(program, args);
    if (!process.waitForFinished(10000)) return -1;
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// The sound server's capture streams, one short line each ("pactl list short source-outputs").
QByteArray captureStreams()
{
    QProcess process;
    process.start(QStringLiteral("pactl"),
                  {QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("source-outputs")});
    if (!process.waitForFinished(10000)) return {};
    return process.readAllStandardOutput().trimmed();
}

// A private PulseAudio server with a null input "mic" and a null output "spk", in its own runtime
// folder; gone with the object.
class SoundServer
{
public:
    SoundServer()
    {
        m_saved = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", m_runtime.path().toUtf8());
        qunsetenv("PULSE_SERVER");
    }
    ~SoundServer()
    {
        if (m_started) {
            runQuietly(QStringLiteral("pulseaudio"), {QStringLiteral("--kill")});
            const bool gone = QTest::qWaitFor(
                [] { return runQuietly(QStringLiteral("pactl"), {QStringLiteral("info")}) != 0; }, 5000);
            Q_UNUSED(gone);
        }
        qputenv("XDG_RUNTIME_DIR", m_saved);
    }
    bool start()
    {
        const int status = runQuietly(QStringLiteral("pulseaudio"),
                                      {QStringLiteral("--daemonize=yes"), QStringLiteral("-n"),
                                       QStringLiteral("--exit-idle-time=-1"),
                                       QStringLiteral("--load=module-native-protocol-unix"),
                                       QStringLiteral("--load=module-null-source source_name=mic"),
                                       QStringLiteral("--load=module-null-sink sink_name=spk")});
        m_started = status == 0;
        return m_started &&
               QTest::qWaitFor(
                   [] { return runQuietly(QStringLiteral("pactl"), {QStringLiteral("info")}) == 0; }, 5000);
    }

private:
    QTemporaryDir m_runtime;
    QByteArray m_saved;
    bool m_started = false;
};

// Records from a source until stopped.
class Recorder
{
public:
    explicit Recorder(const QString &device)
    {
        m_process.start(QStringLiteral("parecord"),
                        {QStringLiteral("--device=") + device, QStringLiteral("/dev/null")});
        m_process.waitForStarted();
    }
    ~Recorder() { stop(); }
    void stop()
    {
        if (m_process.state() == QProcess::NotRunning) return;
        m_process.terminate();
        if (!m_process.waitForFinished(3000)) m_process.kill();
        m_process.waitForFinished(1000);
    }

private:
    QProcess m_process;
};
} // namespace

// Whether a microphone records: the sound server's capture streams, else the ALSA devices.
class tst_Microphone : public QObject
{
    Q_OBJECT

private slots:
    void noSoundServerIsNotInUse();
    void captureOnTheServer();
    void alsaSubstreams_data();
    void alsaSubstreams();
};

void tst_Microphone::noSoundServerIsNotInUse()
{
    test::TempHome home;
    SoundServer none; // its runtime folder, with no server started in it
    QCOMPARE(Microphone::serverCaptureRunning(), std::nullopt);
    QTemporaryDir noAlsa;
    QVERIFY(!Microphone::alsaCaptureRunning(noAlsa.path()));
}

void tst_Microphone::captureOnTheServer()
{
    if (QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("parecord")).isEmpty())
        QFAIL("pulseaudio and pulseaudio-utils are needed (scripts/setup installs them)");
    test::TempHome home;
    SoundServer server;
    QVERIFY(server.start());
    QCOMPARE(Microphone::serverCaptureRunning(), std::optional<bool>(false));
    QVERIFY(!Microphone::inUse());

    {
        Recorder recording(QStringLiteral("mic"));
        QVERIFY(QTest::qWaitFor([] { return Microphone::inUse(); }, 5000));
    }
    QVERIFY(QTest::qWaitFor([] { return !Microphone::inUse(); }, 5000));

    // Recording what an output plays is not a microphone: once the server lists the monitor's
    // capture stream, it still reads as no microphone in use.
    Recorder monitor(QStringLiteral("spk.monitor"));
    QVERIFY(QTest::qWaitFor([] { return !captureStreams().isEmpty(); }, 5000));
    QCOMPARE(Microphone::serverCaptureRunning(), std::optional<bool>(false));
}

void tst_Microphone::alsaSubstreams_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("status");
    QTest::addColumn<bool>("running");
    QTest::addRow("capture running") << "card0/pcm0c/sub0/status"
                                     << QByteArray("state: RUNNING\nowner_pid   : 42\n") << true;
    QTest::addRow("capture prepared")
        << "card0/pcm0c/sub0/status" << QByteArray("state: PREPARED\n") << false;
    QTest::addRow("capture closed") << "card1/pcm3c/sub1/status" << QByteArray("closed\n") << false;
    QTest::addRow("playback running is not capture")
        << "card0/pcm0p/sub0/status" << QByteArray("state: RUNNING\n") << false;
}

void tst_Microphone::alsaSubstreams()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, status);
    QFETCH(bool, running);
    QTemporaryDir root;
    writeStatus(root.filePath(path), status);
    QCOMPARE(Microphone::alsaCaptureRunning(root.path()), running);
}

QTEST_GUILESS_MAIN(tst_Microphone)
#include "tst_Microphone.moc"
