#pragma once

namespace tessel {

// GLib registers a type on its first use, under a lock of that type's own, and sets up every class
// under one lock shared by all. Two threads that meet GIO's D-Bus types for the first time at once
// can each hold one of those locks and wait for the other: the keychain's worker setting up its
// secret service proxy (which asks for the D-Bus connection type) while the main thread registers
// that same type for the network monitor. The launch then hangs before any window shows. Registered
// once, on the main thread, before any worker starts, those types are never registered in a race.
namespace GioTypes {

// Registers GIO's D-Bus connection and proxy types, with the interfaces they carry; nothing without
// GIO. Once, on the main thread, before the first thread that may use GLib starts.
void registerShared();

} // namespace GioTypes

} // namespace tessel
