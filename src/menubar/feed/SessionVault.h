#pragma once

#include <atomic>

namespace tessel::menubar {

// The account feed's web session store. While `allowed` is false it never touches the keyring; the
// program entry allows it after opening the account gate.
class SessionVault
{
public:
    static std::atomic<bool> allowed;
};

} // namespace tessel::menubar
