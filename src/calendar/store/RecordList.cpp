/*
 * Serves one ordered answer from either of two backings: a plain list of records, or refs into
 * shared expansions. An empty `m_refs` selects the plain list, so the accessors branch on it,
 * directly or through `shared`. With refs, start, occurrence date and calendar come from the
 * expansion, and the other fields from the parsed component that `shared` finds. Callers keep each
 * index within `size()`.
 */
#include "calendar/store/RecordList.h"

namespace tessel::calendar {

RecordList::RecordList(QList<EventRecord> records) : m_records(std::move(records)) {}

// Each ref's raw pointer must point into one of `expansions`, whose shared ownership keeps it
// valid. With no refs the list reads as empty, `m_records` being empty too.
RecordList::RecordList(std::vector<std::shared_ptr<const FileExpansion>> expansions, std::vector<Ref> refs)
    : m_expansions(std::move(expansions)), m_refs(std::move(refs))
{
}

qsizetype RecordList::size() const
{
    return m_refs.empty() ? m_records.size() : qsizetype(m_refs.size());
}

EventRecord RecordList::record(qsizetype i) const
{
    if (m_refs.empty()) return m_records[i];
    const Ref &ref = m_refs[size_t(i)];
    return ref.expansion->record(ref.index);
}

// The plain form hands back an implicitly shared list and builds no record.
QList<EventRecord> RecordList::toList() const
{
    if (m_refs.empty()) return m_records;
    QList<EventRecord> out;
    out.reserve(size());
    for (const Ref &ref : m_refs)
        out.append(ref.expansion->record(ref.index));
    return out;
}

// With refs, this base serves the whole series, so take times and calendar from their own
// accessors.
const EventRecord &RecordList::shared(qsizetype i) const
{
    if (m_refs.empty()) return m_records[i];
    const Ref &ref = m_refs[size_t(i)];
    const FileExpansion::Item &item = ref.expansion->items[size_t(ref.index)];
    return ref.expansion->source->series[item.series].component(item.at).base;
}

const QString &RecordList::eventID(qsizetype i) const
{
    return shared(i).eventID;
}

const QDateTime &RecordList::start(qsizetype i) const
{
    if (m_refs.empty()) return m_records[i].start;
    const Ref &ref = m_refs[size_t(i)];
    return ref.expansion->items[size_t(ref.index)].at.start;
}

const QDateTime &RecordList::occurrenceDate(qsizetype i) const
{
    if (m_refs.empty()) return m_records[i].occurrenceDate;
    const Ref &ref = m_refs[size_t(i)];
    return ref.expansion->items[size_t(ref.index)].at.occurrenceDate;
}

const QByteArray &RecordList::fileDigest(qsizetype i) const
{
    return shared(i).fileDigest;
}

const CalendarRef &RecordList::calendar(qsizetype i) const
{
    // A record takes its expansion's calendar: the folder's title or colour may be newer than the parse.
    if (m_refs.empty()) return m_records[i].calendar;
    return m_refs[size_t(i)].expansion->calendar;
}

const QList<Participant> &RecordList::attendees(qsizetype i) const
{
    return shared(i).attendees;
}

const std::optional<Participant> &RecordList::organizer(qsizetype i) const
{
    return shared(i).organizer;
}

} // namespace tessel::calendar
