#include "menubar/alerts/AlertCopies.h"

namespace tessel::menubar {

namespace {
const QString copiesFull = QStringLiteral("full");

// What makes two alerts one meeting. The sample is never a copy of a real meeting.
QString copiesMeeting(const DueAlert &alert)
{
    return (alert.isTest ? QStringLiteral("t") : QStringLiteral("m")) +
           QString::number(alert.startMs, 'g', 17) + QLatin1Char('\n') +
           (alert.join ? alert.join->url : QString()) + QLatin1Char('\n') + alert.title;
}
} // namespace

QList<DueAlert> AlertCopies::join(const QList<DueAlert> &due)
{
    m_copies.clear();
    QList<QList<DueAlert>> meetings;
    QHash<QString, qsizetype> byMeeting;
    for (const DueAlert &alert : due) {
        const QString meeting = copiesMeeting(alert);
        const auto found = byMeeting.constFind(meeting);
        if (found == byMeeting.cend()) {
            byMeeting.insert(meeting, meetings.size());
            meetings.append({alert});
            continue;
        }
        QList<DueAlert> &copies = meetings[*found];
        // A full copy speaks for the meeting over banner copies.
        if (alert.level == copiesFull && copies.first().level != copiesFull)
            copies.prepend(alert);
        else
            copies.append(alert);
    }
    QList<DueAlert> joined;
    joined.reserve(meetings.size());
    for (const QList<DueAlert> &copies : std::as_const(meetings)) {
        joined.append(copies.first());
        if (copies.size() > 1) m_copies.insert(copies.first().key, copies);
    }
    return joined;
}

QList<DueAlert> AlertCopies::of(const DueAlert &alert) const
{
    const auto found = m_copies.constFind(alert.key);
    if (found == m_copies.cend()) return {alert};
    return *found;
}

} // namespace tessel::menubar
