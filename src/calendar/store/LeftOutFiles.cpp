#include "calendar/store/LeftOutFiles.h"

#include "calendar/store/FileExpansion.h"
#include "platform/SystemLog.h"

#include <algorithm>

namespace tessel::calendar {

void LeftOutFiles::note(const QString &path, qint64 mtimeNs, const FileExpansion &expansion)
{
    QString why;
    if (expansion.noMemory)
        why = QStringLiteral("its events did not fit in memory");
    else if (expansion.cutSeries > 0 || expansion.source->cutSeries > 0)
        why = QStringLiteral("a repeating event in it has more starts than the calendar works out; it shows "
                             "those before the limit");
    if (why.isEmpty()) {
        m_partial.remove(path);
        return;
    }
    m_partial.insert(path, why);
    const QString logKey = path + QLatin1Char('@') + QString::number(mtimeNs) + QLatin1Char('@') + why;
    if (m_logged.contains(logKey)) return;
    m_logged.insert(logKey);
    SystemLog::write(QStringLiteral("EventStore: %1: %2").arg(path, why));
}

void LeftOutFiles::publish(const QHash<QString, QString> &unreadable,
                           const std::function<bool(const QString &)> &indexed)
{
    QList<File> out;
    for (auto it = unreadable.cbegin(); it != unreadable.cend(); ++it)
        out.append({it.key(), it.value(), true});
    for (auto it = m_partial.cbegin(); it != m_partial.cend(); ++it)
        if (indexed(it.key())) out.append({it.key(), it.value(), false});
    std::sort(out.begin(), out.end(), [](const File &a, const File &b) { return a.path < b.path; });
    QMutexLocker lock(&m_lock);
    m_files = std::move(out);
}

QList<LeftOutFiles::File> LeftOutFiles::files() const
{
    QMutexLocker lock(&m_lock);
    return m_files;
}

} // namespace tessel::calendar
