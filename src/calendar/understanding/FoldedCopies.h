#pragma once

#include "calendar/model/Occurrence.h"

#include <QHash>
#include <QList>
#include <QString>

namespace tessel::calendar {

// The record of identical copies folded away, kept under the id of the occurrence that stayed, so
// an event's detail can name the other calendars that hold it. Minimal for now: noting and reading
// the copies. Shared for the process; its own lock makes it safe from the fetch thread.
class FoldedCopies
{
public:
    struct Copy
    {
        QString id;
        QString calendarTitle;
        QString detail;
        friend bool operator==(const Copy &, const Copy &) = default;
    };

    // Records `absorbed` under `kept.id`, once per absorbed id.
    static void noteIdentical(const Occurrence &kept, const Occurrence &absorbed);
    [[nodiscard]] static QList<Copy> copies(const QString &keptID);
    static void clear();
};

} // namespace tessel::calendar
