#pragma once

// The update kit's front door: every part of `RKUpdate` in one include. The host sets `appKey` on the
// main thread, wires its hooks and calls `start()`; the kit then checks on its own and on request.
#include "kits/update/RKUpdateCheck.h"
#include "kits/update/RKUpdateDownload.h"
#include "kits/update/RKUpdateFeed.h"
#include "kits/update/RKUpdateHeadless.h"
#include "kits/update/RKUpdateHolds.h"
#include "kits/update/RKUpdateHooks.h"
#include "kits/update/RKUpdateLog.h"
#include "kits/update/RKUpdateSigning.h"
#include "kits/update/RKUpdateState.h"
#include "kits/update/RKUpdateSwap.h"

namespace tessel::RKUpdate {

// The person's install: the pending update now, relaunching in front, with no hold asked; with
// nothing pending, a check the person asked for. Returns at once; the swap starts on the worker.
void installPendingNow();
// While the app quits: the pending update without relaunch, no hold asked. Returns once the swap
// script started or there was nothing to do; a second call finds nothing pending.
void installPendingOnQuitIfAny();

} // namespace tessel::RKUpdate
