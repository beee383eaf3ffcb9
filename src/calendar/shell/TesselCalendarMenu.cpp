#include "calendar/shell/TesselCalendarMenu.h"

#include "calendar/fixtures/DuplicatesCheck.h"
#include "calendar/fixtures/FantasticalParseCheck.h"
#include "calendar/fixtures/OptionalCheck.h"
#include "calendar/import/FantasticalImport.h"
#include "calendar/shell/TesselCalendarPrefs.h"
#include "calendar/shell/TesselCommand.h"
#include "calendar/store/CalendarStore.h"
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

std::function<void()> &startTour()
{
    static std::function<void()> hook;
    return hook;
}

void today()
{
    CallLog::note(QStringLiteral("TesselCalendarMenu.today"));
    TesselCommandBus::send(TesselCommand::today);
}
void search()
{
    TesselCommandBus::send(TesselCommand::search);
}
void settings()
{
    TesselCommandBus::send(TesselCommand::settings);
}
void newEvent()
{
    TesselCommandBus::send(TesselCommand::newEvent);
}
void askAI()
{
    TesselCommandBus::send(TesselCommand::ask);
}
void showAgenda()
{
    TesselCommandBus::send(TesselCommand::agenda);
}
void showDuzEradez()
{
    TesselCommandBus::send(TesselCommand::duzeradez);
}
void showYear()
{
    TesselCommandBus::send(TesselCommand::year);
}

void showTour()
{
    CallLog::note(QStringLiteral("TesselCalendarMenu.showTour"));
    if (startTour()) startTour()();
}

void importFantasticalAtLaunch()
{
    CallLog::note(QStringLiteral("TesselCalendarMenu.importFantasticalAtLaunch"));
    if (!TesselCalendarPrefs::hasAccess()) return;
    if (!FantasticalImport::source(false)) return;
    CalendarStore store;
    store.readAccess();
    FantasticalImport::importSeedIfNew(store);
}

QStringList duplicatesCheck()
{
    return DuplicatesCheck::run(DuplicatesCheck::real());
}

QStringList optionalCheck()
{
    return OptionalCheck::run(OptionalCheck::real());
}

std::pair<bool, QString> fantasticalParseCheck(const QString &folder)
{
    return FantasticalParseCheck::run(folder);
}

} // namespace tessel::calendar::TesselCalendarMenu
