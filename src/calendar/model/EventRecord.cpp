/*
 * Reduces a participant's URL to a bare address and splits an event id into its file name and UID.
 */
#include "calendar/model/EventRecord.h"

namespace tessel::calendar {

QString Participant::address() const
{
    QString a = url;
    a.remove(QStringLiteral("mailto:"), Qt::CaseInsensitive);
    return a.toLower();
}

QString EventRecord::fileName() const
{
    const qsizetype colon = eventID.indexOf(QLatin1Char(':'));
    if (colon < 0) return {};
    // A file name has no "/": one after it starts the UID.
    const qsizetype slash = eventID.indexOf(QLatin1Char('/'), colon + 1);
    // "work:a.ics/u1" gives "a.ics"; "work:a.ics" has no slash and gives all that follows the
    // colon.
    return slash < 0 ? eventID.mid(colon + 1) : eventID.mid(colon + 1, slash - colon - 1);
}

QString EventRecord::uidInFile() const
{
    const qsizetype colon = eventID.indexOf(QLatin1Char(':'));
    // A new event's empty id ends here.
    if (colon < 0) return {};
    const qsizetype slash = eventID.indexOf(QLatin1Char('/'), colon + 1);
    return slash < 0 ? QString() : eventID.mid(slash + 1);
}

} // namespace tessel::calendar
