#pragma once

// The update kit's front door: every part of `RKUpdate` in one include. The host sets `appKey` on the
// main thread, wires its hooks and calls `start()`; the kit then checks on its own and on request.
#include "kits/update/RKUpdateCheck.h"
#include "kits/update/RKUpdateFeed.h"
#include "kits/update/RKUpdateHeadless.h"
#include "kits/update/RKUpdateHooks.h"
#include "kits/update/RKUpdateLog.h"
#include "kits/update/RKUpdateState.h"

namespace tessel::RKUpdate {

// Called while the application quits: swaps in a staged update when there is one. The install side
// that performs the swap is not built yet, so the call is only written to the call log.
void installPendingOnQuitIfAny();

} // namespace tessel::RKUpdate
