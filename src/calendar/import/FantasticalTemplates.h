#pragma once

#include "calendar/entry/EventTemplate.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace tessel::calendar {

// The reader of the other calendar application's templates: its JSON file (an array of objects, each
// holding one iCalendar event as text) and the one-event iCalendar reader that turns such a text into
// an `EventTemplate`. Pure apart from reading the file; any thread.
class FantasticalTemplates
{
public:
    // The first VEVENT's template: "SUMMARY" (required, unescaped) as the title, the start's time of
    // day (else 9:00), the length between start and end times (at least 5 minutes; 30 without both),
    // all day for an eight-character start, "LOCATION", "URL" and "DESCRIPTION". Alarms and whatever
    // follows the first alarm are not read. None without a title.
    [[nodiscard]] static std::optional<EventTemplate> fromICS(const QString &text);
    // The hour and minute of an iCalendar date-time value: the four digits after its first "T". None
    // without them, or for an hour above 23 or a minute above 59.
    [[nodiscard]] static std::optional<std::pair<int, int>> clock(const QString &value);
    // Text unescaping: "\n" and "\N" a line break, "\," "\;" and "\\" the character; any other
    // backslash stays.
    [[nodiscard]] static QString unescaped(const QString &value);
    // The templates of the file at `path`, in order; none when it is not a JSON array of objects
    // alone. Each template's calendar name comes from "fallbackIdentifier"; its "calendarIdentifier"
    // is added to `names` when that key is not there yet.
    [[nodiscard]] static QList<EventTemplate> read(const QString &path, QHash<QString, QString> &names);
};

} // namespace tessel::calendar
