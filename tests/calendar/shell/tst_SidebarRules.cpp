/*
 * Tests the rules behind the calendar's sidebar: the mini month with its paging, the list of
 * coming events, the wrapping row layout and the wording of the cloud note. The helpers build
 * dates, calendars and occurrences in one time zone, so that expected values can be written as
 * plain dates. For the coming events, the days from UpNext::upcoming() are handed on to
 * UpNext::holdsUntil(), which tells when they next change. init() fixes the clock before each test
 * and cleanup() clears it again.
 */
#include "calendar/shell/CloudNote.h"
#include "calendar/shell/FlowRow.h"
#include "calendar/shell/MonthPager.h"
#include "calendar/shell/UpNext.h"
#include "kits/diagnostics/Usage.h"
#include "platform/Clock.h"
#include "support/TempHome.h"

#include <QTest>
#include <QWidget>

#include <ctime>

using namespace tessel;
using namespace tessel::calendar;

namespace {
// day() and sideCal() must use the same zone, or a midnight from one would not be a midnight for
// the other. TZ is set to the same zone in initTestCase().
const QTimeZone sideZone("Europe/Berlin");
// Without an hour this is midnight at the start of the day, which also serves as the exclusive end
// of the day before.
QDateTime day(int y, int m, int d, int h = 0, int min = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min), sideZone);
}
// The first weekday counts from Sunday as 1, so 2 is Monday. QDate::dayOfWeek() counts
// differently, with Monday as 1.
HomeCalendar sideCal(int firstWeekday)
{
    HomeCalendar cal;
    cal.zone = sideZone;
    cal.firstWeekday = firstWeekday;
    return cal;
}
// The title doubles as the id, so titles within one store have to differ. An all-day event ends at
// the midnight after its last day: 13 to 16 March covers the 13th, 14th and 15th.
Occurrence sideOcc(const QString &title, const QDateTime &start, const QDateTime &end, bool allDay = false)
{
    Occurrence o;
    o.id = title;
    o.title = title;
    o.start = start;
    o.end = end;
    o.isAllDay = allDay;
    return o;
}
// Keeps the order of the list, so comparing the result checks the sorting too.
QStringList titles(const QList<Occurrence> &list)
{
    QStringList out;
    for (const Occurrence &o : list)
        out.append(o.title);
    return out;
}

// A child of a fixed size for the flow layout.
QWidget *box(QWidget *parent, int w, int h)
{
    // The parent owns the widget and deletes it, so callers keep no pointer.
    auto *widget = new QWidget(parent);
    widget->setFixedSize(w, h);
    return widget;
}
} // namespace

class tst_SidebarRules : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        qputenv("TZ", "Europe/Berlin");
        tzset();
    }
    // Runs before each test and each data row; it has to set the clock anew because cleanup()
    // clears it every time.
    void init()
    {
        Clock::setForTests([] { return day(2026, 3, 11, 10, 30); });
    }
    void cleanup() { Clock::setForTests({}); }
    void gridStartsOnTheFirstWeekday();
    void mondayWeeks();
    void pageIndexClamps();
    void stepsKeepTheDayWhereTheyCan();
    void pagingSettlesAndCounts();
    void upcoming();
    void upcomingAtTheEdgesOfToday();
    void upcomingHoldsUntil_data();
    void upcomingHoldsUntil();
    void flowRow();
    void cloudNoteTexts();
};

void tst_SidebarRules::gridStartsOnTheFirstWeekday()
{
    // March 2026 begins on a Sunday: with Sunday first, the grid starts on the 1st.
    MonthPager pager(day(2026, 3, 11), sideCal(1));
    // Any day of the wanted month will do as the argument; the 20th gives the same grid as the
    // 1st.
    const QList<MonthPager::Week> weeks = pager.weeks(day(2026, 3, 20));
    QCOMPARE(weeks.size(), 6);
    QCOMPARE(weeks.first().first(), day(2026, 3, 1));
    QCOMPARE(weeks.last().last(), day(2026, 4, 11));
    // Its sixth row lies wholly in April.
    QCOMPARE(weeks[5].first(), day(2026, 4, 5));
    int total = 0;
    for (const MonthPager::Week &week : weeks)
        total += int(week.size());
    // Six weeks of seven days: 31 days of March and 11 of April, which is why the last cell is 11
    // April.
    QCOMPARE(total, 42);
}

void tst_SidebarRules::mondayWeeks()
{
    MonthPager pager(day(2026, 3, 11), sideCal(2));
    for (const MonthPager::Week &week : pager.weeks(day(2026, 2, 14)))
        QCOMPARE(week.first().date().dayOfWeek(), 1);
    // February 2026 begins on a Sunday. With Monday first, its first row reaches back six days to
    // 26 January. The pager's focus is in March, so the grid follows the argument and not the
    // focus.
    QCOMPARE(pager.weeks(day(2026, 2, 14)).first().first(), day(2026, 1, 26));
}

void tst_SidebarRules::pageIndexClamps()
{
    MonthPager pager(day(2026, 3, 11), sideCal(1));
    // Pages count months from the first of the focused month: March is 0, May is 2, and December
    // of the year before is -3, whichever day of the month is asked for.
    QCOMPARE(pager.pagerBase(), day(2026, 3, 1));
    QCOMPARE(pager.pageIndex(day(2026, 5, 31)), 2);
    QCOMPARE(pager.pageIndex(day(2025, 12, 1)), -3);
    // January 2047 lies 250 months after March 2026 and is held at 240; January 2000 lies 314
    // months before it and is held at -240.
    QCOMPARE(pager.pageIndex(day(2047, 1, 1)), 240);
    QCOMPARE(pager.pageIndex(day(2000, 1, 1)), -240);
    QCOMPARE(pager.monthAt(-3), day(2025, 12, 1));
}

void tst_SidebarRules::stepsKeepTheDayWhereTheyCan()
{
    // Each step starts from the day now shown, not from the focus. The 31st becomes 29 February in
    // a leap year, and the next step keeps the 29th instead of going back to the 31st.
    MonthPager pager(day(2028, 1, 31), sideCal(1));
    pager.step(1);
    QCOMPARE(pager.shown(), day(2028, 2, 29));
    pager.step(1);
    QCOMPARE(pager.shown(), day(2028, 3, 29));
    MonthPager common(day(2027, 1, 31), sideCal(1));
    common.step(1);
    common.step(1);
    QCOMPARE(common.shown(), day(2027, 3, 28));
    // Back to the focused month follows the focus again; the title does so too.
    common.step(-2);
    // Stepping back into the focused month still leaves a month set, with the day worn down to the
    // 28th. Only follow() clears it, and then the focus itself, the 31st, is shown again.
    QCOMPARE(common.month(), std::optional<QDateTime>(day(2027, 1, 28)));
    common.follow();
    QVERIFY(!common.month());
    QCOMPARE(common.shown(), day(2027, 1, 31));
}

void tst_SidebarRules::pagingSettlesAndCounts()
{
    test::TempHome home;
    MonthPager pager(day(2026, 3, 11), sideCal(1));
    // The record only grows, so its length now marks where the entries of the next steps begin.
    QStringList before = Usage::recorded();
    pager.pageReached(2);
    // Paging lands on the first of the month, 1 May, whereas step() tries to keep the day. Page 0
    // clears the month instead of setting 1 March.
    QCOMPARE(pager.month(), std::optional<QDateTime>(day(2026, 5, 1)));
    QCOMPARE(Usage::recorded().mid(before.size()), QStringList{"grid.month"});
    pager.pageReached(0);
    QVERIFY(!pager.month());
    // A page equal to the shown one counts nothing; header steps count nothing.
    before = Usage::recorded();
    pager.pageReached(0);
    pager.step(1);
    QVERIFY(Usage::recorded().mid(before.size()).isEmpty());
    // A new focus brings the mini month back.
    pager.setFocus(day(2026, 3, 20));
    QVERIFY(!pager.month());
    QCOMPARE(pager.shownPage(), 0);
}

void tst_SidebarRules::upcoming()
{
    const QDateTime now = day(2026, 3, 11, 10, 30);
    Occurrence declined = sideOcc("Declined", day(2026, 3, 12, 9), day(2026, 3, 12, 10));
    declined.declined = true;
    Occurrence canceled = sideOcc("Canceled", day(2026, 3, 12, 11), day(2026, 3, 12, 12));
    canceled.canceled = true;
    // The list starts at 11 March, so days[i] is the day 11 + i: Trip on the 13th is index 2 and
    // Night on the 19th is index 8. The titles say what each entry is there to show.
    const QList<Occurrence> store{
        sideOcc("apple", day(2026, 3, 12), day(2026, 3, 13), true),
        sideOcc("Zoo", day(2026, 3, 12), day(2026, 3, 13), true),
        sideOcc("Trip", day(2026, 3, 13), day(2026, 3, 16), true),
        sideOcc("Full day", day(2026, 3, 17, 8), day(2026, 3, 18, 8)),
        sideOcc("Almost", day(2026, 3, 17, 8), day(2026, 3, 18, 7, 59)),
        sideOcc("Night", day(2026, 3, 19, 22), day(2026, 3, 20, 2)),
        sideOcc("Midnight start", day(2026, 3, 21), day(2026, 3, 21, 1)),
        sideOcc("Ends at midnight", day(2026, 3, 22, 23), day(2026, 3, 23)),
        declined,
        canceled,
    };
    const HomeCalendar cal = sideCal(1);
    const QList<UpNext::Day> days = UpNext::upcoming(store, now, cal, false);
    QCOMPARE(days.size(), 14);
    // The store lists apple first, yet Zoo comes out ahead: capitals sort before small letters.
    QCOMPARE(titles(days[1].allDay), (QStringList{"Zoo", "apple"}));
    QVERIFY(days[1].timed.isEmpty());
    for (int i : {2, 3, 4})
        QCOMPARE(titles(days[i].allDay), QStringList{"Trip"});
    QVERIFY(days[5].allDay.isEmpty());
    // A timed event of 24 hours, 8:00 to 8:00, is listed as all-day on both days it touches. One
    // minute less, as in Almost, and it stays a timed row on its first day only.
    QCOMPARE(titles(days[6].allDay), QStringList{"Full day"});
    QCOMPARE(titles(days[6].timed), QStringList{"Almost"});
    QCOMPARE(titles(days[7].allDay), QStringList{"Full day"});
    QVERIFY(days[7].timed.isEmpty());
    // An event running past midnight is listed on the day it starts and not again on the next.
    QCOMPARE(titles(days[8].timed), QStringList{"Night"});
    QVERIFY(days[9].timed.isEmpty());
    QCOMPARE(titles(days[10].timed), QStringList{"Midnight start"});
    QVERIFY(days[9].allDay.isEmpty() && days[9].timed.isEmpty());
    QCOMPARE(titles(days[11].timed), QStringList{"Ends at midnight"});
    QVERIFY(days[12].timed.isEmpty());
    // Declined events only when shown, cancelled never.
    QVERIFY(!titles(days[1].timed).contains("Declined"));
    // The flag lets in only declined events. Canceled falls on the same day and is still missing
    // here.
    QCOMPARE(titles(UpNext::upcoming(store, now, cal, true)[1].timed), QStringList{"Declined"});
}

void tst_SidebarRules::upcomingAtTheEdgesOfToday()
{
    const HomeCalendar cal = sideCal(1);
    const QList<Occurrence> store{sideOcc("Standup", day(2026, 3, 11, 9), day(2026, 3, 11, 10)),
                                  sideOcc("Late", day(2026, 3, 10, 23), day(2026, 3, 11, 1))};
    // The end is exclusive: at 9:59 the event until 10:00 is still listed, at 10:00 sharp it is
    // gone.
    QCOMPARE(titles(UpNext::upcoming(store, day(2026, 3, 11, 9, 59), cal, false)[0].timed),
             QStringList{"Standup"});
    QVERIFY(UpNext::upcoming(store, day(2026, 3, 11, 10), cal, false)[0].timed.isEmpty());
    // Began yesterday, still running: not listed.
    QVERIFY(!titles(UpNext::upcoming(store, day(2026, 3, 11, 0, 30), cal, false)[0].timed).contains("Late"));
}

// The days hold until the first of today's timed rows ends, or until midnight when none is left.
// At 10:30 that is 11:45, the end of Short, although Review starts earlier; at 11:45 Short is over
// and Review's end at 12:00 counts.
void tst_SidebarRules::upcomingHoldsUntil_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QDateTime>("until");
    QTest::addRow("the first of today's rows to end") << day(2026, 3, 11, 10, 30) << day(2026, 3, 11, 11, 45);
    QTest::addRow("a running row by its end") << day(2026, 3, 11, 11, 40) << day(2026, 3, 11, 11, 45);
    QTest::addRow("the next after one ended") << day(2026, 3, 11, 11, 45) << day(2026, 3, 11, 12);
    QTest::addRow("nothing left today: midnight") << day(2026, 3, 11, 13) << day(2026, 3, 12);
    // Clocks go forward in Berlin on 29 March 2026. Adding 24 hours to that day's midnight would
    // give 1:00 on the 30th, so the next midnight has to be found by date.
    QTest::addRow("a day of 23 hours") << day(2026, 3, 29, 1) << day(2026, 3, 30);
}

void tst_SidebarRules::upcomingHoldsUntil()
{
    QFETCH(QDateTime, now);
    QFETCH(QDateTime, until);
    const HomeCalendar cal = sideCal(1);
    const QList<Occurrence> store{
        sideOcc("Review", day(2026, 3, 11, 11), day(2026, 3, 11, 12)),
        sideOcc("Short", day(2026, 3, 11, 11, 30), day(2026, 3, 11, 11, 45)),
        sideOcc("Offsite", day(2026, 3, 11), day(2026, 3, 12), true),
        sideOcc("Plan", day(2026, 3, 12, 9), day(2026, 3, 12, 10)),
        sideOcc("Spring", day(2026, 3, 30, 9), day(2026, 3, 30, 10)),
    };
    const QList<UpNext::Day> days = UpNext::upcoming(store, now, cal, false);
    QCOMPARE(UpNext::holdsUntil(days, now, cal), until);
    // The days stand to the last moment before it and change at it.
    QCOMPARE(UpNext::upcoming(store, until.addMSecs(-1), cal, false), days);
    QVERIFY(UpNext::upcoming(store, until, cal, false) != days);
}

void tst_SidebarRules::flowRow()
{
    QWidget host;
    // Has no parent, so it is deleted by hand below.
    auto *empty = new FlowRow(5);
    QCOMPARE(empty->sizeThatFits(240), QSizeF(240, 0));
    QCOMPARE(empty->sizeHint(), QSize(300, 0));
    delete empty;

    auto *flow = new FlowRow(5, &host);
    flow->addWidget(box(&host, 100, 20));
    flow->addWidget(box(&host, 100, 24));
    flow->addWidget(box(&host, 100, 20));
    // With gaps of 5 the second box starts at 105 and the third would reach from 210 to 310,
    // beyond 240, so it wraps. The first row is as high as its tallest box, 24, which puts the
    // second at 29 and the total at 49.
    QList<QRectF> places = flow->placements(QRectF(0, 0, 240, 100));
    QCOMPARE(places[1], QRectF(105, 0, 100, 24));
    QCOMPARE(places[2], QRectF(0, 29, 100, 20));
    QCOMPARE(flow->sizeThatFits(240), QSizeF(240, 49));
    QCOMPARE(flow->heightForWidth(240), 49);

    // After 100 and 100 the next starts at 210: 30 fits exactly, 31 wraps.
    QWidget fits;
    auto *exact = new FlowRow(5, &fits);
    exact->addWidget(box(&fits, 100, 20));
    exact->addWidget(box(&fits, 100, 20));
    exact->addWidget(box(&fits, 30, 20));
    QCOMPARE(exact->placements(QRectF(0, 0, 240, 100))[2].topLeft(), QPointF(210, 0));
    QWidget wraps;
    auto *over = new FlowRow(5, &wraps);
    over->addWidget(box(&wraps, 100, 20));
    over->addWidget(box(&wraps, 100, 20));
    over->addWidget(box(&wraps, 31, 20));
    QCOMPARE(over->placements(QRectF(0, 0, 240, 100))[2].topLeft(), QPointF(0, 25));

    // A child wider than the row gets the row's width and a row of its own.
    QWidget wide;
    auto *big = new FlowRow(5, &wide);
    big->addWidget(box(&wide, 50, 20));
    big->addWidget(box(&wide, 400, 20));
    big->addWidget(box(&wide, 50, 20));
    // Three rows of 20 start at 0, 25 and 50. No gap follows the last one, so the height is 70 and
    // not 75.
    places = big->placements(QRectF(0, 0, 240, 100));
    QCOMPARE(places[1], QRectF(0, 25, 240, 20));
    QCOMPARE(places[2].topLeft(), QPointF(0, 50));
    QCOMPARE(big->sizeThatFits(240).height(), 70.0);
}

void tst_SidebarRules::cloudNoteTexts()
{
    const CloudFill::AccountList one{{"Work", 1}};
    const CloudFill::AccountList two{{"Work", 3}, {"Home", 1}};
    // An account with a count of 0 adds nothing to the headline, 1 + 1 + 0 = 2, but detail() still
    // names it.
    const CloudFill::AccountList three{{"Work", 1}, {"Home", 1}, {"School", 0}};
    QCOMPARE(CloudNote::headline(one), QStringLiteral("1 event filled in by Tessel Calendar"));
    QCOMPARE(CloudNote::headline(three), QStringLiteral("2 events filled in by Tessel Calendar"));
    // The key takes names and counts in list order, so a change in either gives a different key;
    // no accounts give an empty one.
    QCOMPARE(CloudNote::behindKey(two), QStringLiteral("Work=3,Home=1"));
    QCOMPARE(CloudNote::behindKey({}), QString());
    QCOMPARE(CloudNote::detail(two),
             QStringLiteral("Tessel Calendar filled in events for Work and Home from your "
                            "Tessel account while this computer's calendar catches up. "
                            "It's automatic."));
    QVERIFY(CloudNote::detail(three).contains("Work and Home and School"));
}

// flowRow() creates widgets, which need a QApplication; a main without a GUI would not do.
QTEST_MAIN(tst_SidebarRules)
#include "tst_SidebarRules.moc"
