#pragma once

#include "calendar/model/Occurrence.h"

#include <QDateTime>
#include <QStringList>
#include <QTimeZone>

// What the grid's tests share: occurrences made in a few words and read back by id, at wall times of the zone
// the test set through TZ.
namespace gridtest {

inline QDateTime at(int y, int m, int d, int h = 0, int min = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min), Qt::LocalTime);
}

inline tessel::calendar::Occurrence occ(const QString &id, const QDateTime &start, const QDateTime &end,
                                        bool allDay = false)
{
    tessel::calendar::Occurrence o;
    o.id = id;
    o.eventID = id;
    o.title = id;
    o.start = start;
    o.end = end;
    o.isAllDay = allDay;
    o.calendarTitle = QStringLiteral("Work");
    o.colorHex = 0x0A84FF;
    return o;
}

// The ids of a list of occurrences, in its order.
inline QStringList ids(const QList<tessel::calendar::Occurrence> &list)
{
    QStringList out;
    for (const tessel::calendar::Occurrence &o : list)
        out.append(o.id);
    return out;
}

} // namespace gridtest
