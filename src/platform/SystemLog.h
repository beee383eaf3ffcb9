#pragma once

#include <QString>

#include <functional>

namespace tessel {

// The one writer to the system log (syslog). Each line goes out at the notice level under the given
// subsystem as the syslog ident, prefixed with its category ("diag: launch v1.0 (1) [...]").
// Safe from any thread. Tests install a capture that receives the lines instead of syslog.
namespace SystemLog {
void write(const QString &subsystem, const QString &category, const QString &text);

using Capture = std::function<void(const QString &subsystem, const QString &category, const QString &text)>;
// While set, lines go to the capture and not to syslog; an empty function restores syslog.
void setCaptureForTests(Capture capture);
} // namespace SystemLog

} // namespace tessel
