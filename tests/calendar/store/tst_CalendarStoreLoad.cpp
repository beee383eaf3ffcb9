#include "calendar/assistant/AddressSuggestStore.h"
#include "calendar/model/WindowKeys.h"
#include "calendar/rules/HiddenEvents.h"
#include "calendar/store/CalendarStore.h"
#include "calendar/store/CloudFill.h"
#include "calendar/store/EventStore.h"
#include "calendar/store/FixtureCalendar.h"
#include "calendar/understanding/EventKindStore.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/NetworkPath.h"
#include "support/TempHome.h"
#include "support/VdirFixture.h"

#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

#include <ctime>

using namespace tessel;
using namespace tessel::calendar;

namespace {
QDateTime inBerlin(int y, int m, int d, int h = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, 0), QTimeZone("Europe/Berlin"));
}

QStringList titlesOf(const OccurrenceList &list)
{
    QStringList out;
    for (const Occurrence &o : list)
        out.append(o.title);
    return out;
}

// Every field the calendar window reads of each occurrence, as one text each.
QStringList describe(const OccurrenceList &list)
{
    QStringList out;
    for (const Occurrence &o : list)
        out.append(QStringList{
            o.id, o.eventID, o.title, o.start.toString(Qt::ISODateWithMs), o.end.toString(Qt::ISODateWithMs),
            QString::number(o.isAllDay), o.calendarID, o.calendarTitle, QString::number(o.colorHex),
            o.location.value_or(QStringLiteral("-")), o.people.join(QLatin1Char(',')), o.haystack,
            QString::number(int(o.layer)), o.layerWhy, QString::number(o.layerSure),
            QString::number(o.pending), QString::number(o.declined), QString::number(o.tentative),
            QString::number(o.canceled)}
                       .join(QLatin1Char('|')));
    return out;
}

// Waits until every read queued so far on the store's worker has come back.
void drainQueue(CalendarStore &store)
{
    bool done = false;
    store.items(inBerlin(2026, 1, 1), inBerlin(2026, 1, 2), [&](const QList<Occurrence> &) { done = true; });
    QTRY_VERIFY(done);
}
} // namespace

class tst_CalendarStoreLoad : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void ensureWindow_data();
    void ensureWindow();
    void windowLetsFarDaysGo_data();
    void windowLetsFarDaysGo();
    void pagingFarKeepsTodayAndThePage_data();
    void pagingFarKeepsTodayAndThePage();
    void quickReloadsPublishOnce();
    void laterGridWins();
    void gridWaitsForAccess();
    void hidingShowsAtOnce();
    void hiddenSinceLoadShowsAfterPrefetch();
    void foldedCopyComesBackWithTheLoad();
    void noVisibleCalendars();
    void followUps();
    void refreshReturnsAfterItsLoad();
    void editedFileReachesOccurrences();
    void editsGiveWhatAFreshLoadGives_data();
    void editsGiveWhatAFreshLoadGives();
    void cloudRowsFillLaggingCalendar();
    void fixtureLoads();
    void queries();
    void eventLookUp();
    void newEventCalendar();

private:
    std::unique_ptr<CalendarStore> makeStore(const QDateTime &now = inBerlin(2026, 3, 4, 9));
    std::unique_ptr<CalendarStore> loadedStore();
    QString calendarID(const CalendarStore &store, const QString &title) const;
    std::unique_ptr<test::TempHome> m_home;
    std::unique_ptr<CloudFill> m_cloud;
};

void tst_CalendarStoreLoad::initTestCase()
{
    qputenv("TZ", "Europe/Berlin");
    tzset();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void tst_CalendarStoreLoad::init()
{
    m_home = std::make_unique<test::TempHome>();
    m_cloud = std::make_unique<CloudFill>();
}

void tst_CalendarStoreLoad::cleanup()
{
    Clock::setForTests({});
    FixtureCalendar::overrideOn(std::nullopt);
    m_cloud.reset();
    m_home.reset();
}

std::unique_ptr<CalendarStore> tst_CalendarStoreLoad::makeStore(const QDateTime &now)
{
    CalendarStore::Setup setup;
    setup.cloud = m_cloud.get();
    setup.network = new NetworkPath;
    Clock::setForTests([now] { return now; });
    auto store = std::make_unique<CalendarStore>(setup);
    setup.network->setParent(store.get());
    return store;
}

std::unique_ptr<CalendarStore> tst_CalendarStoreLoad::loadedStore()
{
    if (!test::VdirFixture::install(EventStore::mainRoot())) return {};
    auto store = makeStore();
    if (!QTest::qWaitFor([&] { return store->loaded(); })) return {};
    return store;
}

QString tst_CalendarStoreLoad::calendarID(const CalendarStore &store, const QString &title) const
{
    for (const CalendarRef &c : store.calendars())
        if (c.title == title) return c.id;
    return {};
}

void tst_CalendarStoreLoad::ensureWindow_data()
{
    // Created on 15 March 2025: the window runs from 1 March to 29 May.
    QTest::addColumn<QDateTime>("date");
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<QDateTime>("end");
    QTest::addRow("near the start") << inBerlin(2025, 3, 5, 10) << inBerlin(2025, 1, 19)
                                    << inBerlin(2025, 5, 29);
    QTest::addRow("near the end") << inBerlin(2025, 5, 20, 10) << inBerlin(2025, 3, 1)
                                  << inBerlin(2025, 8, 3);
    QTest::addRow("inside") << inBerlin(2025, 4, 1, 10) << inBerlin(2025, 3, 1) << inBerlin(2025, 5, 29);
    QTest::addRow("far jump") << inBerlin(2025, 10, 1, 10) << inBerlin(2025, 9, 1) << inBerlin(2025, 12, 15);
    QTest::addRow("exactly 90 days after the end widens")
        << inBerlin(2025, 8, 27) << inBerlin(2025, 3, 1) << inBerlin(2025, 11, 10);
    QTest::addRow("far before") << inBerlin(2024, 11, 1, 10) << inBerlin(2024, 10, 2)
                                << inBerlin(2025, 1, 15);
}

void tst_CalendarStoreLoad::ensureWindow()
{
    QFETCH(QDateTime, date);
    QFETCH(QDateTime, start);
    QFETCH(QDateTime, end);
    QVERIFY(test::VdirFixture::install(EventStore::mainRoot()));
    const auto store = makeStore(inBerlin(2025, 3, 15, 12));
    QTRY_VERIFY(store->loaded());
    QCOMPARE(store->windowStart(), inBerlin(2025, 3, 1));
    QCOMPARE(store->windowEnd(), inBerlin(2025, 5, 29));
    QSignalSpy finished(store.get(), &CalendarStore::loadFinished);
    store->ensureWindow(date);
    QCOMPARE(store->windowStart(), start);
    QCOMPARE(store->windowEnd(), end);
    const bool moved = start != inBerlin(2025, 3, 1) || end != inBerlin(2025, 5, 29);
    QTest::qWait(150);
    QCOMPARE(finished.count(), moved ? 1 : 0);
    if (moved) QCOMPARE(store->loadedRange(), std::optional(CalendarStore::Range{start, end}));
}

void tst_CalendarStoreLoad::windowLetsFarDaysGo_data()
{
    // Created on 15 March 2025: the window runs from 1 March to 29 May. Each date in turn, as a view
    // paging there asks.
    QTest::addColumn<QList<QDateTime>>("dates");
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<QDateTime>("end");
    // Before the dates, what shown views hold, as pairs of (from, to), each by a holder of its own; then
    // "release" lets each go, "end" ends each holder.
    QTest::addColumn<QList<QDateTime>>("held");
    QTest::addColumn<QString>("letGo");
    // The days loaded, as pairs of (from, to) in order; none: the window alone.
    QTest::addColumn<QList<QDateTime>>("loaded");
    // 20 May widens the end to 3 August; 1 July leaves 1 March more than 90 days behind.
    QTest::addRow("paging on cuts the start")
        << QList<QDateTime>{inBerlin(2025, 5, 20, 10), inBerlin(2025, 7, 1, 10)} << inBerlin(2025, 5, 17)
        << inBerlin(2025, 8, 3) << QList<QDateTime>{} << QString() << QList<QDateTime>{};
    // Back on 20 March, 3 August lies more than 120 days ahead.
    QTest::addRow("paging back cuts the end")
        << QList<QDateTime>{inBerlin(2025, 5, 20, 10), inBerlin(2025, 3, 20, 10)} << inBerlin(2025, 3, 1)
        << inBerlin(2025, 6, 3) << QList<QDateTime>{} << QString() << QList<QDateTime>{};
    // 5 March widens the start to 19 January, 25 January widens it again: a move out cuts nothing.
    QTest::addRow("widening keeps the other side")
        << QList<QDateTime>{inBerlin(2025, 3, 5, 10), inBerlin(2025, 1, 25, 10)} << inBerlin(2024, 12, 11)
        << inBerlin(2025, 5, 29) << QList<QDateTime>{} << QString() << QList<QDateTime>{};
    // Then 27 January, inside the window, leaves 29 May more than 120 days ahead.
    QTest::addRow("then a page inside cuts it")
        << QList<QDateTime>{inBerlin(2025, 3, 5, 10), inBerlin(2025, 1, 25, 10), inBerlin(2025, 1, 27, 10)}
        << inBerlin(2024, 12, 11) << inBerlin(2025, 4, 12) << QList<QDateTime>{} << QString()
        << QList<QDateTime>{};
    // Both ends asked for in turn, as the agenda's first and last days ask: each widens, neither cuts.
    QTest::addRow("both ends asked for")
        << QList<QDateTime>{inBerlin(2025, 5, 20, 10), inBerlin(2025, 3, 1)} << inBerlin(2025, 1, 15)
        << inBerlin(2025, 8, 3) << QList<QDateTime>{} << QString() << QList<QDateTime>{};
    // Within 90 days behind and 120 ahead nothing is cut.
    QTest::addRow("near days stay") << QList<QDateTime>{inBerlin(2025, 5, 20, 10), inBerlin(2025, 5, 25, 10)}
                                    << inBerlin(2025, 3, 1) << inBerlin(2025, 8, 3) << QList<QDateTime>{}
                                    << QString() << QList<QDateTime>{};
    // 1 July cuts the start to 17 May: the held 15 to 30 March stay loaded apart, without the days
    // between.
    const QList<QDateTime> march{inBerlin(2025, 3, 15), inBerlin(2025, 3, 30)};
    QTest::addRow("a cut leaves held days loaded apart")
        << QList<QDateTime>{inBerlin(2025, 5, 20, 10), inBerlin(2025, 7, 1, 10)} << inBerlin(2025, 5, 17)
        << inBerlin(2025, 8, 3) << march << QString()
        << QList<QDateTime>{march.first(), march.last(), inBerlin(2025, 5, 17), inBerlin(2025, 8, 3)};
    QTest::addRow("a released hold lets its days go")
        << QList<QDateTime>{inBerlin(2025, 5, 20, 10), inBerlin(2025, 7, 1, 10)} << inBerlin(2025, 5, 17)
        << inBerlin(2025, 8, 3) << march << QStringLiteral("release") << QList<QDateTime>{};
    QTest::addRow("a holder's end lets its days go")
        << QList<QDateTime>{inBerlin(2025, 5, 20, 10), inBerlin(2025, 7, 1, 10)} << inBerlin(2025, 5, 17)
        << inBerlin(2025, 8, 3) << march << QStringLiteral("end") << QList<QDateTime>{};
    // The jump to 1 October keeps the held days, and nothing from April to August.
    QTest::addRow("a far jump keeps the held days")
        << QList<QDateTime>{inBerlin(2025, 10, 1, 10)} << inBerlin(2025, 9, 1) << inBerlin(2025, 12, 15)
        << march << QString()
        << QList<QDateTime>{march.first(), march.last(), inBerlin(2025, 9, 1), inBerlin(2025, 12, 15)};
    // Held days the window lacks are loaded at once, to the day, beside it.
    QTest::addRow("held days beyond the window load beside it")
        << QList<QDateTime>{} << inBerlin(2025, 3, 1) << inBerlin(2025, 5, 29)
        << QList<QDateTime>{inBerlin(2025, 6, 10), inBerlin(2025, 6, 19, 18)} << QString()
        << QList<QDateTime>{inBerlin(2025, 3, 1), inBerlin(2025, 5, 29), inBerlin(2025, 6, 10),
                            inBerlin(2025, 6, 20)};
    // Held days from the window's last day on make one stretch with it.
    QTest::addRow("held days meeting the window join it")
        << QList<QDateTime>{} << inBerlin(2025, 3, 1) << inBerlin(2025, 5, 29)
        << QList<QDateTime>{inBerlin(2025, 5, 29), inBerlin(2025, 6, 5)} << QString()
        << QList<QDateTime>{inBerlin(2025, 3, 1), inBerlin(2025, 6, 5)};
    // Back on 20 March the end is cut to 3 June: the held 1 to 5 August stay loaded apart.
    QTest::addRow("a cut of the end leaves held days loaded apart")
        << QList<QDateTime>{inBerlin(2025, 5, 20, 10), inBerlin(2025, 3, 20, 10)} << inBerlin(2025, 3, 1)
        << inBerlin(2025, 6, 3) << QList<QDateTime>{inBerlin(2025, 8, 1), inBerlin(2025, 8, 5)} << QString()
        << QList<QDateTime>{inBerlin(2025, 3, 1), inBerlin(2025, 6, 3), inBerlin(2025, 8, 1),
                            inBerlin(2025, 8, 5)};
    // Two holders far apart, the window between them: three stretches, none of the days between.
    QTest::addRow("two holds far apart")
        << QList<QDateTime>{inBerlin(2025, 5, 20, 10), inBerlin(2025, 7, 1, 10)} << inBerlin(2025, 5, 17)
        << inBerlin(2025, 8, 3)
        << QList<QDateTime>{inBerlin(2025, 3, 15), inBerlin(2025, 3, 30), inBerlin(2025, 10, 1),
                            inBerlin(2025, 11, 15)}
        << QString()
        << QList<QDateTime>{inBerlin(2025, 3, 15), inBerlin(2025, 3, 30), inBerlin(2025, 5, 17),
                            inBerlin(2025, 8, 3),  inBerlin(2025, 10, 1), inBerlin(2025, 11, 15)};
}

void tst_CalendarStoreLoad::windowLetsFarDaysGo()
{
    QFETCH(QList<QDateTime>, dates);
    QFETCH(QDateTime, start);
    QFETCH(QDateTime, end);
    QFETCH(QList<QDateTime>, held);
    QFETCH(QString, letGo);
    QFETCH(QList<QDateTime>, loaded);
    if (loaded.isEmpty()) loaded = {start, end};
    QList<CalendarStore::Range> spans;
    for (qsizetype i = 0; i + 1 < loaded.size(); i += 2)
        spans.append(CalendarStore::Range{loaded[i], loaded[i + 1]});
    QVERIFY(test::VdirFixture::install(EventStore::mainRoot()));
    // One instance a day from December 2024 on, so the list shows exactly which days are loaded.
    QVERIFY(test::VdirFixture::write(EventStore::mainRoot() +
                                         QStringLiteral("/ann.lee@example.com/work/daily.ics"),
                                     "BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:-//Test//EN\nBEGIN:VEVENT\n"
                                     "UID:daily-window\nDTSTART;TZID=Europe/Berlin:20241201T093000\n"
                                     "DTEND;TZID=Europe/Berlin:20241201T094500\nRRULE:FREQ=DAILY;COUNT=400\n"
                                     "SUMMARY:Daily window\nEND:VEVENT\nEND:VCALENDAR\n"));
    const auto store = makeStore(inBerlin(2025, 3, 15, 12));
    QTRY_VERIFY(store->loaded());
    std::vector<std::unique_ptr<QObject>> holders;
    for (qsizetype i = 0; i + 1 < held.size(); i += 2) {
        holders.push_back(std::make_unique<QObject>());
        store->hold(holders.back().get(), held[i], held[i + 1]);
    }
    if (!holders.empty() && letGo.isEmpty())
        QCOMPARE(store->held(), std::optional(CalendarStore::Range{held.first(), held.last()}));
    if (letGo == QLatin1String("release"))
        for (const auto &holder : holders)
            store->release(holder.get());
    if (letGo == QLatin1String("end")) holders.clear();
    if (!letGo.isEmpty()) QCOMPARE(store->held(), std::nullopt);
    for (const QDateTime &date : dates)
        store->ensureWindow(date);
    QCOMPARE(store->windowStart(), start);
    QCOMPARE(store->windowEnd(), end);
    QCOMPARE(store->spans().ranges(), spans);
    QTRY_COMPARE_WITH_TIMEOUT(store->loadedSpans().ranges(), spans, 20000);
    // The window's stretch is the one the loaded range names.
    const auto windowSpan = std::find_if(spans.cbegin(), spans.cend(), [&](const CalendarStore::Range &r) {
        return r.first <= start && end <= r.second;
    });
    QVERIFY(windowSpan != spans.cend());
    QCOMPARE(store->loadedRange(), std::optional(*windowSpan));
    // The list holds the loaded days and no others: one daily instance for each.
    qsizetype daily = 0;
    qint64 days = 0;
    for (const CalendarStore::Range &span : spans)
        days += span.first.daysTo(span.second);
    for (const Occurrence &o : store->occurrences()) {
        const bool inside = std::any_of(spans.cbegin(), spans.cend(), [&](const CalendarStore::Range &r) {
            return o.end > r.first && o.start < r.second;
        });
        QVERIFY2(inside, qPrintable(o.title + o.start.toString(Qt::ISODate)));
        if (o.title == QStringLiteral("Daily window")) ++daily;
    }
    QCOMPARE(daily, days);
}

void tst_CalendarStoreLoad::pagingFarKeepsTodayAndThePage_data()
{
    // Created on 4 March 2026 at 9:00; pages of thirteen weeks from the quarter of that week, turned
    // one after the other as the quarter board turns them.
    QTest::addColumn<int>("pages");
    QTest::addRow("twelve quarters out") << 12;
    QTest::addRow("twelve quarters back") << -12;
    // The page's window starts in July: the trip runs across the days between.
    QTest::addRow("two quarters out") << 2;
}

void tst_CalendarStoreLoad::pagingFarKeepsTodayAndThePage()
{
    QFETCH(int, pages);
    QVERIFY(test::VdirFixture::install(EventStore::mainRoot()));
    // One instance a day for eight years around today, and a trip that runs from the days today's
    // readers hold to past the first quarter page.
    QVERIFY(test::VdirFixture::write(EventStore::mainRoot() +
                                         QStringLiteral("/ann.lee@example.com/work/far-daily.ics"),
                                     "BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:-//Test//EN\nBEGIN:VEVENT\n"
                                     "UID:far-daily\nDTSTART;TZID=Europe/Berlin:20220301T093000\n"
                                     "DTEND;TZID=Europe/Berlin:20220301T094500\nRRULE:FREQ=DAILY;COUNT=2930\n"
                                     "SUMMARY:Far daily\nEND:VEVENT\nEND:VCALENDAR\n"));
    QVERIFY(test::VdirFixture::write(EventStore::mainRoot() +
                                         QStringLiteral("/ann.lee@example.com/work/trip.ics"),
                                     "BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:-//Test//EN\nBEGIN:VEVENT\n"
                                     "UID:long-trip\nDTSTART;VALUE=DATE:20260410\nDTEND;VALUE=DATE:20260720\n"
                                     "SUMMARY:Long trip\nEND:VEVENT\nEND:VCALENDAR\n"));
    const QDateTime now = inBerlin(2026, 3, 4, 9);
    const auto store = makeStore(now);
    QTRY_VERIFY(store->loaded());
    const QDate today = now.date();
    // What the sidebar and the home view hold: today and the 45 days the duplicate scan reads after it.
    QObject todayReaders;
    const QDate todayEnd = today.addDays(46);
    store->hold(&todayReaders, today.startOfDay(), todayEnd.startOfDay());
    // The quarter board's pages: thirteen weeks from a Monday, held while shown, both ends asked for.
    QObject board;
    QDate first = today.addDays(1 - today.dayOfWeek());
    const auto showPage = [&](const QDate &from) {
        store->hold(&board, from.startOfDay(), from.addDays(91).startOfDay());
        store->ensureWindow(from.startOfDay());
        store->ensureWindow(from.addDays(90).startOfDay());
    };
    showPage(first);
    for (int i = 0; i < std::abs(pages); ++i) {
        first = first.addDays(pages > 0 ? 91 : -91);
        showPage(first);
    }
    const QDate pageEnd = first.addDays(91);
    const auto hasDaily = [&store](const QDate &day) {
        return std::any_of(
            store->occurrences().cbegin(), store->occurrences().cend(), [&](const Occurrence &o) {
                return o.title == QLatin1String("Far daily") && o.start.toLocalTime().date() == day;
            });
    };
    // Every day of the page and of today's days comes with its instance.
    QTRY_VERIFY_WITH_TIMEOUT(hasDaily(first) && hasDaily(pageEnd.addDays(-1)) && hasDaily(today) &&
                                 hasDaily(todayEnd.addDays(-1)),
                             20000);
    for (QDate day = first; day < pageEnd; day = day.addDays(1))
        QVERIFY2(hasDaily(day), qPrintable(day.toString(Qt::ISODate)));
    for (QDate day = today; day < todayEnd; day = day.addDays(1))
        QVERIFY2(hasDaily(day), qPrintable(day.toString(Qt::ISODate)));
    // The days between today's and the page's, past the page's margins (45 days before it, 75 after
    // it), were let go: the list holds none of them, and no more days than the page, its margins and
    // today's.
    const QDate gapFrom = pages > 0 ? todayEnd : pageEnd.addDays(75);
    const QDate gapTo = pages > 0 ? first.addDays(-45) : today;
    QVERIFY(gapFrom < gapTo);
    qsizetype daily = 0;
    for (const Occurrence &o : store->occurrences()) {
        if (o.title != QLatin1String("Far daily")) continue;
        ++daily;
        const QDate day = o.start.toLocalTime().date();
        QVERIFY2(!(day >= gapFrom && day < gapTo),
                 qPrintable(QStringLiteral("%1 is loaded between %2 and %3")
                                .arg(day.toString(Qt::ISODate), gapFrom.toString(Qt::ISODate),
                                     gapTo.toString(Qt::ISODate))));
    }
    QVERIFY2(daily <= 46 + 45 + 91 + 75, qPrintable(QString::number(daily)));
    // The trip begins among today's days: listed once, also where it runs into the page's too.
    const qsizetype trips =
        std::count_if(store->occurrences().cbegin(), store->occurrences().cend(),
                      [](const Occurrence &o) { return o.title == QLatin1String("Long trip"); });
    QCOMPARE(trips, qsizetype(1));
}

void tst_CalendarStoreLoad::quickReloadsPublishOnce()
{
    const auto store = loadedStore();
    QVERIFY(store);
    QSignalSpy finished(store.get(), &CalendarStore::loadFinished);
    QSignalSpy published(store.get(), &CalendarStore::occurrencesChanged);
    const qint64 before = store->loadCount();
    store->reload();
    store->reload();
    QTRY_COMPARE(finished.count(), 2);
    QCOMPARE(finished[0][1].toBool(), false);
    QCOMPARE(finished[1][1].toBool(), true);
    QCOMPARE(store->loadCount(), before + 1);
    QCOMPARE(published.count(), 0); // the same list again: no change to tell
}

void tst_CalendarStoreLoad::laterGridWins()
{
    const auto store = loadedStore();
    QVERIFY(store);
    QSignalSpy dots(store.get(), &CalendarStore::dotsChanged);
    store->loadGrid(inBerlin(2026, 3, 2), inBerlin(2026, 3, 9));
    store->loadGrid(inBerlin(2026, 3, 9), inBerlin(2026, 3, 16));
    QTRY_COMPARE(dots.count(), 1);
    drainQueue(*store);
    QCOMPARE(dots.count(), 1);
    QVERIFY(!store->dots().isEmpty());
    for (const QString &key : store->dots().keys())
        QVERIFY2(key >= QStringLiteral("20260309") && key < QStringLiteral("20260316"), qPrintable(key));
}

void tst_CalendarStoreLoad::gridWaitsForAccess()
{
    const auto store = makeStore();
    store->loadGrid(inBerlin(2026, 3, 1), inBerlin(2026, 4, 1));
    QVERIFY(store->dots().isEmpty());
    QVERIFY(test::VdirFixture::install(EventStore::mainRoot()));
    store->readAccess();
    QTRY_VERIFY(store->loaded());
    QTRY_VERIFY(store->dots().contains(QStringLiteral("20260305")));
}

void tst_CalendarStoreLoad::hidingShowsAtOnce()
{
    const auto store = loadedStore();
    QVERIFY(store);
    const QString work = calendarID(*store, QStringLiteral("Work"));
    QVERIFY(titlesOf(store->occurrences()).contains(QStringLiteral("Lunch")));
    store->setHidden({work});
    QVERIFY(!titlesOf(store->occurrences()).contains(QStringLiteral("Lunch")));
    QVERIFY(titlesOf(store->occurrences()).contains(QStringLiteral("Summit")));
    // Shown again: all were fetched for this window, so it shows from the cache at once.
    store->setHidden({});
    QVERIFY(titlesOf(store->occurrences()).contains(QStringLiteral("Lunch")));
}

void tst_CalendarStoreLoad::hiddenSinceLoadShowsAfterPrefetch()
{
    QVERIFY(test::VdirFixture::install(EventStore::mainRoot()));
    {
        EventStore probe;
        for (const CalendarRef &c : probe.calendars())
            if (c.title == QStringLiteral("home"))
                Defaults::standard().setValue(QString::fromLatin1(CalendarStore::hiddenKey),
                                              QVariantList{c.id});
    }
    const auto store = makeStore();
    QTRY_VERIFY(store->loaded());
    QVERIFY(!titlesOf(store->occurrences()).contains(QStringLiteral("Summit")));
    drainQueue(*store); // the pre-fetch of the hidden calendar has come back
    store->setHidden({});
    QVERIFY(titlesOf(store->occurrences()).contains(QStringLiteral("Summit")));
}

void tst_CalendarStoreLoad::foldedCopyComesBackWithTheLoad()
{
    // The same lunch on the home calendar too; the home calendar is the one for new events, so its
    // copy is the one kept when the two are folded.
    const QString root = EventStore::mainRoot();
    QVERIFY(test::VdirFixture::install(root));
    QByteArray copy = test::VdirFixture::read(root + QStringLiteral("/ann.lee@example.com/work/lunch.ics"));
    copy.replace("UID:lunch-1@example.com", "UID:lunch-copy@example.com");
    QVERIFY(test::VdirFixture::write(root + QStringLiteral("/ann.lee@example.com/home/lunch.ics"), copy));
    const auto store = makeStore();
    QTRY_VERIFY(store->loaded());
    const QString home = calendarID(*store, QStringLiteral("home"));
    Defaults::standard().setValue(QStringLiteral("entry.defaultCalendar"), home);
    QSignalSpy finished(store.get(), &CalendarStore::loadFinished);
    store->reload();
    QTRY_COMPARE(finished.count(), 1);
    const auto lunches = [&] {
        QStringList calendars;
        for (const Occurrence &o : store->occurrences())
            if (o.title == QStringLiteral("Lunch")) calendars.append(o.calendarTitle);
        return calendars;
    };
    QCOMPARE(lunches(), QStringList{QStringLiteral("home")});

    store->setHidden({home});
    QCOMPARE(lunches(), QStringList()); // the cache holds the folded lists
    QTRY_COMPARE(finished.count(), 2);
    QCOMPARE(lunches(), QStringList{QStringLiteral("Work")});
}

void tst_CalendarStoreLoad::noVisibleCalendars()
{
    const auto store = loadedStore();
    QVERIFY(store);
    QSet<QString> all;
    for (const CalendarRef &c : store->calendars())
        all.insert(c.id);
    const qint64 before = store->loadCount();
    store->setHidden(all);
    QVERIFY(store->occurrences().isEmpty());
    QCOMPARE(store->loadCount(), before + 2); // re-applied, then published at once without the worker
}

void tst_CalendarStoreLoad::followUps()
{
    const int fills = AddressSuggestStore::shared().autoFillCalls();
    const int kinds = EventKindStore::shared().resolveCalls();
    const auto store = loadedStore();
    QVERIFY(store);
    QTRY_COMPARE(AddressSuggestStore::shared().autoFillCalls(), fills + 1);
    QTRY_COMPARE(EventKindStore::shared().resolveCalls(), kinds + 1);
}

void tst_CalendarStoreLoad::refreshReturnsAfterItsLoad()
{
    const auto store = makeStore();
    bool done = false;
    store->refresh([&] { done = true; });
    QVERIFY(done); // no access: at once

    QVERIFY(test::VdirFixture::install(EventStore::mainRoot()));
    store->readAccess();
    QTRY_VERIFY(store->loaded());
    const qint64 before = store->loadCount();
    done = false;
    qint64 countAtDone = -1;
    store->refresh([&] {
        done = true;
        countAtDone = store->loadCount();
    });
    QVERIFY(!done);
    QTRY_VERIFY(done);
    QCOMPARE(countAtDone, before + 1);
}

void tst_CalendarStoreLoad::editedFileReachesOccurrences()
{
    const auto store = loadedStore();
    QVERIFY(store);
    store->eventStore().setDebounceMs(50);
    QSignalSpy finished(store.get(), &CalendarStore::loadFinished);
    const QString path = EventStore::mainRoot() + QStringLiteral("/ann.lee@example.com/work/lunch.ics");
    QByteArray text = test::VdirFixture::read(path);
    text.replace("SUMMARY:  Lunch", "SUMMARY:Lunch with Bo");
    const QDateTime written = QFileInfo(path).lastModified();
    QVERIFY(test::VdirFixture::write(path, text));
    // A later modification time, as an edit a moment later has, without waiting for the clock to tick.
    QFile edited(path);
    QVERIFY(edited.open(QIODevice::ReadWrite));
    QVERIFY(edited.setFileTime(written.addSecs(2), QFileDevice::FileModificationTime));
    edited.close();
    QTRY_VERIFY_WITH_TIMEOUT(titlesOf(store->occurrences()).contains(QStringLiteral("Lunch with Bo")), 5000);
    QCOMPARE(store->syncCount(), 1);
    QCOMPARE(finished.count(), 1);
}

void tst_CalendarStoreLoad::editsGiveWhatAFreshLoadGives_data()
{
    // Steps made one after another behind the store's back, each followed by a reload.
    QTest::addColumn<QStringList>("steps");
    QTest::newRow("a file changed") << QStringList{QStringLiteral("retitle")};
    QTest::newRow("a file removed") << QStringList{QStringLiteral("remove")};
    QTest::newRow("a file added") << QStringList{QStringLiteral("add")};
    QTest::newRow("a series changed") << QStringList{QStringLiteral("series")};
    QTest::newRow("a calendar hidden, then files changed")
        << QStringList{QStringLiteral("hideHome"), QStringLiteral("summit"), QStringLiteral("retitle")};
    QTest::newRow("an event hidden, then its file changed")
        << QStringList{QStringLiteral("hideLunch"), QStringLiteral("retitle"), QStringLiteral("add")};
    QTest::newRow("a copy added, then changed")
        << QStringList{QStringLiteral("copy"), QStringLiteral("copyRetitled"), QStringLiteral("retitle")};
    QTest::newRow("a copy folded, then other files changed") << QStringList{
        QStringLiteral("copy"), QStringLiteral("series"), QStringLiteral("add"), QStringLiteral("remove")};
    // The later copy wins its fold and takes the first one's place; a file added between the two
    // must still land where a fresh load puts it.
    QTest::newRow("the later copy preferred, then a file added")
        << QStringList{QStringLiteral("preferHome"), QStringLiteral("copy"), QStringLiteral("add"),
                       QStringLiteral("addHome"), QStringLiteral("retitle")};
    QTest::newRow("one after another")
        << QStringList{QStringLiteral("retitle"), QStringLiteral("add"), QStringLiteral("remove"),
                       QStringLiteral("series"), QStringLiteral("addedRemoved")};
}

void tst_CalendarStoreLoad::editsGiveWhatAFreshLoadGives()
{
    QFETCH(QStringList, steps);
    const auto store = loadedStore();
    QVERIFY(store);
    const QString root = EventStore::mainRoot();
    const QString work = root + QStringLiteral("/ann.lee@example.com/work/");
    const QString home = root + QStringLiteral("/ann.lee@example.com/home/");
    const QByteArray lunch = test::VdirFixture::read(work + QStringLiteral("lunch.ics"));
    QVERIFY(lunch.contains("SUMMARY:"));
    int round = 0;
    for (const QString &step : std::as_const(steps)) {
        ++round;
        const QStringList before = describe(store->occurrences());
        if (step == QStringLiteral("retitle")) {
            QByteArray text = lunch;
            QVERIFY(test::VdirFixture::write(
                work + QStringLiteral("lunch.ics"),
                text.replace("SUMMARY:", "SUMMARY:Round " + QByteArray::number(round) + " ")));
        } else if (step == QStringLiteral("remove")) {
            QVERIFY(QFile::remove(work + QStringLiteral("declined.ics")));
        } else if (step == QStringLiteral("addHome")) {
            QByteArray text = lunch;
            text.replace("UID:lunch-1@example.com", "UID:added-home@example.com");
            text.replace("SUMMARY:", "SUMMARY:Also ");
            QVERIFY(test::VdirFixture::write(home + QStringLiteral("also.ics"), text));
        } else if (step == QStringLiteral("add") || step == QStringLiteral("addedRemoved")) {
            QByteArray text = lunch;
            text.replace("UID:lunch-1@example.com", "UID:added@example.com");
            text.replace("SUMMARY:", "SUMMARY:Added ");
            if (step == QStringLiteral("add"))
                QVERIFY(test::VdirFixture::write(work + QStringLiteral("added.ics"), text));
            else
                QVERIFY(QFile::remove(work + QStringLiteral("added.ics")));
        } else if (step == QStringLiteral("series")) {
            QByteArray standup = test::VdirFixture::read(work + QStringLiteral("standup.ics"));
            QVERIFY(standup.contains("SUMMARY:"));
            QVERIFY(test::VdirFixture::write(work + QStringLiteral("standup.ics"),
                                             standup.replace("SUMMARY:", "SUMMARY:Daily ")));
        } else if (step == QStringLiteral("hideHome")) {
            store->setHidden({calendarID(*store, QStringLiteral("home"))});
        } else if (step == QStringLiteral("summit")) {
            QByteArray summit = test::VdirFixture::read(home + QStringLiteral("summit.ics"));
            QVERIFY(test::VdirFixture::write(home + QStringLiteral("summit.ics"),
                                             summit.replace("SUMMARY:", "SUMMARY:Big ")));
        } else if (step == QStringLiteral("preferHome")) {
            Defaults::standard().setValue(QLatin1String(WindowKeys::defaultCalendar),
                                          calendarID(*store, QStringLiteral("home")));
        } else if (step == QStringLiteral("hideLunch")) {
            const OccurrenceList shown = store->occurrences();
            for (const Occurrence &o : shown)
                if (o.title.contains(QStringLiteral("Lunch"))) HiddenEvents::hide(o.eventID, o.title);
        } else if (step == QStringLiteral("copy") || step == QStringLiteral("copyRetitled")) {
            // The same lunch on the home calendar: the two fold into one.
            QByteArray copy = lunch;
            copy.replace("UID:lunch-1@example.com", "UID:lunch-copy@example.com");
            if (step == QStringLiteral("copyRetitled")) copy.replace("SUMMARY:", "SUMMARY:Other ");
            QVERIFY(test::VdirFixture::write(home + QStringLiteral("lunch.ics"), copy));
        }
        bool done = false;
        store->refresh([&] { done = true; });
        QTRY_VERIFY(done);

        // A store made now reads every file afresh: the same list, field for field.
        const auto fresh = makeStore();
        QTRY_VERIFY(fresh->loaded());
        const QStringList now = describe(store->occurrences());
        QCOMPARE(now, describe(fresh->occurrences()));
        QVERIFY2(!now.isEmpty(), qPrintable(step));
        // The edit reached the list, unless it was of a hidden calendar or a hidden event, or a copy
        // that folds into the event it copies.
        const bool unseen =
            step == QStringLiteral("summit") || step == QStringLiteral("copy") ||
            step == QStringLiteral("preferHome") ||
            (step == QStringLiteral("retitle") && steps.contains(QStringLiteral("hideLunch")));
        if (!unseen) QVERIFY2(now != before, qPrintable(step));
    }
}

void tst_CalendarStoreLoad::cloudRowsFillLaggingCalendar()
{
    const auto store = loadedStore();
    QVERIFY(store);
    CloudFill::Row row;
    row.id = QStringLiteral("r1");
    row.title = QStringLiteral("Made on the phone");
    row.start = inBerlin(2026, 3, 5, 15);
    row.end = inBerlin(2026, 3, 5, 16);
    row.calendarId = QStringLiteral("ann.lee@example.com");
    row.calendarName = QStringLiteral("Work");
    CloudFill::Row lunch = row;
    lunch.id = QStringLiteral("r2");
    lunch.title = QStringLiteral("Lunch");
    lunch.start = inBerlin(2026, 3, 5, 12);
    m_cloud->set({row, lunch}, inBerlin(2026, 3, 3), inBerlin(2026, 3, 19));
    QSignalSpy finished(store.get(), &CalendarStore::loadFinished);
    store->reload();
    QTRY_COMPARE(finished.count(), 1);
    const QStringList titles = titlesOf(store->occurrences());
    QVERIFY(titles.contains(QStringLiteral("Made on the phone")));
    QCOMPARE(titles.count(QStringLiteral("Lunch")), 1);
    QCOMPARE(m_cloud->pending().size(), 1);
    QCOMPARE(m_cloud->pending().first().count, 1);
}

void tst_CalendarStoreLoad::fixtureLoads()
{
    FixtureCalendar::overrideOn(true);
    const QDateTime now = QDateTime::currentDateTime();
    const auto store = makeStore(now);
    QVERIFY(store->loaded());
    const QList<CalendarRef> cals = store->calendars();
    QList<Occurrence> expected;
    for (const Occurrence &o :
         HiddenEvents::drop(FixtureCalendar::occurrences(cals, now, QTimeZone::systemTimeZone())))
        if (o.end > store->windowStart() && o.start < store->windowEnd()) expected.append(o);
    QCOMPARE(store->occurrences(), expected);
    store->loadGrid(now.addDays(-3), now.addDays(3));
    QVERIFY(!store->dots().isEmpty()); // at once

    // Hiding works through the synchronous reload (there is no cache to re-apply from).
    const qint64 before = store->loadCount();
    store->setHidden({cals[0].id});
    QCOMPARE(store->loadCount(), before + 1);
    for (const Occurrence &o : store->occurrences())
        QVERIFY(o.calendarID != cals[0].id);

    bool answered = false;
    store->searchCorpus([&](const QList<Occurrence> &all) {
        answered = true;
        QVERIFY(!all.isEmpty());
        for (const Occurrence &o : all)
            QVERIFY(o.calendarID != cals[0].id);
    });
    QVERIFY(answered);
    answered = false;
    bool none = false;
    store->items(now.addYears(5), now.addYears(6), [&](const QList<Occurrence> &list) {
        answered = true;
        none = list.isEmpty();
    });
    QVERIFY(answered); // at once
    QVERIFY(none);
    QCOMPARE(store->event(store->occurrences().first()), std::nullopt);
}

void tst_CalendarStoreLoad::queries()
{
    const auto noAccess = makeStore();
    bool empty = false;
    noAccess->searchCorpus([&](const QList<Occurrence> &all) { empty = all.isEmpty(); });
    QVERIFY(empty);

    const auto store = loadedStore();
    QVERIFY(store);
    QList<Occurrence> corpus;
    bool got = false;
    store->searchCorpus([&](const QList<Occurrence> &all) {
        corpus = all;
        got = true;
    });
    QTRY_VERIFY(got);
    QVERIFY(titlesOf(corpus).contains(QStringLiteral("Team review")));
    got = false;
    QList<Occurrence> range;
    store->items(inBerlin(2026, 3, 5), inBerlin(2026, 3, 6), [&](const QList<Occurrence> &list) {
        range = list;
        got = true;
    });
    QTRY_VERIFY(got);
    QCOMPARE(titlesOf(range), QStringList{QStringLiteral("Lunch")});
}

void tst_CalendarStoreLoad::eventLookUp()
{
    const auto store = loadedStore();
    QVERIFY(store);
    Occurrence lunch, standup;
    for (const Occurrence &o : store->occurrences()) {
        if (o.title == QStringLiteral("Lunch")) lunch = o;
        if (o.title == QStringLiteral("Standup") && standup.id.isEmpty()) standup = o;
    }
    QVERIFY(store->event(lunch));
    QCOMPARE(store->event(lunch)->title.trimmed(), QStringLiteral("Lunch"));
    QVERIFY(store->event(standup));

    // Moved elsewhere since the occurrence was made: a one-off is still found by its id, an
    // instance of a series is not.
    Occurrence staleLunch = lunch;
    staleLunch.start = lunch.start.addSecs(-7200);
    staleLunch.end = lunch.end.addSecs(-7200);
    QVERIFY(store->event(staleLunch));
    Occurrence staleStandup = standup;
    staleStandup.start = standup.start.addSecs(-7200);
    staleStandup.end = standup.end.addSecs(-7200);
    QCOMPARE(store->event(staleStandup), std::nullopt);
    Occurrence gone = lunch;
    gone.eventID = lunch.calendarID + QStringLiteral(":nothing.ics");
    QCOMPARE(store->event(gone), std::nullopt);
}

void tst_CalendarStoreLoad::newEventCalendar()
{
    const auto store = loadedStore();
    QVERIFY(store);
    const QString work = calendarID(*store, QStringLiteral("Work"));
    const QString home = calendarID(*store, QStringLiteral("home"));
    const QString team = calendarID(*store, QStringLiteral("Team"));
    const auto chosen = [&] {
        const auto c = store->preferredNewEventCalendar();
        return c ? c->id : QString();
    };
    QCOMPARE(chosen(), home); // the event store's default: the first writable calendar
    Defaults::standard().setValue(QStringLiteral("entry.defaultCalendar"), work);
    QCOMPARE(chosen(), work);
    store->setHidden({work});
    QCOMPARE(chosen(), home);
    Defaults::standard().setValue(QStringLiteral("entry.defaultCalendar"), team); // read-only
    store->setHidden({});
    QCOMPARE(chosen(), home);
    store->setHidden({work, home});
    QCOMPARE(chosen(), QString());
}

QTEST_GUILESS_MAIN(tst_CalendarStoreLoad)
#include "tst_CalendarStoreLoad.moc"
