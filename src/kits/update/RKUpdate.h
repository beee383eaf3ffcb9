#pragma once

#include <QString>

namespace tessel {

// The self-updater's front door. Minimal for now: it keeps the application key and writes each call
// to the call log; checking, staging and swapping come with the update kit.
namespace RKUpdate {
// The application's key in the update feed; empty leaves the updater disabled.
[[nodiscard]] QString appKey();
void setAppKey(const QString &key);
void start();
// Called while the application quits: swaps in a staged update when there is one.
void installPendingOnQuitIfAny();
} // namespace RKUpdate

} // namespace tessel
