/*
 * Checks the texts made from times, spans, durations and dates, in US English and German. Two
 * global settings steer the results: the default QLocale, which tests set before they format, and
 * the TZ variable, which initTestCase sets once for calls that pass no zone. The cleanup slot puts
 * the locale back to US English after each test function and data row, so no setting leaks into
 * the next one. Most inputs come from ny(), which builds New York wall-clock times in March 2026.
 */
#include "calendar/look/Format.h"

#include <QLocale>
#include <QTest>

#include <cmath>
#include <ctime>
#include <limits>

using namespace tessel::calendar;

namespace {
// Named zones keep the expected texts independent of the machine. On the dates used, New York is
// at UTC-5 and Berlin at UTC+1, six hours apart.
const QTimeZone newYork(QByteArrayLiteral("America/New_York"));
const QTimeZone berlin(QByteArrayLiteral("Europe/Berlin"));

// 2026-03-02 is a Monday.
QDateTime ny(int day, int hour, int minute, int second = 0)
{
    return QDateTime(QDate(2026, 3, day), QTime(hour, minute, second), newYork);
}
} // namespace

class tst_Format : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void twelveHourFollowsLocale();
    void clock_data();
    void clock();
    void clockUsesTheZoneGiven();
    void span_data();
    void span();
    void duration_data();
    void duration();
    void relative_data();
    void relative();
    void calendarTexts_data();
    void calendarTexts();
};

void tst_Format::initTestCase()
{
    qputenv("TZ", "America/New_York");
    // Makes the C library read TZ again. Without it an already cached zone could stay in force and
    // the zone-less clock call would depend on the machine.
    tzset();
}

void tst_Format::cleanup()
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void tst_Format::twelveHourFollowsLocale()
{
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    QVERIFY(Format::twelveHour());
    QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
    QVERIFY(!Format::twelveHour());
    // British English uses the 24-hour clock, so the language alone cannot decide; the locale's
    // territory matters.
    QLocale::setDefault(QLocale(QStringLiteral("en_GB")));
    QVERIFY(!Format::twelveHour());
}

// In 12-hour form hour 0 and hour 12 both read 12, and minutes are left out on the hour. The
// 24-hour form pads the hour and keeps its minutes, as in "00:00".
void tst_Format::clock_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QDateTime>("date");
    QTest::addColumn<QString>("text");
    QTest::addRow("midnight, 12-hour") << "en_US" << ny(2, 0, 0) << "12 AM";
    QTest::addRow("midnight, 24-hour") << "de_DE" << ny(2, 0, 0) << "00:00";
    QTest::addRow("noon, 12-hour") << "en_US" << ny(2, 12, 0) << "12 PM";
    QTest::addRow("noon, 24-hour") << "de_DE" << ny(2, 12, 0) << "12:00";
    QTest::addRow("minutes shown with two digits") << "en_US" << ny(2, 9, 5) << "9:05 AM";
    QTest::addRow("on the hour, no minutes") << "en_US" << ny(2, 9, 0) << "9 AM";
    QTest::addRow("half past noon") << "en_US" << ny(2, 12, 30) << "12:30 PM";
    QTest::addRow("24-hour pads the hour") << "de_DE" << ny(2, 9, 5) << "09:05";
    QTest::addRow("last minute of the day") << "de_DE" << ny(2, 23, 59) << "23:59";
    // Seconds are cut off, not rounded: 23:59:59 stays at 11:59 PM instead of moving to midnight.
    QTest::addRow("seconds are not shown") << "en_US" << ny(2, 23, 59, 59) << "11:59 PM";
}

void tst_Format::clock()
{
    QFETCH(QString, locale);
    QFETCH(QDateTime, date);
    QFETCH(QString, text);
    QLocale::setDefault(QLocale(locale));
    QCOMPARE(Format::clock(date, newYork), text);
}

void tst_Format::clockUsesTheZoneGiven()
{
    QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
    // 09:00 in New York is 14:00 UTC and 15:00 in Berlin, one instant that gives both texts below.
    const QDateTime instant = ny(2, 9, 0);
    QCOMPARE(Format::clock(instant, newYork), QStringLiteral("09:00"));
    QCOMPARE(Format::clock(instant, berlin), QStringLiteral("15:00"));
    // The date's own zone does not matter, only the zone passed.
    QCOMPARE(Format::clock(instant.toTimeZone(berlin), newYork), QStringLiteral("09:00"));
    // Without a zone: the system's (TZ is New York here).
    QCOMPARE(Format::clock(instant.toUTC()), QStringLiteral("09:00"));
}

// The first AM or PM is dropped when both ends share it, and a weekday is put before the end when
// the span runs past midnight into the next day.
void tst_Format::span_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<QDateTime>("end");
    QTest::addColumn<QString>("text");
    QTest::addRow("same half of the day drops the first AM")
        << "en_US" << ny(2, 9, 0) << ny(2, 10, 30) << "9 to 10:30 AM";
    QTest::addRow("across noon keeps both") << "en_US" << ny(2, 11, 0) << ny(2, 13, 0) << "11 AM to 1 PM";
    QTest::addRow("24-hour") << "de_DE" << ny(2, 9, 0) << ny(2, 10, 30) << "09:00 to 10:30";
    QTest::addRow("across midnight names the end's weekday")
        << "en_US" << ny(2, 22, 0) << ny(3, 2, 0) << "10 PM to Tue 2 AM";
    QTest::addRow("across midnight, German weekday")
        << "de_DE" << ny(2, 22, 0) << ny(3, 2, 0) << "22:00 to Di. 02:00";
    // An end at exactly 00:00 belongs to the day before, so no weekday is named, although the date
    // of the end is already the 3rd.
    QTest::addRow("ending at midnight stays on its day")
        << "en_US" << ny(2, 23, 0) << ny(3, 0, 0) << "11 PM to 12 AM";
    QTest::addRow("one second over midnight never names a day")
        << "en_US" << ny(2, 23, 59, 59) << ny(3, 0, 0) << "11:59 PM to 12 AM";
    // Start and end share the AM, so the first one is dropped even when the two times are equal.
    QTest::addRow("zero length") << "en_US" << ny(2, 9, 0) << ny(2, 9, 0) << "9 to 9 AM";
}

void tst_Format::span()
{
    QFETCH(QString, locale);
    QFETCH(QDateTime, start);
    QFETCH(QDateTime, end);
    QFETCH(QString, text);
    QLocale::setDefault(QLocale(locale));
    QCOMPARE(Format::span(start, end, newYork), text);
}

// Seconds are rounded to whole minutes first and split into hours afterwards. 89 / 60 is about
// 1.48 and gives 1, while 90 / 60 is 1.5 and gives 2.
void tst_Format::duration_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("text");
    QTest::addRow("89 s") << 89.0 << "1 min";
    QTest::addRow("90 s rounds half up") << 90.0 << "2 min";
    QTest::addRow("3540 s") << 3540.0 << "59 min";
    // 3570 / 60 is 59.5, which rounds to 60 minutes and so reads as an hour, never as "60 min".
    QTest::addRow("3570 s becomes an hour") << 3570.0 << "1 hr";
    QTest::addRow("5400 s") << 5400.0 << "1 hr 30 min";
    QTest::addRow("7200 s") << 7200.0 << "2 hr";
    QTest::addRow("zero") << 0.0 << "0 min";
    QTest::addRow("negative") << -300.0 << "-5 min";
    QTest::addRow("no grouping in big numbers") << 3600.0 * 1234 << "1234 hr";
    // NaN and infinity have no integer value to convert to, so they must be caught before the
    // rounding; both read as zero minutes.
    QTest::addRow("not a number") << std::numeric_limits<double>::quiet_NaN() << "0 min";
    QTest::addRow("infinite") << std::numeric_limits<double>::infinity() << "0 min";
}

void tst_Format::duration()
{
    QFETCH(double, seconds);
    QFETCH(QString, text);
    QCOMPARE(Format::duration(seconds), text);
}

// Calendar days count, not stretches of 24 hours. From 15:00 on the 4th, midnight is only nine
// hours away and already "Tomorrow", while 23:59 on the 3rd is "Yesterday".
void tst_Format::relative_data()
{
    QTest::addColumn<QDateTime>("date");
    QTest::addColumn<QString>("text"); // empty: none
    const QDateTime now = ny(4, 15, 0);
    QTest::addRow("earlier today") << now.addSecs(-6 * 3600) << "Today";
    QTest::addRow("later today") << ny(4, 23, 59) << "Today";
    QTest::addRow("tomorrow") << ny(5, 0, 0) << "Tomorrow";
    QTest::addRow("yesterday") << ny(3, 23, 59) << "Yesterday";
    QTest::addRow("two days ahead") << ny(6, 9, 0) << "";
    QTest::addRow("two days back") << ny(2, 9, 0) << "";
}

void tst_Format::relative()
{
    QFETCH(QDateTime, date);
    QFETCH(QString, text);
    const std::optional<QString> result = Format::relative(date, ny(4, 15, 0), newYork);
    QCOMPARE(result.value_or(QString()), text);
    // value_or alone cannot tell a missing result from an empty text, so this makes sure that days
    // further off give no value at all.
    QCOMPARE(result.has_value(), !text.isEmpty());
}

// The order of the parts comes from the locale, not just the names: "March 5" against "5. März".
// The position in the list decides which function a text is compared with.
void tst_Format::calendarTexts_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QStringList>("texts"); // weekday, monthDay, month, year, fullDate
    QTest::addRow("English (US)") << "en_US"
                                  << QStringList{"Thursday", "March 5", "March", "2026",
                                                 "Thursday, March 5, 2026"};
    QTest::addRow("German") << "de_DE"
                            << QStringList{"Donnerstag", "5. M\u00e4rz", "M\u00e4rz", "2026",
                                           "Donnerstag, 5. M\u00e4rz 2026"};
}

void tst_Format::calendarTexts()
{
    QFETCH(QString, locale);
    QFETCH(QStringList, texts);
    QLocale::setDefault(QLocale(locale));
    // A plain QDate carries no time or zone, so these texts depend on the locale alone.
    const QDate date(2026, 3, 5);
    QCOMPARE(Format::weekday(date), texts.at(0));
    QCOMPARE(Format::monthDay(date), texts.at(1));
    QCOMPARE(Format::month(date), texts.at(2));
    QCOMPARE(Format::year(date), texts.at(3));
    QCOMPARE(Format::fullDate(date), texts.at(4));
}

QTEST_GUILESS_MAIN(tst_Format)
#include "tst_Format.moc"
