/*
 * Builds single widgets of the menu bar panel from hand-made days, events and a fixed current
 * time, then reads back their texts, buttons, geometry and painted pixels. A `_data` slot fills a
 * table of inputs and expected results, and the slot of the same name without the suffix runs once
 * for each row of it. Accessors can be read right after construction, but geometry and visibility
 * are read after the card has been sized, shown and exposed. Appearance, call records and action
 * hooks are shared by the whole process, so the tests that depend on them set or clear them before
 * building the widget.
 */
#include "calendar/alerts/NotificationRouter.h"
#include "calendar/alerts/PanelOpen.h"
#include "kits/diagnostics/Stats.h"
#include "menubar/alerts/AlertController.h"
#include "menubar/feed/CalendarFeed.h"
#include "menubar/kit/EventRow.h"
#include "menubar/kit/GoldButton.h"
#include "menubar/kit/PressStyle.h"
#include "menubar/kit/Theme.h"
#include "menubar/panel/DayAgenda.h"
#include "menubar/panel/MonthCard.h"
#include "menubar/panel/MonthGridModel.h"
#include "menubar/panel/NextMeetingCard.h"
#include "menubar/panel/NextRow.h"
#include "menubar/panel/PanelActions.h"
#include "menubar/panel/PanelButton.h"
#include "menubar/panel/PanelFooter.h"
#include "menubar/panel/PanelView.h"
#include "menubar/panel/QuickAddRow.h"
#include "menubar/panel/TimelineCard.h"
#include "menubar/panel/WeekStrip.h"
#include "menubar/panel/WorldClockStrip.h"
#include "menubar/presence/AppPresence.h"
#include "menubar/presence/AppState.h"
#include "menubar/quickentry/QuickEntry.h"
#include "menubar/settings/SettingsWindow.h"
#include "platform/Appearance.h"
#include "platform/CallLog.h"
#include "platform/Defaults.h"
#include "support/ClockWorld.h"
#include "support/PanelTestKit.h"
#include "support/ShotFolder.h"
#include "support/TempHome.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace tessel;
using namespace tessel::menubar;

using test::at;
using test::click;
using test::ev;

// The panel's cards on their own: the month card's pixels, the world clock tiles, the footer's
// hover and buttons, the agenda's limits and sentences, the timeline's lines and now marker.
class tst_PanelCards : public QObject
{
    Q_OBJECT
private slots:
    // Runs once, before the first test. The expected texts below depend on a fixed local time zone
    // and clock style: "14 hours ahead", "9 AM".
    void initTestCase() { test::pinClockWorld(); }
    // Qt Test calls this before every test function and again before each data row, so a row
    // doesn't start from the panel state the row before it left.
    void init() { test::resetPanelTest(); }
    void monthCardCellLooks();
    void quickAddOutlineFollowsThePointer();
    void worldStrip();
    void footerHover();
    // Qt Test pairs a `_data` slot with its test by name alone. Rename both together, or the test
    // runs without its table and QFETCH fails.
    void footerActions_data();
    void footerActions();
    void agenda_data();
    void agenda();
    void agendaEmpty();
    void timelineLinesAndMarker();
    void timelineBlockTimes_data();
    void timelineBlockTimes();
    void timelineAllDayAndJoin();
    void timelineCrowdAtOneTime_data();
    void timelineCrowdAtOneTime();
    void timelineCrowdedBlocksKeepTheirTitles_data();
    void timelineCrowdedBlocksKeepTheirTitles();
    void weekStripShowsThreeDots();
    void timelineJoinFitsItsBlock_data();
    void timelineJoinFitsItsBlock();
    void timelineRowsReachTheLastBlock_data();
    void timelineRowsReachTheLastBlock();
    void timelineBackToBackTitlesStayApart_data();
    void timelineBackToBackTitlesStayApart();
    void focusRingInTheAccent_data();
    void focusRingInTheAccent();
};

// Samples single pixels of a grabbed month card. The colours it compares with come from Theme at
// the moment of the check, so the appearance override has to stay in place from painting until the
// last comparison.
void tst_PanelCards::monthCardCellLooks()
{
    test::TempHome home;
    Appearance::shared().setOverride(false);
    const QDateTime now = at(2026, 12, 10, 9, 0);
    // Dots are keyed by the day's midnight in milliseconds since the epoch. A key taken at another
    // hour would belong to no cell.
    PanelModel::Dots dots;
    dots.insert(at(2026, 12, 10).toMSecsSinceEpoch(), QStringList{"#FF0000"});
    dots.insert(at(2026, 12, 17).toMSecsSinceEpoch(), QStringList{"not a colour"});
    dots.insert(at(2026, 12, 18).toMSecsSinceEpoch(), QStringList{"#00AA00"});
    MonthCard card(
        at(2026, 12, 1), at(2026, 12, 10), dots, now, [](const QDateTime &) {}, [](const QDateTime &) {});
    // The card has no parent layout to size it, so the test gives it a width and takes the height
    // from its own hint.
    card.resize(352, card.sizeHint().height());
    card.show();
    // One picture serves all the checks. Its `pixel()` counts device pixels while the cell
    // rectangles are in widget coordinates, so the two agree at a device pixel ratio of 1.
    const QImage image = card.grab().toImage();
    // `cells()` and `cellDays()` run in parallel, so a day's index finds its button. The day must
    // be in the grid: `indexOf` gives -1 otherwise, which `at()` does not accept. The position is
    // mapped to the card because a cell's own position is relative to its parent.
    const auto cellOf = [&](const QDateTime &day) {
        PanelButton *cell = card.cells().at(card.cellDays().indexOf(day));
        return QRect(cell->mapTo(&card, QPoint(0, 0)), cell->size());
    };
    // Samples the middle column, six rows above the cell's last row. As `bottom()` is top + height
    // - 1, a cell 40 high with its top at 100 has its bottom at 139 and is sampled at 133. The
    // middle column meets a dot because each day here has just one, and it sits centred.
    const auto dotColour = [&](const QDateTime &day) {
        const QRect r = cellOf(day);
        return QColor(image.pixel(r.center().x(), r.bottom() - 4 - 2));
    };
    // Today: filled, its dot never drawn (the fill shows where the dot would be).
    QCOMPARE(dotColour(at(2026, 12, 10)).rgb(), Theme::todayFill().rgb());
    // A colour text that does not parse is drawn in the accent colour.
    QCOMPARE(dotColour(at(2026, 12, 17)).rgb(), Theme::accent().rgb());
    // A colour that is neither the accent nor today's fill shows that the sampled point really
    // lies on the dot and that the given colour reaches it.
    QCOMPARE(dotColour(at(2026, 12, 18)).rgb(), QColor(0x00, 0xAA, 0x00).rgb());
    // Today is picked but carries no accent outline at its edge.
    const QRect today = cellOf(at(2026, 12, 10));
    // The middle of the cell's topmost row is where an outline would show. Finding the plain fill
    // there means that none was drawn over it.
    QCOMPARE(QColor(image.pixel(today.center().x(), today.top())).rgb(), Theme::todayFill().rgb());
    Appearance::shared().setOverride(std::nullopt);
}

// Four clocks are one more than a row of tiles holds, so the last one shows where the grid wraps.
void tst_PanelCards::worldStrip()
{
    test::TempHome home;
    const QList<WorldClock> clocks{{"London", "Europe/London"},
                                   {"Paris", "Europe/Paris"},
                                   {"Tokyo", "Asia/Tokyo"},
                                   {"Lima", "America/Lima"}};
    const QDateTime now = at(2026, 12, 10, 9, 0);
    WorldClockStrip strip(clocks, now);
    strip.resize(352, strip.sizeHint().height());
    QCOMPARE(strip.tiles().size(), 4);
    auto *grid = strip.findChild<QGridLayout *>();
    QVERIFY(grid);
    // `getItemPosition` answers through these four. The spans are needed for the call but not
    // checked; the -1 values would show up if nothing had been written.
    int row = -1, column = -1, rs = 0, cs = 0;
    // The layout's item index says nothing about placement, so row and column are asked for. With
    // three tiles to a row the tile at index 3 lands at row 3 / 3 = 1, column 3 % 3 = 0.
    grid->getItemPosition(grid->indexOf(strip.tiles().at(3)), &row, &column, &rs, &cs);
    QCOMPARE(row, 1);
    QCOMPARE(column, 0);
    QCOMPARE(strip.tiles().at(0)->toolTip(), clocks.at(0).offsetText(now));
    // Tokyo is at UTC+9, so 14 hours ahead puts the pinned local zone at UTC-5: 9:00 here is 23:00
    // there on the same day.
    QCOMPARE(strip.tiles().at(2)->toolTip(), QStringLiteral("14 hours ahead"));
}

// Sends enter and leave events straight to the buttons, so neither a shown window nor a real
// pointer is needed. The footer keeps one hovered key for all its buttons, which makes the order
// of the events matter.
void tst_PanelCards::footerHover()
{
    PanelFooter footer([] {}, false, [] {});
    PanelButton *open = footer.button(QStringLiteral("Open Tessel Calendar"));
    PanelButton *feedback = footer.button(QStringLiteral("Feedback"));
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(open, &enter);
    QVERIFY(footer.washed(QStringLiteral("Open Tessel Calendar")));
    // The new button is entered before the old one is left.
    QCoreApplication::sendEvent(feedback, &enter);
    // This leave comes from a button that is no longer the hovered one. It must clear the hover
    // only if the key is still its own; clearing it regardless would take the wash off Feedback
    // while the pointer is on it.
    QCoreApplication::sendEvent(open, &leave);
    QVERIFY(footer.washed(QStringLiteral("Feedback")));
    QVERIFY(!footer.washed(QStringLiteral("Open Tessel Calendar")));
    QCoreApplication::sendEvent(feedback, &leave);
    QVERIFY(!footer.hover().has_value());
    QCOMPARE(PanelFooter::versionLine(),
             QStringLiteral("Tessel Calendar ") + QCoreApplication::applicationVersion());
}

// Each row names a button, the text its action leaves in one of the two records, and whether the
// footer's close callback runs. Quit is the one row that doesn't close the panel.
void tst_PanelCards::footerActions_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("after"); // what ran after the close (or without one)
    QTest::addColumn<bool>("closes");
    QTest::addRow("Open Tessel Calendar") << "Open Tessel Calendar"
                                          << "openMainWindow" << true;
    QTest::addRow("Feedback") << "Feedback"
                              << "TesselCalendarFeedback.open" << true;
    QTest::addRow("gear") << "gear"
                          << "settings.open" << true;
    QTest::addRow("Quit") << "Quit"
                          << "quit" << false;
}

// Clicks one footer button and checks both that its action ran and that the panel was closed
// before it. The order is caught inside the close callback, because after the click both have
// already happened.
void tst_PanelCards::footerActions()
{
    QFETCH(QString, key);
    QFETCH(QString, after);
    QFETCH(bool, closes);
    test::TempHome home;
    // `happened` looks for the text anywhere in either record, so a line left by earlier code
    // would pass for this click. Both are emptied before the footer is built.
    Stats::clearRecorded();
    CallLog::clear();
    // The hooks for the main window and for quitting note their own text and do nothing else, so
    // the click neither opens a window nor ends the test program. The texts for Feedback and the
    // gear are written by the code those buttons run.
    AppPresence::shared().openMainWindow = [] { CallLog::note(QStringLiteral("openMainWindow")); };
    PanelActions::quitAction() = [] { CallLog::note(QStringLiteral("quit")); };
    PanelActions::settingsOpener() = [] { SettingsWindow::shared().show(); };
    const auto happened = [after] {
        return CallLog::lines().contains(after) || Stats::recorded().contains(after);
    };
    int closed = 0;
    bool closedFirst = false;
    PanelFooter footer(
        [&] {
            ++closed;
            // Asks at the moment of closing whether the action has run yet. It becomes true when
            // closing comes first; were the action to run first, `happened()` would already find
            // its text here and this would stay false.
            closedFirst = !happened();
        },
        false, [] {});
    footer.show();
    click(footer.button(key));
    QVERIFY2(happened(),
             qPrintable(CallLog::lines().join(',') + QLatin1Char(';') + Stats::recorded().join(',')));
    QCOMPARE(closed, closes ? 1 : 0);
    // Quit never calls the close callback, so `closedFirst` keeps its starting value there and
    // says nothing about order.
    if (closes) QVERIFY(closedFirst);
    AppPresence::shared().openMainWindow = nullptr;
}

// The agenda shows up to six timed rows and three all-day titles. Timed events past the sixth are
// counted in the button below: 7 give "1 more", 10 give "4 more". The fourth all-day event is left
// out without being counted, so that row expects no button text.
void tst_PanelCards::agenda_data()
{
    QTest::addColumn<int>("timed");
    QTest::addColumn<int>("allDay");
    QTest::addColumn<int>("rows");
    // True when the last row shown is also the end of the list and so has no divider under it.
    // With a "more" button following, the sixth row keeps its divider.
    QTest::addColumn<bool>("lastMarked");
    QTest::addColumn<QString>("more");
    QTest::addColumn<int>("allDayRows");
    QTest::addRow("6 timed") << 6 << 0 << 6 << true << "" << 0;
    QTest::addRow("7 timed") << 7 << 0 << 6 << false << "1 more in Tessel Calendar" << 0;
    QTest::addRow("10 timed") << 10 << 0 << 6 << false << "4 more in Tessel Calendar" << 0;
    QTest::addRow("4 all-day") << 1 << 4 << 1 << true << "" << 3;
}

// Builds one day's lists from the row's counts. Each row has at least one timed event, which
// `rows().last()` needs.
void tst_PanelCards::agenda()
{
    QFETCH(int, timed);
    QFETCH(int, allDay);
    QFETCH(int, rows);
    QFETCH(bool, lastMarked);
    QFETCH(QString, more);
    QFETCH(int, allDayRows);
    test::TempHome home;
    const QDateTime day = at(2026, 12, 11);
    PanelModel::DayLists lists;
    // Half-hour events on successive hours from 8:00, so none overlap: with ten of them the last
    // starts at 3600 * 17 seconds, that is 17:00.
    for (int i = 0; i < timed; ++i)
        lists.timed.append(
            ev(QString::number(i), day.addSecs(3600 * (8 + i)), day.addSecs(3600 * (8 + i) + 1800)));
    for (int i = 0; i < allDay; ++i)
        lists.allDay.append(ev(QStringLiteral("d%1").arg(i), day, day.addDays(1), true));
    // The current time is on the day before, so no event of this day has begun or ended and the
    // limits alone decide what is shown.
    DayAgenda agenda(day, lists, at(2026, 12, 10, 9), [] {});
    QCOMPARE(agenda.rows().size(), rows);
    QCOMPARE(!agenda.rows().last()->hasDivider(), lastMarked);
    // Without a button the text counts as empty, which lets one column cover both "no button" and
    // the button's wording.
    QCOMPARE(agenda.moreButton() ? agenda.moreButton()->text() : QString(), more);
    QCOMPARE(agenda.allDayTitles().size(), allDayRows);
}

// The empty sentence differs between the two cases: today holding only an all-day event says that
// nothing else is on, while another day with no events at all says that the calendar is empty. An
// all-day event alone does not stop the sentence from showing.
void tst_PanelCards::agendaEmpty()
{
    test::TempHome home;
    const QDateTime now = at(2026, 12, 10, 15);
    PanelModel::DayLists onlyAllDay;
    onlyAllDay.allDay.append(ev("holiday", at(2026, 12, 10), at(2026, 12, 11), true));
    QCOMPARE(DayAgenda(at(2026, 12, 10), onlyAllDay, now, [] {}).emptyText(),
             QStringLiteral("Nothing else today."));
    QCOMPARE(DayAgenda(at(2026, 12, 12), {}, now, [] {}).emptyText(),
             QStringLiteral("Nothing on the calendar."));
}

// Puts one event on either side of the visible slice and none in it, so the card has to count both
// and still say that the hours between are empty.
void tst_PanelCards::timelineLinesAndMarker()
{
    test::TempHome home;
    // Today's slice starts an hour before the current hour, as 10:00 gives 9:00 to 17:00 in the
    // rows further down. By the same rule 12:30 gives 11:00 to 19:00, so the event ending at 8:00
    // lies before it and the one starting at 21:00 after it.
    const QDateTime now = at(2026, 12, 10, 12, 30);
    const QList<DayEvent> timed{ev("early", at(2026, 12, 10, 7), at(2026, 12, 10, 8)),
                                ev("late", at(2026, 12, 10, 21), at(2026, 12, 10, 22))};
    TimelineCard today(at(2026, 12, 10), QStringLiteral("TODAY · THU, DEC 10"), {}, timed, now, [] {});
    QCOMPARE(today.texts(),
             (QStringList{"TODAY · THU, DEC 10", "1 earlier today · open Tessel Calendar",
                          "Nothing else in the next few hours.", "1 later · open Tessel Calendar"}));
    QVERIFY(today.showsNowMarker());
    TimelineCard other(at(2026, 12, 12), QStringLiteral("SAT, DEC 12"), {}, {}, now, [] {});
    QCOMPARE(other.texts(), (QStringList{"SAT, DEC 12", "Nothing on the calendar."}));
    QVERIFY(!other.showsNowMarker());
    // A day that is not today and has no events falls back to a slice from 8:00. With events it
    // would start at the hour of the first one.
    QCOMPARE(other.window().start, at(2026, 12, 12, 8));
    // On today with `now` exactly at the slice's start there is no marker.
    TimelineCard atStart(at(2026, 12, 10), QString(), {}, {}, at(2026, 12, 10, 0, 0), [] {});
    // At midnight there is no earlier hour of the day to start from, so the slice begins at 0:00
    // and `now` is zero minutes into it.
    QVERIFY(!atStart.showsNowMarker());
    // Locale data may put a narrow no-break space (U+202F) before AM and PM. It is turned into a
    // plain space so that the check holds with either form.
    QCOMPARE(TimelineCard::hourLabel(at(2026, 12, 10, 9)).replace(QChar(0x202F), QLatin1Char(' ')),
             QStringLiteral("9 AM"));
}

// Times are written on a 12-hour clock without AM or PM, and hour 0 reads as 12: 23:05 to 0:05 the
// next day becomes "11:05 to 12:05". The date change leaves no trace in the text.
void tst_PanelCards::timelineBlockTimes_data()
{
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<QDateTime>("end");
    QTest::addColumn<QString>("times");
    QTest::addRow("morning") << at(2026, 12, 10, 9) << at(2026, 12, 10, 9, 45)
                             << QStringLiteral("9:00 to 9:45");
    QTest::addRow("evening, on a 12-hour clock")
        << at(2026, 12, 10, 22, 59) << at(2026, 12, 10, 23, 59) << QStringLiteral("10:59 to 11:59");
    QTest::addRow("across noon") << at(2026, 12, 10, 11, 30) << at(2026, 12, 10, 12, 5)
                                 << QStringLiteral("11:30 to 12:05");
    QTest::addRow("across midnight") << at(2026, 12, 10, 23, 5) << at(2026, 12, 11, 0, 5)
                                     << QStringLiteral("11:05 to 12:05");
}

void tst_PanelCards::timelineBlockTimes()
{
    QFETCH(QDateTime, start);
    QFETCH(QDateTime, end);
    QFETCH(QString, times);
    QCOMPARE(TimelineCard::blockTimes(ev("x", start, end)), times);
}

// Checks the outline before, during and after hovering, then a click. The count is compared with 1
// only at the end, so it also shows that entering and leaving ran nothing.
void tst_PanelCards::quickAddOutlineFollowsThePointer()
{
    test::TempHome home;
    Appearance::shared().setOverride(false);
    int clicks = 0;
    QuickAddRow row(QStringLiteral("Ctrl+Alt+Space"), [&clicks] { ++clicks; });
    row.resize(352, 44);
    row.show();
    // Grabs the row anew at each call, so it sees the state after the latest event. The point is
    // the middle of the top edge: 176 is half of the width of 352.
    const auto edge = [&row] { return QColor(row.grab().toImage().pixel(176, 0)).rgb(); };
    QCOMPARE(edge(), Theme::line().rgb());
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(&row, &enter);
    QCOMPARE(edge(), Theme::accent().rgb());
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&row, &leave);
    QCOMPARE(edge(), Theme::line().rgb());
    QTest::mouseClick(&row, Qt::LeftButton, {}, QPoint(200, 22));
    QCOMPARE(clicks, 1);
    Appearance::shared().setOverride(std::nullopt);
}

// Two cards read without being shown or resized: whether a Join carries its word or just the
// symbol is already settled when the card is built.
void tst_PanelCards::timelineAllDayAndJoin()
{
    test::TempHome home;
    const QDateTime now = at(2026, 12, 10, 10, 0);
    // Three all-day events are given, and the texts below list two. The third gets no title and no
    // line of its own.
    const QList<DayEvent> allDay{ev("one", at(2026, 12, 10), at(2026, 12, 11), true),
                                 ev("two", at(2026, 12, 10), at(2026, 12, 11), true),
                                 ev("three", at(2026, 12, 10), at(2026, 12, 11), true)};
    DayEvent running = ev("running", at(2026, 12, 10, 9, 30), at(2026, 12, 10, 10, 30));
    running.join = JoinLink{QStringLiteral("https://meet.example.com/r"), QStringLiteral("Meet")};
    // Over by 10:00, so it gets no Join although it has a link. Its block, 20 points at 42 an
    // hour, covers 9:00 to about 9:28:34 of the scale. That is still short of 9:30, so it doesn't
    // push the running meeting into a narrower lane.
    DayEvent past = ev("past", at(2026, 12, 10, 9, 0), at(2026, 12, 10, 9, 20));
    past.join = running.join;
    // Alone in its group the running meeting is wide: its word. Not joined in this run: "Join".
    TimelineCard wide(at(2026, 12, 10), QString(), allDay, {past, running}, now, [] {});
    QCOMPARE(wide.texts(), (QStringList{QString(), "one", "two"}));
    QCOMPARE(wide.blockButtons().size(), 2);
    QCOMPARE(wide.joinButtons().size(), 1); // the past meeting has none
    QCOMPARE(wide.joinButtons().first()->text(), QStringLiteral("Join"));
    QCOMPARE(wide.joinButtons().first()->accessibleName(), QStringLiteral("Join running on Meet"));
    // Three overlapping meetings make narrow lanes: the camera symbol, no word.
    DayEvent a = running, b = running, c = running;
    // The three copies differ in nothing but their id; their equal times put them in three lanes
    // side by side.
    a.id = "a";
    b.id = "b";
    c.id = "c";
    TimelineCard narrow(at(2026, 12, 10), QString(), {}, {a, b, c}, now, [] {});
    QCOMPARE(narrow.joinButtons().size(), 3);
    QVERIFY(narrow.joinButtons().first()->text().isEmpty());
    QCOMPARE(narrow.joinButtons().first()->toolTip(), QStringLiteral("Join on Meet"));
}

// The number of blocks is limited by the lanes, and what doesn't fit is summed up in a line. These
// rows pin down both the limit and which of two wordings the line uses.
void tst_PanelCards::timelineCrowdAtOneTime_data()
{
    QTest::addColumn<QList<DayEvent>>("events");
    QTest::addColumn<int>("blocks");
    QTest::addColumn<QStringList>("lines"); // the lines for those left out
    const auto copies = [](int count, const QDateTime &start, qint64 seconds) {
        QList<DayEvent> out;
        for (int i = 0; i < count; ++i) {
            DayEvent e = ev(QStringLiteral("copy%1").arg(i), start, start.addSecs(seconds));
            e.join = JoinLink{QStringLiteral("https://meet.example.com/s"), QStringLiteral("Meet")};
            out.append(e);
        }
        return out;
    };
    // One-minute meetings one after another from `start`: no two at the same time, but each block,
    // 20 points high, stands for almost half an hour of the scale.
    const auto backToBack = [](int count, const QDateTime &start) {
        // Each meeting ends in the very minute the next one starts. Touching ends don't count as
        // the same time, so any crowding comes from the blocks' height alone.
        QList<DayEvent> out;
        for (int i = 0; i < count; ++i)
            out.append(
                ev(QStringLiteral("minute%1").arg(i), start.addSecs(60 * i), start.addSecs(60 * (i + 1))));
        return out;
    };
    // For meetings left out that really overlap a shown one. Nine copies from 10:00 to 11:00 plus
    // one at 10:30 leave one copy and the short meeting without a lane. Both share time with the
    // crowd, hence 2.
    const auto same = [](int n) {
        return QStringLiteral("%1 more at the same time · open Tessel Calendar").arg(n);
    };
    // For meetings left out though no shown one runs at their time. The ninth one-minute meeting
    // from 11:00 starts at 11:08, when the first eight are over, but the earliest block still
    // reaches down to about 11:28:34.
    const auto close = [](int n) {
        return QStringLiteral("%1 more too close together · open Tessel Calendar").arg(n);
    };
    // Taken from the model so that the rows at the limit follow it. The counts 88 and 212 further
    // down are worked out for eight lanes and need working out again if this changes: 300 minutes
    // are ten rounds of 29 with 8 shown in each, and ten more minutes with another 8.
    const int lanes = TimelineModel::maxLanes;
    QTest::addRow("2,000 copies of one meeting at 10:00")
        << copies(2000, at(2026, 12, 10, 10), 3600) << lanes << QStringList{same(2000 - lanes)};
    QTest::addRow("one more than the lanes")
        << copies(lanes + 1, at(2026, 12, 10, 10), 3600) << lanes << QStringList{same(1)};
    QTest::addRow("as many as the lanes: all, no line")
        << copies(lanes, at(2026, 12, 10, 10), 3600) << lanes << QStringList();
    QList<DayEvent> ticks;
    // One event every 900 seconds fills the day: 96 * 15 minutes is 24 hours. A block covers 28
    // 4/7 minutes, so it overlaps the next start at 15 minutes but not the one at 30, and two
    // lanes are enough.
    for (int i = 0; i < 96; ++i) {
        const QDateTime start = at(2026, 12, 10).addSecs(i * 900);
        ticks.append(ev(QStringLiteral("tick%1").arg(i), start, start.addSecs(1)));
    }
    // The slice from 8:00 to 16:00 holds 32 of them, each block reaching past the next start.
    QTest::addRow("96 one-second events a day") << ticks << 32 << QStringList();
    // A minute's meeting inside the crowd's hour is at the same time as the crowd.
    QTest::addRow("a crowd and a short meeting in its hour")
        << copies(lanes + 1, at(2026, 12, 10, 10), 3600) + backToBack(1, at(2026, 12, 10, 10, 30)) << lanes
        << QStringList{same(2)};
    // The ninth finds the lanes held by blocks whose meetings have ended.
    QTest::addRow("nine one-minute meetings back to back")
        << backToBack(lanes + 1, at(2026, 12, 10, 11)) << lanes << QStringList{close(1)};
    // From 8:00 to 13:00, all in the slice: eight blocks take the lanes, each for 28 4/7 minutes of
    // the scale, so the meetings of 8:00 to 8:07 show, those of 8:08 to 8:28 wait, and the lanes come
    // free again at 8:29: 8 of every 29 show, 88 of 300. None of the others shares a moment with one
    // shown.
    QTest::addRow("300 one-minute meetings back to back")
        << backToBack(300, at(2026, 12, 10, 8)) << 88 << QStringList{close(212)};
}

// Runs one crowd through the card and checks the number of blocks, the summary line, the width of
// the lanes and a refresh one minute later.
void tst_PanelCards::timelineCrowdAtOneTime()
{
    QFETCH(QList<DayEvent>, events);
    QFETCH(int, blocks);
    QFETCH(QStringList, lines);
    test::TempHome home;
    // At 9:30 today's slice runs from 8:00 to 16:00, which the counts in the table rely on.
    const QDateTime now = at(2026, 12, 10, 9, 30);
    TimelineCard card(at(2026, 12, 10), QString(), {}, events, now, [] {});
    QCOMPARE(card.blockButtons().size(), blocks);
    QVERIFY(card.joinButtons().size() <= blocks);
    // Counts every panel button in the card, shown or not. The sum comes out only if no button was
    // made for a meeting left out, which matters with 2,000 copies.
    QCOMPARE(card.findChildren<PanelButton *>().size(),
             card.blockButtons().size() + card.joinButtons().size() + card.moreButtons().size());
    // Picks out just the two crowding lines. Lines about events earlier or later than the slice,
    // which the row of 96 events also has, are no part of this check.
    QStringList leftOut;
    for (const QString &text : card.texts())
        if (text.contains(QStringLiteral(" more at the same time")) ||
            text.contains(QStringLiteral(" more too close together")))
            leftOut.append(text);
    QCOMPARE(leftOut, lines);
    // Each block keeps a lane a person can read and click.
    card.resize(352, card.sizeHint().height());
    card.show();
    QVERIFY(QTest::qWaitForWindowExposed(&card, test::mustComeMs));
    // The lanes' widths are read next, and they are set by the layout, which may come after the
    // window is exposed.
    QTRY_VERIFY(card.blockButtons().first()->width() > 0);
    for (const PanelButton *block : card.blockButtons())
        QVERIFY2(block->width() >= 20, qPrintable(QString::number(block->width())));
    // A later minute on the same slice keeps the card as it is.
    QVERIFY(card.refresh(at(2026, 12, 10), QString(), {}, events, now.addSecs(60)));
}

// The links matter because a Join takes room from the title, and the half hour because its block
// is lower than an hour's, with less room for text.
void tst_PanelCards::timelineCrowdedBlocksKeepTheirTitles_data()
{
    QTest::addColumn<int>("minutes");
    QTest::addColumn<bool>("links");
    // Eight at once take every lane: blocks 32 points wide, too narrow for a Join capsule.
    QTest::addRow("eight hour-long meetings") << 60 << false;
    QTest::addRow("eight hour-long meetings with links") << 60 << true;
    QTest::addRow("eight half-hour meetings with links") << 30 << true;
}

// A crowded hour: every block still reads the start of its own title, never an ellipsis alone.
void tst_PanelCards::timelineCrowdedBlocksKeepTheirTitles()
{
    QFETCH(int, minutes);
    QFETCH(bool, links);
    test::TempHome home;
    const QDateTime now = at(2026, 12, 10, 9, 30);
    // Eight titles, one for each lane, so none is left out and the sizes below can be compared
    // with this list.
    const QStringList titles{"Design review", "Budget sync", "Hiring loop", "Quarterly plan",
                             "Vendor call",   "Weekly 1:1s", "Roadmap",     "Standup"};
    QList<DayEvent> events;
    for (const QString &title : titles) {
        // The first argument of `ev` serves as the title too; the block's `text()` gives it back
        // for the comparison below.
        DayEvent e = ev(title, at(2026, 12, 10, 10), at(2026, 12, 10, 10).addSecs(minutes * 60));
        if (links) e.join = JoinLink{QStringLiteral("https://meet.example.com/s"), QStringLiteral("Meet")};
        events.append(e);
    }
    TimelineCard card(at(2026, 12, 10), QString(), {}, events, now, [] {});
    card.resize(352, card.sizeHint().height());
    card.show();
    QVERIFY(QTest::qWaitForWindowExposed(&card, test::mustComeMs));
    QCOMPARE(card.blockButtons().size(), titles.size());
    QTRY_VERIFY(card.blockButtons().first()->width() > 0);
    // The text as each block shows it, in the order of `blockButtons()`. The loop relies on that
    // shared order to compare a block with its own title.
    const QStringList shown = card.blockTitles();
    QCOMPARE(shown.size(), titles.size());
    for (int i = 0; i < shown.size(); ++i) {
        const QString title = card.blockButtons().at(i)->text();
        // Takes the first line shown and drops a closing ellipsis. "Des…" leaves "Des", which
        // begins "Design review" and passes; a lone "…" leaves nothing and fails the minimum of
        // two characters.
        QString start = shown.at(i).split(QLatin1Char('\n')).first();
        if (start.endsWith(QChar(0x2026))) start.chop(1);
        QVERIFY2(start.size() >= 2 && title.startsWith(start),
                 qPrintable(QStringLiteral("\"%1\" shows \"%2\"").arg(title, shown.at(i))));
    }
    // The picture is named after the data row with its spaces turned into hyphens, as in
    // "eight-hour-long-meetings.png". Another test below uses the same folder name, so row names
    // should differ between the two. A picture that can't be saved fails the test.
    const test::ShotFolder shots(QStringLiteral("tst_PanelCards"));
    QVERIFY(card.grab().save(
        shots.file(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-') + QStringLiteral(".png"))));
}

// The lookup is made at 15:00 and finds the dots stored under midnight, so the time of day is
// dropped first. Of five colours the first three stay, in their order and as given, and a day
// without an entry gives an empty list.
void tst_PanelCards::weekStripShowsThreeDots()
{
    PanelModel::Dots dots;
    dots.insert(at(2026, 12, 10).toMSecsSinceEpoch(), QStringList{"a", "b", "c", "d", "e"});
    QCOMPARE(WeekStrip::tileDots(dots, at(2026, 12, 10, 15)), (QStringList{"a", "b", "c"}));
    QVERIFY(WeekStrip::tileDots(dots, at(2026, 12, 11)).isEmpty());
}

// Heights follow from 42 points an hour less 2, but never under 20: 15 minutes would give 8.5 and
// is raised to 20, while an hour gives 40. Width decides the last row: three lanes have about 93
// points each, eight only 35.
void tst_PanelCards::timelineJoinFitsItsBlock_data()
{
    QTest::addColumn<int>("minutes");
    QTest::addColumn<int>("overlapping");
    QTest::addColumn<bool>("shown");
    // A 30-minute block is 20 points high (21 less 2, at least 20); the capsule is 28 at most.
    QTest::addRow("30 minutes") << 30 << 1 << true;
    QTest::addRow("15 minutes") << 15 << 1 << true;
    QTest::addRow("an hour") << 60 << 1 << true;
    QTest::addRow("three side by side") << 30 << 3 << true;
    // Eight lanes of (286 - 6) / 8 = 35 points: a 33-point block cannot hold a 28-point capsule.
    QTest::addRow("eight side by side: none") << 60 << 8 << false;
}

// Checks that a capsule is either wholly inside its block or hidden. The meetings start at 11:00
// with the time at 10:00, so none has ended and each one has a Join.
void tst_PanelCards::timelineJoinFitsItsBlock()
{
    QFETCH(int, minutes);
    QFETCH(int, overlapping);
    QFETCH(bool, shown);
    test::TempHome home;
    const QDateTime now = at(2026, 12, 10, 10, 0);
    QList<DayEvent> events;
    for (int i = 0; i < overlapping; ++i) {
        DayEvent e = ev(QStringLiteral("m%1").arg(i), at(2026, 12, 10, 11, 0),
                        at(2026, 12, 10, 11, 0).addSecs(minutes * 60));
        e.join = JoinLink{QStringLiteral("https://meet.example.com/m"), QStringLiteral("Meet")};
        events << e;
    }
    TimelineCard card(at(2026, 12, 10), QString(), {}, events, now, [] {});
    card.resize(352, card.sizeHint().height());
    card.show();
    QVERIFY(QTest::qWaitForWindowExposed(&card, tessel::test::mustComeMs));
    // The button exists even where the block is too small for it; there it is hidden, not left
    // out.
    QCOMPARE(card.joinButtons().size(), overlapping);
    for (int i = 0; i < overlapping; ++i) {
        // Equal indexes belong together here because every event has a link and none is over. With
        // a meeting that has no Join the two lists would differ in length. `geometry()` is
        // relative to the parent, so comparing the two needs them to share one.
        const QRect block = card.blockButtons().at(i)->geometry();
        PanelButton *join = card.joinButtons().at(i);
        QCOMPARE(join->isVisible(), shown);
        if (!shown) continue;
        QVERIFY2(block.contains(join->geometry()),
                 qPrintable(QStringLiteral("capsule %1,%2 %3x%4 spills out of block %5,%6 %7x%8")
                                .arg(join->x())
                                .arg(join->y())
                                .arg(join->width())
                                .arg(join->height())
                                .arg(block.x())
                                .arg(block.y())
                                .arg(block.width())
                                .arg(block.height())));
    }
}

// The scale grows by whole hour rows when the last block doesn't fit in the slice's eight, which
// are 8 * 42 = 336 points high.
void tst_PanelCards::timelineRowsReachTheLastBlock_data()
{
    QTest::addColumn<QTime>("lastStart");
    QTest::addColumn<QTime>("lastEnd");
    QTest::addColumn<int>("rows");
    // The slice of a day that is not today starts at the first event's hour: 9:00 to 17:00, 42 points
    // an hour. A block ending at the slice's end fits in 8 rows; one starting at 16:50 is 20 points
    // from 329 and needs a ninth.
    QTest::addRow("ends with the slice") << QTime(16, 0) << QTime(17, 0) << 8;
    // Only 10 minutes lie inside the slice, 7 points, so the block takes the least height of 20.
    // From 329 it reaches 349, past the 336 of eight rows, and a ninth makes 378.
    QTest::addRow("starts ten minutes before its end") << QTime(16, 50) << QTime(17, 20) << 9;
    // The part after 17:00 is cut off: drawn from 252 to the slice's end at most, the block needs
    // no further row although the event lasts until 19:00.
    QTest::addRow("runs on past its end") << QTime(15, 0) << QTime(19, 0) << 8;
}

void tst_PanelCards::timelineRowsReachTheLastBlock()
{
    QFETCH(QTime, lastStart);
    QFETCH(QTime, lastEnd);
    QFETCH(int, rows);
    test::TempHome home;
    const QDateTime now = at(2026, 12, 10, 10, 0);
    const QDate day(2026, 12, 11);
    // The first event fixes the slice's start at 9:00 in every row, so the row's times place only
    // the last block.
    const QList<DayEvent> events{ev("first", at(2026, 12, 11, 9, 0), at(2026, 12, 11, 10, 0)),
                                 ev("last", QDateTime(day, lastStart), QDateTime(day, lastEnd))};
    TimelineCard card(at(2026, 12, 11), QString(), {}, events, now, [] {});
    card.resize(352, card.sizeHint().height());
    card.show();
    QVERIFY(QTest::qWaitForWindowExposed(&card, tessel::test::mustComeMs));
    QCOMPARE(card.hourRows(), rows);
    QCOMPARE(card.blockButtons().size(), 2);
    // `bottom()` is the last row of pixels inside the block, so a block that ends exactly with the
    // scale still passes.
    for (PanelButton *block : card.blockButtons())
        QVERIFY2(block->geometry().bottom() < block->parentWidget()->height(),
                 qPrintable(QStringLiteral("block ends at %1 in a scale %2 high")
                                .arg(block->geometry().bottom())
                                .arg(block->parentWidget()->height())));
}

// Starts and ends are parallel lists: entry i of both makes one event, so they need the same
// length.
void tst_PanelCards::timelineBackToBackTitlesStayApart_data()
{
    QTest::addColumn<QList<QTime>>("starts");
    QTest::addColumn<QList<QTime>>("ends");
    // Today at 10:00 the slice runs from 9:00 to 17:00; a block is at least 20 points high, so a
    // block shorter than 28 4/7 minutes of the scale reaches down past its own end.
    QTest::addRow("two quarter hours")
        << QList<QTime>{QTime(11, 0), QTime(11, 15)} << QList<QTime>{QTime(11, 15), QTime(11, 30)};
    // Each block reaches past the next start, so neighbours need different lanes. The first ends
    // on the scale at about 11:28:34, which leaves its lane free again for the third at 11:30.
    QTest::addRow("a run of four quarter hours")
        << QList<QTime>{QTime(11, 0), QTime(11, 15), QTime(11, 30), QTime(11, 45)}
        << QList<QTime>{QTime(11, 15), QTime(11, 30), QTime(11, 45), QTime(12, 0)};
    // Twenty minutes are 14 points, raised to 20, so the first block reaches to about 13:28:34 and
    // would cover the top of the one at 13:20.
    QTest::addRow("twenty minutes, then an hour")
        << QList<QTime>{QTime(13, 0), QTime(13, 20)} << QList<QTime>{QTime(13, 20), QTime(14, 20)};
    // Only 9:00 to 9:05 of the first event is in the slice, 3.5 points. Drawn 20 high from the
    // top, it reaches to about 9:28:34, past the second start at 9:05.
    QTest::addRow("begun before the slice, drawn from its top")
        << QList<QTime>{QTime(8, 0), QTime(9, 5)} << QList<QTime>{QTime(9, 5), QTime(9, 45)};
}

// Events that follow each other at once, each too short for its own block: every title shows in a
// block of its own, none painted over another.
void tst_PanelCards::timelineBackToBackTitlesStayApart()
{
    QFETCH(QList<QTime>, starts);
    QFETCH(QList<QTime>, ends);
    test::TempHome home;
    const QDateTime now = at(2026, 12, 10, 10, 0);
    QList<DayEvent> events;
    for (int i = 0; i < starts.size(); ++i)
        events << ev(QStringLiteral("Meeting at ") + starts.at(i).toString(u"HH:mm"),
                     at(2026, 12, 10, starts.at(i).hour(), starts.at(i).minute()),
                     at(2026, 12, 10, ends.at(i).hour(), ends.at(i).minute()));
    TimelineCard card(at(2026, 12, 10), QStringLiteral("TODAY · THU, DEC 10"), {}, events, now, [] {});
    card.resize(352, card.sizeHint().height());
    card.show();
    QVERIFY(QTest::qWaitForWindowExposed(&card, tessel::test::mustComeMs));
    const QList<PanelButton *> blocks = card.blockButtons();
    QCOMPARE(blocks.size(), starts.size());
    for (int i = 0; i < blocks.size(); ++i) {
        QVERIFY(blocks.at(i)->isVisible());
        QVERIFY(blocks.at(i)->height() >= 20);
        // Starting from i + 1 compares each pair once and never a block with itself. `intersects`
        // needs a shared pixel, so blocks that merely touch pass.
        for (int j = i + 1; j < blocks.size(); ++j) {
            const QRect a = blocks.at(i)->geometry();
            const QRect b = blocks.at(j)->geometry();
            QVERIFY2(!a.intersects(b),
                     qPrintable(QStringLiteral("\"%1\" at %2,%3 %4x%5 lies over \"%6\" at %7,%8 %9x%10")
                                    .arg(blocks.at(i)->text())
                                    .arg(a.x())
                                    .arg(a.y())
                                    .arg(a.width())
                                    .arg(a.height())
                                    .arg(blocks.at(j)->text())
                                    .arg(b.x())
                                    .arg(b.y())
                                    .arg(b.width())
                                    .arg(b.height())));
        }
    }
    const test::ShotFolder shots(QStringLiteral("tst_PanelCards"));
    QVERIFY(card.grab().save(
        shots.file(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-') + QStringLiteral(".png"))));
}

// The names choose the branch in the test: "panel" and "gold" are matched there, and "press" takes
// the remaining one.
void tst_PanelCards::focusRingInTheAccent_data()
{
    QTest::addColumn<QString>("control");
    QTest::addRow("panel button") << "panel";
    QTest::addRow("gold button") << "gold";
    QTest::addRow("join capsule") << "press";
}

// Runs the same check on three button classes: one pixel at the edge has the accent colour with
// the focus and another colour without it.
void tst_PanelCards::focusRingInTheAccent()
{
    QFETCH(QString, control);
    test::TempHome home;
    Appearance::Scope light(false);
    QWidget window;
    window.resize(200, 80);
    // The window is the parent of whichever button is made, so it deletes the button when the test
    // ends.
    QAbstractButton *button = nullptr;
    if (control == QLatin1String("panel")) {
        button = new PanelButton(
            QSize(120, 40), {}, [] {}, &window);
    } else if (control == QLatin1String("gold")) {
        button = new GoldButton(
            QStringLiteral("Continue"), false, [] {}, &window);
    } else {
        // White fill and black text keep the accent out of the button's own look, so the colour
        // found at the edge can come only from the ring.
        PressStyle::Look look;
        look.fill = Qt::white;
        look.text = Qt::black;
        look.minFrame = QSizeF(100, 36);
        button = new PressStyle(QStringLiteral("Join"), look, &window);
    }
    button->setFocusPolicy(Qt::TabFocus);
    // The same size for all three, whatever their own hints, so that y = 20 is the middle of the
    // 40-pixel edge in every row.
    button->setGeometry(20, 20, 120, 40);
    window.show();
    window.activateWindow();
    // `hasFocus()` is true only in the active window, so activation has to be finished before the
    // focus is set and checked.
    QVERIFY(QTest::qWaitForWindowActive(&window, tessel::test::mustComeMs));
    // The middle of the left edge, one pixel in: the ring's 2-pixel line covers it while the button
    // has the focus, and only then.
    const auto edge = [button] { return QColor(button->grab().toImage().pixel(1, 20)).rgb(); };
    button->setFocus(Qt::TabFocusReason);
    QVERIFY(button->hasFocus());
    QCOMPARE(edge(), Theme::accent().rgb());
    button->clearFocus();
    QVERIFY(!button->hasFocus());
    QVERIFY(edge() != Theme::accent().rgb());
}

// Makes the QApplication that widgets need and runs the slots. The class with Q_OBJECT is defined
// in this source file, so its generated moc code has to be included here after it.
QTEST_MAIN(tst_PanelCards)
#include "tst_PanelCards.moc"
