#pragma once

#include <QString>

#include <functional>

namespace tessel {

// The system log (syslog, read with journalctl): lines that must outlive the process's own logs.
namespace SystemLog {
void write(const QString &line);
// Sees every line written, on the writer's thread; tests set it to read what was logged.
void setTap(std::function<void(const QString &)> tap);
} // namespace SystemLog

} // namespace tessel
