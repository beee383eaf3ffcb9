#pragma once

#include "calendar/model/CalendarRef.h"
#include "calendar/model/EventRecord.h"
#include "calendar/store/FileExpansion.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>
#include <vector>

namespace tessel::calendar {

// An answer of the event store as its instances, in the answer's order, each made into its event
// record only when one is asked for: the instances stay where the event index's windows keep them
// (`FileExpansion`), so an answer of many thousand instances costs a few words each, and whoever
// maps it makes the records it needs one at a time. Also made from a list of records, which it then
// holds. Immutable; any number of threads may read one at once.
class RecordList
{
public:
    // Instance `index` of `expansion`, which the list holds.
    struct Ref
    {
        const FileExpansion *expansion = nullptr;
        qsizetype index = 0;
    };

    RecordList() = default;
    // Holds `records` (shared, not copied).
    RecordList(QList<EventRecord> records);
    // The instances `refs` of `expansions`, which the list keeps.
    RecordList(std::vector<std::shared_ptr<const FileExpansion>> expansions, std::vector<Ref> refs);

    [[nodiscard]] qsizetype size() const;
    [[nodiscard]] bool isEmpty() const { return size() == 0; }
    // The event record of instance `i`, made now.
    [[nodiscard]] EventRecord record(qsizetype i) const;
    // Every record, made now.
    [[nodiscard]] QList<EventRecord> toList() const;

    // What a record of instance `i` would hold, without making it.
    [[nodiscard]] const QString &eventID(qsizetype i) const;
    [[nodiscard]] const QDateTime &start(qsizetype i) const;
    [[nodiscard]] const QDateTime &occurrenceDate(qsizetype i) const;
    [[nodiscard]] const QByteArray &fileDigest(qsizetype i) const;
    [[nodiscard]] const CalendarRef &calendar(qsizetype i) const;
    // The participants of instance `i`: its attendees, then its organizer when it has one.
    [[nodiscard]] const QList<Participant> &attendees(qsizetype i) const;
    [[nodiscard]] const std::optional<Participant> &organizer(qsizetype i) const;

private:
    // The record every field of instance `i` but its times and calendar comes from.
    [[nodiscard]] const EventRecord &shared(qsizetype i) const;

    QList<EventRecord> m_records;
    std::vector<std::shared_ptr<const FileExpansion>> m_expansions;
    std::vector<Ref> m_refs;
};

} // namespace tessel::calendar
