#pragma once

#include <QJsonValue>
#include <QString>
#include <QStringList>

namespace tessel {

// The program's information manifest: the bundle keys (identifier, names, version) built in, plus the
// embedded resource ":/AppInfo.json" with the URL schemes the desktop entry registers
// ("CFBundleURLTypes"), the shared keyring group ("KestranoKeyringAccessGroup") and the keychain groups
// the program may use ("keychain-access-groups"). Read-only for the program; tests override keys.
namespace AppInfo {
// The value under `key`; undefined when absent.
[[nodiscard]] QJsonValue value(const QString &key);
// Every scheme of every "CFBundleURLTypes" entry, lower-cased; shapes that do not fit read as none.
[[nodiscard]] QStringList urlSchemes();

// Test hooks: replace one key (an undefined value removes it) or restore the manifest.
void setOverride(const QString &key, const QJsonValue &value);
void clearOverrides();
} // namespace AppInfo

} // namespace tessel
