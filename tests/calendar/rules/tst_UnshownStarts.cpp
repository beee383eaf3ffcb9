/*
 * Checks how a day view decides which occurrence mentions the starts its series leaves out, and
 * how that number is worded. An UnshownStarts is made for one day, is given the day's occurrences
 * through add, and is then asked through told for each one's number, 0 meaning it mentions
 * nothing. Which day an instance belongs to is read in the series' own zone, so the cases mix
 * Berlin, UTC and floating series. The wording and the count of shown instances are static calls
 * that need no such collecting.
 */
#include "calendar/rules/UnshownStarts.h"

#include <QLocale>
#include <QTest>

#include <ctime>

using namespace tessel::calendar;

namespace {
// Builds one instance, ten minutes long. Its id joins the event id and the start's epoch seconds,
// so instances of one series differ in id while sharing event and calendar id. A zone of nullopt
// makes a floating series.
Occurrence unshownInstance(const QString &eventID, const QDateTime &start, qint64 unshown,
                           std::optional<QString> zone = QStringLiteral("Europe/Berlin"))
{
    Occurrence o;
    o.eventID = eventID;
    o.calendarID = QStringLiteral("work");
    o.id = eventID + QLatin1Char('@') + QString::number(start.toSecsSinceEpoch());
    o.title = eventID;
    o.start = start;
    o.end = start.addSecs(600);
    o.unshownStarts = unshown;
    o.timeZoneID = zone;
    return o;
}

// Berlin is one hour ahead of UTC on the March days used here, so 23:00 UTC on the 10th is
// midnight on the 11th in Berlin.
QDateTime unshownBerlin(int day, int hour)
{
    return QDateTime(QDate(2026, 3, day), QTime(hour, 0), QTimeZone("Europe/Berlin"));
}

QDateTime unshownUtc(int day, int hour)
{
    return QDateTime(QDate(2026, 3, day), QTime(hour, 0), QTimeZone::utc());
}
} // namespace

// Which of a day's occurrences tells how many starts its series leaves out, and the words it uses.
class tst_UnshownStarts : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Floating series are read in the computer's zone, so it is pinned here, before the data
        // rows are built; tzset makes the C library take up the new value.
        qputenv("TZ", "Europe/Berlin");
        tzset();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    void onceASeriesADay_data();
    void onceASeriesADay();
    void words_data();
    void words();
    void shownOnTheSeriesOwnDay();
};

void tst_UnshownStarts::onceASeriesADay_data()
{
    QTest::addColumn<QList<Occurrence>>("day");
    QTest::addColumn<QList<qint64>>("told");
    const Occurrence pulse9 = unshownInstance(QStringLiteral("pulse"), unshownBerlin(11, 9), 86376);
    const Occurrence pulse10 = unshownInstance(QStringLiteral("pulse"), unshownBerlin(11, 10), 86376);
    const Occurrence tick9 = unshownInstance(QStringLiteral("tick"), unshownBerlin(11, 9), 1416);
    const Occurrence standup = unshownInstance(QStringLiteral("standup"), unshownBerlin(11, 9), 0);
    // The numbers in told stand at the same positions as the occurrences. The 10:00 instance comes
    // first in the list and still gets 0, because the 9:00 one is earlier.
    QTest::addRow("the earliest of a series, in any order")
        << QList<Occurrence>{pulse10, pulse9} << QList<qint64>{0, 86376};
    QTest::addRow("each series its own")
        << QList<Occurrence>{pulse9, tick9, pulse10} << QList<qint64>{86376, 1416, 0};
    QTest::addRow("an ordinary event tells nothing")
        << QList<Occurrence>{standup, pulse9} << QList<qint64>{0, 86376};
    // The same event id and start, moved to another calendar: both now tell their number, so a
    // series is known by calendar and event id together.
    Occurrence otherCalendar = pulse10;
    otherCalendar.calendarID = QStringLiteral("home");
    QTest::addRow("the same event id in another calendar is another series")
        << QList<Occurrence>{pulse9, otherCalendar} << QList<qint64>{86376, 86376};
    // A series in UTC: Berlin's Wednesday begins with the last hour of its Tuesday, whose count is
    // Tuesday's; Wednesday's is told on its first instance of Wednesday, at 01:00.
    const Occurrence tuesdayTail =
        unshownInstance(QStringLiteral("tick"), unshownUtc(10, 23), 1000, QStringLiteral("UTC"));
    const Occurrence wednesdayFirst =
        unshownInstance(QStringLiteral("tick"), unshownUtc(11, 0), 1416, QStringLiteral("UTC"));
    const Occurrence wednesdaySecond =
        unshownInstance(QStringLiteral("tick"), unshownUtc(11, 1), 1416, QStringLiteral("UTC"));
    // The tail is earliest on screen, at 0:00 in Berlin, but its UTC day is still the 10th. The
    // instance at 1:00 is the first whose UTC day is the 11th and tells 1,416.
    QTest::addRow("the series' own day before the tail of the day before")
        << QList<Occurrence>{tuesdayTail, wednesdayFirst, wednesdaySecond} << QList<qint64>{0, 1416, 0};
    // With no instance of the series' own 11th to speak for it, the tail tells its own number,
    // 1,000, so the gap is not passed over.
    QTest::addRow("the tail alone when the view shows nothing of the series' own day")
        << QList<Occurrence>{tuesdayTail} << QList<qint64>{1000};
    const Occurrence floating =
        unshownInstance(QStringLiteral("float"), unshownBerlin(11, 0), 500, std::nullopt);
    QTest::addRow("a floating series reads this computer's day")
        << QList<Occurrence>{floating} << QList<qint64>{500};
}

void tst_UnshownStarts::onceASeriesADay()
{
    QFETCH(QList<Occurrence>, day);
    QFETCH(QList<qint64>, told);
    UnshownStarts unshown(QDate(2026, 3, 11));
    // Two passes are needed: which instance tells the number is settled after the whole day is
    // known, as a later addition may be earlier in time or belong better to the day.
    for (const Occurrence &o : day)
        unshown.add(o);
    QList<qint64> got;
    for (const Occurrence &o : day)
        got.append(unshown.told(o));
    QCOMPARE(got, told);
}

void tst_UnshownStarts::words_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("note");
    QTest::addColumn<QString>("spoken");
    QTest::addColumn<QString>("card");
    QTest::addColumn<QString>("cardUncounted");
    // Only the digit grouping follows the locale; the words stay English. With 24 shown instances
    // the card gives the total, 86,376 + 24 = 86,400. Without that count it says how many more.
    QTest::addRow("English")
        << QLocale(QLocale::English, QLocale::UnitedStates) << QStringLiteral("+86,376 more this day")
        << QStringLiteral("starts 86,376 more times this day")
        << QStringLiteral("Repeats 86,400 times this day; only the first of each four hours shows")
        << QStringLiteral("Repeats 86,376 more times this day; only the first of each four hours shows");
    QTest::addRow("German grouping")
        << QLocale(QLocale::German, QLocale::Germany) << QStringLiteral("+86.376 more this day")
        << QStringLiteral("starts 86.376 more times this day")
        << QStringLiteral("Repeats 86.400 times this day; only the first of each four hours shows")
        << QStringLiteral("Repeats 86.376 more times this day; only the first of each four hours shows");
}

void tst_UnshownStarts::words()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, note);
    QFETCH(QString, spoken);
    QFETCH(QString, card);
    QFETCH(QString, cardUncounted);
    // A default-made QLocale copies the current default, which is kept here to be put back after
    // the row's own locale was used.
    const QLocale was;
    QLocale::setDefault(locale);
    QCOMPARE(UnshownStarts::note(86376), note);
    QCOMPARE(UnshownStarts::spoken(86376), spoken);
    QCOMPARE(UnshownStarts::cardLine(86376, 24), card);
    QCOMPARE(UnshownStarts::cardLine(86376, std::nullopt), cardUncounted);
    QLocale::setDefault(was);
}

void tst_UnshownStarts::shownOnTheSeriesOwnDay()
{
    // A UTC series seen from Berlin: its Wednesday runs from 01:00 Wednesday to 01:00 Thursday.
    QList<Occurrence> all;
    for (int hour = 20; hour < 24; ++hour)
        all.append(
            unshownInstance(QStringLiteral("tick"), unshownUtc(10, hour), 1000, QStringLiteral("UTC")));
    for (int hour = 0; hour < 24; ++hour)
        all.append(
            unshownInstance(QStringLiteral("tick"), unshownUtc(11, hour), 1416, QStringLiteral("UTC")));
    // Another series on the same UTC day. Counting it too would make the first result 25 instead
    // of 24.
    all.append(unshownInstance(QStringLiteral("pulse"), unshownUtc(11, 5), 86376, QStringLiteral("UTC")));
    const OccurrenceList list(all);
    // Index 4 is 0:00 UTC on the 11th and index 0 is 20:00 UTC on the 10th. All 24 instances of
    // the 11th count, also the one at 23:00 UTC, which is already Thursday in Berlin; the 10th has
    // four in the list.
    QCOMPARE(UnshownStarts::shownOnDay(list, all.at(4)), qint64(24));
    QCOMPARE(UnshownStarts::shownOnDay(list, all.at(0)), qint64(4));
    // None in the list: the instance itself.
    QCOMPARE(UnshownStarts::shownOnDay(OccurrenceList(QList<Occurrence>{}), all.at(4)), qint64(1));
}

QTEST_MAIN(tst_UnshownStarts)
#include "tst_UnshownStarts.moc"
