#include "menubar/feed/SessionVault.h"

namespace tessel::menubar {

std::atomic<bool> SessionVault::allowed{false};

} // namespace tessel::menubar
