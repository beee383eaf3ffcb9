#pragma once

#include <QString>
#include <QStringList>

namespace tessel {

// The diagnostics log: one line per call, topic first ("launch ...", "error: ...").
// Minimal line sink until the redacted ring and system-log copy are built: keeps the newest lines
// in memory so callers and tests can read them.
namespace Diag {
void note(const QString &line);
[[nodiscard]] QStringList lines();
} // namespace Diag

} // namespace tessel
