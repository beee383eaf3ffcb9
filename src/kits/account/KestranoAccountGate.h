#pragma once

namespace tessel {

// The process's account gate. Until the running application opens it, every account read answers
// signed out and the keyring is never touched (self-test, render and command-line runs never open it).
// Minimal gate until the account kit is built.
namespace KestranoAccountGate {
void openForTheRunningApp();
[[nodiscard]] bool isOpen();
} // namespace KestranoAccountGate

} // namespace tessel
