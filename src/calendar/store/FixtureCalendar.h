#pragma once

#include "calendar/model/CalendarRef.h"
#include "calendar/model/Occurrence.h"

#include <QList>
#include <QSet>
#include <QStringList>
#include <QTimeZone>

#include <optional>

namespace tessel::calendar {

// The calendar window's built-in test data behind the launch switch "-fixtureCalendar": three
// in-memory calendars and 26 events placed around the current day. Stateless apart from the
// switch, which `FixtureSwitch` keeps; every function runs on any thread.
class FixtureCalendar
{
public:
    struct Cal
    {
        QString id;
        QString title;
        quint32 color = 0;
        friend bool operator==(const Cal &, const Cal &) = default;
    };

    // Whether one launch argument equals "-fixtureCalendar" exactly; fixed for the process.
    [[nodiscard]] static bool on();
    [[nodiscard]] static bool switchIn(const QStringList &arguments);
    // Tests turn the switch without relaunching; none goes back to the launch arguments.
    static void overrideOn(std::optional<bool> on);

    [[nodiscard]] static const QList<Cal> &cals();
    [[nodiscard]] static const QSet<QString> &repeating();

    // Three new in-memory calendars (Work, Home, Travel) with new identifiers on every call.
    [[nodiscard]] static QList<CalendarRef> calendars();
    // The 26 fixture occurrences for `now`, days cut in `cal`, in table order.
    [[nodiscard]] static QList<Occurrence> occurrences(const QList<CalendarRef> &calendars,
                                                       const QDateTime &now, const QTimeZone &cal);

    [[nodiscard]] static bool repeats(const Occurrence &occurrence);
    [[nodiscard]] static bool readOnly(const Occurrence &occurrence);
};

} // namespace tessel::calendar
