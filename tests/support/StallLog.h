#pragma once

#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace tessel::test {

// One line of the file the program's stall watch writes (TESSEL_STALL_LOG).
struct StallLine
{
    double atMs = 0;
    QString kind; // "start", "turn", "shown", "hidden", "focus", "paint"
    double tookMs = 0;
    QString text;
};

// The stall watch's file as a test reads it while the program runs, on the clock the watch stamps
// its lines with.
namespace StallLog {
[[nodiscard]] QList<StallLine> read(const QString &path);
[[nodiscard]] double nowMs();
// The first line of `kind` stamped at or after `sinceMs` whose text matches `pattern`, waited for
// up to `timeoutMs`; an empty line when none came.
[[nodiscard]] StallLine waitLine(const QString &path, const QString &kind, const QRegularExpression &pattern,
                                 double sinceMs, int timeoutMs);
// Every turn stamped after `afterMs` that took longer than `limitMs`, as the watch wrote it.
[[nodiscard]] QStringList turnsOver(const QString &path, double afterMs, double limitMs);
} // namespace StallLog

} // namespace tessel::test
