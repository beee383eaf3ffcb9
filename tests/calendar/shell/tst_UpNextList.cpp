/*
 * Feeds the up-next list made-up fortnights and compares its rows, pills, day headers and "+N
 * more" lines with the data behind them. Two builders supply the days: one gives evenly spaced
 * meetings, the other can pile thousands of events on a single day. A test shows the list, hands
 * it days and a current time through setDays, then polls building() until the widgets, made in
 * batches over later event-loop turns, are all there. Where a limit matters, the expected counts
 * are written with batchRows, dayRows and dayPills.
 */
#include "calendar/shell/MoreButton.h"
#include "calendar/shell/SidebarPill.h"
#include "calendar/shell/SidebarRow.h"
#include "calendar/shell/UpNextList.h"

#include <QScrollArea>
#include <QTest>
#include <QTimeZone>

using namespace tessel::calendar;

namespace {
// Dates are built in this named zone, so the machine's own zone does not matter. The fortnight
// from 9 March 2026 ends on 22 March, before Berlin's clocks change on the 29th, so adding seconds
// to midnight gives the expected wall time.
const QTimeZone upNextZone("Europe/Berlin");

// Two weeks of days with `perDay` half-hour meetings each, titled by day and hour; today first.
QList<UpNext::Day> busyDays(const QDateTime &today, int perDay, const QString &prefix)
{
    QList<UpNext::Day> days;
    for (int d = 0; d < UpNext::days; ++d) {
        UpNext::Day day;
        day.day = today.addDays(d);
        for (int i = 0; i < perDay; ++i) {
            Occurrence o;
            // The prefix is part of the ID as well as the title, so an "Old" and a "New" list
            // built for the same days share no occurrence.
            o.id = QStringLiteral("%1-%2-%3").arg(prefix).arg(d).arg(i);
            o.eventID = o.id;
            o.title = QStringLiteral("%1 %2.%3").arg(prefix).arg(d).arg(i);
            // Meetings run back to back from 8:00: i = 3 starts at 9:30, and with 20 a day the
            // last runs from 17:30 to 18:00. One ends at the second the next starts, so at most
            // one is running at a time.
            o.start = day.day.addSecs(8 * 3600 + i * 1800);
            o.end = o.start.addSecs(1800);
            o.calendarID = QStringLiteral("work");
            o.calendarTitle = QStringLiteral("Work");
            o.colorHex = 0x3478f6;
            day.timed.append(o);
        }
        days.append(day);
    }
    return days;
}

// An occurrence of the up-next days: `seconds` long from `start`, all-day when asked.
Occurrence upNextEvent(const QString &id, const QString &title, const QDateTime &start, qint64 seconds,
                       bool allDay = false)
{
    Occurrence o;
    o.id = id;
    o.eventID = id;
    o.title = title;
    o.start = start;
    o.end = start.addSecs(seconds);
    o.isAllDay = allDay;
    o.calendarID = QStringLiteral("work");
    o.calendarTitle = QStringLiteral("Work");
    o.colorHex = 0x3478f6;
    return o;
}

// A fortnight from `today` whose day `crowded` holds `timed` copies of one meeting at 10:00 and
// `allDay` all-day events of distinct titles, every day `ticks` one-second events a quarter of an hour
// apart, and every day `ordinary` hour-long meetings and one all-day event.
QList<UpNext::Day> crowdedDays(const QDateTime &today, int crowded, int timed, int allDay, int ticks,
                               int ordinary)
{
    QList<UpNext::Day> days;
    for (int d = 0; d < UpNext::days; ++d) {
        UpNext::Day day;
        day.day = today.addDays(d);
        // 96 ticks fill a day exactly, since 96 × 900 s is 86,400 s; the first starts at 0:00 and
        // the last at 23:45.
        for (int i = 0; i < ticks; ++i)
            day.timed.append(upNextEvent(QStringLiteral("tick-%1-%2").arg(d).arg(i), QStringLiteral("Tick"),
                                         day.day.addSecs(i * 900), 1));
        // The extra minute keeps these off the quarter hours: i = 2 starts at 10:01, just after
        // the copies at 10:00, so no ordinary meeting ties with a copy or a tick.
        for (int i = 0; i < ordinary; ++i)
            day.timed.append(upNextEvent(QStringLiteral("meet-%1-%2").arg(d).arg(i),
                                         QStringLiteral("Meeting %1.%2").arg(d).arg(i),
                                         day.day.addSecs((8 + i) * 3600 + 60), 3600));
        if (ordinary > 0)
            day.allDay.append(upNextEvent(QStringLiteral("trip-%1").arg(d), QStringLiteral("Trip %1").arg(d),
                                          day.day, 86400, true));
        if (d == crowded) {
            // The copies share title, start and length and differ only in ID, so a check on IDs
            // can still tell which of them are shown.
            for (int i = 0; i < timed; ++i)
                day.timed.append(upNextEvent(QStringLiteral("copy-%1").arg(i), QStringLiteral("Weekly sync"),
                                             day.day.addSecs(10 * 3600), 3600));
            // The number is padded to four digits, so titles sort as text in number order, with
            // "Holiday 0009" before "Holiday 0010". Four digits are enough for the 2,000 used
            // here.
            for (int i = 0; i < allDay; ++i)
                day.allDay.append(upNextEvent(QStringLiteral("all-%1").arg(i),
                                              QStringLiteral("Holiday %1").arg(i, 4, 10, QLatin1Char('0')),
                                              day.day, 86400, true));
        }
        // Events were appended kind by kind, so they are put in start order here. The stable sort
        // keeps ties as appended: at 10:00 the tick comes first, then copy-0, copy-1 and so on,
        // which gives the tests one exact order to expect.
        std::stable_sort(day.timed.begin(), day.timed.end(),
                         [](const Occurrence &a, const Occurrence &b) { return a.start < b.start; });
        days.append(day);
    }
    return days;
}

// The "+N more" texts standing in the list, in its order.
QStringList moreTexts(const UpNextList &list)
{
    QStringList out;
    for (const MoreButton *more : list.moreButtons())
        out.append(more->face().text);
    return out;
}

// The list's controls in the order Tab walks them from its first, as far as `count` of them.
QList<QWidget *> tabWalk(QWidget *first, int count)
{
    // The result starts with `first` itself, so a walk of n further controls needs a count of n +
    // 1.
    QList<QWidget *> out{first};
    QWidget *at = first;
    while (out.size() < count) {
        at = at->nextInFocusChain();
        // Widgets that Tab would pass over, judged by focus policy alone, are skipped. Reaching
        // `first` again or a null link ends the walk early, so the result can be shorter than
        // `count`, and a caller has to check its size before indexing.
        while (at && at != first && !(at->focusPolicy() & Qt::TabFocus))
            at = at->nextInFocusChain();
        if (!at || at == first) break;
        out.append(at);
    }
    return out;
}

QStringList titles(const UpNextList &list)
{
    QStringList out;
    for (const SidebarRow *row : list.rows())
        out.append(row->occurrence().title);
    return out;
}

// Only timed events are listed, because all-day ones appear as pills and not as rows. The order is
// day by day and then as stored, which is what titles() must return once the list is complete.
QStringList expectedTitles(const QList<UpNext::Day> &days)
{
    QStringList out;
    for (const UpNext::Day &day : days)
        for (const Occurrence &o : day.timed)
            out.append(o.title);
    return out;
}
} // namespace

class tst_UpNextList : public QObject
{
    Q_OBJECT
private slots:
    void aBusyFortnightFillsOverSeveralTurns();
    void aNewListDropsTheRowsOfTheOldOneStillToCome();
    void aStartOrEndRedrawsItsRowsInPlace();
    void aCrowdedDayMakesAScreenfulAndSaysHowManyMore_data();
    void aCrowdedDayMakesAScreenfulAndSaysHowManyMore();
    void moreShowsTheNextRowsWhereTheKeyboardIs();
    void moreShowsTheNextPills();
    void aRebuildKeepsWhatADayShowed();
};

void tst_UpNextList::aBusyFortnightFillsOverSeveralTurns()
{
    const QDateTime today(QDate(2026, 3, 9), QTime(0, 0), upNextZone);
    const QDateTime now(QDate(2026, 3, 9), QTime(7, 0), upNextZone);
    QScrollArea scroll;
    scroll.setWidgetResizable(true);
    // The scroll area takes ownership in setWidget, so the list is not deleted here.
    auto *list = new UpNextList({});
    scroll.setWidget(list);
    scroll.resize(300, 800);
    scroll.show();
    QVERIFY(QTest::qWaitForWindowExposed(&scroll, tessel::test::mustComeMs));

    const QList<UpNext::Day> days = busyDays(today, 20, QStringLiteral("Sync"));
    list->setDays(days, now);
    // The first screenful comes at once, today's header on top; the rest follows on later turns.
    QCOMPARE(list->rows().size(), qsizetype(UpNextList::batchRows));
    // No event has been processed since setDays, so the rows counted above were made inside that
    // call. With 20 meetings on each of 14 days there are 280 to make, and the list must still
    // report work to do.
    QVERIFY(list->building());
    QVERIFY(!list->headers().isEmpty());
    QCOMPARE(titles(*list), expectedTitles(days).mid(0, UpNextList::batchRows));

    QTRY_VERIFY_WITH_TIMEOUT(!list->building(), 20000);
    QCOMPARE(titles(*list), expectedTitles(days));
    QCOMPARE(list->headers().size(), qsizetype(UpNext::days));
    // In the column in the same order, top to bottom, every row shown.
    QTRY_VERIFY_WITH_TIMEOUT(list->rows().constLast()->isVisible(), 20000);
    // Starting at -1 lets the first row stand at y = 0. The comparison is strict, so two rows at
    // the same height fail too; y() is relative to the parent, so the rows need to share one.
    int lastY = -1;
    for (const SidebarRow *row : list->rows()) {
        QVERIFY2(row->y() > lastY, qPrintable(row->occurrence().title));
        lastY = row->y();
    }
}

void tst_UpNextList::aNewListDropsTheRowsOfTheOldOneStillToCome()
{
    const QDateTime today(QDate(2026, 3, 9), QTime(0, 0), upNextZone);
    const QDateTime now(QDate(2026, 3, 9), QTime(7, 0), upNextZone);
    UpNextList list({});
    list.resize(300, 800);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list, tessel::test::mustComeMs));

    list.setDays(busyDays(today, 20, QStringLiteral("Old")), now);
    QVERIFY(list.building());
    // Three meetings on 14 days make 42 rows, far fewer than the 280 of the old list, so leftovers
    // from it would show in the counts below.
    const QList<UpNext::Day> fresh = busyDays(today, 3, QStringLiteral("New"));
    list.setDays(fresh, now);
    QTRY_VERIFY_WITH_TIMEOUT(!list.building(), 20000);
    // Let any batch the old list had asked for run: it must add nothing.
    QCoreApplication::processEvents();
    // processEvents() does not carry out deletions queued with deleteLater() from this level, so
    // they are sent explicitly. Otherwise old rows waiting to be deleted could still be counted as
    // children.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(titles(list), expectedTitles(fresh));
    // rows() only tells what the list keeps track of. Counting the child widgets as well catches
    // an old row that was dropped from that list but still exists.
    QCOMPARE(list.findChildren<SidebarRow *>().size(), expectedTitles(fresh).size());
}

void tst_UpNextList::aStartOrEndRedrawsItsRowsInPlace()
{
    const QDateTime today(QDate(2026, 3, 9), QTime(0, 0), upNextZone);
    const auto at = [&today](int day, int hour, int minute, int second) {
        return QDateTime(today.date().addDays(day), QTime(hour, minute, second), upNextZone);
    };
    UpNextList list({});
    list.resize(300, 800);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list, tessel::test::mustComeMs));
    const QList<UpNext::Day> days = busyDays(today, 20, QStringLiteral("Sync"));
    list.setDays(days, at(0, 7, 0, 0));
    QTRY_VERIFY_WITH_TIMEOUT(!list.building(), 20000);
    // These pointers are the reference for the rest of the test: comparing rows() with them later
    // proves that the same widgets were kept and not replaced by equal ones.
    const QList<SidebarRow *> rows = list.rows();
    SidebarRow *first = rows.at(0);
    SidebarRow *second = rows.at(1);
    const QString firstSpan = first->timeText();
    const QString secondSpan = second->timeText();
    // The height is only worth remembering once the row has been laid out; a zero taken too early
    // would make the later growth check pass for the wrong reason.
    QTRY_VERIFY_WITH_TIMEOUT(first->isVisible() && first->height() > 0, 20000);
    const int restingHeight = first->height();
    second->setFocus();
    QTRY_VERIFY_WITH_TIMEOUT(second->hasFocus(), 20000);

    // 8:00:30: the first meeting runs; its row says so and grows its band, the rest stay as they were.
    list.setDays(days, at(0, 8, 0, 30));
    // The days are the same as before and only the time moved by an hour and 30 seconds.
    // Rebuilding the rows would give new pointers here and lose the focus set on the second row.
    QCOMPARE(list.rows(), rows);
    QVERIFY(first->running());
    QVERIFY(first->timeText().startsWith(QStringLiteral("Now, until ")));
    QVERIFY(!second->running());
    QCOMPARE(second->timeText(), secondSpan);
    // The height is polled, as the layout may settle on a later turn, while the texts above must
    // already be right when setDays returns.
    QTRY_VERIFY_WITH_TIMEOUT(first->height() > restingHeight, 20000);
    QVERIFY(second->hasFocus());

    // 8:30:30: the first has ended and the second runs; the focus stays on the second.
    list.setDays(days, at(0, 8, 30, 30));
    QCOMPARE(list.rows(), rows);
    QVERIFY(!first->running());
    // The saved text was read at 7:00, before the meeting began, so an ended meeting must read
    // just as one still to come.
    QCOMPARE(first->timeText(), firstSpan);
    QVERIFY(second->running());
    QVERIFY(second->hasFocus());
    QTRY_COMPARE_WITH_TIMEOUT(first->height(), restingHeight, 20000);

    // Rows still to be made when the time moves on are made at the new time.
    list.setDays(busyDays(today, 20, QStringLiteral("Next")), at(0, 7, 0, 0));
    QVERIFY(list.building());
    list.setDays(busyDays(today, 20, QStringLiteral("Next")), at(2, 8, 0, 30));
    QTRY_VERIFY_WITH_TIMEOUT(!list.building(), 20000);
    // The time is now 8:00:30 on 11 March, inside the 8:00 to 8:30 meeting of day 2, titled "Next
    // 2.0". It is the 41st row, after 2 × 20 earlier ones, and a row left at the old 7:00 would
    // make the list of running titles differ.
    QStringList running;
    for (const SidebarRow *row : list.rows())
        if (row->running()) running.append(row->occurrence().title);
    QCOMPARE(running, QStringList({QStringLiteral("Next 2.0")}));
}

void tst_UpNextList::aCrowdedDayMakesAScreenfulAndSaysHowManyMore_data()
{
    QTest::addColumn<int>("timed");
    QTest::addColumn<int>("allDay");
    QTest::addColumn<int>("ticks");
    QTest::addColumn<int>("ordinary");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("pills");
    QTest::addColumn<QStringList>("more");
    // The 13s and 14s in the rows below take UpNext::days to be 14: one crowded day and 13 others.
    // They have to change along with it.
    const int dayRows = UpNextList::dayRows;
    const int dayPills = UpNextList::dayPills;
    const auto times = [](int count, const QString &text) { return QStringList(count, text); };
    // Tomorrow has 2,000 copies and 4 ordinary meetings, so its line counts 2,004 less the rows
    // shown. The other 13 days show all 4 of theirs and need no line. Each day also has one trip,
    // hence 14 pills.
    QTest::addRow("2,000 copies of one meeting at 10:00 tomorrow beside ordinary days")
        << 2000 << 0 << 0 << 4 << 13 * 4 + dayRows << 14 << QStringList{MoreButton::text(2004 - dayRows)};
    // Tomorrow's own trip joins the 2,000 holidays, so its line counts from 2,001; the other 13
    // days add one pill each.
    QTest::addRow("2,000 all-day events tomorrow beside ordinary days")
        << 0 << 2000 << 0 << 4 << 14 * 4 << 13 + dayPills << QStringList{MoreButton::text(2001 - dayPills)};
    QTest::addRow("96 one-second events every day")
        << 0 << 0 << 96 << 0 << 14 * dayRows << 0 << times(14, MoreButton::text(96 - dayRows));
    // Tomorrow has two lines, the one for pills before the one for rows. Today's line comes first
    // and those of the 12 later days last, 15 in all.
    QTest::addRow("96 one-second events every day and 2,000 of each kind tomorrow")
        << 2000 << 2000 << 96 << 0 << 14 * dayRows << dayPills
        << QStringList{MoreButton::text(96 - dayRows), MoreButton::text(2000 - dayPills),
                       MoreButton::text(2096 - dayRows)} +
               times(12, MoreButton::text(96 - dayRows));
    QTest::addRow("an ordinary fortnight shows every event and no line")
        << 0 << 0 << 0 << 6 << 14 * 6 << 14 << QStringList();
}

void tst_UpNextList::aCrowdedDayMakesAScreenfulAndSaysHowManyMore()
{
    QFETCH(int, timed);
    QFETCH(int, allDay);
    QFETCH(int, ticks);
    QFETCH(int, ordinary);
    QFETCH(int, rows);
    QFETCH(int, pills);
    QFETCH(QStringList, more);
    const QDateTime today(QDate(2026, 3, 9), QTime(0, 0), upNextZone);
    QScrollArea scroll;
    scroll.setWidgetResizable(true);
    auto *list = new UpNextList({});
    scroll.setWidget(list);
    scroll.resize(300, 800);
    scroll.show();
    QVERIFY(QTest::qWaitForWindowExposed(&scroll, tessel::test::mustComeMs));

    // The current time is 23:00 on the day before, so nothing has started yet, not even the tick
    // at midnight.
    list->setDays(crowdedDays(today, 1, timed, allDay, ticks, ordinary), today.addSecs(-3600));
    QTRY_VERIFY_WITH_TIMEOUT(!list->building(), 20000);
    QCOMPARE(list->rows().size(), rows);
    QCOMPARE(list->pills().size(), pills);
    QCOMPARE(moreTexts(*list), more);
    // No widget stands for what is left out: the rows and pills made are all the list holds.
    QCOMPARE(list->findChildren<SidebarRow *>().size(), rows);
    QCOMPARE(list->findChildren<SidebarPill *>().size(), pills);
    // Each day shows its first rows, in order.
    const QList<UpNext::Day> days = crowdedDays(today, 1, timed, allDay, ticks, ordinary);
    QStringList expected;
    for (const UpNext::Day &day : days)
        for (qsizetype i = 0; i < std::min<qsizetype>(day.timed.size(), UpNextList::dayRows); ++i)
            expected.append(day.timed[i].id);
    QStringList shown;
    for (const SidebarRow *row : list->rows())
        shown.append(row->occurrence().id);
    QCOMPARE(shown, expected);
}

void tst_UpNextList::moreShowsTheNextRowsWhereTheKeyboardIs()
{
    const QDateTime today(QDate(2026, 3, 9), QTime(0, 0), upNextZone);
    QScrollArea scroll;
    scroll.setWidgetResizable(true);
    QList<QString> opened;
    auto *list = new UpNextList([&opened](const Occurrence &o) { opened.append(o.id); });
    scroll.setWidget(list);
    scroll.resize(300, 800);
    scroll.show();
    QVERIFY(QTest::qWaitForWindowExposed(&scroll, tessel::test::mustComeMs));
    // Tomorrow: 96 ticks and 60 copies at 10:00, 156 rows in all.
    const QList<UpNext::Day> days = crowdedDays(today, 1, 60, 0, 96, 0);
    list->setDays(days, today.addSecs(-3600));
    QTRY_VERIFY_WITH_TIMEOUT(!list->building(), 20000);
    const auto dayIDs = [&days](int day, int count) {
        QStringList ids;
        for (int i = 0; i < count; ++i)
            ids.append(days[day].timed[i].id);
        return ids;
    };
    const auto rowIDs = [list](int from, int count) {
        QStringList ids;
        for (int i = from; i < from + count && i < list->rows().size(); ++i)
            ids.append(list->rows()[i]->occurrence().id);
        return ids;
    };

    // Tomorrow's line: Return shows the next 24 after the first 24, the focus on the first of them.
    MoreButton *more = list->moreButtons().at(1);
    // Index 1 is tomorrow's line, because every day has 96 ticks and so a line of its own, and
    // there are no all-day events to add one for pills.
    QCOMPARE(more->count(), 156 - UpNextList::dayRows);
    more->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(more->hasFocus());
    QTest::keyClick(more, Qt::Key_Return);
    QCOMPARE(rowIDs(UpNextList::dayRows, 2 * UpNextList::dayRows), dayIDs(1, 2 * UpNextList::dayRows));
    // Fourteen days at dayRows each, plus the one extra step just shown for tomorrow.
    QCOMPARE(list->findChildren<SidebarRow *>().size(), 15 * UpNextList::dayRows);
    QCOMPARE(more->count(), 156 - 2 * UpNextList::dayRows);
    // Today's rows take indexes 0 to dayRows - 1 and tomorrow's first step the next dayRows, so
    // the first new row stands at twice dayRows.
    SidebarRow *firstNew = list->rows().at(2 * UpNextList::dayRows);
    QCOMPARE(firstNew->occurrence().id, days[1].timed[UpNextList::dayRows].id);
    QTRY_VERIFY(firstNew->hasFocus());
    // Tab walks the new rows in order, then comes back to the line after them.
    const QList<QWidget *> walk = tabWalk(firstNew, UpNextList::dayRows + 1);
    QCOMPARE(walk.size(), UpNextList::dayRows + 1);
    for (int i = 0; i < UpNextList::dayRows; ++i)
        QCOMPARE(walk[i], list->rows().at(2 * UpNextList::dayRows + i));
    QCOMPARE(walk.last(), more);
    // Space opens the row.
    QTest::keyClick(firstNew, Qt::Key_Space);
    QCOMPARE(opened, QStringList{firstNew->occurrence().id});

    // Space shows more; a click the rest, and the line goes.
    more->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(more->hasFocus());
    QTest::keyClick(more, Qt::Key_Space);
    QCOMPARE(more->count(), 156 - 3 * UpNextList::dayRows);
    const int before = int(list->rows().size());
    // The loop clicks as often as it takes. The line may be deleted after the last click, so
    // contains() compares the pointer only and `more` is not used again afterwards.
    while (list->moreButtons().contains(more))
        QTest::mouseClick(more, Qt::LeftButton);
    QCOMPARE(list->rows().size(), before + 156 - 3 * UpNextList::dayRows);
    QCOMPARE(rowIDs(UpNextList::dayRows, 156), dayIDs(1, 156));
    QCOMPARE(list->moreButtons().size(), 13);
    // The other days still show their first rows only.
    QCOMPARE(list->findChildren<SidebarRow *>().size(), 156 + 13 * UpNextList::dayRows);
}

void tst_UpNextList::moreShowsTheNextPills()
{
    const QDateTime today(QDate(2026, 3, 9), QTime(0, 0), upNextZone);
    UpNextList list({});
    list.resize(300, 800);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list, tessel::test::mustComeMs));
    // All 20 all-day events are today's and nothing else exists, so there is a single line, at
    // index 0. The total suits dayPills: two steps must leave something over and the third must
    // finish it.
    const QList<UpNext::Day> days = crowdedDays(today, 0, 0, 20, 0, 0);
    list.setDays(days, today.addSecs(-3600));
    QTRY_VERIFY_WITH_TIMEOUT(!list.building(), 20000);
    QCOMPARE(list.pills().size(), UpNextList::dayPills);
    MoreButton *more = list.moreButtons().at(0);
    QCOMPARE(more->face().text, MoreButton::text(20 - UpNextList::dayPills));
    more->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(more->hasFocus());
    QTest::keyClick(more, Qt::Key_Return);
    QCOMPARE(list.pills().size(), 2 * UpNextList::dayPills);
    QTRY_VERIFY(list.pills().at(UpNextList::dayPills)->hasFocus());
    QCOMPARE(more->face().text, MoreButton::text(20 - 2 * UpNextList::dayPills));
    // The focus has moved to a new pill, but keyClick sends the key straight to the widget it is
    // given, so the line need not be focused again.
    QTest::keyClick(more, Qt::Key_Space);
    QStringList titlesShown;
    for (const SidebarPill *pill : list.pills())
        titlesShown.append(pill->occurrence().title);
    QStringList expected;
    for (const Occurrence &o : days[0].allDay)
        expected.append(o.title);
    QCOMPARE(titlesShown, expected);
    QVERIFY(list.moreButtons().isEmpty());
    // The last pills stand in the flow after the first, each inside the list's width.
    for (const SidebarPill *pill : list.pills())
        QTRY_VERIFY(pill->isVisible() && pill->geometry().right() < list.width());
}

void tst_UpNextList::aRebuildKeepsWhatADayShowed()
{
    const QDateTime today(QDate(2026, 3, 9), QTime(0, 0), upNextZone);
    UpNextList list({});
    list.resize(300, 800);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list, tessel::test::mustComeMs));
    list.setDays(crowdedDays(today, 1, 60, 0, 0, 2), today.addSecs(-3600));
    QTRY_VERIFY_WITH_TIMEOUT(!list.building(), 20000);
    // Tomorrow holds 2 meetings and 60 copies and is the only day over the limit, so index 0 is
    // its line. One press takes it from dayRows to twice that.
    QTest::mouseClick(list.moreButtons().at(0), Qt::LeftButton);
    QCOMPARE(list.rows().size(), 13 * 2 + 2 * UpNextList::dayRows);
    // A new list (three ordinary meetings a day) keeps tomorrow's rows shown as far as the press took them.
    list.setDays(crowdedDays(today, 1, 60, 0, 0, 3), today.addSecs(-3600));
    QTRY_VERIFY_WITH_TIMEOUT(!list.building(), 20000);
    QCOMPARE(list.rows().size(), 13 * 3 + 2 * UpNextList::dayRows);
    // Tomorrow now has 3 + 60 = 63 events. Had the rebuild forgotten the press, the line would
    // count from one step and not two.
    QCOMPARE(moreTexts(list), QStringList{MoreButton::text(63 - 2 * UpNextList::dayRows)});
}

// The test class is declared in a .cpp file with Q_OBJECT, so its generated .moc has to be
// included at the end.
QTEST_MAIN(tst_UpNextList)
#include "tst_UpNextList.moc"
