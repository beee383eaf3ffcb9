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
    else if (expansion.source->cutZones > 0)
        why = QStringLiteral("a time zone in it has more changes than the calendar works out; its times past "
                             "those may be off");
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

void LeftOutFiles::publish(const QList<File> &read, const std::function<bool(const QString &)> &indexed)
{
    QList<File> out = read;
    for (File &f : out)
        if (const auto partial = m_partial.constFind(f.path); partial != m_partial.cend())
            f.why += QStringLiteral("; ") + *partial;
    for (auto it = m_partial.cbegin(); it != m_partial.cend(); ++it)
        if (indexed(it.key()) &&
            std::none_of(read.cbegin(), read.cend(), [&](const File &f) { return f.path == it.key(); }))
            out.append({it.key(), it.value(), false});
    std::sort(out.begin(), out.end(), [](const File &a, const File &b) { return a.path < b.path; });
    QMutexLocker lock(&m_lock);
    m_files = std::move(out);
}

QString LeftOutFiles::damaged(IcsReader::Damage damage, bool shown)
{
    switch (damage) {
    case IcsReader::Damage::none:
        break;
    case IcsReader::Damage::empty:
        return QStringLiteral("it is empty");
    case IcsReader::Damage::noCalendar:
        return QStringLiteral("it holds no calendar (no BEGIN:VCALENDAR line)");
    case IcsReader::Damage::cutShort:
        return shown ? QStringLiteral("it ends part way through, as a file whose writing was cut short does; "
                                      "the events whole before the cut show, and it is not written to")
                     : QStringLiteral("it ends part way through, as a file whose writing was cut short does");
    }
    return {};
}

QList<LeftOutFiles::File> LeftOutFiles::files() const
{
    QMutexLocker lock(&m_lock);
    return m_files;
}

} // namespace tessel::calendar
