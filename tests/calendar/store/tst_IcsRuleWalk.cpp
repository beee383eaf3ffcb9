#include "calendar/store/IcsRuleWalk.h"

#include <QTest>

#include <libical/ical.h>

using namespace tessel::calendar;

namespace {
// Every start libical's own iterator gives from the series' start, up to `stopWall` (at most `most`).
QList<qint64> walkLibical(const QByteArray &rule, const QByteArray &dtstart, qint64 stopWall, int most)
{
    QList<qint64> out;
    icalrecur_iterator *it = icalrecur_iterator_new(icalrecurrencetype_from_string(rule.constData()),
                                                    icaltime_from_string(dtstart));
    if (!it) return out;
    for (icaltimetype t = icalrecur_iterator_next(it); !icaltime_is_null_time(t) && out.size() < most;
         t = icalrecur_iterator_next(it)) {
        const qint64 wall =
            IcsRuleWalk::wallSecs(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, t.second));
        if (wall >= stopWall) break;
        out.append(wall);
    }
    icalrecur_iterator_free(it);
    return out;
}

QList<qint64> walkOurs(const QByteArray &rule, const QByteArray &dtstart, const QDateTime &from,
                       qint64 stopWall, bool thinned, int most)
{
    QList<qint64> out;
    IcsRuleWalk walk(icalrecurrencetype_from_string(rule.constData()), icaltime_from_string(dtstart),
                     from.date(), from.time(), thinned);
    while (const std::optional<IcsRuleWalk::Start> s = walk.next(nullptr)) {
        if (s->wall >= stopWall || out.size() >= most) break;
        // A start whose date and time say another wall clock than its number spoils the list.
        out.append(IcsRuleWalk::wallSecs(s->date, s->time) == s->wall ? s->wall : -1);
    }
    return out;
}

qint64 wallOf(const QDateTime &t)
{
    return IcsRuleWalk::wallSecs(t.date(), t.time());
}

QString wallText(qint64 wall)
{
    return QDateTime(QDate::fromJulianDay(wall / 86400),
                     QTime::fromMSecsSinceStartOfDay(int(wall % 86400) * 1000))
        .toString(Qt::ISODate);
}
} // namespace

class tst_IcsRuleWalk : public QObject
{
    Q_OBJECT
private slots:
    void walksAsLibicalDoes_data();
    void walksAsLibicalDoes();
    void thinnedKeepsAnHourApart_data();
    void thinnedKeepsAnHourApart();
};

void tst_IcsRuleWalk::walksAsLibicalDoes_data()
{
    QTest::addColumn<QByteArray>("rule");
    QTest::addColumn<QByteArray>("dtstart");
    QTest::addRow("every second") << QByteArray("FREQ=SECONDLY") << QByteArray("20260310T235950");
    QTest::addRow("every 7 seconds, 100 times")
        << QByteArray("FREQ=SECONDLY;INTERVAL=7;COUNT=100") << QByteArray("20260310T120001");
    QTest::addRow("every 13 minutes until a minute")
        << QByteArray("FREQ=MINUTELY;INTERVAL=13;UNTIL=20260312T031300") << QByteArray("20260310T000000");
    QTest::addRow("every 13 minutes until between two")
        << QByteArray("FREQ=MINUTELY;INTERVAL=13;UNTIL=20260312T031200") << QByteArray("20260310T000000");
    QTest::addRow("every five hours across a month's end")
        << QByteArray("FREQ=HOURLY;INTERVAL=5") << QByteArray("20260228T011010");
    QTest::addRow("hourly, UTC, counted")
        << QByteArray("FREQ=HOURLY;COUNT=30") << QByteArray("20261231T120000Z");
    QTest::addRow("hourly at some minutes (libical's own walk)")
        << QByteArray("FREQ=HOURLY;BYMINUTE=0,20,40") << QByteArray("20260310T090000");
    QTest::addRow("every other day at two hours (libical's own walk)")
        << QByteArray("FREQ=DAILY;INTERVAL=2;BYHOUR=9,17") << QByteArray("20260105T090000");
}

// Not thinned, the walk gives exactly libical's starts, from the series' start and from any later
// wall clock on (counted from there).
void tst_IcsRuleWalk::walksAsLibicalDoes()
{
    QFETCH(QByteArray, rule);
    QFETCH(QByteArray, dtstart);
    const QDateTime start =
        QDateTime::fromString(QString::fromLatin1(dtstart.left(15)), QStringLiteral("yyyyMMddTHHmmss"));
    const qint64 stop = wallOf(start.addDays(3));
    const QList<qint64> theirs = walkLibical(rule, dtstart, stop, 500000);
    QVERIFY(theirs.size() > 3);
    QCOMPARE(walkOurs(rule, dtstart, QDateTime(), stop, false, 500000), theirs);
    for (const QDateTime &from :
         {start.addSecs(-3600), start.addSecs(1), start.addSecs(4000), start.addDays(1)}) {
        QList<qint64> later;
        for (const qint64 wall : theirs)
            if (wall >= wallOf(from)) later.append(wall);
        QList<qint64> ours = walkOurs(rule, dtstart, from, stop, false, 500000);
        ours.removeIf([&](qint64 wall) { return wall < wallOf(from); });
        QCOMPARE(ours, later);
    }
}

void tst_IcsRuleWalk::thinnedKeepsAnHourApart_data()
{
    QTest::addColumn<QByteArray>("rule");
    QTest::addColumn<QByteArray>("dtstart");
    QTest::addColumn<int>("perDay");        // starts kept in a whole day
    QTest::addColumn<QString>("firstKept"); // on the first whole day
    QTest::addRow("every second, no end") << QByteArray("FREQ=SECONDLY") << QByteArray("20260309T000000")
                                          << 24 << QStringLiteral("2026-03-10T00:00:00");
    QTest::addRow("every second, a billion times")
        << QByteArray("FREQ=SECONDLY;COUNT=1000000000") << QByteArray("20260309T000007") << 24
        << QStringLiteral("2026-03-10T00:00:07");
    QTest::addRow("every minute") << QByteArray("FREQ=MINUTELY") << QByteArray("20260309T000000") << 24
                                  << QStringLiteral("2026-03-10T00:00:00");
    // Every fifth start of every 13 minutes, counted from 00:00 on the 9th.
    QTest::addRow("every 13 minutes")
        << QByteArray("FREQ=MINUTELY;INTERVAL=13") << QByteArray("20260309T000000") << 22
        << QStringLiteral("2026-03-10T00:55:00");
    QTest::addRow("hourly, untouched") << QByteArray("FREQ=HOURLY") << QByteArray("20260309T003000") << 24
                                       << QStringLiteral("2026-03-10T00:30:00");
    QTest::addRow("every 20 seconds of every hour (libical's own walk)")
        << QByteArray("FREQ=HOURLY;BYSECOND=0,20,40;BYMINUTE=0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,"
                      "19,20,21,"
                      "22,23,24,25,26,27,28,29,30,31,32,33,34,35,36,37,38,39,40,41,42,43,44,45,46,47,48,49,"
                      "50,51,52,53,"
                      "54,55,56,57,58,59")
        << QByteArray("20260309T000000") << 24 << QStringLiteral("2026-03-10T00:00:00");
}

// Thinned, no two starts lie less than an hour apart, each is one libical gives, and a walk
// begun anywhere keeps the same starts.
void tst_IcsRuleWalk::thinnedKeepsAnHourApart()
{
    QFETCH(QByteArray, rule);
    QFETCH(QByteArray, dtstart);
    QFETCH(int, perDay);
    QFETCH(QString, firstKept);
    const QDateTime day(QDate(2026, 3, 10), QTime(0, 0));
    const qint64 stop = wallOf(day.addDays(1));
    const QList<qint64> whole = walkOurs(rule, dtstart, QDateTime(), stop, true, 1000000);
    QList<qint64> ofTheDay;
    for (const qint64 wall : whole)
        if (wall >= wallOf(day)) ofTheDay.append(wall);
    QCOMPARE(ofTheDay.size(), perDay);
    QCOMPARE(wallText(ofTheDay.first()), firstKept);
    for (qsizetype i = 1; i < whole.size(); ++i)
        QVERIFY2(whole[i] - whole[i - 1] >= IcsRuleWalk::minSpacingSecs, qPrintable(wallText(whole[i])));
    const QList<qint64> theirs = walkLibical(rule, dtstart, stop, 1000000);
    for (const qint64 wall : whole)
        QVERIFY2(std::binary_search(theirs.cbegin(), theirs.cend(), wall), qPrintable(wallText(wall)));
    for (const QDateTime &from : {day.addSecs(-7200), day.addSecs(-7200 + 37), day.addSecs(-3600 + 901)}) {
        QList<qint64> ours = walkOurs(rule, dtstart, from, stop, true, 1000000);
        ours.removeIf([&](qint64 wall) { return wall < wallOf(day); });
        QCOMPARE(ours, ofTheDay);
    }
}

QTEST_MAIN(tst_IcsRuleWalk)
#include "tst_IcsRuleWalk.moc"
