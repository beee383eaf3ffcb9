/*
 * Runs a whole home window over a calendar folder written for the test and checks that a series
 * too frequent to show in full says how many starts were left out. writeBusyHome() writes the
 * events, HomeWorld makes the store, and everyViewSaysIt() opens one view or card per data row.
 * What it shows is turned into lines such as "Wed Pulse 00:00|+86,394 more this day" and compared
 * with the row's list. The grid and board helpers also match spoken names with visible text and
 * return a mismatch as a line, so that it appears in the failed comparison.
 */
#include "calendar/detail/EventCardContent.h"
#include "calendar/detail/EventDetailView.h"
#include "calendar/grids/DayColumn.h"
#include "calendar/grids/EventBlock.h"
#include "calendar/grids/EventPopover.h"
#include "calendar/grids/LandscapeGrid.h"
#include "calendar/grids/MonthBoard.h"
#include "calendar/home/AgendaList.h"
#include "calendar/home/EventRow.h"
#include "calendar/home/HomeView.h"
#include "calendar/home/HomeWindow.h"
#include "calendar/home/HomeWorld.h"
#include "calendar/home/WideLayout.h"
#include "calendar/home/WideMain.h"
#include "calendar/menus/CMPopover.h"
#include "calendar/shell/SidebarRow.h"
#include "calendar/shell/UpNextList.h"
#include "calendar/shell/WideSidebar.h"
#include "support/ShotFolder.h"
#include "support/VdirFixture.h"

#include <QAccessible>
#include <QTest>

using namespace tessel;
using namespace tessel::calendar;
using test::berlin;
using test::HomeWorld;

namespace {
// The first, the one whole and the last day of "Pulse". Views that are read for a single day are
// read for Wednesday.
const QDate busyTuesday(2026, 3, 10);
const QDate busyWednesday(2026, 3, 11);
const QDate busyThursday(2026, 3, 12);

// Beside ordinary events, two series that start more often in a day than the calendar shows: "Pulse"
// every second in Berlin time from Tuesday 09:00 until Thursday 13:00, and "Tick" every minute in UTC,
// whose days begin at 01:00 in Berlin.
void writeBusyHome(const HomeWorld &world)
{
    const QString work = HomeWorld::root() + QStringLiteral("ann.lee@example.com/work/");
    // `lines` goes in unchanged right before END:VEVENT, so it must end in CRLF. A failed QVERIFY
    // leaves only this lambda: the test counts as failed, but the other files are still written.
    const auto file = [&](const char *uid, const char *title, const QByteArray &lines) {
        QVERIFY(test::VdirFixture::write(
            work + QString::fromLatin1(uid) + QStringLiteral(".ics"),
            "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Busy Test//EN\r\nBEGIN:VEVENT\r\nUID:" +
                QByteArray(uid) + "\r\nDTSTAMP:20260101T000000Z\r\nSUMMARY:" + QByteArray(title) + "\r\n" +
                lines + "END:VEVENT\r\nEND:VCALENDAR\r\n"));
    };
    // UNTIL is in UTC, an hour behind Berlin on these dates: 12:00Z is 13:00 there, and that last
    // second is itself a start. Each instance lasts 15 minutes, so up to 900 of them overlap.
    file("pulse", "Pulse",
         "DTSTART;TZID=Europe/Berlin:20260310T090000\r\nDTEND;TZID=Europe/Berlin:20260310T091500\r\n"
         "RRULE:FREQ=SECONDLY;UNTIL=20260312T120000Z\r\n");
    // Midnight UTC is 01:00 in Berlin, so a day of this series and a day column of the calendar do
    // not line up.
    file("tick", "Tick", "DTSTART:20260309T000000Z\r\nDURATION:PT10M\r\nRRULE:FREQ=MINUTELY\r\n");
    file("weekly", "Weekly sync",
         "DTSTART;TZID=Europe/Berlin:20260304T153000\r\nDURATION:PT45M\r\nRRULE:FREQ=WEEKLY\r\n");
    // A minutely rule with few starts: every 30 minutes within the hours 16 and 17 gives 16:00,
    // 16:30, 17:00 and 17:30. It must stay unmarked, which shows that the number of starts matters
    // and not the frequency word.
    file("checkin", "Check-in",
         "DTSTART;TZID=Europe/Berlin:20260301T163000\r\nDURATION:PT15M\r\n"
         "RRULE:FREQ=MINUTELY;INTERVAL=30;BYHOUR=16,17\r\n");
    // Single events on the one day that Pulse fills completely; they must carry no note about
    // further starts.
    world.write({QStringLiteral("standup"), QStringLiteral("Standup"), berlin(2026, 3, 11, 9, 20),
                 berlin(2026, 3, 11, 9, 50)});
    world.write({QStringLiteral("lunch"), QStringLiteral("Lunch"), berlin(2026, 3, 11, 12, 20),
                 berlin(2026, 3, 11, 13, 20)});
}

// "Pulse 09:00" for an occurrence: its title and its start on this computer's clock.
QString busyWhat(const Occurrence &o)
{
    // The expected texts hold Berlin hours, so the local time of the process has to agree with
    // Berlin on these days.
    return o.title + QLatin1Char(' ') + o.start.toLocalTime().time().toString(u"HH:mm");
}

// The day is passed in because it names the column or cell where the view put the instance,
// instead of being worked out from its start.
QString busyOn(const QDate &day, const Occurrence &o)
{
    return day.toString(u"ddd ") + busyWhat(o);
}

// What the week or day grid's blocks of `days` say of starts left out, checking that a screen reader
// hears the same and that no other block says anything of them.
QStringList gridSays(LandscapeGrid &grid, const QList<QDate> &days)
{
    grid.prepareNow();
    QStringList says;
    for (const QDate &day : days) {
        DayColumn *column = grid.column(day);
        // Trouble is returned as text because QVERIFY does not fit a function that returns a
        // value. It also lets QTRY_COMPARE call again until the column is there.
        if (!column) return {QStringLiteral("no column for ") + day.toString(Qt::ISODate)};
        for (EventBlock *block : column->blocks()) {
            const QString text = block->unshownText();
            const bool spoken = block->accessibleName().contains(QStringLiteral("more times this day"));
            // Catches a block that speaks of more starts without showing the text, one that shows
            // the text without speaking of it, and a tooltip that does not end with the shown
            // text.
            if (spoken != !text.isEmpty() || (!text.isEmpty() && !block->toolTip().endsWith(text)))
                return {QStringLiteral("the spoken name or the tooltip differ for ") +
                        busyWhat(block->occurrence())};
            if (!text.isEmpty()) says.append(busyOn(day, block->occurrence()) + QLatin1Char('|') + text);
        }
    }
    // Sorting makes the result independent of block order. It goes by the text, so Thu comes
    // before Tue and Wed in the expected lists.
    says.sort();
    return says;
}

// `lines` and `unshown` of a cell run in parallel: entry k of one belongs to entry k of the other.
// The board gives bare counts, so the text is put together here, with QLocale adding the thousands
// separator, as in 86,394.
QStringList boardSays(MonthBoard &board, const QDate &day)
{
    QStringList says;
    for (const MonthBoard::RowView &row : board.rows())
        for (const MonthBoard::CellView &cell : row.cells) {
            if (cell.day != day) continue;
            for (qsizetype k = 0; k < cell.lines.size(); ++k)
                if (cell.unshown[k] > 0)
                    says.append(busyOn(day, cell.lines[k]) + QStringLiteral("|+") +
                                QLocale().toString(cell.unshown[k]) + QStringLiteral(" more this day"));
        }
    // A screen reader hears each of them on its line.
    qsizetype spoken = 0;
    for (const MonthBoard::Hit &hit : board.hits())
        if (hit.day == day && hit.name.contains(QStringLiteral("more times this day"))) ++spoken;
    // Only the numbers are compared: as many names must speak of further starts as there are lines
    // with a count.
    if (spoken != says.size())
        return {QStringLiteral("%1 lines spoken for %2 shown").arg(spoken).arg(says.size())};
    says.sort();
    return says;
}

// The fact lines of the cards that say how often a series starts in a day.
QStringList cardSays(const EventDetailView *card)
{
    // A null card, such as a failed qobject_cast gives, becomes a line that no expected list
    // holds, so the comparison fails instead of the process.
    if (!card || !card->content()) return {QStringLiteral("no card")};
    QStringList says;
    // A card without such a fact gives an empty list, which is what the ordinary events must do.
    for (const QString &fact : card->content()->factTexts())
        if (fact.contains(QStringLiteral("this day")))
            says.append(busyWhat(card->occurrence()) + QLatin1Char('|') + fact);
    return says;
}
} // namespace

// A series that starts more often in a day than the calendar shows says, once a day in every view
// that shows its instances, how many more starts that day holds; its card says how often it starts
// that day; ordinary events, repeating or not, say nothing of the kind.
class tst_BusySeriesDays : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { HomeWorld::setUpProcess(); }
    // Qt Test calls this after each data row, failed or not, so launch arguments set during one
    // row do not reach the next.
    void cleanup() { HomeView::setLaunchArgumentsForTests(std::nullopt); }
    void everyViewSaysIt_data();
    void everyViewSaysIt();
};

void tst_BusySeriesDays::everyViewSaysIt_data()
{
    QTest::addColumn<QString>("view");
    QTest::addColumn<QStringList>("says");
    // The number is the day's starts less those shown, one for each block of four hours. Wednesday
    // has 86,400 - 6 = 86,394, Tick 1,440 - 6 = 1,434. Tuesday has 54,000 starts with 09, 12, 16
    // and 20 o'clock shown, so 53,996 are left. Thursday has 46,801 with 00, 04, 08 and 12 shown,
    // so 46,797 are left.
    const QString pulseWed = QStringLiteral("|+86,394 more this day");
    const QString tickDay = QStringLiteral("|+1,434 more this day");
    // Pulse starts 15 hours of seconds on Tuesday, 24 on Wednesday and 13 hours and a second on
    // Thursday; Tick's UTC days hold 1,440 minutes, told on each Berlin day's first instance of its
    // own day, at 01:00.
    QTest::addRow("week grid") << QStringLiteral("week")
                               << QStringList{QStringLiteral("Thu Pulse 00:00|+46,797 more this day"),
                                              QStringLiteral("Thu Tick 01:00") + tickDay,
                                              QStringLiteral("Tue Pulse 09:00|+53,996 more this day"),
                                              QStringLiteral("Tue Tick 01:00") + tickDay,
                                              QStringLiteral("Wed Pulse 00:00") + pulseWed,
                                              QStringLiteral("Wed Tick 01:00") + tickDay};
    QTest::addRow("day grid") << QStringLiteral("day")
                              << QStringList{QStringLiteral("Wed Pulse 00:00") + pulseWed,
                                             QStringLiteral("Wed Tick 01:00") + tickDay};
    QTest::addRow("month board") << QStringLiteral("month")
                                 << QStringList{QStringLiteral("Wed Pulse 00:00") + pulseWed,
                                                QStringLiteral("Wed Tick 01:00") + tickDay};
    // After 10:30 today the list holds what is still to come.
    QTest::addRow("sidebar's up-next list") << QStringLiteral("upNext")
                                            << QStringList{QStringLiteral("Wed Pulse 12:00") + pulseWed,
                                                           QStringLiteral("Wed Tick 13:00") + tickDay};
    QTest::addRow("agenda") << QStringLiteral("agenda")
                            << QStringList{QStringLiteral("Wed Pulse 00:00") + pulseWed,
                                           QStringLiteral("Wed Tick 01:00") + tickDay};
    // Any instance's card, the first of its day or not.
    const QString firstOfEachBlock = QStringLiteral(" this day; only the first of each four hours shows");
    // A card gives the day's total, 86,400 or 1,440, where the views give the remainder. Facts in
    // the grid's card have "repeat|" before the text, those in the agenda's card do not.
    QTest::addRow("the grid's card")
        << QStringLiteral("gridCard")
        << QStringList{QStringLiteral("Pulse 16:00|repeat|Repeats 86,400 times") + firstOfEachBlock,
                       QStringLiteral("Tick 13:00|repeat|Repeats 1,440 times") + firstOfEachBlock};
    QTest::addRow("the agenda's card")
        << QStringLiteral("agendaCard")
        << QStringList{QStringLiteral("Pulse 16:00|Repeats 86,400 times") + firstOfEachBlock,
                       QStringLiteral("Tick 13:00|Repeats 1,440 times") + firstOfEachBlock};
}

void tst_BusySeriesDays::everyViewSaysIt()
{
    QFETCH(QString, view);
    QFETCH(QStringList, says);
    HomeWorld world;
    writeBusyHome(world);
    CalendarStore &store = world.makeStore();
    // Matches both "agenda" and "agendaCard", which use the agenda list in the narrow window; the
    // other views are reached through home.wide() in the large one.
    const bool portrait = view.startsWith(QStringLiteral("agenda"));
    test::HomeWindow home(store, portrait ? QSize(600, 900) : QSize(1280, 1600));
    QVERIFY(QTest::qWaitForWindowExposed(&home.window, tessel::test::mustComeMs));
    // What the wanted instances of Wednesday are: each series at 14:00 and the ordinary events.
    const auto wednesday = [&](const QString &title, int hour) -> std::optional<Occurrence> {
        // Returns the first match in the store's order. Check-in starts twice in hour 16, at 16:00
        // and 16:30, and either will do, since neither card may mention a count.
        for (const Occurrence &o : store.occurrences())
            if (o.title == title && o.start.toLocalTime().date() == busyWednesday &&
                o.start.toLocalTime().time().hour() == hour)
                return o;
        return std::nullopt;
    };
    // Pulse shows the first second of each four hours of Berlin's clock, Tick the first minute of
    // each four hours of UTC's.
    const QList<std::pair<QString, int>> opened{{QStringLiteral("Pulse"), 16},
                                                {QStringLiteral("Tick"), 13},
                                                {QStringLiteral("Standup"), 9},
                                                {QStringLiteral("Weekly sync"), 15},
                                                {QStringLiteral("Check-in"), 16}};
    // For the cards this is filled in the order of `opened` and not sorted: the three ordinary
    // events must add nothing, which leaves Pulse and then Tick, as the data rows list them.
    QStringList got;
    // For a person to look at (kept when TESSEL_SHOT_DIR is set).
    const test::ShotFolder shots(QStringLiteral("tst_BusySeriesDays"));
    const auto shoot = [&] { home.window.grab().save(shots.file(view + QStringLiteral(".png"))); };
    if (view == QLatin1String("week") || view == QLatin1String("day") || view == QLatin1String("gridCard")) {
        // The grid's card is checked in the week view, so "day" is the one name passed on as it
        // is.
        home.state().setWideView(view == QLatin1String("day") ? view : QStringLiteral("week"));
        LandscapeGrid *grid = home.wide().main()->grid();
        QVERIFY(grid);
        if (view != QLatin1String("gridCard")) {
            const QList<QDate> days = view == QLatin1String("day")
                                          ? QList<QDate>{busyWednesday}
                                          : QList<QDate>{busyTuesday, busyWednesday, busyThursday};
            // gridSays() is called anew on each try, so the events may reach the grid some time
            // after the window is shown.
            QTRY_COMPARE(gridSays(*grid, days), says);
            shoot();
        } else {
            QTRY_VERIFY(!gridSays(*grid, {busyWednesday}).isEmpty());
            for (const auto &[title, hour] : opened) {
                const std::optional<Occurrence> o = wednesday(title, hour);
                QVERIFY2(o, qPrintable(title));
                EventBlock *block = grid->column(busyWednesday)->block(o->id);
                QVERIFY2(block, qPrintable(title));
                QTest::mouseClick(block, Qt::LeftButton, {}, QPoint(4, 4));
                QVERIFY(grid->popover()->isShown());
                // Popover content of another type casts to null, which cardSays() reports as "no
                // card".
                got += cardSays(qobject_cast<EventDetailView *>(grid->popover()->content()));
                if (title == QLatin1String("Pulse"))
                    grid->popover()->popup()->grab().save(shots.file(view + QStringLiteral(".png")));
                // Closed before the next click, so that isShown() then speaks of the new popover
                // and not of this one.
                grid->closePopover();
            }
            QCOMPARE(got, says);
        }
    } else if (view == QLatin1String("month")) {
        home.state().setWideView(view);
        MonthBoard *board = home.wide().main()->board();
        QVERIFY(board);
        QTRY_COMPARE(boardSays(*board, busyWednesday), says);
        shoot();
    } else if (view == QLatin1String("upNext")) {
        // The list leaves out what is over, so the note moves to Pulse at 12:00 and Tick at 13:00.
        // The number still covers the whole day: it is the same 86,394 and 1,434 as in the grid.
        home.state().setWideView(QStringLiteral("week"));
        WideSidebar *side = home.wide().sidebar();
        QVERIFY(side && side->upNext());
        const auto listSays = [&] {
            QStringList list;
            for (SidebarRow *row : side->upNext()->rows()) {
                const bool spoken = row->accessibleName().contains(QStringLiteral("more times this day"));
                // Rows of other days are checked for matching speech too, but only Wednesday's go
                // into the list.
                if (spoken != !row->unshownText().isEmpty())
                    return QStringList{QStringLiteral("spoken differs")};
                const QDate day = row->occurrence().start.toLocalTime().date();
                if (day == busyWednesday && !row->unshownText().isEmpty())
                    list.append(busyOn(day, row->occurrence()) + QLatin1Char('|') + row->unshownText());
            }
            list.sort();
            return list;
        };
        QTRY_COMPARE(listSays(), says);
        shoot();
    } else {
        AgendaList *agenda = home.home->agenda();
        QVERIFY(agenda);
        // The row of an occurrence as the person meets it: scrolled into view.
        const auto rowOf = [&](const QString &id) -> EventRow * {
            agenda->scrollTo(id, QPointF(0.5, 0.5), false);
            // The row's widget may not exist right after the scroll, so this waits for it and
            // gives null if it does not come in time.
            if (!QTest::qWaitFor([&] { return qobject_cast<EventRow *>(agenda->rowWidget(id)); },
                                 tessel::test::mustComeMs))
                return nullptr;
            return qobject_cast<EventRow *>(agenda->rowWidget(id));
        };
        if (view == QLatin1String("agenda")) {
            // Reads the list's items and not its widgets, as a row out of view may have none. Only
            // the number of marked rows is awaited here; the texts are read from the widgets
            // below.
            const auto listSays = [&] {
                QStringList list;
                for (const AgendaList::Item &item : agenda->rows())
                    if (item.kind == AgendaList::Item::Kind::event && item.unshown > 0 &&
                        item.occurrence().start.toLocalTime().date() == busyWednesday)
                        list.append(busyOn(busyWednesday, item.occurrence()));
                return list;
            };
            QTRY_COMPARE(listSays().size(), says.size());
            for (const AgendaList::Item &item : agenda->rows()) {
                if (item.kind != AgendaList::Item::Kind::event ||
                    item.occurrence().start.toLocalTime().date() != busyWednesday)
                    continue;
                // Of the series' other rows, those at 16:00 stand for the rest.
                const bool series = item.occurrence().title == QLatin1String("Pulse") ||
                                    item.occurrence().title == QLatin1String("Tick");
                // Pulse has rows at 00, 04, 08, 12, 16 and 20 o'clock. The note belongs on the
                // first, and the 16:00 row is visited as well, to show that a later row of the
                // same day says nothing. Scrolling to the others would add time but no new case.
                if (series && item.unshown <= 0 && item.occurrence().start.toLocalTime().time().hour() != 16)
                    continue;
                EventRow *row = rowOf(item.id);
                QVERIFY2(row, qPrintable(busyWhat(item.occurrence())));
                const bool spoken = row->accessibleName().contains(QStringLiteral("more times this day"));
                // Holds for marked and unmarked rows alike, so an ordinary event that spoke of
                // more starts would fail here even though it adds nothing to `got`.
                QCOMPARE(spoken, !row->look().unshown.isEmpty());
                if (!row->look().unshown.isEmpty()) {
                    got.append(busyOn(busyWednesday, item.occurrence()) + QLatin1Char('|') +
                               row->look().unshown);
                    // One picture is enough, taken while the first marked row is scrolled into
                    // view.
                    if (got.size() == 1) shoot();
                }
            }
            got.sort();
            QCOMPARE(got, says);
            // Ends the "agenda" case; the loop below is for "agendaCard".
            return;
        }
        for (const auto &[title, hour] : opened) {
            const std::optional<Occurrence> o = wednesday(title, hour);
            QVERIFY2(o, qPrintable(title));
            EventRow *row = rowOf(o->id);
            QVERIFY2(row, qPrintable(title));
            // The card is opened from the keyboard here, where the grid's card is opened with the
            // mouse.
            QTest::keyClick(row, Qt::Key_Return);
            QTRY_VERIFY(home.window.findChild<EventDetailView *>());
            auto *card = home.window.findChild<EventDetailView *>();
            got += cardSays(card);
            if (title == QLatin1String("Pulse")) shoot();
            // findChild() would find a card that is still closing, so the old one has to be gone
            // before the next row is opened; otherwise its facts could be read a second time.
            card->dismiss();
            QTRY_VERIFY(!home.window.findChild<EventDetailView *>());
        }
        QCOMPARE(got, says);
    }
}

// Defines main(), so this test is a program of its own and shares no process state with other
// tests.
QTEST_MAIN(tst_BusySeriesDays)
#include "tst_BusySeriesDays.moc"
