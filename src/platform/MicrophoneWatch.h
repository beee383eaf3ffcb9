#pragma once

#include <QElapsedTimer>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace tessel {

class SerialQueue;

// Reads whether the default input device is in use (`Microphone::inUse` unless a test hands in its
// own probe) on a worker thread of its own, so that the sound server's client never holds the main
// thread, and answers on the main thread with `answered`. It keeps the last answer and when it came.
// At most one reading runs at a time, and a request within `minIntervalMs` of the last answer reads
// nothing new.
//
// Made and owned by the alert controller on the main thread; its end waits for a reading still
// running (bounded by the sound server client's own time limit).
class MicrophoneWatch : public QObject
{
    Q_OBJECT
public:
    using Probe = std::function<bool()>;
    // Answers younger than this are reused rather than read again.
    static constexpr qint64 minIntervalMs = 500;

    explicit MicrophoneWatch(Probe probe = {}, QObject *parent = nullptr);
    ~MicrophoneWatch() override;

    // Starts a reading on the worker unless one is running or the last answer is fresh enough.
    void request();
    // The last answer when it came within `maxAgeMs`; nothing when none is that fresh.
    [[nodiscard]] std::optional<bool> reading(qint64 maxAgeMs) const;
    // The last answer however old; nothing before the first.
    [[nodiscard]] std::optional<bool> lastKnown() const { return m_value; }
    // A reading is running.
    [[nodiscard]] bool busy() const { return m_running; }

signals:
    // A reading ended.
    void answered(bool inUse);

private:
    void finish(bool inUse);

    Probe m_probe;
    std::unique_ptr<SerialQueue> m_queue;
    bool m_running = false;
    std::optional<bool> m_value;
    QElapsedTimer m_answeredAt;
};

} // namespace tessel
