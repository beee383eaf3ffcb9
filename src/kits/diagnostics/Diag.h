#pragma once

#include <QString>
#include <QStringList>

namespace tessel {

// The one-line logging call: callers begin the text with a topic ("launch ", "error: ", "sign-in: ").
// Any thread; never fails. The line is redacted, stamped and kept in `DiagLog`, and copied to the
// system log.
namespace Diag {
void note(const QString &line);
// The texts of the kept lines without their time stamps, oldest first (redacted as stored).
[[nodiscard]] QStringList lines();
} // namespace Diag

} // namespace tessel
