/*
 * Checks the local parser against tables of typed lines and the exact events they must give, read
 * at a fixed moment and in a named zone so the machine's clock does not matter. Each _data slot
 * fills rows that its partner fetches and compares. The parse table covers whole lines, while the
 * meridiem, weekday and date tables call the helpers directly, which helps to place a failing
 * line. The default length comes from the settings, so a TempHome is made before each test and
 * dropped after it. Two further tests cover the days on which clocks change.
 */
#include "calendar/entry/QuickParse.h"
#include "platform/Defaults.h"
#include "support/TempHome.h"

#include <QRegularExpression>
#include <QTest>

using namespace tessel;
using namespace tessel::calendar;

namespace {
const QTimeZone utcZone = QTimeZone::utc();
// Wednesday 11 March 2026, 10:00.
const QDateTime wednesday(QDate(2026, 3, 11), QTime(10, 0), QTimeZone::utc());

// Without an hour this is midnight, which in UTC is where the day starts, so it also serves as the
// start of an all-day event.
QDateTime inMarch(int day, int hour = 0, int minute = 0)
{
    return QDateTime(QDate(2026, 3, day), QTime(hour, minute), QTimeZone::utc());
}

QDateTime on(int year, int month, int day)
{
    return QDateTime(QDate(year, month, day), QTime(0, 0), QTimeZone::utc());
}

// Text for a failed comparison. Times are turned to UTC so events from different zones can be
// compared by eye, and flags print as 0 or 1. Engine, notes and url are left out, so two events
// that differ just there print alike.
QString shown(const std::optional<ParsedEvent> &e)
{
    if (!e) return QStringLiteral("nothing");
    return QStringLiteral("'%1' %2 – %3 allDay %4 place '%5' time %6 date %7")
        .arg(e->title, e->start.toUTC().toString(Qt::ISODate), e->end.toUTC().toString(Qt::ISODate))
        .arg(e->allDay)
        .arg(e->place)
        .arg(e->timeAssumed)
        .arg(e->dateAssumed);
}
} // namespace

// The local typed-text parser: its eighteen rules on the day they are typed, its hour, weekday and
// date helpers, and the default length it reads from the settings.
class tst_QuickParse : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void everyPatternCompiles();
    void parse_data();
    void parse();
    void defaultLength_data();
    void defaultLength();
    void springForwardGap();
    void clockChanges_data();
    void clockChanges();
    void meridiem_data();
    void meridiem();
    void nextWeekday_data();
    void nextWeekday();
    void date_data();
    void date();
    void tables();
    void sameResultTwice();

private:
    std::unique_ptr<test::TempHome> m_home;
};

// Qt Test calls this before each test and before each data row. Later tests rely on the fresh
// start: springForwardGap expects the 60-minute default although the last defaultLength row stored
// 10000000.
void tst_QuickParse::init()
{
    m_home = std::make_unique<test::TempHome>();
}

void tst_QuickParse::cleanup()
{
    // Ends the old home before the next one is made. Left to the assignment in init, the new home
    // would be built while the old one still existed.
    m_home.reset();
}

// A pattern that does not compile throws nothing in Qt; it just fails to match, and its rule would
// drop out unnoticed. So each one is compiled here and its error printed.
void tst_QuickParse::everyPatternCompiles()
{
    const QStringList patterns = QuickParse::patterns();
    QCOMPARE(patterns.size(), 18);
    for (const QString &pattern : patterns) {
        // The Unicode option widens \d to digits of other scripts, which the Arabic-Indic row in
        // parse_data needs.
        const QRegularExpression expression(pattern, QRegularExpression::CaseInsensitiveOption |
                                                         QRegularExpression::UseUnicodePropertiesOption);
        QVERIFY2(expression.isValid(), qPrintable(pattern + QStringLiteral(": ") + expression.errorString()));
    }
    QCOMPARE(
        patterns.first(),
        QStringLiteral(
            R"(\bfor\s+(half an hour|an hour|a half hour|(\d+(?:\.\d+)?)\s*(minutes?|mins?|m|hours?|hrs?|h))\b)"));
    // The group takes as little as it can and stops before "with", "about" or the end. In "Lunch
    // at Cafe Luz with colleagues" it yields "Cafe Luz".
    QCOMPARE(patterns.last(), QStringLiteral(R"(\s(?:at|@)\s+(.+?)(?=\s+(?:with|about)\b|\s*$))"));
}

void tst_QuickParse::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<ParsedEvent>>("expected");
    // Fills ParsedEvent by position, so the values must follow its member order. The two flags are
    // both bool, and swapping them would still compile.
    const auto timed = [](const QString &title, const QDateTime &start, const QDateTime &end,
                          bool timeAssumed, bool dateAssumed, const QString &place = QString()) {
        return std::optional<ParsedEvent>(ParsedEvent{title, start, end, false, place, timeAssumed,
                                                      dateAssumed, ParsedEvent::Engine::rules, std::nullopt,
                                                      std::nullopt});
    };
    // The end is the start of the following day, not the last minute of this one. timeAssumed
    // stays false because no time was read at all.
    const auto allDay = [](const QString &title, const QDateTime &day, bool dateAssumed,
                           const QString &place = QString()) {
        return std::optional<ParsedEvent>(ParsedEvent{title, day, day.addDays(1), true, place, false,
                                                      dateAssumed, ParsedEvent::Engine::rules, std::nullopt,
                                                      std::nullopt});
    };
    const std::optional<ParsedEvent> nothing;

    QTest::addRow("one letter") << "x" << nothing;
    QTest::addRow("one letter in blanks") << "  a  " << nothing;
    // The emoji is two code points and four UTF-16 units but one visible character. Counting units
    // or code points would let it pass as long enough.
    QTest::addRow("one emoji with its skin tone") << QString::fromUtf8("👍🏽") << nothing;
    QTest::addRow("two letters") << "ab" << allDay("Ab", inMarch(11), true);
    // The hour uses up the whole text, so the title falls back to "New Event".
    QTest::addRow("at 0") << "at 0" << timed("New Event", inMarch(11, 0), inMarch(11, 1), false, true);
    QTest::addRow("weekday and pm hour")
        << "Lunch with colleagues friday at 1pm"
        << timed("Lunch with colleagues", inMarch(13, 13), inMarch(13, 14), false, false);
    // Of the two "at" phrases, the one with an hour becomes the time and the other the place.
    QTest::addRow("weekday, hour and place")
        << "Lunch with colleagues friday at 1pm at Cafe Luz"
        << timed("Lunch with colleagues", inMarch(13, 13), inMarch(13, 14), false, false, "Cafe Luz");
    // "tonight" names the day but not the hour: the date counts as given, and 19:00 is marked as
    // assumed.
    QTest::addRow("tonight") << "dinner tonight"
                             << timed("Dinner", inMarch(11, 19), inMarch(11, 20), true, false);
    // Once a clock time is read, "tonight" is left in the title and no longer settles the date, so
    // dateAssumed turns true.
    QTest::addRow("a clock time beats tonight")
        << "Dinner tonight at 8pm" << timed("Dinner tonight", inMarch(11, 20), inMarch(11, 21), false, true);
    // The pm belongs to the end, 13:00. Carried over to the start it would give 23:00, after the
    // end, so the start stays at 11:00. In "6-8pm" below, 18:00 does come before 20:00 and the
    // start takes the pm.
    QTest::addRow("range 11-1pm") << "call 11-1pm"
                                  << timed("Call", inMarch(11, 11), inMarch(11, 13), false, true);
    QTest::addRow("range 9-9:15am") << "standup 9-9:15am"
                                    << timed("Standup", inMarch(11, 9), inMarch(11, 9, 15), false, true);
    QTest::addRow("range 6-8pm") << "dinner 6-8pm"
                                 << timed("Dinner", inMarch(11, 18), inMarch(11, 20), false, true);
    // 01:00 lies before 22:00, so the end moves to the next day.
    QTest::addRow("range past midnight")
        << "flight 10pm-1am" << timed("Flight", inMarch(11, 22), inMarch(12, 1), false, true);
    QTest::addRow("range of clock times")
        << "meeting 3:00-4:00" << timed("Meeting", inMarch(11, 15), inMarch(11, 16), false, true);
    // Read plainly, 8:30 would come before the 9:00 start. Without am or pm the end becomes 20:30
    // on the same day instead of moving to the next one.
    QTest::addRow("range ending earlier reads pm")
        << "9:00-8:30" << timed("New Event", inMarch(11, 9), inMarch(11, 20, 30), false, true);
    // A bare 7 could mean morning or evening, so 19:30 is a guess and is marked as one. The 19:30
    // in the next row can be read one way, so it is not.
    QTest::addRow("bare 7:30 is evening")
        << "meet 7:30" << timed("Meet", inMarch(11, 19, 30), inMarch(11, 20, 30), true, true);
    QTest::addRow("bare 19:30") << "meet 19:30"
                                << timed("Meet", inMarch(11, 19, 30), inMarch(11, 20, 30), false, true);
    QTest::addRow("at 12 is noon, assumed")
        << "Standup at 12" << timed("Standup", inMarch(11, 12), inMarch(11, 13), true, true);
    QTest::addRow("12am") << "Standup at 12am"
                          << timed("Standup", inMarch(11, 0), inMarch(11, 1), false, true);
    // Hour and minute are capped separately, 25 to 23 and 99 to 59. The default hour then carries
    // the end to 00:59 on the 12th.
    QTest::addRow("clock out of range caps")
        << "sync 25:99" << timed("Sync", inMarch(11, 23, 59), inMarch(12, 0, 59), false, true);
    // "midnight" means the end of today, hence 00:00 on the 12th, whereas "at 12am" above is 00:00
    // on the 11th.
    QTest::addRow("midnight is the next day")
        << "Party at midnight" << timed("Party", inMarch(12, 0), inMarch(12, 1), false, true);
    QTest::addRow("at 10") << "coffee at 10" << timed("Coffee", inMarch(11, 10), inMarch(11, 11), true, true);
    // The number is kept with the street name and no time is read, so the event lasts all day. In
    // "Talk at 4 elm" below, the number is the hour and the word goes to the title.
    QTest::addRow("house number stays for the place")
        << "coffee at 10 Main Street" << allDay("Coffee", inMarch(11), true, "10 Main Street");
    QTest::addRow("at 4 before a word")
        << "Talk at 4 elm" << timed("Talk elm", inMarch(11, 16), inMarch(11, 17), true, true);
    QTest::addRow("hour then place") << "Drinks at 6 at The Pub"
                                     << timed("Drinks", inMarch(11, 18), inMarch(11, 19), true, true,
                                              "The Pub");
    QTest::addRow("place then hour") << "Meet at the office at 5pm"
                                     << timed("Meet", inMarch(11, 17), inMarch(11, 18), false, true,
                                              "the office");
    // The comma and blank left at the end are stripped from the place.
    QTest::addRow("noon and @ place")
        << "Lunch at noon @ Cafe Luz, "
        << timed("Lunch", inMarch(11, 12), inMarch(11, 13), false, true, "Cafe Luz");
    // The place ends before "with", and the rest of the line is joined back onto the title.
    QTest::addRow("place stops at with") << "Lunch at Cafe Luz with colleagues"
                                         << allDay("Lunch with colleagues", inMarch(11), true, "Cafe Luz");
    QTest::addRow("tomorrow morning")
        << "gym tomorrow morning" << timed("Gym", inMarch(12, 9), inMarch(12, 10), true, false);
    // Unlike "tonight", this gives 18:00 and leaves the date marked as assumed.
    QTest::addRow("this evening") << "Gym this evening"
                                  << timed("Gym", inMarch(11, 18), inMarch(11, 19), true, true);
    QTest::addRow("on friday") << "review on friday" << allDay("Review", inMarch(13), false);
    // "next" adds a week to the coming Friday: the 13th becomes the 20th.
    QTest::addRow("next friday") << "review next friday" << allDay("Review", inMarch(20), false);
    QTest::addRow("today's weekday is a week on")
        << "report due wed" << allDay("Report due", inMarch(18), false);
    QTest::addRow("on sat") << "Brunch on sat" << allDay("Brunch", inMarch(14), false);
    // "sat" is also an ordinary word, so here it needs "on" before it to be a day. "wed" in the
    // row above is read without one.
    QTest::addRow("sat alone is a word") << "Brunch sat" << allDay("Brunch sat", inMarch(11), true);
    QTest::addRow("past month day is next year")
        << "dentist March 3" << allDay("Dentist", on(2027, 3, 3), false);
    QTest::addRow("today's month day") << "dentist March 11" << allDay("Dentist", on(2026, 3, 11), false);
    QTest::addRow("abbreviation with a dot") << "Dinner Dec. 24" << allDay("Dinner", on(2026, 12, 24), false);
    QTest::addRow("day of month and year")
        << "Trip 14th of April 2027" << allDay("Trip", on(2027, 4, 14), false);
    QTest::addRow("month, day and year")
        << "Offsite feb 3rd, 2027" << allDay("Offsite", on(2027, 2, 3), false);
    // Month comes first, so this is 4 March. That day has passed by the 11th, which moves it to
    // 2027.
    QTest::addRow("numeric month first") << "dentist 3/4" << allDay("Dentist", on(2027, 3, 4), false);
    QTest::addRow("numeric two-digit year") << "party 12/25/26" << allDay("Party", on(2026, 12, 25), false);
    // A year that was typed is kept even when it has passed; the move to next year is for dates
    // without one.
    QTest::addRow("numeric year in the past") << "x 1/1/2025" << allDay("X", on(2025, 1, 1), false);
    // A date that does not exist is not rolled over into March. Its words stay in the title and
    // the event falls on today, marked as assumed.
    QTest::addRow("impossible date stays") << "Feb 30" << allDay("Feb 30", inMarch(11), true);
    QTest::addRow("impossible numeric date stays") << "Trip 2/30" << allDay("Trip 2/30", inMarch(11), true);
    // The length is taken out of the title but changes nothing else: without a time the event
    // still lasts the whole day.
    QTest::addRow("length without a time") << "yoga for 90 min" << allDay("Yoga", inMarch(11), true);
    // 12:30 plus 45 minutes ends at 13:15. The bare 12 is read as noon and so counts as assumed,
    // while Friday is given.
    QTest::addRow("length in minutes")
        << "Lunch friday 12:30 for 45 min"
        << timed("Lunch", inMarch(13, 12, 30), inMarch(13, 13, 15), true, false);
    QTest::addRow("length in half hours")
        << "Focus for 0.5 hours at 9am" << timed("Focus", inMarch(11, 9), inMarch(11, 9, 30), false, true);
    QTest::addRow("length in hours") << "Planning for 2 hours tomorrow at 10"
                                     << timed("Planning", inMarch(12, 10), inMarch(12, 12), true, false);
    QTest::addRow("half an hour") << "call at 3pm for half an hour"
                                  << timed("Call", inMarch(11, 15), inMarch(11, 15, 30), false, true);
    QTest::addRow("in 2 weeks") << "offsite in 2 weeks" << allDay("Offsite", inMarch(25), false);
    // Zero is a valid count. The result is today, but as a date that was given, not assumed.
    QTest::addRow("in 0 days") << "in 0 days lunch" << allDay("Lunch", inMarch(11), false);
    // "tonight" settles the day as the 11th, and "tomorrow" is left over as the title.
    QTest::addRow("tonight sets the day first")
        << "tomorrow tonight" << timed("Tomorrow", inMarch(11, 19), inMarch(11, 20), true, false);
    QTest::addRow("trailing connecting word") << "Call mom on" << allDay("Call mom", inMarch(11), true);
    QTest::addRow("ISO date is not read")
        << "review 2026-03-20" << allDay("Review 2026-03-20", inMarch(11), true);
    // The digits spell 10:30 and are turned into numbers like Latin ones. A bare 10 is a guess at
    // the morning, so the time is assumed.
    QTest::addRow("Arabic-Indic clock")
        << QString::fromUtf8("call ١٠:٣٠")
        << timed("Call", inMarch(11, 10, 30), inMarch(11, 11, 30), true, true);
    // The capital form of ß is the two letters SS, so the title grows by one. Changing a single
    // character in place would miss this.
    QTest::addRow("title upper-cased by full mapping")
        << QString::fromUtf8("ßpa tomorrow") << allDay(QString::fromUtf8("SSpa"), inMarch(12), false);
}

void tst_QuickParse::parse()
{
    QFETCH(QString, text);
    QFETCH(std::optional<ParsedEvent>, expected);
    const std::optional<ParsedEvent> got = QuickParse::parse(text, wednesday, utcZone);
    // Compares whole events, including the fields that shown() does not print. QVERIFY2 is used so
    // the message can hold both events as readable text.
    QVERIFY2(got == expected, qPrintable(shown(got) + QStringLiteral(" wanted ") + shown(expected)));
}

void tst_QuickParse::defaultLength_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<int>("minutes");
    QTest::addRow("missing") << QVariant() << 60;
    QTest::addRow("45") << QVariant(qint64(45)) << 45;
    QTest::addRow("zero") << QVariant(qint64(0)) << 60;
    QTest::addRow("negative") << QVariant(qint64(-5)) << 60;
    // A stored text is refused even though it spells a number: the type of the value counts, not
    // what it could be converted to.
    QTest::addRow("a text") << QVariant(QStringLiteral("45")) << 60;
    QTest::addRow("a double truncates") << QVariant(45.9) << 45;
    // 527040 minutes are 366 days of 1440 minutes, so a leap year still fits under the cap.
    QTest::addRow("capped at a year") << QVariant(qint64(10000000)) << 527040;
}

void tst_QuickParse::defaultLength()
{
    QFETCH(QVariant, stored);
    QFETCH(int, minutes);
    Defaults::standard().setValue(QString::fromLatin1(QuickParse::defaultMinutesKey), stored);
    QCOMPARE(QuickParse::defaultMinutes(), minutes);
    const auto e = QuickParse::parse(QStringLiteral("call at 9am"), wednesday, utcZone);
    QVERIFY(e);
    QCOMPARE(e->start, inMarch(11, 9));
    // The expected end is worked out from the row's minutes, so a fallback row ends at 10:00 and
    // the 45 row at 09:45.
    QCOMPARE(e->end, inMarch(11, 9).addSecs(qint64(minutes) * 60));
    // A stated length wins over the default.
    QCOMPARE(QuickParse::parse(QStringLiteral("call at 9am for 15 min"), wednesday, utcZone)->end,
             inMarch(11, 9, 15));
}

void tst_QuickParse::springForwardGap()
{
    const QTimeZone newYork("America/New_York");
    const QDateTime saturday(QDate(2026, 3, 7), QTime(10, 0), newYork);
    const auto e = QuickParse::parse(QStringLiteral("call 2:30am tomorrow"), saturday, newYork);
    QVERIFY(e);
    // 2:30 does not exist on 8 March 2026 in New York; the start moves on by the hour of the gap.
    QCOMPARE(e->start, QDateTime(QDate(2026, 3, 8), QTime(3, 30), newYork));
    // The length is counted in elapsed seconds from the moved start, so the event runs from 03:30
    // to 04:30.
    QCOMPARE(e->start.secsTo(e->end), 3600);
    QVERIFY(!e->allDay);
    // Days start where that zone's days start.
    const auto day = QuickParse::parse(QStringLiteral("trip tomorrow"), saturday, newYork);
    QCOMPARE(day->start, QDate(2026, 3, 8).startOfDay(newYork));
    // 8 March has 23 hours in New York. Adding 24 hours to its start would end the trip at 01:00
    // on the 9th, so the end must be that day's own start.
    QCOMPARE(day->end, QDate(2026, 3, 9).startOfDay(newYork));
}

void tst_QuickParse::clockChanges_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<QDateTime>("end");
    const QTimeZone berlin("Europe/Berlin");
    // The expected times are in UTC because a local 02:30 on the October day names two moments,
    // and UTC tells them apart.
    const auto utc = [](int year, int month, int day, int hour, int minute) {
        return QDateTime(QDate(year, month, day), QTime(hour, minute), QTimeZone::utc());
    };
    // Berlin shows 02:00-03:00 twice on 25 October 2026: a time typed there is its first pass.
    const QDateTime october(QDate(2026, 10, 24), QTime(10, 0), berlin);
    // The first 02:30 is in summer time, two hours ahead of UTC, so it is 00:30 UTC. An hour later
    // the clock shows 02:30 again, which is 01:30 UTC.
    QTest::addRow("a start in the hour shown twice")
        << "call 2:30am tomorrow" << october << utc(2026, 10, 25, 0, 30) << utc(2026, 10, 25, 1, 30);
    // The start at 01:00 is 23:00 UTC on the day before. With the end in the first pass the call
    // lasts 90 minutes; the second pass would make it 150.
    QTest::addRow("an end in the hour shown twice")
        << "call 1-2:30am tomorrow" << october << utc(2026, 10, 24, 23, 0) << utc(2026, 10, 25, 0, 30);
    // It skips 02:00-03:00 on 28 March 2027: the offset before the change, 03:30 on the new one.
    QTest::addRow("a start in the hour skipped")
        << "call 2:30am tomorrow" << QDateTime(QDate(2027, 3, 27), QTime(10, 0), berlin)
        << utc(2027, 3, 28, 1, 30) << utc(2027, 3, 28, 2, 30);
}

void tst_QuickParse::clockChanges()
{
    QFETCH(QString, typed);
    QFETCH(QDateTime, now);
    QFETCH(QDateTime, start);
    QFETCH(QDateTime, end);
    const auto e = QuickParse::parse(typed, now, QTimeZone("Europe/Berlin"));
    QVERIFY2(e, qPrintable(typed));
    // QDateTime compares moments, not clock readings, so a Berlin time equals its UTC counterpart.
    QCOMPARE(e->start, start);
    QCOMPARE(e->end, end);
}

// An empty word means that neither am nor pm was typed. Bare hours 1 to 12 are then guesses and
// marked as assumed, while 0 and anything from 13 up can belong just to a 24-hour clock.
void tst_QuickParse::meridiem_data()
{
    QTest::addColumn<int>("typed");
    QTest::addColumn<QString>("word");
    QTest::addColumn<int>("hour");
    QTest::addColumn<bool>("assumed");
    QTest::addRow("12am") << 12 << "am" << 0 << false;
    QTest::addRow("9am") << 9 << "am" << 9 << false;
    QTest::addRow("30am caps at 23") << 30 << "am" << 23 << false;
    QTest::addRow("12pm") << 12 << "pm" << 12 << false;
    QTest::addRow("1pm") << 1 << "pm" << 13 << false;
    // Adding 12 straight away would give 27. The hour is first limited to 11, and 11 + 12 is 23.
    QTest::addRow("15pm limits to 11 first") << 15 << "pm" << 23 << false;
    QTest::addRow("0pm") << 0 << "pm" << 12 << false;
    QTest::addRow("bare 0") << 0 << "" << 0 << false;
    QTest::addRow("bare 12 is noon") << 12 << "" << 12 << true;
    QTest::addRow("bare 1 is afternoon") << 1 << "" << 13 << true;
    // 7 is the last bare hour moved to the afternoon or evening; from 8 on, a bare hour stays in
    // the morning.
    QTest::addRow("bare 7 is evening") << 7 << "" << 19 << true;
    QTest::addRow("bare 8 is morning") << 8 << "" << 8 << true;
    QTest::addRow("bare 11") << 11 << "" << 11 << true;
    QTest::addRow("bare 13 is a 24-hour clock") << 13 << "" << 13 << false;
    QTest::addRow("bare 99 falls to 23") << 99 << "" << 23 << false;
}

void tst_QuickParse::meridiem()
{
    QFETCH(int, typed);
    QFETCH(QString, word);
    QFETCH(int, hour);
    QFETCH(bool, assumed);
    // The outer parentheses keep the comma inside the braces from splitting the macro's arguments.
    QCOMPARE(QuickParse::meridiem(typed, word), (QuickParse::Hour{hour, assumed}));
}

// Weekdays are numbered from Sunday as 1 to Saturday as 7, unlike QDate::dayOfWeek(), where Monday
// is 1. The answer lies one to seven days ahead and is not today itself.
void tst_QuickParse::nextWeekday_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<int>("weekday");
    QTest::addColumn<QDate>("day");
    const QDate wed(2026, 3, 11);
    QTest::addRow("friday from wednesday") << wed << 6 << QDate(2026, 3, 13);
    QTest::addRow("wednesday from wednesday is a week on") << wed << 4 << QDate(2026, 3, 18);
    QTest::addRow("sunday") << wed << 1 << QDate(2026, 3, 15);
    QTest::addRow("tuesday") << wed << 3 << QDate(2026, 3, 17);
    QTest::addRow("friday from friday") << QDate(2026, 3, 13) << 6 << QDate(2026, 3, 20);
    QTest::addRow("saturday across a year") << QDate(2026, 12, 31) << 7 << QDate(2027, 1, 2);
}

void tst_QuickParse::nextWeekday()
{
    QFETCH(QDate, today);
    QFETCH(int, weekday);
    QFETCH(QDate, day);
    QCOMPARE(QuickParse::nextWeekday(today, weekday), day);
    // "next" adds a week in the parse: on a Friday, "next friday" is fourteen days on.
    QCOMPARE(QuickParse::parse(QStringLiteral("x next friday"),
                               QDateTime(QDate(2026, 3, 13), QTime(9, 0), utcZone), utcZone)
                 ->start.date(),
             QDate(2026, 3, 27));
    // From Thursday the 12th the coming Friday is the 13th, and the added week gives the 20th,
    // eight days on.
    QCOMPARE(QuickParse::parse(QStringLiteral("x next friday"),
                               QDateTime(QDate(2026, 3, 12), QTime(9, 0), utcZone), utcZone)
                 ->start.date(),
             QDate(2026, 3, 20));
}

// An invalid QDate in the last column means that no date may come back.
void tst_QuickParse::date_data()
{
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("day");
    QTest::addColumn<int>("year"); // 0: none given
    QTest::addColumn<QDate>("expected");
    QTest::addRow("later this year") << 3 << 20 << 0 << QDate(2026, 3, 20);
    QTest::addRow("the reference day counts") << 3 << 11 << 0 << QDate(2026, 3, 11);
    // The 10th is one day before the reference day, so the date moves to 2027. The row above shows
    // that the reference day itself does not move.
    QTest::addRow("earlier is next year") << 3 << 10 << 0 << QDate(2027, 3, 10);
    QTest::addRow("given year in the past") << 1 << 1 << 2025 << QDate(2025, 1, 1);
    // Neither 2026 nor 2027 has this day, and the search stops there, although 2028 would have it.
    QTest::addRow("29 February without a year looks one year on only") << 2 << 29 << 0 << QDate();
    QTest::addRow("29 February of a leap year") << 2 << 29 << 2028 << QDate(2028, 2, 29);
    QTest::addRow("30 February") << 2 << 30 << 0 << QDate();
    QTest::addRow("month 13") << 13 << 1 << 0 << QDate();
    QTest::addRow("month 0") << 0 << 1 << 0 << QDate();
    QTest::addRow("day 0") << 3 << 0 << 0 << QDate();
    QTest::addRow("day 32") << 3 << 32 << 2026 << QDate();
    QTest::addRow("31 April") << 4 << 31 << 2026 << QDate();
}

void tst_QuickParse::date()
{
    QFETCH(int, month);
    QFETCH(int, day);
    QFETCH(int, year);
    QFETCH(QDate, expected);
    // The table writes a missing year as 0, because its column is a plain int; here that becomes
    // an empty optional.
    const std::optional<QDateTime> got =
        QuickParse::date(month, day, year ? std::optional<int>(year) : std::nullopt, wednesday, utcZone);
    if (!expected.isValid()) {
        QCOMPARE(got, std::nullopt);
        return;
    }
    QVERIFY(got);
    QCOMPARE(*got, expected.startOfDay(utcZone));
}

void tst_QuickParse::tables()
{
    QCOMPARE(QuickParse::weekdays().size(), 17);
    QCOMPARE(QuickParse::months().size(), 24);
    // Uses the numbering that nextWeekday takes, with Sunday as 1, so Thursday is 5. A name
    // missing from the table would come back as 0 and fail.
    QCOMPARE(QuickParse::weekdays().value(QStringLiteral("thurs")), 5);
    QCOMPARE(QuickParse::weekdays().value(QStringLiteral("sun")), 1);
    QCOMPARE(QuickParse::months().value(QStringLiteral("sept")), 9);
    // "ma" could begin March or May, so it must not be taken for either.
    QVERIFY(!QuickParse::months().contains(QStringLiteral("ma")));
}

// Reading the same line again must give an equal event, so nothing may be carried from one call
// into the next. The local rules also leave notes and url unset.
void tst_QuickParse::sameResultTwice()
{
    const QString line = QStringLiteral("Lunch with colleagues friday at 1pm at Cafe Luz");
    QCOMPARE(QuickParse::parse(line, wednesday, utcZone), QuickParse::parse(line, wednesday, utcZone));
    const auto e = QuickParse::parse(line, wednesday, utcZone);
    QCOMPARE(e->engine, ParsedEvent::Engine::rules);
    QCOMPARE(e->notes, std::nullopt);
    QCOMPARE(e->url, std::nullopt);
}

// Runs on a QCoreApplication without a window system, which is enough because the parser is tested
// without widgets.
QTEST_GUILESS_MAIN(tst_QuickParse)
#include "tst_QuickParse.moc"
