#pragma once

#include "calendar/model/Occurrence.h"

#include <QSet>

namespace tessel::calendar {

// All-day working-location markers ("Home", "Office", "WFH"…) that calendars add to every day;
// hidden from the lists unless "agenda.showWorkingLocation" is on. Any thread.
class WorkingLocation
{
public:
    [[nodiscard]] static QString key() { return QStringLiteral("agenda.showWorkingLocation"); }
    [[nodiscard]] static bool shown();
    [[nodiscard]] static const QSet<QString> &titles();
    [[nodiscard]] static bool matches(const Occurrence &occurrence);
};

} // namespace tessel::calendar
