#include "kits/diagnostics/DiagLog.h"

#include "kits/diagnostics/DiagConfiguring.h"
#include "kits/diagnostics/DiagRedact.h"
#include "platform/Clock.h"
#include "platform/SystemLog.h"
#include "platform/TextCut.h"

#include <QMutexLocker>
#include <QTime>

namespace tessel {

DiagLog &DiagLog::shared()
{
    static DiagLog *log = new DiagLog;
    return *log;
}

void DiagLog::add(const QString &text)
{
    const QString clean = DiagRedact::scrub(TextCut::prefix(text, maxLine));
    SystemLog::write(DiagConfiguring::current().subsystem(), QStringLiteral("diag"), clean);
    QMutexLocker lock(&m_lock);
    m_lines.append(Clock::now().time().toString(QStringLiteral("HH:mm:ss.zzz")) + QStringLiteral("  ") +
                   clean);
    if (m_lines.size() > cap) m_lines.remove(0, m_lines.size() - cap);
}

QStringList DiagLog::snapshot() const
{
    QMutexLocker lock(&m_lock);
    return m_lines;
}

QStringList DiagLog::snapshotIfFree() const
{
    if (!m_lock.tryLock()) return {};
    QStringList copy = m_lines;
    m_lock.unlock();
    return copy;
}

void DiagLog::clearForTests()
{
    QMutexLocker lock(&m_lock);
    m_lines.clear();
}

} // namespace tessel
