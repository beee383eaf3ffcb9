// Prints how long the vdir event store takes over a large tree: 10,000 events in 8 calendars
// (500 weekly series with moved instances and exceptions, the rest one-off files), a cold fetch of
// a 120-day window (parse and expansion, then mapping and filters), the reload after one file
// changes, and the peak resident memory.
#include "calendar/store/CalendarStore.h"
#include "calendar/store/CombineIdentical.h"
#include "calendar/store/EventStore.h"
#include "calendar/store/HiddenEvents.h"
#include "platform/Defaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

#include <cstdio>

using namespace tessel;
using namespace tessel::calendar;

namespace {
constexpr int calendarCount = 8;
constexpr int seriesCount = 500;
constexpr int eventCount = 10000;

QString stamp(const QDateTime &t)
{
    return t.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
}

QString local(const QDateTime &t)
{
    return t.toString(QStringLiteral("yyyyMMdd'T'HHmmss"));
}

void writeFile(const QString &path, const QString &text)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(text.toUtf8());
}

QString oneOff(int i, const QDateTime &start)
{
    return QStringLiteral("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//bench//EN\r\nBEGIN:VEVENT\r\n"
                          "UID:one-%1@bench\r\nDTSTAMP:20260101T000000Z\r\nDTSTART:%2\r\nDTEND:%3\r\n"
                          "SUMMARY:Meeting %4\r\nLOCATION:Room %5\r\n"
                          "ATTENDEE;CN=Ann Lee;PARTSTAT=ACCEPTED:mailto:ann@bench.example\r\n"
                          "ATTENDEE;CN=Guest %1;PARTSTAT=NEEDS-ACTION:mailto:guest%1@bench.example\r\n"
                          "X-BENCH:keep\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n")
        .arg(i)
        .arg(stamp(start), stamp(start.addSecs(3600)))
        .arg(i % 97)
        .arg(i % 13);
}

QString series(int i, const QDateTime &start)
{
    const QDateTime moved = start.addDays(7 * 4);
    const QDateTime skipped = start.addDays(7 * 6);
    return QStringLiteral("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//bench//EN\r\nBEGIN:VEVENT\r\n"
                          "UID:series-%1@bench\r\nDTSTAMP:20260101T000000Z\r\n"
                          "DTSTART;TZID=Europe/Berlin:%2\r\nDTEND;TZID=Europe/Berlin:%3\r\n"
                          "RRULE:FREQ=WEEKLY\r\nEXDATE;TZID=Europe/Berlin:%4\r\nSUMMARY:Weekly %1\r\n"
                          "END:VEVENT\r\nBEGIN:VEVENT\r\nUID:series-%1@bench\r\nDTSTAMP:20260101T000000Z\r\n"
                          "RECURRENCE-ID;TZID=Europe/Berlin:%5\r\nDTSTART;TZID=Europe/Berlin:%6\r\n"
                          "DTEND;TZID=Europe/Berlin:%7\r\nSUMMARY:Weekly %1 (moved)\r\nEND:VEVENT\r\n"
                          "END:VCALENDAR\r\n")
        .arg(i)
        .arg(local(start), local(start.addSecs(1800)), local(skipped), local(moved),
             local(moved.addSecs(7200)), local(moved.addSecs(9000)));
}

long peakKiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    qputenv("XDG_DATA_HOME", dir.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (dir.path() + QStringLiteral("/config")).toUtf8());
    Defaults::reopenAll();
    const QTimeZone berlin("Europe/Berlin");
    const QDateTime base(QDate(2026, 1, 5), QTime(9, 0), berlin);
    const QString root = EventStore::mainRoot();
    for (int c = 0; c < calendarCount; ++c)
        QDir().mkpath(QStringLiteral("%1/account%2@bench.example/cal%3").arg(root).arg(c % 2).arg(c));
    const auto folderOf = [&](int i) {
        const int c = i % calendarCount;
        return QStringLiteral("%1/account%2@bench.example/cal%3/").arg(root).arg(c % 2).arg(c);
    };
    for (int i = 0; i < seriesCount; ++i)
        writeFile(folderOf(i) + QStringLiteral("series-%1.ics").arg(i),
                  series(i, base.addSecs(3600 * (i % 9)).addDays(i % 5)));
    for (int i = seriesCount; i < eventCount; ++i)
        writeFile(folderOf(i) + QStringLiteral("one-%1.ics").arg(i),
                  oneOff(i, base.addDays((i * 7) % 730 - 365).addSecs(1800 * (i % 20))));

    EventStore store;
    const QDateTime from(QDate(2026, 3, 1), QTime(0, 0), berlin);
    const QDateTime to = from.addDays(120);

    QElapsedTimer timer;
    timer.start();
    const QList<EventRecord> records = store.events(from, to);
    const qint64 fetchMs = timer.elapsed();
    timer.restart();
    QList<Occurrence> occurrences = CalendarStore::layered(records);
    occurrences = CombineIdentical::apply(HiddenEvents::drop(occurrences));
    const qint64 mapMs = timer.elapsed();

    writeFile(folderOf(7) + QStringLiteral("series-7.ics"), series(7, base.addDays(1)));
    timer.restart();
    const QList<EventRecord> again = store.events(from, to);
    const qint64 reloadMs = timer.elapsed();
    const int parsed = store.parseCount();

    std::printf("events on disk: %d in %d calendars (%d weekly series)\n", eventCount, calendarCount,
                seriesCount);
    std::printf("cold fetch of 120 days (parse and expansion): %lld ms, %lld instances\n",
                static_cast<long long>(fetchMs), static_cast<long long>(records.size()));
    std::printf("mapping and filters: %lld ms, %lld occurrences\n", static_cast<long long>(mapMs),
                static_cast<long long>(occurrences.size()));
    std::printf("reload after one file changed: %lld ms (%d files parsed in all)\n",
                static_cast<long long>(reloadMs), parsed);
    std::printf("peak memory: %ld KiB\n", peakKiB());
    return again.isEmpty() ? 1 : 0;
}
