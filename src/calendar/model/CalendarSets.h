#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace tessel::calendar {

class CalendarSource;

// A named choice of shown calendars: showing it hides every other calendar.
struct CalendarSet
{
    QString id; // an upper-case UUID text when saved from the window
    QString name;
    QStringList shown; // calendar ids, in the order the visible calendars had when it was saved
    bool operator==(const CalendarSet &) const = default;
};

// The saved calendar sets and what they do to the calendar store's hidden set. Nothing is cached:
// each call reads "calendar.sets" afresh and writes the whole list back. Main thread (the store's).
namespace CalendarSets {
inline constexpr const char *key = "calendar.sets";
inline constexpr const char *allName = "All Calendars";
inline constexpr const char *customName = "Custom";

// The stored list; empty when absent, not data, or when any set fails to decode.
[[nodiscard]] QList<CalendarSet> saved();
void setSaved(const QList<CalendarSet> &sets);
// Whether a name, trimmed, is "All Calendars" in any letter case.
[[nodiscard]] bool isReserved(const QString &name);
// The name of the store's current choice: the first set showing exactly the visible calendars (ids of
// deleted calendars left out), else "Custom" when an existing calendar is hidden, else "All Calendars".
[[nodiscard]] QString label(const CalendarSource &store, const QList<CalendarSet> &sets);
// Hides every calendar the set does not show; with no set, shows all. Counts "sets.apply".
void apply(const CalendarSet *set, CalendarSource &store);
// Saves the visible calendars under the trimmed name, replacing any set of that name in any letter
// case; a blank or reserved name changes and counts nothing. Gives the saved list.
QList<CalendarSet> saveCurrent(const QString &name, const CalendarSource &store);
// Drops every set with the set's id. Gives the saved list.
QList<CalendarSet> remove(const CalendarSet &set);
} // namespace CalendarSets

} // namespace tessel::calendar
