#pragma once

#include "calendar/model/AgendaDay.h"
#include "calendar/model/OccurrenceList.h"
#include "calendar/rules/LocalInstants.h"

#include <QDateTime>
#include <QList>
#include <QTimeZone>

#include <optional>
#include <vector>

namespace tessel::calendar {

// The home view's agenda days kept from one build to the next. `build` answers what
// `Agenda::build` answers for the same arguments, but the days of one published list are built
// once: a new picked day only adds or drops that day's empty row, and a later moment on the same
// day only moves today's now row, so paging the grids does not walk every occurrence again; the local
// wall clocks a build reads are kept for the next, so a load of more days reads only the new ones.
// Owned by `HomeState`; main thread.
class AgendaDaysCache
{
public:
    [[nodiscard]] QList<AgendaDay> build(const OccurrenceList &occurrences, const QDateTime &from,
                                         const QDateTime &to, const QDateTime &now, const QTimeZone &zone,
                                         bool showDeclined, const std::optional<QString> &include);
    // How many times the days were built from the occurrences.
    [[nodiscard]] int builds() const { return m_builds; }

private:
    OccurrenceList m_list;
    QDateTime m_from;
    QDateTime m_to;
    QTimeZone m_zone;
    bool m_showDeclined = false;
    QString m_todayKey;
    QList<AgendaDay> m_days;           // built without a picked day
    std::vector<qint64> m_todayStarts; // today's event rows' starts, in milliseconds, in row order
    LocalInstants m_instants;          // the local wall clocks read, kept from one build to the next
    bool m_built = false;
    int m_builds = 0;
};

} // namespace tessel::calendar
