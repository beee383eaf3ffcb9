#include "kits/diagnostics/DiagLog.h"

#include "kits/diagnostics/DiagConfiguring.h"
#include "kits/diagnostics/DiagRedact.h"
#include "platform/Clock.h"
#include "platform/SystemLog.h"
#include "platform/TextCut.h"

#include <QMutexLocker>
#include <QTime>

#include <atomic>
#include <thread>

namespace tessel {

namespace {
// Set once the worker of prepareInBackground has compiled the rules: the crash path may redact then.
std::atomic<bool> diagLogRulesCompiled{false};

// The worker that compiles the rules, joined when the process ends.
struct DiagLogPreparer
{
    std::thread worker;
    ~DiagLogPreparer()
    {
        if (worker.joinable()) worker.join();
    }
};
} // namespace

DiagLog &DiagLog::shared()
{
    static DiagLog *log = new DiagLog;
    return *log;
}

void DiagLog::prepareInBackground()
{
    static DiagLogPreparer preparer;
    if (preparer.worker.joinable()) return;
    DiagLog &log = shared();
    log.holdUntilRulesReady();
    preparer.worker = std::thread([&log] {
        // The home pattern is built on its first use like the rules: an empty text builds both.
        (void)DiagRedact::scrub(QString());
        diagLogRulesCompiled.store(true);
        log.rulesReady();
    });
}

void DiagLog::holdUntilRulesReady()
{
    QMutexLocker lock(&m_lock);
    m_holding = true;
}

void DiagLog::rulesReady()
{
    // One line at a time, first come first: a line stays among the waiting ones until it is kept, so a
    // snapshot taken meanwhile misses none. The hold ends only when nothing waits.
    for (;;) {
        Waiting line;
        {
            QMutexLocker lock(&m_lock);
            if (m_waiting.isEmpty()) {
                m_holding = false;
                return;
            }
            line = m_waiting.first();
        }
        const QString clean = DiagRedact::scrub(line.text);
        SystemLog::write(DiagConfiguring::current().subsystem(), QStringLiteral("diag"), clean);
        QMutexLocker lock(&m_lock);
        if (!m_waiting.isEmpty()) m_waiting.removeFirst();
        m_lines.append(joined(line.stamp, clean));
        if (m_lines.size() > cap) m_lines.remove(0, m_lines.size() - cap);
    }
}

QString DiagLog::joined(const QString &stamp, const QString &clean)
{
    return stamp + QStringLiteral("  ") + clean;
}

void DiagLog::add(const QString &text)
{
    const QString cut = TextCut::prefix(text, maxLine);
    const QString stamp = Clock::now().time().toString(QStringLiteral("HH:mm:ss.zzz"));
    {
        QMutexLocker lock(&m_lock);
        if (m_holding) {
            m_waiting.append({stamp, cut});
            return;
        }
    }
    keep(stamp, cut);
}

void DiagLog::keep(const QString &stamp, const QString &text)
{
    const QString clean = DiagRedact::scrub(text);
    SystemLog::write(DiagConfiguring::current().subsystem(), QStringLiteral("diag"), clean);
    QMutexLocker lock(&m_lock);
    m_lines.append(joined(stamp, clean));
    if (m_lines.size() > cap) m_lines.remove(0, m_lines.size() - cap);
}

QStringList DiagLog::snapshot() const
{
    QList<Waiting> waiting;
    QStringList lines;
    {
        QMutexLocker lock(&m_lock);
        lines = m_lines;
        waiting = m_waiting;
    }
    // Waiting lines are redacted here, outside the lock: the rules may still be compiling.
    for (const Waiting &line : std::as_const(waiting))
        lines.append(joined(line.stamp, DiagRedact::scrub(line.text)));
    if (lines.size() > cap) lines.remove(0, lines.size() - cap);
    return lines;
}

QStringList DiagLog::snapshotIfFree() const
{
    if (!m_lock.tryLock()) return {};
    QStringList copy = m_lines;
    const QList<Waiting> waiting = diagLogRulesCompiled.load() ? m_waiting : QList<Waiting>();
    m_lock.unlock();
    for (const Waiting &line : waiting)
        copy.append(joined(line.stamp, DiagRedact::scrub(line.text)));
    if (copy.size() > cap) copy.remove(0, copy.size() - cap);
    return copy;
}

void DiagLog::clearForTests()
{
    QMutexLocker lock(&m_lock);
    m_lines.clear();
    m_waiting.clear();
}

} // namespace tessel
