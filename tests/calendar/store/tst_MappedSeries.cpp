#include "calendar/rules/HiddenEvents.h"
#include "calendar/store/CalendarLoader.h"
#include "calendar/store/EventStore.h"
#include "calendar/store/MappedSeries.h"
#include "calendar/store/OccurrenceMapping.h"
#include "support/TempHome.h"
#include "support/VdirFixture.h"

#include <QFile>
#include <QSet>
#include <QTest>
#include <QTimeZone>

#include <ctime>
#include <memory>

using namespace tessel;
using namespace tessel::calendar;
using tessel::test::VdirFixture;

namespace {
QByteArray mappedEvent(const QByteArray &uid, const QByteArray &title, const QByteArray &notes,
                       const QByteArray &start = "20260305T110000Z")
{
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Tessel//Test//EN\r\nBEGIN:VEVENT\r\nUID:" + uid +
           "\r\nDTSTAMP:20260101T000000Z\r\nDTSTART:" + start + "\r\nDTEND:" + start.left(9) + "23" +
           start.mid(11) + "\r\nSUMMARY:" + title + "\r\nDESCRIPTION:" + notes +
           "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
}

// Every field the calendar window reads of an occurrence, layer and all, as one text.
QStringList mappedDescribe(const OccurrenceList &list)
{
    QStringList out;
    for (const Occurrence &o : list)
        out.append(QStringList{o.id, o.eventID, o.title, o.start.toString(Qt::ISODateWithMs),
                               o.end.toString(Qt::ISODateWithMs), o.calendarID, o.calendarTitle,
                               QString::number(o.colorHex), o.location.value_or(QStringLiteral("-")),
                               o.people.join(QLatin1Char(',')), o.haystack, QString::number(int(o.layer)),
                               o.layerWhy, QString::number(o.layerSure), QString::number(o.pending),
                               QString::number(o.declined)}
                       .join(QLatin1Char('|')));
    return out;
}
} // namespace

// The calendar store's fetch keeps each series' mapping between fetches and redoes only the work a
// change touches; whatever changed, its lists are the ones a whole mapping of the same records gives.
class tst_MappedSeries : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void followsChangesAsAWholeMappingWould_data();
    void followsChangesAsAWholeMappingWould();
    void unchangedAnswerIsPublishedAsBefore();
    void windowsShareOneCopyOfEachOccurrence();
    void poolMapsAsOneThreadDoes();
    void pagesFarApartKeepThePageJustLeft();
    void loadedDaysBoundWhatStays();
    void daysAskedOnceKeepNothing();
    void busySeriesHoldsItsTextsOnce();

private:
    std::unique_ptr<test::TempHome> m_home;
    QString m_root;
    QString m_work;
    QString m_home2;
};

void tst_MappedSeries::initTestCase()
{
    qputenv("TZ", "Europe/Berlin");
    tzset();
    OccurrenceMapping::installSeam();
}

void tst_MappedSeries::init()
{
    m_home = std::make_unique<test::TempHome>();
    m_root = EventStore::mainRoot();
    m_work = m_root + QStringLiteral("/ann.lee@example.com/work/");
    m_home2 = m_root + QStringLiteral("/ann.lee@example.com/home/");
    QVERIFY(VdirFixture::install(m_root));
    // A calendar of another person's, by its address.
    const QString bo = m_root + QStringLiteral("/ann.lee@example.com/bo/");
    QVERIFY(VdirFixture::write(bo + QStringLiteral("displayname"), "bo@example.com"));
    QVERIFY(VdirFixture::write(bo + QStringLiteral("review.ics"),
                               mappedEvent("review", "Design review", "", "20260310T090000Z")));
    // A trip of somebody else's: one leg names the travellers, the other does not.
    QVERIFY(VdirFixture::write(m_work + QStringLiteral("flight.ics"),
                               mappedEvent("flight", "Flight to Lisbon",
                                           "Trip: Lisbon in May\\nTravelers: Bo Smith", "20260308T070000Z")));
}

void tst_MappedSeries::cleanup()
{
    m_home.reset();
}

void tst_MappedSeries::followsChangesAsAWholeMappingWould_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("mappedAtMost"); // instances mapped afresh; -1: every one

    QTest::newRow("a file retitled") << "retitle" << 1;
    QTest::newRow("a copy on another calendar") << "copy" << 1;
    QTest::newRow("a file removed") << "remove" << 0;
    QTest::newRow("the owner's name gone") << "owner" << 0;
    QTest::newRow("a trip's other leg") << "trip" << 1;
    QTest::newRow("an event hidden") << "hide" << -1;
    QTest::newRow("a weekly series moved a day") << "series" << 6;
}

void tst_MappedSeries::followsChangesAsAWholeMappingWould()
{
    QFETCH(QString, change);
    QFETCH(int, mappedAtMost);
    EventStore store;
    QStringList ids;
    for (const CalendarRef &c : store.calendars())
        ids.append(c.id);
    const QTimeZone berlin("Europe/Berlin");
    const QDateTime from(QDate(2026, 3, 1), QTime(0, 0), berlin);
    const QDateTime to(QDate(2026, 4, 15), QTime(0, 0), berlin);
    CalendarLoader::Memo memo;

    const CalendarLoader::Fetched before = CalendarLoader::fetchNow(store, ids, from, to, &memo);
    const CalendarLoader::Fetched wholeBefore = CalendarLoader::fetchNow(store, ids, from, to);
    QVERIFY(before.unfiltered.size() > 8);
    QCOMPARE(mappedDescribe(before.unfiltered), mappedDescribe(wholeBefore.unfiltered));
    QCOMPARE(mappedDescribe(before.list), mappedDescribe(wholeBefore.list));

    QByteArray lunch = VdirFixture::read(m_work + QStringLiteral("lunch.ics"));
    if (change == QStringLiteral("retitle")) {
        QVERIFY(VdirFixture::write(m_work + QStringLiteral("lunch.ics"),
                                   lunch.replace("SUMMARY:", "SUMMARY:Late ")));
    } else if (change == QStringLiteral("copy")) {
        // Bo's review, unchanged, now has a copy on the user's own calendar: it no longer reads as
        // somebody else's event.
        QVERIFY(VdirFixture::write(m_work + QStringLiteral("review-copy.ics"),
                                   mappedEvent("review-copy", "Design review", "", "20260310T090000Z")));
    } else if (change == QStringLiteral("remove")) {
        QVERIFY(QFile::remove(m_work + QStringLiteral("declined.ics")));
    } else if (change == QStringLiteral("owner")) {
        // The only events that name the user by a full name go: the owner has no name any more.
        QVERIFY(QFile::remove(m_work + QStringLiteral("invite.ics")));
        QVERIFY(QFile::remove(m_work + QStringLiteral("declined.ics")));
    } else if (change == QStringLiteral("trip")) {
        QVERIFY(VdirFixture::write(
            m_work + QStringLiteral("hotel.ics"),
            mappedEvent("hotel", "Hotel Alfama", "Trip: Lisbon in May", "20260309T150000Z")));
    } else if (change == QStringLiteral("hide")) {
        HiddenEvents::hide(before.list.first().eventID, before.list.first().title);
    } else if (change == QStringLiteral("series")) {
        QByteArray standup = VdirFixture::read(m_work + QStringLiteral("standup.ics"));
        QVERIFY(standup.contains("SUMMARY:"));
        QVERIFY(VdirFixture::write(m_work + QStringLiteral("standup.ics"),
                                   standup.replace("SUMMARY:", "SUMMARY:Daily ")));
    }

    const CalendarLoader::Fetched after = CalendarLoader::fetchNow(store, ids, from, to, &memo);
    const qsizetype mapped = memo.mapping().lastMappedCount();
    const CalendarLoader::Fetched wholeAfter = CalendarLoader::fetchNow(store, ids, from, to);
    QCOMPARE(mappedDescribe(after.unfiltered), mappedDescribe(wholeAfter.unfiltered));
    QCOMPARE(mappedDescribe(after.list), mappedDescribe(wholeAfter.list));
    QVERIFY(mappedDescribe(after.unfiltered) != mappedDescribe(before.unfiltered) || change == "hide");
    if (mappedAtMost < 0)
        QCOMPARE(mapped, after.unfiltered.size());
    else
        QVERIFY2(mapped <= mappedAtMost, qPrintable(QString::number(mapped)));
}

void tst_MappedSeries::unchangedAnswerIsPublishedAsBefore()
{
    EventStore store;
    QStringList ids;
    for (const CalendarRef &c : store.calendars())
        ids.append(c.id);
    const QDateTime from(QDate(2026, 3, 1), QTime(0, 0), QTimeZone("Europe/Berlin"));
    const QDateTime to = from.addDays(30);
    CalendarLoader::Memo memo;
    const CalendarLoader::Fetched first = CalendarLoader::fetchNow(store, ids, from, to, &memo);
    const CalendarLoader::Fetched second = CalendarLoader::fetchNow(store, ids, from, to, &memo);
    // The same answer generation: the very list published before, not one made again.
    QVERIFY(second.list.sameAs(first.list));
    QVERIFY(second.unfiltered.sameAs(first.unfiltered));
    // Another window is another answer.
    const CalendarLoader::Fetched other = CalendarLoader::fetchNow(store, ids, from, to.addDays(1), &memo);
    QVERIFY(!other.list.sameAs(first.list));
    // A file written since is another generation: made again, with the change in it.
    QByteArray lunch = VdirFixture::read(m_work + QStringLiteral("lunch.ics"));
    QVERIFY(
        VdirFixture::write(m_work + QStringLiteral("lunch.ics"), lunch.replace("SUMMARY:", "SUMMARY:Late ")));
    const CalendarLoader::Fetched third = CalendarLoader::fetchNow(store, ids, from, to, &memo);
    QVERIFY(!third.list.sameAs(first.list));
    QCOMPARE(mappedDescribe(third.list), mappedDescribe(CalendarLoader::fetchNow(store, ids, from, to).list));
    QCOMPARE(memo.mapping().lastMappedCount(), 1);
}

void tst_MappedSeries::windowsShareOneCopyOfEachOccurrence()
{
    EventStore store;
    QStringList ids;
    for (const CalendarRef &c : store.calendars())
        ids.append(c.id);
    const QDateTime from(QDate(2026, 3, 1), QTime(0, 0), QTimeZone("Europe/Berlin"));
    CalendarLoader::Memo memo;
    // The window's list and the grid's (a part of the same days): each occurrence both show is one
    // object held by both lists, not one copy per list.
    const CalendarLoader::Fetched window =
        CalendarLoader::fetchNow(store, ids, from, from.addDays(45), &memo);
    const CalendarLoader::Fetched grid =
        CalendarLoader::fetchNow(store, ids, from.addDays(7), from.addDays(14), &memo);
    QVERIFY(grid.unfiltered.size() > 2);
    QHash<QString, OccurrenceList::Item> held;
    for (qsizetype i = 0; i < window.unfiltered.size(); ++i)
        held.insert(window.unfiltered.at(i).id, window.unfiltered.item(i));
    // Read alike in both: the same object. (A whole list's owner, copies and trips shape the reading,
    // so some may read otherwise in a list of other days.)
    qsizetype shared = 0;
    for (qsizetype i = 0; i < grid.unfiltered.size(); ++i) {
        const Occurrence &o = grid.unfiltered.at(i);
        const OccurrenceList::Item was = held.value(o.id);
        QVERIFY2(was, qPrintable(o.id));
        if (!(*was == o)) continue;
        QVERIFY2(was.get() == grid.unfiltered.item(i).get(), qPrintable(o.id));
        ++shared;
    }
    QVERIFY(shared > 0);
    // Shared, the grid's list still reads as a whole mapping of its records.
    QCOMPARE(mappedDescribe(grid.list),
             mappedDescribe(CalendarLoader::fetchNow(store, ids, from.addDays(7), from.addDays(14)).list));
}

void tst_MappedSeries::poolMapsAsOneThreadDoes()
{
    // Enough records that the pool splits them: weekly series, one-offs, copies of one event on
    // two calendars and events of another person's calendar, in every calendar.
    const QStringList folders{m_work, m_home2, m_root + QStringLiteral("/ann.lee@example.com/bo/")};
    for (int i = 0; i < 200; ++i) {
        QByteArray standup = VdirFixture::read(m_work + QStringLiteral("standup.ics"));
        QVERIFY(standup.contains("SUMMARY:"));
        standup.replace("UID:", "UID:s" + QByteArray::number(i) + "-");
        standup.replace("SUMMARY:", "SUMMARY:Series " + QByteArray::number(i % 9) + " ");
        QVERIFY(VdirFixture::write(folders[i % 3] + QStringLiteral("s%1.ics").arg(i), standup));
        const QByteArray day = QByteArray::number(10 + i % 18);
        const QByteArray one =
            mappedEvent("o" + QByteArray::number(i), "Review " + QByteArray::number(i % 13),
                        i % 4 ? QByteArray() : QByteArray("Trip: Porto\\nTravelers: Bo Smith"),
                        "202603" + day + "T090000Z");
        QVERIFY(VdirFixture::write(folders[(i + 1) % 3] + QStringLiteral("o%1.ics").arg(i), one));
        // Every fifth one also on another calendar: a copy.
        if (i % 5 == 0)
            QVERIFY(VdirFixture::write(folders[(i + 2) % 3] + QStringLiteral("c%1.ics").arg(i), one));
    }
    EventStore store;
    const QDateTime from(QDate(2026, 3, 1), QTime(0, 0), QTimeZone("Europe/Berlin"));
    const QList<EventRecord> records = store.events(from, from.addDays(60));
    QVERIFY(records.size() > 1000);

    MappedSeries oneThread;
    oneThread.setThreads(1);
    MappedSeries pooled;
    pooled.setThreads(8);
    const MappedSeries::Mapped a = oneThread.layered(records, 1);
    const MappedSeries::Mapped b = pooled.layered(records, 1);
    QVERIFY(a.copies);
    QCOMPARE(b.copies, a.copies);
    QCOMPARE(b.trips, a.trips);
    QCOMPARE(b.copyKeys, a.copyKeys);
    QCOMPARE(mappedDescribe(b.occurrences), mappedDescribe(a.occurrences));
    // And both as the whole mapping gives it.
    QCOMPARE(mappedDescribe(a.occurrences), mappedDescribe(OccurrenceMapping::layered(records)));

    // A few records mapped alone, as a patch maps a changed file's: the same on the pool.
    QList<EventRecord> some;
    for (const EventRecord &e : records)
        if (e.eventID.contains(QStringLiteral("s1"))) some.append(e);
    QVERIFY(some.size() > 2 * 128);
    oneThread.setThreads(1);
    const auto aloneA = MappedSeries().alone(some, 1, a.owner);
    const auto aloneOne = oneThread.alone(some, 1, a.owner);
    const auto alonePool = pooled.alone(some, 1, b.owner);
    QVERIFY(!aloneA); // nothing mapped yet: it cannot tell
    QVERIFY(aloneOne && alonePool);
    QCOMPARE(mappedDescribe(alonePool->occurrences), mappedDescribe(aloneOne->occurrences));
}

// One event every day from 2026 on, in the work calendar.
void mappedDaily(const QString &folder)
{
    QVERIFY(
        VdirFixture::write(folder + QStringLiteral("daily.ics"),
                           "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Tessel//Test//EN\r\nBEGIN:VEVENT\r\n"
                           "UID:daily\r\nDTSTAMP:20260101T000000Z\r\nDTSTART:20260101T080000Z\r\n"
                           "DURATION:PT30M\r\nRRULE:FREQ=DAILY\r\nSUMMARY:Daily\r\nEND:VEVENT\r\n"
                           "END:VCALENDAR\r\n"));
}

void tst_MappedSeries::pagesFarApartKeepThePageJustLeft()
{
    mappedDaily(m_work);
    EventStore store;
    const QTimeZone berlin("Europe/Berlin");
    MappedSeries mapping;
    const auto map = [&](const QDateTime &from, const QDateTime &to) {
        (void)mapping.layered(store.events(from, to), 1);
        return mapping.lastMappedCount();
    };
    const auto january = [&](int year) { return QDateTime(QDate(year, 1, 1), QTime(0, 0), berlin); };
    // Pages a year apart, each its own 31 days: the mapping keeps the page just left, not every one
    // passed.
    for (const int year : {2027, 2028, 2029, 2030})
        QCOMPARE(map(january(year), january(year).addDays(31)), qsizetype(31));
    QCOMPARE(map(january(2029), january(2029).addDays(31)), qsizetype(0));
    QCOMPARE(map(january(2027), january(2027).addDays(31)), qsizetype(31));
    // Pages a week apart share most days: each maps only its new ones, and going back maps nothing.
    const QDateTime from = january(2031);
    QCOMPARE(map(from, from.addDays(31)), qsizetype(31));
    for (int week = 1; week < 4; ++week)
        QCOMPARE(map(from.addDays(7 * week), from.addDays(31 + 7 * week)), qsizetype(7));
    QCOMPARE(map(from, from.addDays(31)), qsizetype(0));
}

// The calendar store reads its loaded days together: what the mapping keeps is bounded by them, not
// by how recently a page was read. A page the user left, on no loaded day now, goes at the next read;
// days still loaded (today's, read from the memo beside each page) stay however many pages ago they
// were mapped.
void tst_MappedSeries::loadedDaysBoundWhatStays()
{
    mappedDaily(m_work);
    EventStore store;
    QStringList ids;
    for (const CalendarRef &c : store.calendars())
        ids.append(c.id);
    const QTimeZone berlin("Europe/Berlin");
    const auto month = [&](int year, int month, int days) {
        const QDateTime from(QDate(year, month, 1), QTime(0, 0), berlin);
        return CalendarLoader::Range{from, from.addDays(days)};
    };
    const CalendarLoader::Range today = month(2027, 3, 31);
    const CalendarLoader::Range todayPart = month(2027, 3, 20);
    const CalendarLoader::Range left = month(2028, 1, 31);
    const CalendarLoader::Range leftPart = month(2028, 1, 20);
    const CalendarLoader::Range now = month(2029, 1, 31);
    const qsizetype part = store.events(leftPart.first, leftPart.second, ids).size();
    QVERIFY(part >= 20);
    QCOMPARE(store.events(todayPart.first, todayPart.second, ids).size(), part);
    const auto load = [&](CalendarLoader::Memo &memo, const QList<CalendarLoader::Range> &spans) {
        (void)CalendarLoader::fetchRangesNow(store, ids, spans, &memo);
        return memo.mapping().lastMappedCount();
    };

    {
        // A page left: read again (a part of it, which the memo does not hold), all of it is mapped anew.
        CalendarLoader::Memo memo;
        QVERIFY(load(memo, {left}) > 0);
        QVERIFY(load(memo, {now}) > 0);
        QCOMPARE(load(memo, {leftPart}), part);
    }
    {
        // Today's days beside each page: the memo answers them, and their mapping stays.
        CalendarLoader::Memo memo;
        QVERIFY(load(memo, {today, left}) > 0);
        QVERIFY(load(memo, {today, now}) > 0);
        QCOMPARE(load(memo, {todayPart, now}), qsizetype(0));
    }
}

void tst_MappedSeries::daysAskedOnceKeepNothing()
{
    mappedDaily(m_work);
    EventStore store;
    const QTimeZone berlin("Europe/Berlin");
    const QDateTime from(QDate(2026, 3, 1), QTime(0, 0), berlin);
    const QDateTime to(QDate(2026, 4, 15), QTime(0, 0), berlin);
    const QDateTime yearFrom(QDate(2030, 1, 1), QTime(0, 0), berlin);
    const QDateTime yearTo(QDate(2031, 1, 1), QTime(0, 0), berlin);
    MappedSeries mapping;
    const MappedSeries::Mapped held = mapping.layered(store.events(from, to), 1);
    // A year asked once: its days new to the mapping, mapped as a whole mapping maps them...
    const QList<EventRecord> records = store.events(yearFrom, yearTo);
    const MappedSeries::Mapped year = mapping.layered(records, 1, MappedSeries::Use::once);
    QCOMPARE(mapping.lastMappedCount(), qsizetype(365));
    QCOMPARE(mappedDescribe(year.occurrences), mappedDescribe(OccurrenceMapping::layered(records)));
    // ...and kept nowhere: asked again, it is mapped again...
    (void)mapping.layered(records, 1, MappedSeries::Use::once);
    QCOMPARE(mapping.lastMappedCount(), qsizetype(365));
    // ...while the held days stay: asked again, nothing is mapped, and days asked once inside them
    // share their occurrences.
    (void)mapping.layered(store.events(from, to), 1);
    QCOMPARE(mapping.lastMappedCount(), qsizetype(0));
    const MappedSeries::Mapped part =
        mapping.layered(store.events(from.addDays(7), from.addDays(14)), 1, MappedSeries::Use::once);
    QCOMPARE(mapping.lastMappedCount(), qsizetype(0));
    QHash<QString, OccurrenceList::Item> shown;
    for (qsizetype i = 0; i < held.occurrences.size(); ++i)
        shown.insert(held.occurrences.at(i).id, held.occurrences.item(i));
    qsizetype shared = 0;
    for (qsizetype i = 0; i < part.occurrences.size(); ++i) {
        const OccurrenceList::Item was = shown.value(part.occurrences.at(i).id);
        QVERIFY(was);
        // (A whole list's owner, copies and trips shape the reading: some read otherwise in a list
        // of other days.)
        if (*was == part.occurrences.at(i) && was.get() == part.occurrences.item(i).get()) ++shared;
    }
    QVERIFY(shared >= 7);
}

// A series every quarter of an hour holds 96 occurrences a day, each its own, mapped from the event
// store's answer as it keeps its instances: what they have alike (the search text and the people) is
// held once among many of them, and what each has of its own (its id and copy key) takes the room it
// needs and no more. The lists are still those a whole mapping of the same records gives.
void tst_MappedSeries::busySeriesHoldsItsTextsOnce()
{
    QVERIFY(
        VdirFixture::write(m_work + QStringLiteral("quarters.ics"),
                           "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Tessel//Test//EN\r\nBEGIN:VEVENT\r\n"
                           "UID:quarters\r\nDTSTAMP:20260101T000000Z\r\nDTSTART:20260301T000000Z\r\n"
                           "DURATION:PT5M\r\nRRULE:FREQ=MINUTELY;INTERVAL=15\r\nSUMMARY:Quarter check\r\n"
                           "LOCATION:Desk 4\r\nDESCRIPTION:Look at the queue\r\n"
                           "ATTENDEE;CN=Ann Lee;PARTSTAT=ACCEPTED:mailto:ann.lee@example.com\r\n"
                           "ATTENDEE;CN=Bo Smith:mailto:bo@example.com\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n"));
    EventStore store;
    const QDateTime from(QDate(2026, 3, 2), QTime(0, 0), QTimeZone("Europe/Berlin"));
    const QDateTime to = from.addDays(14);
    MappedSeries mapping;
    const MappedSeries::Mapped mapped = mapping.layered(store.instances(from, to), 1);
    QSet<const QChar *> texts;
    QSet<const void *> people;
    qsizetype count = 0;
    for (qsizetype i = 0; i < mapped.occurrences.size(); ++i) {
        const Occurrence &o = mapped.occurrences.at(i);
        if (!o.eventID.endsWith(QStringLiteral("quarters.ics"))) continue;
        QVERIFY2(o.id.capacity() == o.id.size(), qPrintable(o.id));
        QVERIFY2(mapped.copyKeys.at(i).capacity() == mapped.copyKeys.at(i).size(),
                 qPrintable(QStringLiteral("%1: room for %2")
                                .arg(mapped.copyKeys.at(i))
                                .arg(mapped.copyKeys.at(i).capacity())));
        ++count;
        QVERIFY(o.haystack.contains(QStringLiteral("look at the queue")));
        QCOMPARE(o.people.size(), 4);
        texts.insert(o.haystack.constData());
        people.insert(o.people.constData());
    }
    QCOMPARE(count, qsizetype(14 * 96));
    QVERIFY2(texts.size() * 32 <= count, qPrintable(QString::number(texts.size())));
    QVERIFY2(people.size() * 32 <= count, qPrintable(QString::number(people.size())));
    QCOMPARE(mappedDescribe(mapped.occurrences),
             mappedDescribe(OccurrenceMapping::layered(store.events(from, to))));
}

QTEST_GUILESS_MAIN(tst_MappedSeries)
#include "tst_MappedSeries.moc"
