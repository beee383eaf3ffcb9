#include "kits/update/RKUpdate.h"

#include "platform/CallLog.h"

namespace tessel::RKUpdate {

void installPendingOnQuitIfAny()
{
    CallLog::note(QStringLiteral("RKUpdate.installPendingOnQuitIfAny"));
}

} // namespace tessel::RKUpdate
