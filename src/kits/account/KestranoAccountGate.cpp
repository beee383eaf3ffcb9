#include "kits/account/KestranoAccountGate.h"

#include <atomic>

namespace tessel::KestranoAccountGate {

namespace {
std::atomic<bool> &gateOpen()
{
    static std::atomic<bool> open{false};
    return open;
}
} // namespace

void openForTheRunningApp() { gateOpen().store(true); }
bool isOpen() { return gateOpen().load(); }

} // namespace tessel::KestranoAccountGate
