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
    return colon < 0 ? QString() : eventID.mid(colon + 1);
}

} // namespace tessel::calendar
