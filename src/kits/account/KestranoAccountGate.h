#pragma once

#include <QString>

#include <functional>

namespace tessel {

// The process gate of the account kit. It starts shut; the program's entry opens it once on the
// normal launch path (after the command-line dispatch declined the run, before the application
// delegate exists), so self-test, render and command-line runs of the same binary answer every
// account question as signed out and never reach the keychain. Every kit operation that would touch
// an account or keyring item, or start a sign-in, asks `admit` first; the gate counts refusals and
// the kit's keychain calls so a self-test can prove a shut process never reached the keychain.
// Process-wide, any thread; one mutex guards the flags and counters.
namespace KestranoAccountGate {
inline constexpr const char *closedMessage = "Sign-in is only available in the running app.";

[[nodiscard]] bool isOpen();
[[nodiscard]] qint64 refusals();
[[nodiscard]] qint64 keychainCalls();

// Opens the gate for good and queues the kit's launch check on the main thread.
void openForTheRunningApp();
// True: go on. False: answer as signed out without touching the keychain. The label is built only
// for the first refusal of the process, which writes one line to standard error.
[[nodiscard]] bool admit(const std::function<QString()> &label);
// Counts one keychain call; called right before each keychain call the kit makes.
void noteKeychainCall();
// Runs the gate's self-test, reporting each check; answers the number of failed checks.
int selfTest(const std::function<void(const QString &label, bool passed)> &check);
} // namespace KestranoAccountGate

} // namespace tessel
