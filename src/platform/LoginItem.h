#pragma once

#include <QString>

#include <optional>

namespace tessel {

// Launch at login through an XDG autostart entry in $XDG_CONFIG_HOME/autostart/<name>.desktop.
// This layer only reads and writes entries; which copy may use it is decided above it.
namespace LoginItem {

// The service states a login entry can be in.
enum class Status {
    notRegistered,    // no entry
    enabled,          // an entry that starts this copy
    requiresApproval, // an entry that is switched off (Hidden=true) or starts another copy
    notFound,         // the program the entry would start is missing
};

struct Error
{
    QString message;
};

// The entry's file for a service name ("tessel-calendar" for the application itself).
[[nodiscard]] QString entryPath(const QString &serviceName);
// The status of the entry for `serviceName` that should start `executable`.
[[nodiscard]] Status status(const QString &serviceName, const QString &executable);
// Writes the entry (atomically); it starts the program with "-launchedAtLogin", so the launch knows
// nobody is at the computer yet. Answers the error when the program is missing or the file can't be
// written.
[[nodiscard]] std::optional<Error> registerEntry(const QString &serviceName, const QString &executable,
                                                 const QString &displayName);
// Removes the entry; answers an error only when an existing entry could not be removed.
[[nodiscard]] std::optional<Error> unregisterEntry(const QString &serviceName);

} // namespace LoginItem

} // namespace tessel
