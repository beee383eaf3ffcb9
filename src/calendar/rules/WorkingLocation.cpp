/*
 * Recognises all-day working-location markers by their shape and title, and reads the preference
 * that shows them. A match needs an all-day event with no attendees, a blank location and a title
 * from a fixed English list.
 */
#include "calendar/rules/WorkingLocation.h"

#include "platform/Defaults.h"
#include "platform/TextCut.h"

namespace tessel::calendar {

bool WorkingLocation::shown()
{
    return Defaults::standard().boolOr(key(), false);
}

const QSet<QString> &WorkingLocation::titles()
{
    static const QSet<QString> set{
        QStringLiteral("home"),
        QStringLiteral("office"),
        QStringLiteral("remote"),
        QStringLiteral("working remotely"),
        QStringLiteral("working from home"),
        QStringLiteral("work from home"),
        QStringLiteral("wfh"),
        QStringLiteral("in the office"),
        QStringLiteral("working location"),
    };
    return set;
}

bool WorkingLocation::matches(const Occurrence &o)
{
    if (!o.isAllDay || o.hasAttendees) return false;
    // Space separators and tabs only: a location that holds a line break is not empty.
    if (!TextCut::trimSpaces(o.location.value_or(QString())).isEmpty()) return false;
    // The titles in the set are lower case, so a new one must be too; the whole title has to
    // match, so "Home" does and "Home repairs" does not.
    return titles().contains(o.title.trimmed().toLower());
}

} // namespace tessel::calendar
