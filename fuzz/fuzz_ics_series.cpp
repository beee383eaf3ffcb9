// The iCalendar series reader and its expansion: any bytes as one .ics file, parsed, then each series
// expanded over a two-month window (each within its steps) and looked up at its first instance.
#include "calendar/store/IcsSeries.h"
#include "calendar/store/IcsSteps.h"

#include <QCoreApplication>
#include <QTimeZone>

#include <cstdint>

using tessel::calendar::CalendarRef;
using tessel::calendar::IcsSeries;

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qputenv("TZ", "Europe/Berlin");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char *>(data), qsizetype(size));
    CalendarRef calendar;
    calendar.id = QStringLiteral("fuzz");
    calendar.title = QStringLiteral("Fuzz");
    // The reader works on libical values of its own; a file may hold several series.
    const IcsSeries::FileParse parsed =
        IcsSeries::parseFile(text, calendar, QStringLiteral("fuzz.ics"), {QStringLiteral("me@example.com")});
    const QDateTime from(QDate(2026, 1, 1), QTime(0, 0), QTimeZone::utc());
    const QDateTime to = from.addDays(60);
    for (const IcsSeries &series : parsed.series) {
        tessel::calendar::IcsSteps steps(IcsSeries::windowSteps);
        const QList<tessel::calendar::EventRecord> instances = series.instances(from, to, steps);
        if (!instances.isEmpty()) (void)series.instanceAt(instances.first().occurrenceDate);
    }
    return 0;
}
