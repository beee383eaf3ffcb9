/*
 * Reads calendar files from disk and checks both the parsed record and the words the event card
 * makes of it. Before each test a new temporary home gets two sets of files, so no test sees what
 * another left. The lookup by title and day opens its own EventStore, which means every answer
 * comes from the files as they are then. Most tests first compare raw fields and then pass the
 * same record to EventFacts, which tells a parsing error from a wording error. Zone and locale are
 * set once, before anything is read, because the expected texts depend on them.
 */
#include "calendar/detail/EventDetailModel.h"
#include "calendar/detail/EventFacts.h"
#include "calendar/store/CalendarStore.h"
#include "calendar/store/EventStore.h"
#include "support/DetailVdir.h"
#include "support/TempHome.h"
#include "support/VdirFixture.h"

#include <QTest>
#include <QTimeZone>

#include <ctime>

using namespace tessel;
using namespace tessel::calendar;

// What the event card reads of a calendar file beyond the basics: every answer of a guest, alarms
// relative, absolute, after the start and related to the end, a rule's frequency, interval and end,
// free/busy with its Outlook override, and a zone of the file's own.
class tst_EventRecordFields : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void everyAnswerOfAGuest();
    void alarmsCountFromTheStart();
    void ruleIntervalAndEnd();
    void availability_data();
    void availability();
    void ownZoneReadsAsNoKnownZone();
    void fixtureFilesStayAsTheyWere();

private:
    [[nodiscard]] std::optional<EventRecord> record(const QString &title, int day) const;
    // Made in init() before EventStore::mainRoot() is asked for, and dropped in cleanup().
    std::unique_ptr<test::TempHome> m_home;
};

namespace {
// Takes a day of March 2026. The zone is named outright, so the result does not hang on TZ. A day
// past 31 gives an invalid date.
QDateTime recordFieldsBerlin(int day, int hour, int minute = 0)
{
    return QDateTime(QDate(2026, 3, day), QTime(hour, minute), QTimeZone("Europe/Berlin"));
}
} // namespace

void tst_EventRecordFields::initTestCase()
{
    // tzset() makes the C library read TZ again; setting the variable alone may leave the old zone
    // in use.
    qputenv("TZ", "Europe/Berlin");
    tzset();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void tst_EventRecordFields::init()
{
    m_home = std::make_unique<test::TempHome>();
    // When a check fails in init(), Qt Test skips the test function, so no test runs on half a set
    // of files.
    QVERIFY(test::VdirFixture::install(EventStore::mainRoot()));
    QVERIFY(test::DetailVdir::install(EventStore::mainRoot()));
}

void tst_EventRecordFields::cleanup()
{
    // Dropping the home here keeps two from existing at once: the assignment in init() builds the
    // new one before it would destroy an old one.
    m_home.reset();
}

// Finds the first event with this title that the store returns for one Berlin day, or nothing. The
// window runs from midnight to the next midnight by date, not by adding 24 hours, so it also fits
// 29 March, which has 23. The end is day + 1 in March, so the highest usable day is 30.
std::optional<EventRecord> tst_EventRecordFields::record(const QString &title, int day) const
{
    EventStore store;
    for (const EventRecord &r : store.events(recordFieldsBerlin(day, 0), recordFieldsBerlin(day + 1, 0))) {
        if (r.title == title) return r;
    }
    return std::nullopt;
}

void tst_EventRecordFields::everyAnswerOfAGuest()
{
    const std::optional<EventRecord> guests = record(QStringLiteral("Guests"), 5);
    // QVERIFY returns from the test on failure, which keeps the dereferences below from reaching
    // an empty optional.
    QVERIFY(guests);
    using S = Participant::Status;
    QList<S> statuses;
    // The order counts: statuses are compared position by position with the expected list.
    for (const Participant &p : guests->attendees)
        statuses.append(p.status);
    // A guest without PARTSTAT has not answered: NEEDS-ACTION is the default.
    const QList<S> expected{S::accepted,  S::declined,  S::tentative, S::pending,
                            S::delegated, S::completed, S::inProcess, S::pending};
    QCOMPARE(statuses, expected);
    QVERIFY(guests->attendees.first().isCurrentUser);
    // The summary folds eight statuses into four groups. Accepted, tentative and declined give one
    // each; the two pending guests count as no reply together with the delegated, completed and
    // in-process ones, 2 + 3 = 5. The user is among the eight and is the one going.
    QCOMPARE(EventFacts::invitees(CalendarStore::occurrence(*guests), guests, std::nullopt),
             QStringLiteral("8 invited: 1 going, 1 maybe, 1 not going, 5 no reply"));
}

void tst_EventRecordFields::alarmsCountFromTheStart()
{
    const std::optional<EventRecord> alarms = record(QStringLiteral("Alarms"), 6);
    QVERIFY(alarms);
    QCOMPARE(alarms->alarms.size(), 5);
    QCOMPARE(alarms->alarms[0].offsetSeconds, std::optional<qint64>(-600));
    // An absolute alarm keeps its moment and has no offset. 08:00 UTC is 9 AM in Berlin, still on
    // winter time on 6 March, which is the hour the alert text below names.
    QCOMPARE(alarms->alarms[1].absolute, QDateTime(QDate(2026, 3, 6), QTime(8, 0), QTimeZone::utc()));
    QVERIFY(!alarms->alarms[1].offsetSeconds);
    // Fifteen minutes before the end of an hour is 45 minutes after the start.
    QCOMPARE(alarms->alarms[2].offsetSeconds, std::optional<qint64>(45 * 60));
    QCOMPARE(alarms->alarms[3].offsetSeconds, std::optional<qint64>(5 * 60));
    QCOMPARE(alarms->alarms[3].action, QStringLiteral("AUDIO"));
    QCOMPARE(alarms->alarms[4].offsetSeconds, std::optional<qint64>(-86400));
    // Alerts come by offset and not in the order of the file: -86400, -600, 300, then 2700
    // seconds, although the file has the 45 minutes before the 5. The absolute alarm, having no
    // offset, comes last.
    QCOMPARE(EventFacts::alertTexts(alarms, std::nullopt),
             QStringList({QStringLiteral("1 day before"), QStringLiteral("10 minutes before"),
                          QStringLiteral("5 minutes after"), QStringLiteral("45 minutes after"),
                          QStringLiteral("at 9 AM, Friday, March 6, 2026")}));
}

void tst_EventRecordFields::ruleIntervalAndEnd()
{
    // Three Mondays 14 days apart. The last one falls after the change to summer time on 29 March.
    for (const int day : {2, 16, 30}) {
        const std::optional<EventRecord> instance = record(QStringLiteral("Fortnight"), day);
        QVERIFY2(instance, qPrintable(QString::number(day)));
        QVERIFY(instance->recurrence);
        QCOMPARE(instance->recurrence->frequency, EventRecord::Recurrence::Frequency::weekly);
        QCOMPARE(instance->recurrence->interval, 2);
        // 21:59:59 UTC is 23:59:59 in Berlin on summer time, so the text still names 31 March as
        // the last day.
        QCOMPARE(instance->recurrence->until,
                 QDateTime(QDate(2026, 3, 31), QTime(21, 59, 59), QTimeZone::utc()));
        // A rule that ends by date leaves the count at zero.
        QCOMPARE(instance->recurrence->count, 0);
        QCOMPARE(EventFacts::repeatText(instance, std::nullopt),
                 QStringLiteral("Every 2 weeks, until Tuesday, March 31, 2026"));
    }
    QVERIFY(!record(QStringLiteral("Fortnight"), 9)); // the weeks between
    QVERIFY(!record(QStringLiteral("Guests"), 5)->recurrence);
}

void tst_EventRecordFields::availability_data()
{
    QTest::addColumn<QString>("title");
    // The record's value and the card's words are separate columns because they differ:
    // unavailable reads as "Out of office".
    QTest::addColumn<EventRecord::Availability>("availability");
    QTest::addColumn<QString>("showAs");
    QTest::addRow("transparent") << QStringLiteral("Free") << EventRecord::Availability::free
                                 << QStringLiteral("Free");
    QTest::addRow("busy status tentative")
        << QStringLiteral("Tentative") << EventRecord::Availability::tentative << QStringLiteral("Tentative");
    QTest::addRow("busy status out of office")
        << QStringLiteral("Away") << EventRecord::Availability::unavailable
        << QStringLiteral("Out of office");
    QTest::addRow("other busy status: TRANSP decides")
        << QStringLiteral("BusyFree") << EventRecord::Availability::busy << QStringLiteral("Busy");
}

void tst_EventRecordFields::availability()
{
    // QFETCH looks a column up by the variable's name and checks its type at run time, so a
    // renamed variable needs the same change in availability_data().
    QFETCH(QString, title);
    QFETCH(EventRecord::Availability, availability);
    QFETCH(QString, showAs);
    const std::optional<EventRecord> r = record(title, 10);
    QVERIFY(r);
    QCOMPARE(r->availability, availability);
    QCOMPARE(EventFacts::showAs(r, std::nullopt), showAs);
    QCOMPARE(record(QStringLiteral("Guests"), 5)->availability, EventRecord::Availability::busy);
}

void tst_EventRecordFields::ownZoneReadsAsNoKnownZone()
{
    const std::optional<EventRecord> office = record(QStringLiteral("Office"), 12);
    QVERIFY(office);
    // QDateTime compares moments, so a UTC value matches whatever zone the record's start is kept
    // in.
    QCOMPARE(office->start, QDateTime(QDate(2026, 3, 12), QTime(3, 30), QTimeZone::utc()));
    // The record still carries the file's zone identifier; it is the card that finds no zone for
    // it.
    QVERIFY(office->timeZoneID);
    EventDetailModel card(CalendarStore::occurrence(*office));
    card.setEvent(office);
    // Read at one fixed offset, the file's zone is no zone the card can name: no row, no note.
    QCOMPARE(card.zoneRows().size(), 1);
    QCOMPARE(card.zoneRows().first().id, QStringLiteral("Europe/Berlin"));
    QVERIFY(!card.zoneNote());
    // A single row is not worth showing unless the user asks for it.
    QVERIFY(!card.showZones());
}

void tst_EventRecordFields::fixtureFilesStayAsTheyWere()
{
    EventStore store;
    int details = 0;
    // The window ends as 31 March begins, so the instance on the 30th is still inside. Seven
    // single events and three instances make ten.
    for (const EventRecord &r : store.events(recordFieldsBerlin(1, 0), recordFieldsBerlin(31, 0)))
        details += r.calendar.title == QLatin1String("Details");
    QCOMPARE(details, 10); // eight files, the fortnightly series three times in March
    // Compares the bytes on disk with the constant they were written from, after both sets were
    // installed and the store has read them.
    QCOMPARE(test::VdirFixture::read(EventStore::mainRoot() +
                                     QStringLiteral("/ann.lee@example.com/work/lunch.ics")),
             QByteArray(test::VdirFixture::lunch));
}

QTEST_GUILESS_MAIN(tst_EventRecordFields)
#include "tst_EventRecordFields.moc"
