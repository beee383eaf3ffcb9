#include "menubar/quickentry/QuickEntry.h"

#include "kits/diagnostics/Stats.h"

namespace tessel::menubar {

QuickEntry &QuickEntry::shared()
{
    static QuickEntry entry;
    return entry;
}

void QuickEntry::show()
{
    Stats::record(QStringLiteral("quickentry.open"), QDateTime::currentDateTimeUtc());
    ++m_shows;
    emit shown();
}

} // namespace tessel::menubar
