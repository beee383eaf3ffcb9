// The vdir tree the store benchmarks read: 10,000 events in 8 calendars under the event store's main
// root, 500 weekly series (Europe/Berlin, one moved instance and one exception each) and the rest
// one-off files with two attendees. Header-only: each bench_*.cpp builds alone.
#pragma once

#include "calendar/store/EventStore.h"
#include "platform/Defaults.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTimeZone>

namespace benchvdir {

// Points the data and config folders into `dir` and reopens the settings there.
inline void useFolders(const QString &dir)
{
    qputenv("XDG_DATA_HOME", dir.toUtf8());
    qputenv("XDG_CONFIG_HOME", (dir + QStringLiteral("/config")).toUtf8());
    tessel::Defaults::reopenAll();
}
constexpr int calendarCount = 8;
constexpr int seriesCount = 500;
constexpr int eventCount = 10000;

inline QString stamp(const QDateTime &t)
{
    return t.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
}

inline QString local(const QDateTime &t)
{
    return t.toString(QStringLiteral("yyyyMMdd'T'HHmmss"));
}

inline void writeFile(const QString &path, const QString &text)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(text.toUtf8());
}

// One one-off event `i` an hour long; `extraLines` (each ending in CRLF) go last in its VEVENT.
inline QString oneOff(int i, const QDateTime &start, const QString &title, const QString &extraLines = {})
{
    return QStringLiteral("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//bench//EN\r\nBEGIN:VEVENT\r\n"
                          "UID:one-%1@bench\r\nDTSTAMP:20260101T000000Z\r\nDTSTART:%2\r\nDTEND:%3\r\n"
                          "SUMMARY:%4\r\nLOCATION:Room %5\r\n"
                          "ATTENDEE;CN=Ann Lee;PARTSTAT=ACCEPTED:mailto:ann@bench.example\r\n"
                          "ATTENDEE;CN=Guest %1;PARTSTAT=NEEDS-ACTION:mailto:guest%1@bench.example\r\n")
               .arg(i)
               .arg(stamp(start), stamp(start.addSecs(3600)), title)
               .arg(i % 13) +
           extraLines + QStringLiteral("END:VEVENT\r\nEND:VCALENDAR\r\n");
}

// A weekly half-hour series `i` from `start`, its fifth instance moved and its seventh skipped.
inline QString series(int i, const QDateTime &start)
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

// The tree under EventStore::mainRoot(): where each event's file lives and when it starts.
struct Tree
{
    QString root = tessel::calendar::EventStore::mainRoot();
    QDateTime base{QDate(2026, 1, 5), QTime(9, 0), QTimeZone("Europe/Berlin")};

    QString folderOf(int i) const
    {
        const int c = i % calendarCount;
        return QStringLiteral("%1/account%2@bench.example/cal%3/").arg(root).arg(c % 2).arg(c);
    }

    QDateTime seriesStart(int i) const { return base.addSecs(3600 * (i % 9)).addDays(i % 5); }

    QDateTime oneOffStart(int i) const { return base.addDays((i * 7) % 730 - 365).addSecs(1800 * (i % 20)); }

    // Writes every calendar folder and event file; one-offs are titled "Meeting <i mod 97>".
    void write(const QString &oneOffExtraLines = {}) const
    {
        for (int c = 0; c < calendarCount; ++c)
            QDir().mkpath(QStringLiteral("%1/account%2@bench.example/cal%3").arg(root).arg(c % 2).arg(c));
        for (int i = 0; i < seriesCount; ++i)
            writeFile(folderOf(i) + QStringLiteral("series-%1.ics").arg(i), series(i, seriesStart(i)));
        for (int i = seriesCount; i < eventCount; ++i)
            writeFile(folderOf(i) + QStringLiteral("one-%1.ics").arg(i),
                      oneOff(i, oneOffStart(i), QStringLiteral("Meeting %1").arg(i % 97), oneOffExtraLines));
    }
};
} // namespace benchvdir
