/*
 * Picks out all-day entries that merely state where somebody works, by comparing the whole cleaned
 * title with a fixed set, and reads a stored switch that counts as off until it is set.
 */
#include "calendar/store/WorkingLocation.h"

#include "platform/Defaults.h"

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

// Space separators and tabs only: a location that holds a line break is not empty.
static QString workingLocationTrimSpaces(const QString &text)
{
    const auto isSpace = [](QChar c) {
        return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
    };
    qsizetype a = 0, b = text.size();
    while (a < b && isSpace(text[a]))
        ++a;
    while (b > a && isSpace(text[b - 1]))
        --b;
    return text.mid(a, b - a);
}

bool WorkingLocation::matches(const Occurrence &o)
{
    if (!o.isAllDay || o.hasAttendees) return false;
    // A missing location counts as blank here.
    if (!workingLocationTrimSpaces(o.location.value_or(QString())).isEmpty()) return false;
    // The whole title must match: " WFH " passes as "wfh", while "WFH until noon" fails. Entries
    // of the set must be lower case to be found.
    return titles().contains(o.title.trimmed().toLower());
}

} // namespace tessel::calendar
