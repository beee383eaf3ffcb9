/*
 * Reduces repeated events and alerts to one per meeting, while remembering which keys each
 * survivor stands for. Folding works on the events text before the rules see it and compares whole
 * events; joining works on the alerts that come back and compares start, link and title. Each step
 * replaces its own table on every call. Looking up an alert's keys combines both tables, so its
 * answer belongs to the latest fold and join.
 */
#include "menubar/alerts/AlertCopies.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace tessel::menubar {

namespace {
const QString copiesFull = QStringLiteral("full");
const QString copiesId = QStringLiteral("id");
const QString copiesStart = QStringLiteral("start");
const QString copiesPage = QStringLiteral("htmlLink");

// What makes two alerts one meeting. The sample is never a copy of a real meeting.
QString copiesMeeting(const DueAlert &alert)
{
    // Seventeen significant digits keep different doubles different as text. Alerts without a link
    // share an empty link part, so they match on start and title.
    return (alert.isTest ? QStringLiteral("t") : QStringLiteral("m")) +
           QString::number(alert.startMs, 'g', 17) + QLatin1Char('\n') +
           (alert.join ? alert.join->url : QString()) + QLatin1Char('\n') + alert.title;
}
} // namespace

QString AlertCopies::fold(const QString &events)
{
    m_folded.clear();
    const QJsonDocument doc = QJsonDocument::fromJson(events.toUtf8());
    if (!doc.isArray()) return events;
    const QJsonArray all = doc.array();
    QJsonArray handed;
    bool folded = false;
    // The key of the first copy, by what every copy says.
    QHash<QByteArray, QString> firstBySaying;
    for (const QJsonValue &value : all) {
        if (!value.isObject()) return events;
        const QJsonObject event = value.toObject();
        const QJsonValue id = event.value(copiesId);
        const QJsonValue start = event.value(copiesStart);
        // Without both texts no alert key can be formed, so such an event is passed on and never
        // folded.
        if (!id.isString() || !start.isString()) {
            handed.append(event);
            continue;
        }
        // The rules' key of an event's alert.
        const QString key = id.toString() + QLatin1Char('|') + start.toString();
        QJsonObject saying = event;
        saying.remove(copiesId);
        saying.remove(copiesPage);
        // QJsonObject keeps its members sorted by key, so events whose members arrive in another
        // order still give the same text.
        const QByteArray text = QJsonDocument(saying).toJson(QJsonDocument::Compact);
        const auto first = firstBySaying.constFind(text);
        if (first == firstBySaying.cend()) {
            firstBySaying.insert(text, key);
            handed.append(event);
        } else {
            folded = true;
            // For ids a, b, b with one start s, "a|s" collects "b|s" twice; `keysOf` drops the
            // repeat. A copy with the first one's own key adds nothing.
            if (*first != key) m_folded[*first].append(key);
        }
    }
    if (!folded) return events;
    return QString::fromUtf8(QJsonDocument(handed).toJson(QJsonDocument::Compact));
}

QList<DueAlert> AlertCopies::join(const QList<DueAlert> &due)
{
    m_copies.clear();
    QList<QList<DueAlert>> meetings;
    // Holds positions in `meetings`, which stay valid while that list grows.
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
        // A meeting with one alert is not stored; `of` answers for it with the alert itself.
        if (copies.size() > 1) m_copies.insert(copies.first().key, copies);
    }
    return joined;
}

QList<DueAlert> AlertCopies::of(const DueAlert &alert) const
{
    // Only the key of the alert that shows the meeting is found here; any other copy's key yields
    // that copy alone.
    const auto found = m_copies.constFind(alert.key);
    if (found == m_copies.cend()) return {alert};
    return *found;
}

QStringList AlertCopies::keysOf(const DueAlert &alert) const
{
    QStringList keys;
    QSet<QString> seen;
    auto add = [&keys, &seen](const QString &key) {
        if (!seen.contains(key)) {
            seen.insert(key);
            keys.append(key);
        }
    };
    for (const DueAlert &copy : of(alert)) {
        add(copy.key);
        for (const QString &key : m_folded.value(copy.key))
            add(key);
    }
    return keys;
}

} // namespace tessel::menubar
