/*
 * Checks that AgendaDaysCache returns the same days as a direct Agenda::build while building less
 * often. One test takes a single cache through changing times and picked days and compares each
 * answer with a fresh build; the other watches the build counter as one argument after another
 * changes. Both use the same fixed events in March 2026, Berlin time, and pass the current time
 * in, so the results do not depend on the real clock.
 */
#include "calendar/home/AgendaDaysCache.h"
#include "calendar/rules/Agenda.h"

#include <QTest>
#include <QTimeZone>

using namespace tessel::calendar;

namespace {
const QTimeZone berlinZone("Europe/Berlin");

QDateTime at(int day, int hour, int minute = 0)
{
    return QDateTime(QDate(2026, 3, day), QTime(hour, minute), berlinZone);
}

// The id is derived from the title, so events in one list need distinct titles to have distinct
// ids.
Occurrence occ(const QString &title, const QDateTime &start, const QDateTime &end, bool allDay = false)
{
    Occurrence o;
    o.id = QStringLiteral("evt|cal/") + title;
    o.title = title;
    o.start = start;
    o.end = end;
    o.isAllDay = allDay;
    o.calendarID = QStringLiteral("cal");
    return o;
}

// A week with empty days, a day of three events, an all-day event and one past midnight.
OccurrenceList week()
{
    // Each call makes a separate list with equal contents, which buildsOncePerList() relies on. An
    // all-day end is exclusive: Offsite, from the 13th to 0:00 on the 14th, covers the 13th alone.
    return OccurrenceList(QList<Occurrence>{
        occ(QStringLiteral("Standup"), at(11, 9), at(11, 9, 15)),
        occ(QStringLiteral("Review"), at(11, 11), at(11, 12)),
        occ(QStringLiteral("Dinner"), at(11, 19), at(11, 21)),
        occ(QStringLiteral("Offsite"), at(13, 0), at(14, 0), true),
        occ(QStringLiteral("Night shift"), at(14, 22), at(15, 2)),
        occ(QStringLiteral("Early"), at(16, 7), at(16, 8)),
    });
}

// Turns each day into one line of text, so that a failed comparison shows readable days. A day
// other than today with only the Offsite banner starts with its key and then ": [Offsite]".
QStringList shape(const QList<AgendaDay> &days)
{
    QStringList out;
    for (const AgendaDay &d : days) {
        QString line = d.key + (d.isToday ? QStringLiteral(" today:") : QStringLiteral(":"));
        for (const Occurrence &b : d.banners)
            line += QStringLiteral(" [") + b.title + QLatin1Char(']');
        // Only event rows are asked for an occurrence; other kinds are written by their id.
        for (const AgendaDay::Row &r : d.rows)
            line +=
                QLatin1Char(' ') + (r.kind == AgendaDay::Row::Kind::event ? r.occurrence().title : r.id());
        out << line;
    }
    return out;
}
} // namespace

class tst_AgendaDaysCache : public QObject
{
    Q_OBJECT
private slots:
    void answersAsABuild_data();
    void answersAsABuild();
    void buildsOncePerList();
};

void tst_AgendaDaysCache::answersAsABuild_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QStringList>("picks");
    // One empty entry, not an empty list: the test loops over the picks, so an empty list would
    // compare nothing.
    const QStringList none{QString()};
    QTest::addRow("before the first event") << at(11, 8) << none;
    QTest::addRow("between events") << at(11, 10) << none;
    QTest::addRow("after the last event") << at(11, 22) << none;
    QTest::addRow("an empty today") << at(12, 12) << none;
    // The 12th returns at the end, after other picks and after no pick, so anything left over from
    // an earlier answer would show up as a difference.
    QTest::addRow("picked days one after another") << at(11, 10)
                                                   << QStringList{QStringLiteral("20260312"),
                                                                  QStringLiteral("20260313"),
                                                                  QStringLiteral("20260317"),
                                                                  QStringLiteral("20260311"),
                                                                  QString(),
                                                                  QStringLiteral("20260312")};
    // The window runs from 10 to 18 March, so the first two picks fall before and after it, and
    // the last is not a day key at all.
    QTest::addRow("picked days outside the range")
        << at(11, 10)
        << QStringList{QStringLiteral("20260301"), QStringLiteral("20260330"), QStringLiteral("x")};
}

void tst_AgendaDaysCache::answersAsABuild()
{
    QFETCH(QDateTime, now);
    QFETCH(QStringList, picks);
    const OccurrenceList list = week();
    const QDateTime from = at(10, 0);
    const QDateTime to = at(18, 0);
    // Shared by all the steps below, so each answer may draw on what earlier ones left in the
    // cache.
    AgendaDaysCache cache;
    // The same list, picked days changing and the clock moving on through the day.
    for (int minutes = 0; minutes <= 600; minutes += 150) {
        // Starting at 8:00 this gives 8:00, 10:30, 13:00, 15:30 and 18:00. Starting at 22:00 the
        // second step is already 0:30 the next day, so only one time is tried.
        const QDateTime t = now.addSecs(60 * minutes);
        if (t.date() != now.date()) break;
        for (const QString &pick : picks) {
            const std::optional<QString> include =
                pick.isEmpty() ? std::nullopt : std::optional<QString>(pick);
            const QList<AgendaDay> made = cache.build(list, from, to, t, berlinZone, false, include);
            const QList<AgendaDay> expected = Agenda::build(list, from, to, t, berlinZone, false, include);
            // The text comparison comes first because its failure message names the differing
            // line; the equality check after it also covers what shape() leaves out, such as event
            // times.
            QCOMPARE(shape(made), shape(expected));
            QVERIFY(made == expected);
        }
    }
}

void tst_AgendaDaysCache::buildsOncePerList()
{
    const OccurrenceList list = week();
    AgendaDaysCache cache;
    // The picks include a day without events, the 12th, and days with some, the 13th and 16th;
    // none of them may cause another build.
    for (const char *pick : {"20260312", "20260313", "20260316"})
        Q_UNUSED(cache.build(list, at(10, 0), at(18, 0), at(11, 10), berlinZone, false,
                             QString::fromLatin1(pick)));
    QCOMPARE(cache.builds(), 1);
    // Another list, another window, another day or the declined ones shown: built again.
    const OccurrenceList other = week();
    // The contents equal those of the first list, yet a build is expected: the cache tells lists
    // apart by more than their events. From here on each call changes a single argument and keeps
    // the rest, so every added build has one cause.
    Q_UNUSED(cache.build(other, at(10, 0), at(18, 0), at(11, 10), berlinZone, false, std::nullopt));
    QCOMPARE(cache.builds(), 2);
    Q_UNUSED(cache.build(other, at(9, 0), at(18, 0), at(11, 10), berlinZone, false, std::nullopt));
    QCOMPARE(cache.builds(), 3);
    // Same hour, next day: only the date of the current time has moved.
    Q_UNUSED(cache.build(other, at(9, 0), at(18, 0), at(12, 10), berlinZone, false, std::nullopt));
    QCOMPARE(cache.builds(), 4);
    Q_UNUSED(cache.build(other, at(9, 0), at(18, 0), at(12, 10), berlinZone, true, std::nullopt));
    QCOMPARE(cache.builds(), 5);
}

QTEST_MAIN(tst_AgendaDaysCache)
#include "tst_AgendaDaysCache.moc"
