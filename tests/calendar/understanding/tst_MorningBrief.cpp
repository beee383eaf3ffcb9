// The morning brief's sentences from a day of occurrences, in a fixed zone and 12- and 24-hour locales,
// and its card folded and open.

#include "calendar/understanding/EventKindStore.h"
#include "calendar/understanding/MorningBrief.h"
#include "calendar/understanding/MorningBriefButton.h"
#include "calendar/understanding/MorningBriefCard.h"
#include "calendar/understanding/TravelMode.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

#include <ctime>

using namespace tessel::calendar;

namespace {
// Times count from one fixed Monday, 2 March 2026, in UTC. dayOffset moves only the date:
// briefAt(22, 0, -1) is 22:00 on 1 March and briefAt(9, 0, 1) is 09:00 on 3 March.
QDateTime briefAt(int hour, int minute = 0, int dayOffset = 0)
{
    return QDateTime(QDate(2026, 3, 2).addDays(dayOffset), QTime(hour, minute), QTimeZone::utc());
}

// The title also serves as id and eventID, so events within one test need different titles.
// travelSentence relies on this when it sets travel kinds by title.
Occurrence briefEvent(const QString &title, QDateTime start, QDateTime end)
{
    Occurrence o;
    o.eventID = title;
    o.id = title;
    o.title = title;
    o.haystack = title.toLower();
    o.start = start;
    o.end = end;
    o.calendarTitle = QStringLiteral("Home");
    return o;
}

// Named so the rules are sure of their kind: a meeting with a guest, a reminder by its verb.
Occurrence briefMeeting(const QString &title, int from, int to)
{
    // from and to are whole hours of the same day, so an event that crosses midnight or falls on
    // another day has to be built with briefEvent and given its guests by hand.
    Occurrence o = briefEvent(title, briefAt(from), briefAt(to));
    o.guests = 2;
    return o;
}

// Lasts 15 minutes and leaves guests unset, which sets it apart from briefMeeting besides its
// title.
Occurrence briefTodo(const QString &title, int hour)
{
    return briefEvent(title, briefAt(hour), briefAt(hour, 15));
}
} // namespace

// Functions ending in _data fill a table, and Qt Test runs the function of the same name once for
// each row, reading the columns by name with QFETCH. cleanup runs after each row, so a row can
// change the shared settings without passing them on to the next.
class tst_MorningBrief : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void morningWindow_data();
    void morningWindow();
    void sentences_data();
    void sentences();
    void travelSentence();
    void freeAfterInATwelveHourLocale();
    void cardFoldsAndOpens();
};

void tst_MorningBrief::initTestCase()
{
    // The C library takes up a changed TZ when tzset is called, so the variable has to be set
    // first.
    qputenv("TZ", "UTC");
    tzset();
    // This locale writes a 24-hour clock, which is why the expected sentences say 09:00 and not 9
    // AM.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    EventKindStore::shared().setKindForTesting(std::nullopt);
}

void tst_MorningBrief::cleanup()
{
    // The hour switch, the travel kinds and the default locale are process-wide. Without this
    // reset the kinds from travelSentence and the 12-hour locale from freeAfterInATwelveHourLocale
    // would reach whatever test runs next.
    MorningBrief::setAnyHourForTests(std::nullopt);
    TravelMode::shared().setKindsForTests({});
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
}

void tst_MorningBrief::morningWindow_data()
{
    QTest::addColumn<QTime>("time");
    QTest::addColumn<bool>("anyHour");
    QTest::addColumn<bool>("made");
    // The window takes in its start and leaves out its end: 04:59 gives no brief, 05:00 and 11:59
    // do, and 12:00 no longer does.
    QTest::addRow("04:59") << QTime(4, 59) << false << false;
    QTest::addRow("05:00") << QTime(5, 0) << false << true;
    QTest::addRow("11:59") << QTime(11, 59) << false << true;
    QTest::addRow("12:00") << QTime(12, 0) << false << false;
    // The switch wins over the clock, so an hour well outside the window still gives a brief.
    QTest::addRow("23:00 with the switch") << QTime(23, 0) << true << true;
}

void tst_MorningBrief::morningWindow()
{
    QFETCH(QTime, time);
    QFETCH(bool, anyHour);
    QFETCH(bool, made);
    MorningBrief::setAnyHourForTests(anyHour);
    const QDateTime now(QDate(2026, 3, 2), time, QTimeZone::utc());
    // The list of occurrences is empty on purpose. An empty day still gets a brief inside the
    // window, so has_value() depends on the time and the switch alone.
    QCOMPARE(MorningBrief::make({}, now, QTimeZone::utc()).has_value(), made);
}

// Each row lists the whole brief, so the order of sentences is checked too: the count, then what
// is on now or next, then when the day is free, the to-dos and the weather. With a single counted
// event no "Free after" line is expected.
void tst_MorningBrief::sentences_data()
{
    QTest::addColumn<QList<Occurrence>>("occurrences");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QString>("weather");
    QTest::addColumn<QStringList>("lines");
    QTest::addRow("nothing today") << QList<Occurrence>{} << briefAt(7) << QString()
                                   << QStringList{"Nothing on the calendar today."};
    // The meeting ended at 07:00 and it is 08:00, so nothing is left; "Nothing else" tells this
    // apart from a day that had nothing at all.
    QTest::addRow("all of today has ended")
        << QList<Occurrence>{briefMeeting("Breakfast", 6, 7)} << briefAt(8) << QString()
        << QStringList{"Nothing else on the calendar today."};
    // At 08:30 the 08:00 to 09:00 meeting still counts as left, and it is announced with its end
    // as "Now" in place of a "Next" line with its start.
    QTest::addRow("one event on now")
        << QList<Occurrence>{briefMeeting("Standup", 8, 9)} << briefAt(8, 30) << QString()
        << QStringList{"One event left today.", "Now: Standup, until 09:00."};
    // The list is out of order: Review at 14:00 comes first, yet Design at 10:00 must be named as
    // next.
    QTest::addRow("two events later")
        << QList<Occurrence>{briefMeeting("Review", 14, 15), briefMeeting("Design", 10, 11)} << briefAt(8)
        << QString() << QStringList{"2 events left today.", "Next: 10:00, Design.", "Free after 15:00."};
    // Sync starts last but ends at 11:00, while Workshop runs until 17:00. Taking the end of the
    // last event to start would wrongly give 11:00.
    QTest::addRow("free after the latest end, not the last start")
        << QList<Occurrence>{briefMeeting("Workshop", 9, 17), briefMeeting("Sync", 10, 11)} << briefAt(8)
        << QString() << QStringList{"2 events left today.", "Next: 09:00, Workshop.", "Free after 17:00."};
    // The lambda is called on the spot so that single fields can be changed before the list goes
    // into the row. Overnight is still running at 07:00 but began on 1 March, so it is left out.
    // The expected "Nothing on", without "else", shows that these events are treated as if they
    // were absent.
    QTest::addRow("never counted: all-day, declined, canceled, other days, begun yesterday") << [] {
        Occurrence allDay = briefMeeting("Holiday", 0, 23);
        allDay.isAllDay = true;
        Occurrence declined = briefMeeting("Declined", 9, 10);
        declined.declined = true;
        Occurrence canceled = briefMeeting("Canceled", 9, 10);
        canceled.canceled = true;
        Occurrence tomorrow = briefEvent("Tomorrow", briefAt(9, 0, 1), briefAt(10, 0, 1));
        tomorrow.guests = 2;
        Occurrence overnight = briefEvent("Overnight", briefAt(22, 0, -1), briefAt(10));
        overnight.guests = 2;
        return QList<Occurrence>{allDay, declined, canceled, tomorrow, overnight};
    }() << briefAt(7) << QString() << QStringList{"Nothing on the calendar today."};
    // A to-do is not an event left, but its presence turns "Nothing on" into "Nothing else".
    QTest::addRow("a to-do is named, not counted")
        << QList<Occurrence>{briefTodo("Pay rent", 9)} << briefAt(7) << QString()
        << QStringList{"Nothing else on the calendar today.", "To do: Pay rent."};
    // Of three to-dos the earliest is named and the other two become "and 2 more". The weather
    // goes in without a capital or full stop and must come out as a sentence with both.
    QTest::addRow("three to-dos and the weather")
        << QList<Occurrence>{briefTodo("Pay rent", 9), briefTodo("Buy milk", 10),
                             briefTodo("Renew passport", 11), briefMeeting("Lunch", 12, 13)}
        << briefAt(7) << QStringLiteral("sunny, high of 21°")
        << QStringList{"One event left today.", "Next: 12:00, Lunch.", "To do: Pay rent, and 2 more.",
                       "Sunny, high of 21°."};
}

void tst_MorningBrief::sentences()
{
    QFETCH(QList<Occurrence>, occurrences);
    QFETCH(QDateTime, now);
    QFETCH(QString, weather);
    QFETCH(QStringList, lines);
    // Takes the hour out of these rows, so a row may use a time outside the morning and still get
    // its sentences.
    MorningBrief::setAnyHourForTests(true);
    // An empty weather column means no weather, and it is passed as nullopt so that no weather
    // sentence is expected.
    const std::optional<MorningBrief> brief =
        MorningBrief::make(occurrences, now, QTimeZone::utc(),
                           weather.isEmpty() ? std::nullopt : std::optional<QString>(weather));
    // A failed QVERIFY leaves the function, so the next line never reads an empty optional.
    QVERIFY(brief);
    QCOMPARE(brief->lines, lines);
}

void tst_MorningBrief::travelSentence()
{
    const QList<Occurrence> day{briefMeeting("Call A", 9, 10), briefMeeting("Drive B", 10, 11),
                                briefMeeting("Drive C", 11, 12), briefMeeting("Walk D", 12, 13),
                                briefMeeting("Place E", 13, 14)};
    // With the kinds set by hand, the sentence does not depend on looking up a place.
    TravelMode::shared().setKindsForTests({{"Call A", TravelMode::Kind::call},
                                           {"Drive B", TravelMode::Kind::drive},
                                           {"Drive C", TravelMode::Kind::drive},
                                           {"Walk D", TravelMode::Kind::walk},
                                           {"Place E", TravelMode::Kind::place}});
    const QStringList lines = MorningBrief::sentences(day, briefAt(8), QTimeZone::utc(), std::nullopt);
    // contains compares whole sentences, so this also shows that the walk and the place add
    // nothing to the text.
    QVERIFY2(lines.contains(QStringLiteral("One call and 2 drives.")), qPrintable(lines.join('|')));
    // The new kinds replace the earlier ones. Were they merged, Drive C would still be a drive and
    // the sentence would not be just "2 calls."
    TravelMode::shared().setKindsForTests(
        {{"Call A", TravelMode::Kind::call}, {"Drive B", TravelMode::Kind::call}});
    QVERIFY(MorningBrief::sentences(day, briefAt(8), QTimeZone::utc(), std::nullopt).contains("2 calls."));
    TravelMode::shared().setKindsForTests({{"Drive B", TravelMode::Kind::drive}});
    QVERIFY(MorningBrief::sentences(day, briefAt(8), QTimeZone::utc(), std::nullopt).contains("One drive."));
}

void tst_MorningBrief::freeAfterInATwelveHourLocale()
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QStringList lines =
        MorningBrief::sentences({briefMeeting("Workshop", 9, 17), briefMeeting("Sync", 10, 11)}, briefAt(8),
                                QTimeZone::utc(), std::nullopt);
    // With no to-do and no weather the free time is the last line. 17:00 becomes "5 PM", with the
    // zero minutes dropped.
    QCOMPARE(lines.last(), QStringLiteral("Free after 5 PM."));
    QCOMPARE(lines.at(1), QStringLiteral("Next: 9 AM, Workshop."));
}

void tst_MorningBrief::cardFoldsAndOpens()
{
    const MorningBrief brief{{"2 events left today.", "Next: 10:00, Design.", "Free after 15:00."}};
    // The callbacks hold references to these counters, so they are declared before the card and
    // outlive it.
    int asked = 0;
    int dismissed = 0;
    MorningBriefCard card(
        brief, [&asked] { ++asked; }, [&dismissed] { ++dismissed; });
    card.resize(276, card.sizeHint().height());
    card.show();
    // A child widget reports isVisible() as false while its window is hidden. The card has to be
    // shown first, or the checks on the folded card would pass whatever it did.
    QVERIFY(QTest::qWaitForWindowExposed(&card, tessel::test::mustComeMs));
    QVERIFY(!card.isOpen());
    QCOMPARE(card.foldButton()->text(), QStringLiteral("Good morning"));
    // Folded, the first sentence follows the greeting on the same line, cut to fit.
    QCOMPARE(card.foldButton()->detail(), QStringLiteral("2 events left today."));
    // How much of the sentence fits depends on the width and the font, so only its beginning is
    // checked here; detail() above keeps the full text.
    QVERIFY(card.foldButton()->shownDetail().startsWith(QLatin1String("2 events")));
    QCOMPARE(card.foldButton()->accessibleName(), QStringLiteral("Open today's brief"));
    QCOMPARE(card.foldButton()->trailingSymbol(), QStringLiteral("chevron.down"));
    QVERIFY(!card.askButton()->isVisible());
    for (QLabel *line : card.lines())
        QVERIFY(!line->isVisible());
    // Taken before the click, to compare with the height of the open card.
    const int folded = card.sizeHint().height();

    // mouseClick delivers its events before it returns, so the open state can be checked without
    // waiting.
    QTest::mouseClick(card.foldButton(), Qt::LeftButton);
    QVERIFY(card.isOpen());
    // Once open, the first sentence leaves the button and is shown among the lines below, so it
    // does not appear twice.
    QCOMPARE(card.foldButton()->detail(), QString());
    QCOMPARE(card.foldButton()->accessibleName(), QStringLiteral("Fold today's brief"));
    QCOMPARE(card.foldButton()->trailingSymbol(), QStringLiteral("chevron.up"));
    QVERIFY(card.askButton()->isVisible());
    QCOMPARE(card.askButton()->text(), QStringLiteral("Talk it over with Tiveris"));
    QStringList shown;
    for (QLabel *line : card.lines()) {
        QVERIFY(line->isVisible());
        shown.append(line->text());
    }
    QCOMPARE(shown, brief.lines);
    QVERIFY(card.sizeHint().height() > folded);

    // Each click must reach its own callback exactly once. The dismiss callback only counts, so
    // the card is still there for the last check.
    QTest::mouseClick(card.askButton(), Qt::LeftButton);
    QTest::mouseClick(card.dismissButton(), Qt::LeftButton);
    QCOMPARE(asked, 1);
    QCOMPARE(dismissed, 1);
    QCOMPARE(card.dismissButton()->accessibleName(), QStringLiteral("Put away today's brief"));
}

// The class with Q_OBJECT is defined in this .cpp, so the generated moc code has to be included
// after it.
QTEST_MAIN(tst_MorningBrief)
#include "tst_MorningBrief.moc"
