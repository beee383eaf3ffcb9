#pragma once

#include "calendar/store/IcsZone.h"

#include <QHash>
#include <QString>

#include <atomic>
#include <libical/ical.h>
#include <memory>

namespace tessel::calendar {

// The zones one file's VTIMEZONE components define, each worked out on first use and kept while the
// file is read, so a calendar export of thousands of events in its own zone reads it once; a zone
// of the same text as one another file carried is taken from that file (process-wide, locked).
//
// The work of all of a file's zones is bounded together, in counted steps (`IcsSteps`): a file of
// hundreds of zones whose rules never match costs one file's bound, not hundreds of zones'. A zone
// taken from another file costs the steps it took there, so what a file reads depends on the file
// alone. Lives on the stack of one parse or edit, on that call's thread.
class IcsZones
{
public:
    // The work of one file's zones: far past the few hundred transitions of each of a file's real
    // zones (a yearly rule takes a few tens of steps a year).
    static constexpr qint64 fileSteps = 8'000'000;

    // `readLimit`: the steps a read gives the whole file (0: none), which the zones' work counts
    // toward; a set `cancel` stops a zone's work at its next step.
    explicit IcsZones(icalcomponent *vcalendar, qint64 readLimit = 0,
                      const std::atomic<bool> *cancel = nullptr);

    [[nodiscard]] icalcomponent *vcalendar() const { return m_vcalendar; }
    // The zone of the file's VTIMEZONE with this TZID; null when the file has none.
    [[nodiscard]] std::shared_ptr<const IcsZone> find(const QString &tzid);

    // The steps the zones took so far.
    [[nodiscard]] qint64 taken() const { return m_taken; }
    // Whether the zones' work passed the read's limit before the file's bound: the file is to be read
    // apart, with the whole bound.
    [[nodiscard]] bool overReadLimit() const { return m_spent && m_readBound; }
    // How many zones the file's bound left short: each keeps the transitions it reached.
    [[nodiscard]] int cutZones() const { return m_cut; }

private:
    [[nodiscard]] std::shared_ptr<const IcsZone> made(icalcomponent *vtimezone);

    icalcomponent *m_vcalendar;
    const std::atomic<bool> *m_cancel;
    qint64 m_limit;
    bool m_readBound; // the read's limit is the lesser
    qint64 m_taken = 0;
    bool m_spent = false;
    int m_cut = 0;
    QHash<QString, std::shared_ptr<const IcsZone>> m_seen;
};

} // namespace tessel::calendar
