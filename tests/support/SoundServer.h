#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace tessel::test {

// A private PulseAudio server in a runtime folder of its own, with two null inputs, "mic" (the
// default) and "mic2", and a null output "spk"; gone with the object, which also restores
// XDG_RUNTIME_DIR. It runs as the test's user (as root with a warning).
class SoundServer
{
public:
    SoundServer();
    ~SoundServer();
    SoundServer(const SoundServer &) = delete;
    SoundServer &operator=(const SoundServer &) = delete;

    // Starts the server and waits until it answers; false when it did not come up.
    bool start();
    // Makes `source` the default input; false when the server refused.
    bool setDefaultSource(const QString &source);
    // The server's capture streams, one short line each ("pactl list short source-outputs").
    [[nodiscard]] static QByteArray captureStreams();
    // Whether pulseaudio and its command-line clients are installed.
    [[nodiscard]] static bool available();

private:
    QTemporaryDir m_runtime;
    QByteArray m_saved;
    bool m_started = false;
};

// Records from a source of the running server until stopped or gone.
class Recorder
{
public:
    explicit Recorder(const QString &device);
    ~Recorder();
    Recorder(const Recorder &) = delete;
    Recorder &operator=(const Recorder &) = delete;
    void stop();

private:
    QProcess m_process;
};

} // namespace tessel::test
