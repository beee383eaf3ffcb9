#pragma once

#include <QString>

#include <functional>

namespace tessel {

// The account kit's own warnings: one line each on standard error (the system log of a desktop
// program), apart from the diagnostics log. Tests may also capture the lines.
namespace KestranoLog {
void write(const QString &line);
// Every later line also goes to `capture` (nothing: stop capturing).
void setCapture(std::function<void(const QString &)> capture);
} // namespace KestranoLog

} // namespace tessel
