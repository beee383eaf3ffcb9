/*
 * Checks the event row at a frozen moment, so that wordings which depend on the current time can
 * be compared exactly. The static functions for the time line, the soon and now marks and the
 * clock text are run from tables of offsets around rowNow. Rows are then built to check the title,
 * the accessibility texts and the buttons. Join presses end in a JoinCatcher, which records the
 * links and notices and decides whether a browser answers.
 */
#include "kits/diagnostics/Stats.h"
#include "menubar/kit/EventRow.h"
#include "platform/Clock.h"
#include "support/JoinCatcher.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QTest>

#include <ctime>
#include <memory>

using namespace tessel;
using namespace tessel::menubar;

// The event row: its time line against a fixed clock, the soon and now marks, the title, the open
// button and Join.
class tst_EventRow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void timeLine_data();
    void timeLine();
    void soon_data();
    void soon();
    void clockText_data();
    void clockText();
    void titleAndAccessibility();
    void join_data();
    void join();

private:
    // One catcher serves the whole class, from initTestCase() to cleanupTestCase(), so join() has
    // to clear it for each data row.
    std::unique_ptr<test::JoinCatcher> m_join;
};

namespace {
// Saturday 28 November 2026, 13:55:50 in the test's zone (UTC).
const QDateTime rowNow(QDate(2026, 11, 28), QTime(13, 55, 50), Qt::LocalTime);

// Both arguments are in seconds: the start counts from rowNow and may be negative, and the length
// counts from the start. rowEvent(-90, 10) runs from 13:54:20 to 13:54:30 and is long over at
// 13:55:50.
DayEvent rowEvent(qint64 startOffset, qint64 length, const QString &calendar = QStringLiteral("Work"))
{
    DayEvent e;
    e.id = QStringLiteral("e");
    e.title = QStringLiteral("Review");
    e.start = rowNow.addSecs(startOffset);
    e.end = e.start.addSecs(length);
    e.calendarName = calendar;
    e.color = QStringLiteral("#4A7BD0");
    return e;
}
} // namespace

void tst_EventRow::initTestCase()
{
    qputenv("TZ", "UTC");
    // Makes the C library take up the TZ value set on the line above, so that local times mean UTC
    // on whatever computer runs the test.
    tzset();
    // The static functions are handed rowNow directly, but a row built in a test gets no time
    // argument, so the shared clock is fixed as well.
    Clock::setForTests([] { return rowNow; });
    m_join = std::make_unique<test::JoinCatcher>();
}

void tst_EventRow::cleanupTestCase()
{
    m_join.reset();
    Clock::setForTests({});
}

// The prefix counts whole minutes from the exact time, while the clock texts just drop the
// seconds, so the two can seem to disagree. 119 s ahead is 13:57:49, which reads "In 1 min" beside
// 1:57 PM; one second more reads "In 2 min" beside the same 1:57 PM.
void tst_EventRow::timeLine_data()
{
    QTest::addColumn<DayEvent>("e");
    QTest::addColumn<bool>("showDay");
    QTest::addColumn<bool>("showCalendar");
    QTest::addColumn<QString>("line");
    const QDateTime two(QDate(2026, 11, 28), QTime(14, 0), Qt::LocalTime);
    DayEvent at2 = rowEvent(0, 0);
    at2.start = two;
    at2.end = two.addSecs(1800);
    // 14:00 starts 4 min 10 s after 13:55:50: whole minutes, truncated.
    QTest::addRow("In 4 min") << at2 << false << false << "In 4 min \u00B7 2 PM to 2:30 PM";
    // Runs from 13:54:50 to 13:56:50 around the fixed 13:55:50, so "Now" takes the place of a
    // count.
    DayEvent running = at2;
    running.start = rowNow.addSecs(-60);
    running.end = rowNow.addSecs(60);
    QTest::addRow("Now") << running << false << false << "Now \u00B7 1:54 PM to 1:56 PM";
    // The end equals the current time, so the event is not running and gets no "Now". Its 0
    // minutes are raised to 1.
    QTest::addRow("starts now, zero length: 0 reads 1")
        << rowEvent(0, 0) << false << false << "In 1 min \u00B7 1:55 PM to 1:55 PM";
    QTest::addRow("30 s ahead reads 1 min")
        << rowEvent(30, 600) << false << false << "In 1 min \u00B7 1:56 PM to 2:06 PM";
    QTest::addRow("59 s ahead") << rowEvent(59, 600) << false << false
                                << "In 1 min \u00B7 1:56 PM to 2:06 PM";
    QTest::addRow("60 s ahead") << rowEvent(60, 600) << false << false
                                << "In 1 min \u00B7 1:56 PM to 2:06 PM";
    QTest::addRow("61 s ahead") << rowEvent(61, 600) << false << false
                                << "In 1 min \u00B7 1:56 PM to 2:06 PM";
    QTest::addRow("119 s ahead") << rowEvent(119, 600) << false << false
                                 << "In 1 min \u00B7 1:57 PM to 2:07 PM";
    QTest::addRow("120 s ahead") << rowEvent(120, 600) << false << false
                                 << "In 2 min \u00B7 1:57 PM to 2:07 PM";
    QTest::addRow("59 min ahead") << rowEvent(3540, 600) << false << false
                                  << "In 59 min \u00B7 2:54 PM to 3:04 PM";
    QTest::addRow("59 min 59 s ahead")
        << rowEvent(3599, 600) << false << false << "In 59 min \u00B7 2:55 PM to 3:05 PM";
    DayEvent lastMs = rowEvent(0, 0);
    // One millisecond below the hour guards the upper limit: rounding to whole seconds would make
    // it 3600 s, which is 60 minutes and has no prefix.
    lastMs.start = rowNow.addMSecs(3599999);
    lastMs.end = lastMs.start.addSecs(600);
    QTest::addRow("a millisecond short of an hour")
        << lastMs << false << false << "In 59 min \u00B7 2:55 PM to 3:05 PM";
    QTest::addRow("60 min ahead: no prefix") << rowEvent(3600, 600) << false << false << "2:55 PM to 3:05 PM";
    QTest::addRow("61 min ahead: no prefix") << rowEvent(3660, 600) << false << false << "2:56 PM to 3:06 PM";
    // Truncated toward zero, 30 s ago is 0 whole minutes, and 0 reads as 1 even though the event
    // has ended. From 60 s ago the count is -1 and the prefix goes.
    QTest::addRow("started 30 s ago, already over")
        << rowEvent(-30, 0) << false << false << "In 1 min \u00B7 1:55 PM to 1:55 PM";
    QTest::addRow("started 59 s ago, already over")
        << rowEvent(-59, 10) << false << false << "In 1 min \u00B7 1:54 PM to 1:55 PM";
    QTest::addRow("started 60 s ago, over: no prefix")
        << rowEvent(-60, 10) << false << false << "1:54 PM to 1:55 PM";
    QTest::addRow("started 90 s ago, over: no prefix")
        << rowEvent(-90, 10) << false << false << "1:54 PM to 1:54 PM";
    DayEvent tomorrow = at2;
    // 14:00 the next day less five hours is 9:00 on the 29th: another date, although less than 24
    // hours away.
    tomorrow.start = two.addDays(1).addSecs(-5 * 3600);
    tomorrow.end = tomorrow.start.addSecs(3600);
    QTest::addRow("Tomorrow, with showDay") << tomorrow << true << false << "Tomorrow, 9 AM to 10 AM";
    QTest::addRow("tomorrow without showDay") << tomorrow << false << false << "9 AM to 10 AM";
    DayEvent later = tomorrow;
    later.start = later.start.addDays(1);
    later.end = later.end.addDays(1);
    QTest::addRow("the day after: no day word") << later << true << false << "9 AM to 10 AM";
    // Two spaces stand on each side of this dot, against one on each side of the dot after the
    // minutes.
    QTest::addRow("calendar suffix") << tomorrow << false << true << "9 AM to 10 AM  \u00B7  Work";
    // With no name to show, the separator has to go too, or the line would end in a bare dot.
    DayEvent nameless = tomorrow;
    nameless.calendarName.clear();
    QTest::addRow("empty calendar adds nothing") << nameless << false << true << "9 AM to 10 AM";
}

void tst_EventRow::timeLine()
{
    QFETCH(DayEvent, e);
    QFETCH(bool, showDay);
    QFETCH(bool, showCalendar);
    QFETCH(QString, line);
    QCOMPARE(EventRow::timeLine(e, showDay, showCalendar, rowNow), line);
}

// Soon means starting in less than 900 s and not yet ended, so a running event is both soon and
// now. The end does not belong to the event: -600 s with a length of 600 s ends exactly at rowNow,
// and both marks are off.
void tst_EventRow::soon_data()
{
    QTest::addColumn<qint64>("startOffset");
    QTest::addColumn<qint64>("length");
    QTest::addColumn<bool>("soon");
    QTest::addColumn<bool>("now");
    // The casts are needed because QTest wants a value of exactly the column's type, and a plain
    // int does not fit a qint64 column.
    QTest::addRow("exactly 900 s ahead") << qint64(900) << qint64(600) << false << false;
    QTest::addRow("899 s ahead") << qint64(899) << qint64(600) << true << false;
    QTest::addRow("running") << qint64(-60) << qint64(600) << true << true;
    QTest::addRow("end reached") << qint64(-600) << qint64(600) << false << false;
}

void tst_EventRow::soon()
{
    QFETCH(qint64, startOffset);
    QFETCH(qint64, length);
    QFETCH(bool, soon);
    QFETCH(bool, now);
    const DayEvent e = rowEvent(startOffset, length);
    QCOMPARE(EventRow::soon(e, rowNow), soon);
    QCOMPARE(EventRow::isNow(e, rowNow), now);
}

// Minutes are left out on the full hour alone and keep two digits otherwise. Midnight and noon
// both read 12, where a plain remainder of 12 would give 0.
void tst_EventRow::clockText_data()
{
    QTest::addColumn<QTime>("time");
    QTest::addColumn<QString>("text");
    QTest::addRow("midnight") << QTime(0, 0) << "12 AM";
    QTest::addRow("one PM") << QTime(13, 0) << "1 PM";
    QTest::addRow("9:30") << QTime(9, 30) << "9:30 AM";
    QTest::addRow("10:05 keeps its minutes") << QTime(10, 5) << "10:05 AM";
    QTest::addRow("noon") << QTime(12, 0) << "12 PM";
}

void tst_EventRow::clockText()
{
    QFETCH(QTime, time);
    QFETCH(QString, text);
    QCOMPARE(EventRow::clockText(QDateTime(QDate(2026, 11, 28), time, Qt::LocalTime)), text);
}

void tst_EventRow::titleAndAccessibility()
{
    DayEvent e = rowEvent(3600 * 2, 600);
    e.title.clear();
    // The empty callback makes the row inert: the open button is disabled and there is no hint
    // promising that it opens something. The true after the event marks the last row, which has no
    // divider.
    EventRow inert(e, true, false, false, false, {});
    QCOMPARE(inert.title(), QStringLiteral("Untitled event"));
    // The label is built from the event's own title and not from the shown "Untitled event", so it
    // begins with the separator.
    QVERIFY(inert.accessibleLabel().startsWith(QStringLiteral(", "))); // the empty title
    QCOMPARE(inert.accessibleHint(), QString());
    QVERIFY(!inert.openButton()->isEnabled());
    QVERIFY(!inert.joinButton());
    QVERIFY(!inert.hasDivider());
    int opened = 0;
    EventRow live(rowEvent(60, 600), false, true, false, false, [&opened] { ++opened; });
    QCOMPARE(live.accessibleHint(), QStringLiteral("Opens it in Tessel Calendar"));
    live.openButton()->click();
    QCOMPARE(opened, 1);
    QVERIFY(live.hasDivider());
}

// "browser" is what the catcher answers when asked to open a link, and "opens" is whether the link
// gets as far as being handed over. The plain http row has a willing browser and is still refused
// beforehand.
void tst_EventRow::join_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("browser");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<QString>("notice");
    QTest::addRow("https link opens") << "https://meet.example.com/abc" << true << true << QString();
    QTest::addRow("plain http does not, and says so")
        << "http://meet.example.com/abc" << true << false
        << "Could not join the meeting: The Meet <b> link is not a secure web address, so it was not opened.";
    // A desktop without a browser: the person hears it and finds the link on the clipboard.
    QTest::addRow("nothing opens it")
        << "https://meet.example.com/abc" << false << true
        << "Could not join the meeting: No browser opened the Meet <b> link. It "
           "is on the clipboard: paste it into a browser to join.";
}

void tst_EventRow::join()
{
    QFETCH(QString, url);
    QFETCH(bool, browser);
    QFETCH(bool, opens);
    QFETCH(QString, notice);
    m_join->clear();
    m_join->browserOpens = browser;
    // A known text on the clipboard lets the last check tell an untouched clipboard from one that
    // received the link.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    // There is no init() in this class, so the record is emptied here. The comparison below
    // expects the whole list to be one entry.
    Stats::clearRecorded();
    DayEvent e = rowEvent(60, 600);
    // The service name carries markup on purpose. The tool tip must escape it, while the expected
    // notices keep it as it is.
    e.join = JoinLink{url, QStringLiteral("Meet <b>")};
    EventRow row(e, true, false, false, false, {});
    QVERIFY(row.joinButton());
    // The tool tip carries outside text escaped.
    QVERIFY(row.joinButton()->toolTip().contains(QStringLiteral("Join on Meet &lt;b&gt;")));
    QTest::mouseClick(row.joinButton(), Qt::LeftButton);
    // The press is counted in all three rows, including the one whose link is refused.
    QCOMPARE(Stats::recorded(), QStringList{"panel.join"});
    QCOMPARE(m_join->opened.size(), opens ? 1 : 0);
    // Guarded because first() must not be called on an empty list, which is what the refused link
    // leaves.
    if (opens) QCOMPARE(m_join->opened.first(), QUrl(url));
    QCOMPARE(m_join->notices, notice.isEmpty() ? QStringList() : QStringList{notice});
    // The condition groups as (opens && !browser). The link is copied when it was handed over and
    // nothing opened it; a refused http link leaves "before" in place.
    QCOMPARE(QGuiApplication::clipboard()->text(), opens && !browser ? url : QStringLiteral("before"));
}

QTEST_MAIN(tst_EventRow)
#include "tst_EventRow.moc"
