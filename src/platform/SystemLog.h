#pragma once

#include <QString>

#include <functional>

namespace tessel {

// The one writer to the system log (syslog, read with journalctl). Lines go out at the notice level.
// `write(line)` logs under the program's name ("tessel-calendar"): lines that must outlive the
// process's own logs. `write(subsystem, category, text)` logs under the subsystem as the syslog
// ident, prefixed with the category ("diag: launch v1.0.0 (1) [...]"): the diagnostics log's copy.
// Safe from any thread.
namespace SystemLog {
void write(const QString &line);
void write(const QString &subsystem, const QString &category, const QString &text);

// Sees every line written (a categorised line as "category: text"), on the writer's thread; tests
// set it to read what was logged. The line still goes to syslog.
void setTap(std::function<void(const QString &)> tap);

using Capture = std::function<void(const QString &subsystem, const QString &category, const QString &text)>;
// While set, categorised lines go to the capture instead of syslog; an empty function restores it.
void setCaptureForTests(Capture capture);
} // namespace SystemLog

} // namespace tessel
