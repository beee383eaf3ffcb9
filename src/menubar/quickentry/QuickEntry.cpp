#include "menubar/quickentry/QuickEntry.h"

#include "kits/diagnostics/Stats.h"
#include "platform/Clock.h"

namespace tessel::menubar {

QuickEntry &QuickEntry::shared()
{
    static QuickEntry entry;
    return entry;
}

void QuickEntry::show()
{
    Stats::record(QStringLiteral("quickentry.open"), Clock::now().toUTC());
    ++m_shows;
    emit shown();
}

} // namespace tessel::menubar
