/*
 * Parses the stall watch's text file into records and searches them. Both searches read the whole
 * file again through `read`, `waitLine` on every poll, so lines appended while it waits are found.
 */
#include "support/StallLog.h"

#include "platform/StallWatch.h"

#include <QFile>
#include <QTest>

namespace tessel::test::StallLog {

QList<StallLine> read(const QString &path)
{
    QList<StallLine> lines;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return lines;
    for (const QByteArray &raw : file.readAll().split('\n')) {
        const QList<QByteArray> parts = raw.split(' ');
        // Drops the empty piece after the last newline and any line without both a time and a
        // kind.
        if (parts.size() < 2) continue;
        StallLine line;
        line.atMs = parts.at(0).toDouble();
        line.kind = QString::fromUtf8(parts.at(1));
        // "12.5 turn 80" gives atMs 12.5 and tookMs 80; other kinds keep tookMs at 0.
        if (line.kind == QLatin1String("turn") && parts.size() > 2) line.tookMs = parts.at(2).toDouble();
        line.text = QString::fromUtf8(raw);
        lines.append(line);
    }
    return lines;
}

double nowMs()
{
    return StallWatch::monotonicMs();
}

StallLine waitLine(const QString &path, const QString &kind, const QRegularExpression &pattern,
                   double sinceMs, int timeoutMs)
{
    StallLine found;
    (void)QTest::qWaitFor(
        [&] {
            for (const StallLine &line : read(path))
                if (line.kind == kind && line.atMs >= sinceMs && pattern.match(line.text).hasMatch()) {
                    found = line;
                    return true;
                }
            return false;
        },
        timeoutMs);
    return found;
}

QStringList turnsOver(const QString &path, double afterMs, double limitMs)
{
    QStringList over;
    // Both bounds are strict: with `limitMs` 50, a turn of exactly 50 is left out.
    for (const StallLine &line : read(path))
        if (line.kind == QLatin1String("turn") && line.atMs > afterMs && line.tookMs > limitMs)
            over.append(line.text);
    return over;
}

} // namespace tessel::test::StallLog
