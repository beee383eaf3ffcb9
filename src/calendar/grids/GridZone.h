#pragma once

#include "calendar/grids/GridPrefs.h"
#include "calendar/menus/CMItem.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QTimeZone>

#include <optional>

namespace tessel::calendar {

// The week and day grid's second time zone: which zone the right-hand hours show, its GMT offset
// text, and the zone menu that picks another zone, goes back to this computer's time, removes the
// column or undoes the last change. The menu writes "grid.secondZone", "grid.rightHours" and
// "grid.secondZonePrevious" in the standard user defaults. Main thread.
namespace GridZone {
struct Choice
{
    QString city;
    QString id;
    bool operator==(const Choice &) const = default;
};

// The offered cities, in menu order.
[[nodiscard]] const QList<Choice> &zoneChoices();
// "This computer's time": the system zone's name in the menu.
[[nodiscard]] QString mineTitle();
inline constexpr const char *noneTitle = "No hours on the right";
inline constexpr const char *undoPrefix = "Undo: back to ";

// None in compact mode; the chosen zone when the system knows it; else the system zone when
// "grid.rightHours" is on; else none.
[[nodiscard]] std::optional<QTimeZone> secondZone(bool fitHours, const GridPrefs &prefs);
// "GMT", a sign ("+" for zero too), the whole hours, and ":" with two-digit minutes when any.
[[nodiscard]] QString gmt(const QTimeZone &zone, const QDateTime &at);
// The zone's abbreviation at `at`, or its identifier when it has none.
[[nodiscard]] QString abbreviation(const QTimeZone &zone, const QDateTime &at);
// The moment the zone button names its zone at, for the days shown from `from` up to `to`: the present
// while it falls among them, else the middle of the shown days, so that a page in another season reads
// as its hours stand, and a page across a change of offset as most of its hours stand. The present
// when no days are given.
[[nodiscard]] QDateTime shownMoment(const QDateTime &from, const QDateTime &to, const QDateTime &now);
// Records the state it replaces in "grid.secondZonePrevious", then stores `id` and `right`.
void set(const QString &id, bool right);
// The name of a stored previous state: this computer's time, no hours, a city or the identifier.
[[nodiscard]] QString previousName(const QString &previous);
// The menu's sections for the current preferences: the undo row (when there is something to undo),
// this computer's time and no hours, then the cities.
[[nodiscard]] QList<CMItem::Section> zoneMenu(const GridPrefs &prefs);
} // namespace GridZone

} // namespace tessel::calendar
