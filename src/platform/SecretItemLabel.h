#pragma once

#include <QString>

namespace tessel {

// Names a Secret Service item the way a keyring manager lists it. The keychain writes items through a
// library that labels them with their service and account alone; this gives an item written under
// `service` and `account` the label its owner chose ("Kestrano account"). Blocking D-Bus calls on the
// session bus, each bounded by `timeoutMs`: call it where the keychain's own calls run, never on the
// main thread.
namespace SecretItemLabel {
// Answers true when at least one matching unlocked item now carries `label`.
bool apply(const QString &service, const QString &account, const QString &label, int timeoutMs);
// The label of the first matching unlocked item; empty when there is none.
[[nodiscard]] QString read(const QString &service, const QString &account, int timeoutMs);
} // namespace SecretItemLabel

} // namespace tessel
