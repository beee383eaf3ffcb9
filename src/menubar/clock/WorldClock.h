#pragma once

#include <QDateTime>
#include <QString>
#include <QTimeZone>

namespace tessel::menubar {

// One city of the panel's world clocks: its name and time-zone identifier, with the three texts the
// panel shows for it. A plain value; every text is computed afresh.
struct WorldClock
{
    QString city;
    QString timezone;

    [[nodiscard]] QString id() const { return city + timezone; }
    // The zone named by `timezone`; invalid when the identifier is not a known zone.
    [[nodiscard]] QTimeZone tz() const;

    // The time there on the 12-hour clock with the locale's AM/PM ("5:05 PM"); in the current zone
    // when the identifier is not valid.
    [[nodiscard]] QString timeText(const QDateTime &at) const;
    // Empty when the date there is the date in `here`, else " · " and the weekday there.
    [[nodiscard]] QString dayTag(const QDateTime &at,
                                 const QTimeZone &here = QTimeZone::systemTimeZone()) const;
    // "Same time", or how far ahead or behind ("5:30 hours ahead", "1 hour ahead", "2 hours behind").
    [[nodiscard]] QString offsetText(const QDateTime &at,
                                     const QTimeZone &here = QTimeZone::systemTimeZone()) const;

    bool operator==(const WorldClock &) const = default;
};

} // namespace tessel::menubar
