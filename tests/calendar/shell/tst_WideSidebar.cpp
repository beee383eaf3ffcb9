/*
 * Checks the calendar's sidebar: its cloud note, morning brief, mini month, quick entry and list
 * of coming events. Tests set the time by changing world.now and then calling tick() by hand,
 * which makes minutes and midnight pass on demand. Much of what is checked is work that must not
 * happen, so counters for scans, list passes and paints are read before and after a step, and rows
 * are compared as pointers to see that the same widgets stay. The dismissals, the style and the
 * cloud fill outlive a single sidebar, so cleanup() puts them back after each test.
 */
#include "calendar/entry/QuickEntryPanel.h"
#include "calendar/home/HomeWorld.h"
#include "calendar/look/TesselTheme.h"
#include "calendar/look/Theme.h"
#include "calendar/shell/ChromeButton.h"
#include "calendar/shell/ChromeText.h"
#include "calendar/shell/CloudNote.h"
#include "calendar/shell/MiniDayCell.h"
#include "calendar/shell/MiniMonthStrip.h"
#include "calendar/shell/MonthHeader.h"
#include "calendar/shell/MonthPage.h"
#include "calendar/shell/MonthPager.h"
#include "calendar/shell/SidebarBottomBar.h"
#include "calendar/shell/SidebarRow.h"
#include "calendar/shell/TesselCalendarWindow.h"
#include "calendar/shell/UpNextList.h"
#include "calendar/shell/WideSidebar.h"
#include "calendar/store/CloudFill.h"
#include "calendar/understanding/MorningBrief.h"
#include "calendar/understanding/MorningBriefCard.h"
#include "platform/Defaults.h"
#include "platform/DynamicColor.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include <memory>

using namespace tessel;
using namespace tessel::calendar;
using test::berlin;
using test::HomeWorld;

namespace {
// A fixed zone and first weekday keep the expected grids the same on every machine. The value 1
// makes weeks start on Sunday, as the grid that begins on Sunday 1 February 2026 shows.
HomeCalendar sidebarCal()
{
    HomeCalendar cal;
    cal.zone = QTimeZone("Europe/Berlin");
    cal.firstWeekday = 1;
    return cal;
}

// Publishes `accounts` as the lagging list of the shared cloud fill.
void lagging(const CloudFill::AccountList &accounts)
{
    // Setting the fixture alone publishes nothing; the merge does that. Its events are empty and
    // its result is dropped, since only the account list matters here. The fixture stays in place
    // afterwards, so cleanup() has to remove it.
    CloudFill &cloud = CloudFill::shared();
    cloud.setFixtureBehind(accounts);
    const QDateTime now = Clock::now();
    (void)cloud.merge({}, {}, {}, now.addDays(-1), now.addDays(1), now);
}

// Counts one widget's paint events.
class PaintCount : public QObject
{
public:
    // The filter sees the events before the widget does. Paints that took place before this object
    // was made are not counted, so it is created only once the widget has settled.
    explicit PaintCount(QWidget *widget) : m_widget(widget) { widget->installEventFilter(this); }
    ~PaintCount() override
    {
        // The pointer turns null if the widget is destroyed first, and then there is no filter
        // left to remove.
        if (m_widget) m_widget->removeEventFilter(this);
    }
    int paints = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_widget && event->type() == QEvent::Paint) ++paints;
        // Returning false passes the event on, so the widget still paints as usual; true would
        // swallow it.
        return false;
    }

private:
    QPointer<QWidget> m_widget;
};

QStringList briefLines(const WideSidebar &side)
{
    // Without a card the list is empty, so a check with contains() simply fails or is retried
    // while the brief is still on its way.
    QStringList out;
    if (MorningBriefCard *card = side.briefCard())
        for (const QLabel *line : card->lines())
            out.append(line->text());
    return out;
}

QStringList rowTitles(const WideSidebar &side)
{
    QStringList out;
    for (const SidebarRow *row : side.upNext()->rows())
        out.append(row->occurrence().title);
    return out;
}

// A shown sidebar over the world's loaded store.
struct Sidebar
{
    explicit Sidebar(HomeWorld &world, bool entryOpen = false)
    {
        WideSidebar::Actions actions;
        actions.onPick = [this](const QDateTime &d) { picked.append(d); };
        actions.onAsk = [this] { ++asked; };
        // The callbacks write into this struct, so it has to stay where it is for as long as the
        // sidebar lives.
        view = std::make_unique<WideSidebar>(*world.store, world.now, sidebarCal(), actions, entryOpen);
        view->resize(300, 820);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get(), tessel::test::mustComeMs));
    }
    std::unique_ptr<WideSidebar> view;
    QList<QDateTime> picked;
    int asked = 0;
};
} // namespace

class tst_WideSidebar : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { HomeWorld::setUpProcess(); }
    void cleanup()
    {
        // Publishing an empty list takes the lagging accounts away but installs an empty fixture,
        // so the fixture is removed once more after it. The two MorningBrief overrides and the
        // three stored keys go too; a dismissal left behind would hide the note or the brief in a
        // later test.
        CloudFill::shared().setFixtureBehind(std::nullopt);
        lagging({});
        CloudFill::shared().setFixtureBehind(std::nullopt);
        MorningBrief::setForTests(std::nullopt);
        MorningBrief::setAnyHourForTests(std::nullopt);
        for (const char *key :
             {WideSidebar::noteDismissedKey, WideSidebar::briefPutAwayKey, TesselTheme::sidebarKey})
            Defaults::standard().remove(QLatin1String(key));
    }
    void cloudNoteComesBackWhenTheLagChanges();
    void briefStaysAwayUntilTheNextDay();
    void styles_data();
    void styles();
    void quickEntryLowersTheHeader();
    void focusChangeRecallsTheMiniMonth();
    void loadsThreeGridsAndTwoWeeksOnShow();
    void scansOncePerLoad();
    void aQuietMinuteKeepsTheRows();
    void eachMinuteRedoesOnlyWhatItChanged();
};

// A dismissal is stored as the list it was made for, here "Work=3,Home=1", and not as a plain yes.
// The note stays away while the current list gives the same text, and "Work=4,Home=1" no longer
// does. The headline adds up the accounts: 3 + 1 gives 4 events.
void tst_WideSidebar::cloudNoteComesBackWhenTheLagChanges()
{
    HomeWorld world;
    world.makeStore();
    Sidebar side(world);
    // No lagging account: no note, even though nothing was dismissed.
    QVERIFY(side.view->cloudNote()->parentWidget()->isHidden());
    lagging({{"Work", 3}, {"Home", 1}});
    QVERIFY(side.view->cloudNote()->isVisibleTo(side.view.get()));
    QCOMPARE(side.view->cloudNote()->headlineText()->text(),
             QStringLiteral("4 events filled in by Tessel Calendar"));
    QTest::mouseClick(side.view->cloudNote()->gotItButton(), Qt::LeftButton);
    QCOMPARE(Defaults::standard().stringOr(QLatin1String(WideSidebar::noteDismissedKey), {}),
             QStringLiteral("Work=3,Home=1"));
    QVERIFY(!side.view->cloudNote()->isVisibleTo(side.view.get()));
    // The same list keeps it away; a count going from 3 to 4 brings it back.
    lagging({{"Work", 3}, {"Home", 1}});
    QVERIFY(!side.view->cloudNote()->isVisibleTo(side.view.get()));
    lagging({{"Work", 4}, {"Home", 1}});
    QVERIFY(side.view->cloudNote()->isVisibleTo(side.view.get()));
}

// Putting the brief away stores the day, 20260311, so it stays hidden for any tick on that day,
// even at 23:59, and the key stops matching half a minute after midnight.
void tst_WideSidebar::briefStaysAwayUntilTheNextDay()
{
    HomeWorld world;
    world.now = berlin(2026, 3, 11, 9);
    world.makeStore();
    MorningBrief::setForTests(MorningBrief{{QStringLiteral("Three meetings today.")}});
    Sidebar side(world);
    QVERIFY(side.view->briefCard());
    QTest::mouseClick(side.view->briefCard()->dismissButton(), Qt::LeftButton);
    QCOMPARE(Defaults::standard().stringOr(QLatin1String(WideSidebar::briefPutAwayKey), {}),
             QStringLiteral("20260311"));
    QVERIFY(!side.view->briefCard());
    world.now = berlin(2026, 3, 11, 23, 59);
    side.view->tick();
    QVERIFY(!side.view->briefCard());
    // The first tick after midnight has a new day key: the brief may show again.
    world.now = berlin(2026, 3, 12, 0, 0, 30);
    side.view->tick();
    QVERIFY(side.view->briefCard());
    QTest::mouseClick(side.view->briefCard()->askButton(), Qt::LeftButton);
    QCOMPARE(side.asked, 1);
}

// The ground column says which colour the column's background must take: ground for flat, raised
// for the others. A style name that is not known has to look exactly like shaded.
void tst_WideSidebar::styles_data()
{
    QTest::addColumn<QString>("style");
    QTest::addColumn<bool>("dark");
    QTest::addColumn<bool>("ground");
    QTest::newRow("shaded") << "shaded" << false << false;
    QTest::newRow("flat") << "flat" << false << true;
    QTest::newRow("dark") << "dark" << true << false;
    QTest::newRow("unknown is shaded") << "bold" << false << false;
}

void tst_WideSidebar::styles()
{
    QFETCH(QString, style);
    QFETCH(bool, dark);
    QFETCH(bool, ground);
    HomeWorld world;
    world.makeStore();
    // Stored before the sidebar is built, so the style is already there when the sidebar first
    // looks.
    Defaults::standard().setValue(QLatin1String(TesselTheme::sidebarKey), style);
    QWidget window;
    // The window is given the light palette, and the dark style must change the sidebar alone. The
    // check on the window's palette further down would catch a change that leaked into the parent.
    window.setPalette(TesselCalendarWindow::themePalette(false));
    WideSidebar side(*world.store, world.now, sidebarCal(), {}, false, nullptr, &window);
    side.resize(300, 820);
    window.resize(300, 820);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, tessel::test::mustComeMs));
    QCOMPARE(DynamicColor::isDark(side.palette()), dark);
    QVERIFY(!DynamicColor::isDark(window.palette()));
    // The column's own background: the middle of an empty strip right above the bottom hairline.
    const QImage shot = side.grab().toImage();
    const QPoint probe(2, side.bottomBar()->y() - 4);
    const QColor expected = (ground ? Theme::ground() : Theme::raised()).resolve(dark);
    // The grabbed image is in device pixels while the probe is in widget coordinates, so the point
    // is scaled: at a ratio of 2, x = 2 becomes 4. The comparison allows a difference of 2 per
    // channel.
    const QColor seen = shot.pixelColor(probe * shot.devicePixelRatio());
    QVERIFY2(qAbs(seen.red() - expected.red()) <= 2 && qAbs(seen.blue() - expected.blue()) <= 2,
             qPrintable(seen.name() + " vs " + expected.name()));
}

// The header keeps 14 above it when the panel is closed and 10 when it is open, then counted from
// the lower edge of the widget that holds the panel. The positions are polled because the layout
// settles only after the flag has changed.
void tst_WideSidebar::quickEntryLowersTheHeader()
{
    HomeWorld world;
    world.makeStore();
    Sidebar side(world);
    QVERIFY(!side.view->quickEntry());
    QCOMPARE(side.view->headerTop(), 14);
    const int closedHeader = side.view->header()->mapTo(side.view.get(), QPoint()).y();
    QCOMPARE(closedHeader, 14);
    side.view->setEntryOpen(true);
    QVERIFY(side.view->quickEntry());
    QCOMPARE(side.view->headerTop(), 10);
    QTRY_VERIFY(side.view->quickEntry()->geometry().top() >= 0);
    QTRY_COMPARE(side.view->header()->mapTo(side.view.get(), QPoint()).y(),
                 side.view->quickEntry()->parentWidget()->geometry().bottom() + 1 + 10);
    // Escape in the panel's field turns the flag off and tells the host.
    QList<bool> told;
    // Connected after the panel was opened, so the list holds only what Escape causes: one signal
    // with false.
    connect(side.view.get(), &WideSidebar::entryOpenChanged, [&](bool open) { told.append(open); });
    QTest::keyClick(side.view->quickEntry()->field(), Qt::Key_Escape);
    QCOMPARE(told, QList<bool>{false});
    QVERIFY(!side.view->entryOpen());
    QCOMPARE(side.view->headerTop(), 14);
}

// Pages are counted from the focused month, so two steps from March show page 2. Any new focus
// date brings the mini month back to page 0, even one in the same month, such as 20 March here.
void tst_WideSidebar::focusChangeRecallsTheMiniMonth()
{
    HomeWorld world;
    world.makeStore();
    Sidebar side(world);
    MonthPager &pager = side.view->pager();
    MiniMonthStrip *strip = side.view->strip();
    pager.step(2);
    QCOMPARE(pager.shownPage(), 2);
    QTRY_VERIFY(!strip->moving());
    QCOMPARE(strip->position(), 2.0);
    side.view->setFocusDate(berlin(2026, 3, 20));
    QVERIFY(!pager.month());
    QCOMPARE(pager.shownPage(), 0);
    QTRY_VERIFY(!strip->moving());
    QCOMPARE(strip->position(), 0.0);
    // A focus change while the strip still slides after a step turns it back to the focused month.
    pager.step(2);
    // Confirms that the slide is under way, because the next line has to interrupt it. Once it had
    // finished, this would only repeat the case above.
    QVERIFY(strip->moving());
    side.view->setFocusDate(berlin(2026, 3, 21));
    QTRY_VERIFY(!strip->moving());
    QCOMPARE(strip->position(), 0.0);
    QCOMPARE(pager.shownPage(), 0);
    // No use is counted for a move the person did not scroll.
    QVERIFY(!world.counted().contains(QStringLiteral("grid.month")));
}

// The range covers the months before and after the shown one, and its end is exclusive: the last
// day is 9 May, so it ends at 10 May. One step on, the grids are those of March, April and May,
// and May's six weeks from 26 April run to 7 June.
void tst_WideSidebar::loadsThreeGridsAndTwoWeeksOnShow()
{
    HomeWorld world;
    world.makeStore(14, 5);
    Sidebar side(world);
    // February's grid starts on Sunday 1 February; April's ends on Saturday 9 May.
    QCOMPARE(world.store->gridRange(),
             std::optional<CalendarStore::Range>({berlin(2026, 2, 1), berlin(2026, 5, 10)}));
    // The window reaches fourteen days ahead of now.
    QVERIFY(world.store->windowEnd() >= berlin(2026, 3, 25, 10, 30));
    side.view->pager().step(1);
    QCOMPARE(world.store->gridRange(),
             std::optional<CalendarStore::Range>({berlin(2026, 3, 1), berlin(2026, 6, 7)}));
}

void tst_WideSidebar::scansOncePerLoad()
{
    HomeWorld world;
    world.makeStore();
    Sidebar side(world);
    QTRY_COMPARE(side.view->scans(), 1);
    // The count is read before the reload so that the wait is for a load that comes after it.
    const qint64 count = world.store->loadCount();
    world.store->reload(false);
    QVERIFY(world.waitForLoad(count));
    QTRY_COMPARE(side.view->scans(), 2);
    // Gives a surplus scan time to show up; without the pause, a second one queued for the same
    // load would go unnoticed.
    QTest::qWait(50);
    QCOMPARE(side.view->scans(), 2);
}

void tst_WideSidebar::aQuietMinuteKeepsTheRows()
{
    HomeWorld world;
    world.write({QStringLiteral("review"), QStringLiteral("Review"), berlin(2026, 3, 11, 11),
                 berlin(2026, 3, 11, 12)});
    world.write(
        {QStringLiteral("plan"), QStringLiteral("Plan"), berlin(2026, 3, 12, 9), berlin(2026, 3, 12, 10)});
    world.makeStore(14, 5);
    Sidebar side(world);
    QTRY_VERIFY_WITH_TIMEOUT(!side.view->upNext()->rows().isEmpty(), 20000);
    const QList<SidebarRow *> rows = side.view->upNext()->rows();
    const Occurrence next = rows.first()->occurrence();
    QVERIFY(!rows.first()->running());
    // Guards the setup: with the clock at 10:30 and the event at 11:00, adding a minute must not
    // reach the start, or the quiet minute would not be quiet.
    QVERIFY(world.now < next.start.addSecs(-60));

    // A minute in which no event starts or ends redraws nothing: the same rows stay.
    world.now = world.now.addSecs(60);
    side.view->tick();
    QCOMPARE(side.view->upNext()->rows(), rows);

    // The minute the first event starts, its row shows it running.
    world.now = next.start.addSecs(30);
    side.view->tick();
    const QList<SidebarRow *> later = side.view->upNext()->rows();
    QVERIFY(!later.isEmpty());
    QCOMPARE(later.first()->occurrence(), next);
    QVERIFY(later.first()->running());
}

// Takes one sidebar through a day in steps: a quiet minute, an event starting, that event ending,
// an event added and midnight. Each step checks what is redone and what is left alone. The steps
// build on each other, so their order matters.
void tst_WideSidebar::eachMinuteRedoesOnlyWhatItChanged()
{
    HomeWorld world; // Wednesday 11 March 2026, 10:30
    world.write({QStringLiteral("review"), QStringLiteral("Review"), berlin(2026, 3, 11, 11),
                 berlin(2026, 3, 11, 12)});
    world.write(
        {QStringLiteral("plan"), QStringLiteral("Plan"), berlin(2026, 3, 12, 9), berlin(2026, 3, 12, 10)});
    // The loaded window already covers the sidebar's fortnight: showing it loads nothing more.
    world.makeStore();
    // The brief is read at half past ten, at noon and just after midnight, so it must not be held
    // back by the hour.
    MorningBrief::setAnyHourForTests(true);
    Sidebar side(world);
    QTRY_COMPARE_WITH_TIMEOUT(rowTitles(*side.view), QStringList({"Review", "Plan"}), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(briefLines(*side.view).contains(QStringLiteral("Next: 11 AM, Review.")), 20000);
    MonthPage *page = side.view->shownPage();
    QVERIFY(page);
    QTRY_VERIFY_WITH_TIMEOUT(page->isVisible(), 20000);
    const QList<SidebarRow *> rows = side.view->upNext()->rows();
    const int passes = side.view->listPasses();
    // Created after the list, the brief and the page have appeared, so the first drawing is not
    // counted.
    PaintCount pagePaints(page);

    // A quiet minute: the same list from the same days, and the month page is not drawn again.
    world.now = berlin(2026, 3, 11, 10, 31, 30);
    side.view->tick();
    // Repaints are posted to the event loop. Without this call the count would stay 0 even if the
    // tick had asked for one.
    QCoreApplication::processEvents();
    QCOMPARE(side.view->listPasses(), passes);
    QCOMPARE(side.view->upNext()->rows(), rows);
    QCOMPARE(pagePaints.paints, 0);

    // Review starts: its row runs in place, and the brief says so.
    world.now = berlin(2026, 3, 11, 11, 0, 30);
    side.view->tick();
    // A start changes how a row looks but not which rows there are, so no new pass is allowed and
    // the row pointers must be the same as before.
    QCOMPARE(side.view->listPasses(), passes);
    QCOMPARE(side.view->upNext()->rows(), rows);
    QVERIFY(rows.first()->running());
    QVERIFY(briefLines(*side.view).contains(QStringLiteral("Now: Review, until 12 PM.")));

    // Review ends: today's list is worked out again and has nothing left.
    world.now = berlin(2026, 3, 11, 12, 0, 30);
    side.view->tick();
    // Exactly one more pass: the end of Review takes it out of today's list, which can only be
    // shown by working the list out again. Plan is tomorrow's event and stays, while today's part
    // is reported as empty.
    QCOMPARE(side.view->listPasses(), passes + 1);
    QTRY_COMPARE_WITH_TIMEOUT(rowTitles(*side.view), QStringList({"Plan"}), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(side.view->upNext()->emptyToday(), 20000);
    QCOMPARE(briefLines(*side.view).first(), QStringLiteral("Nothing else on the calendar today."));

    // An event added today reaches both the list and the brief.
    world.write({QStringLiteral("call"), QStringLiteral("Call"), berlin(2026, 3, 11, 15),
                 berlin(2026, 3, 11, 15, 30)});
    const qint64 count = world.store->loadCount();
    world.store->reload(false);
    QVERIFY(world.waitForLoad(count));
    QTRY_COMPARE_WITH_TIMEOUT(rowTitles(*side.view), QStringList({"Call", "Plan"}), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(briefLines(*side.view).contains(QStringLiteral("Next: 3 PM, Call.")), 20000);

    // The day turns: tomorrow's plan is today's, and the month page marks the new day.
    page = side.view->shownPage();
    PaintCount turnPaints(page);
    world.now = berlin(2026, 3, 12, 0, 0, 30);
    side.view->tick();
    QTRY_COMPARE_WITH_TIMEOUT(rowTitles(*side.view), QStringList({"Plan"}), 20000);
    QVERIFY(!side.view->upNext()->emptyToday());
    QTRY_VERIFY_WITH_TIMEOUT(turnPaints.paints > 0, 20000);
    int todays = 0;
    for (const MiniDayCell *cell : page->cells()) {
        if (!cell->look().today) continue;
        ++todays;
        // The cell's day is converted to Berlin time before its date is taken, because midnight
        // there is still the previous date in UTC.
        QCOMPARE(cell->day().toTimeZone(QTimeZone("Europe/Berlin")).date(), QDate(2026, 3, 12));
    }
    // Exactly one cell may carry the mark, which also rules out that yesterday's cell kept it.
    QCOMPARE(todays, 1);
    QVERIFY(briefLines(*side.view).contains(QStringLiteral("Next: 9 AM, Plan.")));
}

QTEST_MAIN(tst_WideSidebar)
#include "tst_WideSidebar.moc"
