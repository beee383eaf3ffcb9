#pragma once

#include "calendar/detail/ZoneRow.h"

#include <QDateTime>
#include <QList>
#include <QStringList>
#include <QTimeZone>

#include <optional>

namespace tessel::calendar {

// The time zones an event card shows for a timed event: the user's zone, the event's own zone when
// its offset differs, and up to six cities the user added, each with the event's span there. Also
// the cities offered for adding and the stored settings ("zones.extra", "zones.hidden"), shared by
// every card. The rows are pure; the settings go through the standard defaults. Main thread.
class Zones
{
public:
    static constexpr int cap = 6;
    [[nodiscard]] static QString extrasKey() { return QStringLiteral("zones.extra"); }
    [[nodiscard]] static QString hiddenKey() { return QStringLiteral("zones.hidden"); }
    // The 18 identifiers offered for adding, in menu order.
    [[nodiscard]] static const QStringList &offered();

    // The stored added cities; an empty list when none are stored or the value is not a text list.
    [[nodiscard]] static QStringList extras();
    // Stores the list, cut to its first `cap` entries.
    static void setExtras(const QStringList &identifiers);

    // The last piece of the identifier with "_" as spaces ("New York"); the identifier without pieces.
    [[nodiscard]] static QString city(const QString &identifier);
    // The user's zone, the event's zone when it differs and the added cities, each once.
    [[nodiscard]] static QList<ZoneRow> rows(const QDateTime &start, const QDateTime &end,
                                             const std::optional<QString> &eventZone,
                                             const QStringList &extras, const QTimeZone &here);
    // Whole days from the moment's date in `here` to its date in `there`; 0 when a date cannot form.
    [[nodiscard]] static int dayShift(const QDateTime &moment, const QTimeZone &there, const QTimeZone &here);
    // The moment's hour in the zone lies between 6 and 17.
    [[nodiscard]] static bool daytime(const QDateTime &moment, const QTimeZone &zone);
    // A zone the platform knows by that identifier: none for unknown identifiers and for the fixed
    // offsets that stand in for zones it does not know.
    [[nodiscard]] static std::optional<QTimeZone> known(const QString &identifier);
};

} // namespace tessel::calendar
