#include "calendar/shell/TesselCalendarMenu.h"

#include "platform/CallLog.h"

#include <QString>

namespace tessel::calendar::TesselCalendarMenu {

std::function<void()> &openAppSettings()
{
    static std::function<void()> hook;
    return hook;
}

std::function<void()> &openImport()
{
    static std::function<void()> hook;
    return hook;
}

void importFantasticalAtLaunch()
{
    CallLog::note(QStringLiteral("TesselCalendarMenu.importFantasticalAtLaunch"));
}
void showTour()
{
    CallLog::note(QStringLiteral("TesselCalendarMenu.showTour"));
}
void today()
{
    CallLog::note(QStringLiteral("TesselCalendarMenu.today"));
}

} // namespace tessel::calendar::TesselCalendarMenu
