#include "calendar/store/CalendarStore.h"
#include "calendar/store/EventStore.h"
#include "calendar/store/StoreHome.h"
#include "support/VdirFixture.h"

#include <QSignalSpy>
#include <QTest>

#include <ctime>

using namespace tessel;
using namespace tessel::calendar;
using tessel::test::inBerlin;

// The days the store keeps loaded: the window around the page shown, what it lets go as the user
// pages far, and today's days kept beside a page years away.
class tst_CalendarStoreWindow : public QObject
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

private:
    std::unique_ptr<test::StoreHome> m_home;
};

void tst_CalendarStoreWindow::initTestCase()
{
    qputenv("TZ", "Europe/Berlin");
    tzset();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void tst_CalendarStoreWindow::init()
{
    m_home = std::make_unique<test::StoreHome>();
}

void tst_CalendarStoreWindow::cleanup()
{
    m_home.reset();
}

void tst_CalendarStoreWindow::ensureWindow_data()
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

void tst_CalendarStoreWindow::ensureWindow()
{
    QFETCH(QDateTime, date);
    QFETCH(QDateTime, start);
    QFETCH(QDateTime, end);
    QVERIFY(test::VdirFixture::install(EventStore::mainRoot()));
    const auto store = m_home->makeStore(inBerlin(2025, 3, 15, 12));
    QTRY_VERIFY(store->loaded());
    QCOMPARE(store->windowStart(), inBerlin(2025, 3, 1));
    QCOMPARE(store->windowEnd(), inBerlin(2025, 5, 29));
    QSignalSpy finished(store.get(), &CalendarStore::loadFinished);
    store->ensureWindow(date);
    QCOMPARE(store->windowStart(), start);
    QCOMPARE(store->windowEnd(), end);
    const bool moved = start != inBerlin(2025, 3, 1) || end != inBerlin(2025, 5, 29);
    // A moved window is loaded, however long the worker takes; no second load follows, nor one for a
    // window that stayed.
    if (moved) {
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(store->loadedRange(), std::optional(CalendarStore::Range{start, end}));
    }
    QTest::qWait(150);
    QCOMPARE(finished.count(), moved ? 1 : 0);
}

void tst_CalendarStoreWindow::windowLetsFarDaysGo_data()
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

void tst_CalendarStoreWindow::windowLetsFarDaysGo()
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
    const auto store = m_home->makeStore(inBerlin(2025, 3, 15, 12));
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

void tst_CalendarStoreWindow::pagingFarKeepsTodayAndThePage_data()
{
    // Created on 4 March 2026 at 9:00; pages of thirteen weeks from the quarter of that week, turned
    // one after the other as the quarter board turns them.
    QTest::addColumn<int>("pages");
    QTest::addRow("twelve quarters out") << 12;
    QTest::addRow("twelve quarters back") << -12;
    // The page's window starts in July: the trip runs across the days between.
    QTest::addRow("two quarters out") << 2;
}

void tst_CalendarStoreWindow::pagingFarKeepsTodayAndThePage()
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
    const auto store = m_home->makeStore(now);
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

QTEST_GUILESS_MAIN(tst_CalendarStoreWindow)
#include "tst_CalendarStoreWindow.moc"
