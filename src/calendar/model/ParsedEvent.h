#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace tessel::calendar {

// An event read from typed text or prefilled by a template, as the calendar writer creates it.
// Minimal for now: the fields the writer reads, until typed entry is built. Plain value.
struct ParsedEvent
{
    QString title;
    QDateTime start;
    QDateTime end;
    bool allDay = false;
    QString place; // empty when none
    std::optional<QString> notes;
    std::optional<QString> url; // possibly without a scheme
};

} // namespace tessel::calendar
