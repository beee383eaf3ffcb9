/*
 * Runs a probe on a serial queue and returns its answer to the object's own thread through a
 * queued call to `finish`. The running flag, value and timer are touched on that thread alone, so
 * they need no lock.
 */
#include "platform/MicrophoneWatch.h"

#include "platform/Microphone.h"
#include "platform/SerialQueue.h"

#include <QMetaObject>

namespace tessel {

MicrophoneWatch::MicrophoneWatch(Probe probe, QObject *parent)
    : QObject(parent), m_probe(probe ? std::move(probe) : Probe([] { return Microphone::inUse(); })),
      m_queue(std::make_unique<SerialQueue>(QStringLiteral("tessel.microphone")))
{
}

MicrophoneWatch::~MicrophoneWatch()
{
    // The worker posts to this object: it stops (after the reading it runs) before the object goes.
    m_queue.reset();
}

void MicrophoneWatch::request()
{
    if (m_running) return;
    // A request 300 ms after an answer stops here and brings no new `answered`; at 500 ms it reads
    // again.
    if (m_value && m_answeredAt.isValid() && m_answeredAt.elapsed() < minIntervalMs) return;
    m_running = true;
    m_queue->async([this, probe = m_probe] {
        const bool inUse = probe();
        QMetaObject::invokeMethod(
            this, [this, inUse] { finish(inUse); }, Qt::QueuedConnection);
    });
}

std::optional<bool> MicrophoneWatch::reading(qint64 maxAgeMs) const
{
    if (!m_value || !m_answeredAt.isValid() || m_answeredAt.elapsed() > maxAgeMs) return std::nullopt;
    return m_value;
}

void MicrophoneWatch::finish(bool inUse)
{
    // State is stored before the signal, so connected slots already see the new reading.
    m_running = false;
    m_value = inUse;
    m_answeredAt.start();
    emit answered(inUse);
}

} // namespace tessel
