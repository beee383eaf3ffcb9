/*
 * Turns the moment the agenda is first centred into one stored launch duration. `agendaCentered`
 * spends a per-process flag, gets the process start from two proc texts and hands the difference
 * from the current wall clock to `store`. The two parsers take plain text and give none when a
 * field is missing or not a number; that none travels up through `processStartMs`, and then
 * nothing is stored.
 */
#include "calendar/settings/LaunchClock.h"

#include "platform/Defaults.h"

#include <QDateTime>
#include <QFile>
#include <QVariantList>

#include <unistd.h>

namespace tessel::calendar::LaunchClock {

namespace {
bool &launchClockDone()
{
    static bool done = false;
    return done;
}

QByteArray launchClockRead(const char *path)
{
    QFile file(QString::fromLatin1(path));
    // A file that can't be opened reads as empty text, which both parsers answer with none.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

std::optional<qint64> startTicksFromStat(const QByteArray &stat)
{
    // The command name may hold blanks and parentheses; the fields after the last ")" start with the
    // state (field 3), so the start time (field 22) is the 20th of them.
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0) return std::nullopt;
    const QList<QByteArray> fields = stat.mid(close + 1).simplified().split(' ');
    if (fields.size() < 20) return std::nullopt;
    bool ok = false;
    const qint64 ticks = fields.at(19).toLongLong(&ok);
    return ok ? std::optional<qint64>(ticks) : std::nullopt;
}

std::optional<qint64> bootTimeFromStat(const QByteArray &stat)
{
    for (const QByteArray &line : stat.split('\n')) {
        if (!line.startsWith("btime ")) continue;
        bool ok = false;
        const qint64 seconds = line.mid(6).trimmed().toLongLong(&ok);
        // The first "btime " line decides: if its number can't be read, no later line is tried.
        return ok ? std::optional<qint64>(seconds) : std::nullopt;
    }
    return std::nullopt;
}

std::optional<qint64> processStartMs()
{
    const auto ticks = startTicksFromStat(launchClockRead("/proc/self/stat"));
    const auto boot = bootTimeFromStat(launchClockRead("/proc/stat"));
    const long perSecond = ::sysconf(_SC_CLK_TCK);
    if (!ticks || !boot || perSecond <= 0) return std::nullopt;
    // Multiplying before dividing keeps the milliseconds: 255 ticks at 100 a second give 2550,
    // where dividing first would give 2000. With a boot at 1000 s the result is 1002550.
    return *boot * 1000 + *ticks * 1000 / perSecond;
}

QList<qint64> recent()
{
    const std::optional<QVariantList> stored = Defaults::standard().arrayValue(QLatin1String(key));
    if (!stored) return {};
    QList<qint64> values;
    for (const QVariant &value : *stored) {
        // One value of another type discards the whole list, so the next `store` starts again from
        // a single measurement.
        if (value.typeId() != QMetaType::LongLong && value.typeId() != QMetaType::Int) return {};
        values.append(value.toLongLong());
    }
    return values;
}

void store(qint64 milliseconds)
{
    QList<qint64> values = recent();
    values.append(milliseconds);
    // Drops from the front, where the oldest are: six values with `kept` at 5 lose the first.
    if (values.size() > kept) values.remove(0, values.size() - kept);
    QVariantList list;
    for (qint64 value : values)
        list.append(value);
    Defaults::standard().setValue(QLatin1String(key), list);
}

void agendaCentered()
{
    if (launchClockDone()) return;
    // Set before the reading, so a failed reading is not tried again by a later call.
    launchClockDone() = true;
    const auto start = processStartMs();
    if (!start) return;
    store(QDateTime::currentMSecsSinceEpoch() - *start);
}

void _resetForTests()
{
    launchClockDone() = false;
}

} // namespace tessel::calendar::LaunchClock
