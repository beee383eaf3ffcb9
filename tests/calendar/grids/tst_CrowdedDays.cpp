// Days more crowded than the week and day grid can show (a thousand copies of one meeting, a rule that
// repeats every second): a day column shows what fits and a "+n more" that lists the rest, whatever
// the store hands it; the keyboard reaches the "+n more"; an ordinary day is laid out as ever.
#include "GridOwner.h"
#include "GridScene.h"
#include "GridTestWorld.h"
#include "calendar/grids/ColumnFit.h"
#include "calendar/grids/DayColumn.h"
#include "calendar/grids/DayOverflow.h"
#include "calendar/grids/EventBlock.h"
#include "calendar/grids/GridDays.h"
#include "calendar/grids/LandscapeGrid.h"
#include "calendar/menus/CMList.h"
#include "calendar/paging/SlideBox.h"
#include "platform/MotionPreference.h"
#include "platform/Spring.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTest>

#include <ctime>

using namespace tessel;
using namespace tessel::calendar;
using namespace gridtest;

namespace {
const QDate crowdedDay(2026, 3, 10);

// `count` copies of one hour-long meeting at 10:00, each its own event.
QList<Occurrence> crowdCopies(int count)
{
    QList<Occurrence> out;
    for (int i = 0; i < count; ++i) {
        Occurrence o = occ(QStringLiteral("copy-%1").arg(i, 4, 10, QLatin1Char('0')), at(2026, 3, 10, 10),
                           at(2026, 3, 10, 11));
        o.title = QStringLiteral("Sync");
        out.append(o);
    }
    return out;
}

// `count` one-second occurrences from `first` on, one after another.
QList<Occurrence> crowdSeconds(int count, const QDateTime &first)
{
    QList<Occurrence> out;
    for (int i = 0; i < count; ++i)
        out.append(occ(QStringLiteral("tick-%1").arg(i), first.addSecs(i), first.addSecs(i + 1)));
    return out;
}

// `count` one-minute occurrences from 8:00 on, one after another.
QList<Occurrence> crowdMinutes(int count)
{
    QList<Occurrence> out;
    for (int i = 0; i < count; ++i)
        out.append(occ(QStringLiteral("minute-%1").arg(i), at(2026, 3, 10, 8).addSecs(60 * i),
                       at(2026, 3, 10, 8).addSecs(60 * (i + 1))));
    return out;
}

// The scene's Tuesday: three lanes, then a lone block.
// A busy subscription's day: 20 different half-hour meetings at each half hour from 08:00 to 18:00.
QList<Occurrence> crowdBusyDay()
{
    QList<Occurrence> out;
    for (int slot = 0; slot < 20; ++slot)
        for (int i = 0; i < 20; ++i) {
            const QDateTime start = at(2026, 3, 10, 8).addSecs(slot * 1800);
            Occurrence o = occ(QStringLiteral("busy-%1-%2")
                                   .arg(slot, 2, 10, QLatin1Char('0'))
                                   .arg(i, 2, 10, QLatin1Char('0')),
                               start, start.addSecs(1800));
            o.title = QStringLiteral("Meeting %1").arg(slot * 20 + i);
            out.append(o);
        }
    return out;
}

QList<Occurrence> crowdOrdinary()
{
    return {occ(QStringLiteral("planning"), at(2026, 3, 10, 9), at(2026, 3, 10, 12)),
            occ(QStringLiteral("oneone"), at(2026, 3, 10, 9), at(2026, 3, 10, 10)),
            occ(QStringLiteral("interview"), at(2026, 3, 10, 9, 30), at(2026, 3, 10, 10, 30)),
            occ(QStringLiteral("focus"), at(2026, 3, 10, 11), at(2026, 3, 10, 11, 30)),
            occ(QStringLiteral("late"), at(2026, 3, 10, 18), at(2026, 3, 10, 19))};
}

// A column made the way the grid makes one, shown in a window of its own.
struct CrowdColumn
{
    QList<Occurrence> opened;
    QWidget window;
    DayColumn *column = nullptr;
    QList<Occurrence> timed;

    CrowdColumn(const QList<Occurrence> &events, const QDate &day, double width, double hourH)
    {
        timed = GridDays(events, QTimeZone::systemTimeZone()).timed(day, false);
        DayColumn::Hooks hooks;
        hooks.open = [this](const Occurrence &o) { opened.append(o); };
        column = new DayColumn(hooks, &window);
        window.resize(int(width), int(24 * hourH));
        column->setGeometry(0, 0, int(width), int(24 * hourH));
        column->setContent(DayColumn::Content{day, width, hourH, EventBlock::Look{}, timed, {}});
        window.show();
    }
    [[nodiscard]] int hiddenCount() const
    {
        int n = 0;
        for (const DayOverflow *more : column->overflows())
            n += int(more->hidden().size());
        return n;
    }
};

// The lanes a crowded spot shows beside its "+n more" in a column `width` wide holding `events`.
int crowdLanes(double width, int events)
{
    const double room = width - 6 - DayOverflow::labelWidth(events);
    return std::clamp(int(std::floor(room / ColumnFit::laneLeast)), 1, ColumnFit::lanesMost);
}

// Counts the stacking changes of the widgets it watches.
class StackCount : public QObject
{
public:
    int changes = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::ZOrderChange) ++changes;
        return false;
    }
};

// The days that hold 96 one-second events from midnight on, as a rule that repeats every second
// reaches the grid once the store keeps 96 of a day; each event is a file of its own here.
const QList<QDate> crowdTickDays{QDate(2026, 3, 2),  QDate(2026, 3, 9),  QDate(2026, 3, 11),
                                 QDate(2026, 3, 17), QDate(2026, 3, 25), QDate(2026, 3, 30),
                                 QDate(2026, 4, 2)};
} // namespace

class tst_CrowdedDays : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void secondsAfterMidnightStayShort_data();
    void secondsAfterMidnightStayShort();
    void columnShowsWhatFits_data();
    void columnShowsWhatFits();
    void moreListsTheRest();
    void keysOpenTheMore_data();
    void keysOpenTheMore();
    void hoverMovesOnlyTwoBlocks();
    void weekPagesOverCrowdedDays_data();
    void weekPagesOverCrowdedDays();
    void moreStandsWhereTheCrowdIsSeen_data();
    void moreStandsWhereTheCrowdIsSeen();

private:
    std::unique_ptr<GridStoreWorld> m_world;
};

void tst_CrowdedDays::initTestCase()
{
    qputenv("TZ", "Europe/Berlin");
    tzset();
    QFont font = QApplication::font();
    font.setPointSizeF(10);
    QApplication::setFont(font);
}

void tst_CrowdedDays::init()
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void tst_CrowdedDays::cleanup()
{
    MotionPreference::setOverrideForTests(std::nullopt);
    m_world.reset();
}

void tst_CrowdedDays::secondsAfterMidnightStayShort_data()
{
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<QDateTime>("end");
    QTest::addColumn<double>("y");
    QTest::addColumn<double>("height");
    // Hours of 40 points.
    QTest::addRow("one second at midnight") << at(2026, 3, 10) << at(2026, 3, 10).addSecs(1) << 0.0 << 20.0;
    QTest::addRow("59 seconds at midnight") << at(2026, 3, 10) << at(2026, 3, 10).addSecs(59) << 0.0 << 20.0;
    QTest::addRow("a second just after midnight")
        << at(2026, 3, 10).addSecs(30) << at(2026, 3, 10).addSecs(31) << 0.0 << 20.0;
    QTest::addRow("a minute at midnight") << at(2026, 3, 10) << at(2026, 3, 10, 0, 1) << 0.0 << 20.0;
    QTest::addRow("to the next midnight") << at(2026, 3, 10, 23) << at(2026, 3, 11) << 920.0 << 38.0;
    QTest::addRow("clipped at midnight") << at(2026, 3, 10, 23) << at(2026, 3, 11, 1) << 920.0 << 38.0;
    QTest::addRow("clipped at midnight, a second past")
        << at(2026, 3, 10, 23) << at(2026, 3, 11).addSecs(1) << 920.0 << 38.0;
}

void tst_CrowdedDays::secondsAfterMidnightStayShort()
{
    QFETCH(QDateTime, start);
    QFETCH(QDateTime, end);
    QFETCH(double, y);
    QFETCH(double, height);
    const GridLanes::Frame f =
        GridLanes::frame(occ(QStringLiteral("a"), start, end), {}, crowdedDay, 160, 40);
    QCOMPARE(f.y, y);
    QCOMPARE(f.height, height);
}

void tst_CrowdedDays::columnShowsWhatFits_data()
{
    QTest::addColumn<QList<Occurrence>>("events");
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("hourH");
    QTest::addColumn<int>("blocks"); // -1: bounded, not counted here
    QTest::addColumn<int>("overflows");
    const double week = 167;
    QTest::addRow("2000 copies at 10:00, a week column")
        << crowdCopies(2000) << week << 46.0 << crowdLanes(week, 2000) << 1;
    QTest::addRow("300 copies at 10:00, a week column")
        << crowdCopies(300) << week << 46.0 << crowdLanes(week, 300) << 1;
    QTest::addRow("300 copies at 10:00, a day column")
        << crowdCopies(300) << 1200.0 << 46.0 << ColumnFit::lanesMost << 1;
    QTest::addRow("96 one-second events at midnight")
        << crowdSeconds(96, at(2026, 3, 10)) << week << 46.0 << crowdLanes(week, 96) << 1;
    QTest::addRow("96 one-second events at midnight, tall hours")
        << crowdSeconds(96, at(2026, 3, 10)) << week << 90.0 << crowdLanes(week, 96) << 1;
    QTest::addRow("600 one-minute events in a row") << crowdMinutes(600) << week << 46.0 << -1 << 1;
    // Each half hour shows the twelve lanes a day column has, the last hours as the first.
    QTest::addRow("a busy day, a day column")
        << crowdBusyDay() << 1200.0 << 46.0 << 20 * ColumnFit::lanesMost << 20;
    QTest::addRow("an ordinary day") << crowdOrdinary() << week << 46.0 << 5 << 0;
    QTest::addRow("an ordinary day, narrow") << crowdOrdinary() << 118.0 << 46.0 << 5 << 0;
}

void tst_CrowdedDays::columnShowsWhatFits()
{
    QFETCH(QList<Occurrence>, events);
    QFETCH(double, width);
    QFETCH(double, hourH);
    QFETCH(int, blocks);
    QFETCH(int, overflows);
    CrowdColumn c(events, crowdedDay, width, hourH);
    const QList<EventBlock *> shown = c.column->blocks();
    if (blocks >= 0) QCOMPARE(shown.size(), blocks);
    QVERIFY(shown.size() <= ColumnFit::blocksMost(width, hourH));
    QCOMPARE(c.column->overflows().size(), overflows);
    // Every event is a block or listed under a "+n more", once.
    QSet<QString> seen;
    for (const EventBlock *b : shown)
        seen.insert(b->occurrence().id);
    for (const DayOverflow *more : c.column->overflows()) {
        QVERIFY(!more->hidden().isEmpty());
        QCOMPARE(more->accessibleName(),
                 QString::number(more->hidden().size()) + QStringLiteral(" more events"));
        for (const Occurrence &o : more->hidden())
            seen.insert(o.id);
        // The label lies inside the column, beside the blocks, not over them.
        QVERIFY(c.column->rect().contains(more->geometry()));
        for (const EventBlock *b : shown)
            QVERIFY(!b->geometry().intersects(more->geometry()));
    }
    QCOMPARE(seen.size(), c.timed.size());
    QCOMPARE(shown.size() + c.hiddenCount(), c.timed.size());
    // No widget for what cannot be seen: every block's leading corner lies under no block drawn over it.
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const QPoint corner = shown[i]->geometry().topLeft() + QPoint(2, 2);
        for (qsizetype j = i + 1; j < shown.size(); ++j)
            QVERIFY2(!shown[j]->geometry().contains(corner),
                     qPrintable(shown[i]->occurrence().id + QStringLiteral(" lies under ") +
                                shown[j]->occurrence().id));
    }
    QVERIFY(c.column->findChildren<QWidget *>().size() <= 4 * ColumnFit::blocksMost(width, hourH));
    if (overflows == 0) {
        // As any day: each block where the timed lanes put it.
        const GridLanes::LaneMap lanes = GridLanes::lanes(c.timed);
        for (const EventBlock *b : shown)
            QCOMPARE(b->frame(), GridLanes::frame(b->occurrence(), lanes, crowdedDay, width, hourH));
    }
}

void tst_CrowdedDays::moreListsTheRest()
{
    CrowdColumn c(crowdCopies(300), crowdedDay, 167, 46);
    QCOMPARE(c.column->overflows().size(), 1);
    DayOverflow *more = c.column->overflows().first();
    const int hidden = 300 - int(c.column->blocks().size());
    QCOMPARE(more->hidden().size(), hidden);
    // It stands at the top of the crowded hour.
    QCOMPARE(more->y(), qRound(10 * 46.0));
    QTest::mouseClick(more, Qt::LeftButton, {}, QPoint(8, 8));
    QVERIFY(more->isOpen());
    CMList *list = more->list();
    QVERIFY(list);
    const QList<CMItem> rows = list->flat();
    QCOMPARE(rows.size(), hidden);
    QCOMPARE(rows.first().title, QStringLiteral("10 AM Sync"));
    QCOMPARE(rows.first().symbol, QStringLiteral("circle.fill"));
    QCOMPARE(rows.last().id, QStringLiteral("copy-0299"));
    // Copies that share their title are still rows of their own: the keys walk through them.
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(list->hover(), std::optional<QString>(rows[1].id));
    QTest::keyClick(list, Qt::Key_Return);
    QVERIFY(!more->isOpen());
    QTRY_COMPARE(c.opened.size(), 1);
    QCOMPARE(c.opened.first().id, rows[1].id);
}

void tst_CrowdedDays::keysOpenTheMore_data()
{
    QTest::addColumn<int>("key");
    QTest::addRow("Space") << int(Qt::Key_Space);
    QTest::addRow("Return") << int(Qt::Key_Return);
    QTest::addRow("Enter") << int(Qt::Key_Enter);
    QTest::addRow("Down") << int(Qt::Key_Down);
}

void tst_CrowdedDays::keysOpenTheMore()
{
    QFETCH(int, key);
    CrowdColumn c(crowdSeconds(96, at(2026, 3, 10)), crowdedDay, 167, 46);
    DayOverflow *more = c.column->overflows().value(0);
    QVERIFY(more);
    // Off the page in view the keyboard does not reach it.
    QCOMPARE(more->focusPolicy(), Qt::NoFocus);
    QTest::keyClick(more, Qt::Key(key));
    QVERIFY(!more->isOpen());
    c.column->setReachable(true);
    QCOMPARE(more->focusPolicy(), Qt::TabFocus);
    QTest::keyClick(more, Qt::Key(key));
    QVERIFY(more->isOpen());
    QCOMPARE(more->list()->flat().size(), more->hidden().size());
    QTest::keyClick(more->list(), Qt::Key_Escape);
    QVERIFY(!more->isOpen());
}

void tst_CrowdedDays::hoverMovesOnlyTwoBlocks()
{
    // A full day of quarter-hour meetings: every one of them a block.
    QList<Occurrence> events;
    for (int i = 0; i < 60; ++i)
        events.append(occ(QStringLiteral("q%1").arg(i), at(2026, 3, 10, 6).addSecs(900 * i),
                          at(2026, 3, 10, 6).addSecs(900 * (i + 1))));
    CrowdColumn c(events, crowdedDay, 167, 46);
    const QList<EventBlock *> blocks = c.column->blocks();
    QCOMPARE(blocks.size(), 60);
    StackCount count;
    for (EventBlock *b : blocks)
        b->installEventFilter(&count);
    QVERIFY(c.column->setHovered(blocks[20]->occurrence().id));
    QCOMPARE(c.column->children().last(), blocks[20]);
    QVERIFY(c.column->setHovered(blocks[40]->occurrence().id));
    QCOMPARE(c.column->children().last(), blocks[40]);
    QVERIFY(c.column->setHovered(std::nullopt));
    // Each hover moves the block it leaves and the block it enters, nothing else.
    QVERIFY2(count.changes <= 4, qPrintable(QString::number(count.changes)));
    // And the blocks stand in lane order again.
    QList<EventBlock *> order;
    for (QObject *child : c.column->children())
        if (auto *b = qobject_cast<EventBlock *>(child)) order.append(b);
    QCOMPARE(order, blocks);
}

void tst_CrowdedDays::weekPagesOverCrowdedDays_data()
{
    QTest::addColumn<int>("copies");
    QTest::addRow("300 copies at 10:00") << 300;
    QTest::addRow("2000 copies at 10:00") << 2000;
}

void tst_CrowdedDays::weekPagesOverCrowdedDays()
{
    QFETCH(int, copies);
    Spring::Stepped stepped;
    m_world = std::make_unique<GridStoreWorld>(sceneNow());
    addScene(*m_world);
    for (int i = 0; i < copies; ++i)
        // Each copy told apart by its title, as a sync loop's copies are: identical ones are folded.
        m_world->add(GridEvent{QStringLiteral("copy-%1").arg(i), QStringLiteral("Sync %1").arg(i),
                               at(2026, 3, 10, 10), at(2026, 3, 10, 11)});
    for (const QDate &day : crowdTickDays)
        for (int k = 0; k < 96; ++k) {
            const QDateTime start = day.startOfDay().addSecs(k);
            m_world->add(GridEvent{QStringLiteral("tick-%1-%2").arg(day.toString(u"MMdd")).arg(k),
                                   QStringLiteral("Tick"), start, start.addSecs(1)});
        }
    GridOwner owner(m_world->store(), 7, true, false);
    owner.grid->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(owner.grid.get()));
    QSet<QDate> tickDaysSeen;
    const auto checkPage = [&](const QDate &first) {
        owner.grid->prepareNow();
        QCOMPARE(owner.grid->page().firstDay, first);
        for (const QDate &day : owner.grid->page().stripDays) {
            DayColumn *column = owner.grid->column(day);
            QVERIFY(column);
            const QList<Occurrence> timed = owner.grid->timed(day);
            int hidden = 0;
            for (const DayOverflow *more : column->overflows())
                hidden += int(more->hidden().size());
            QCOMPARE(column->blocks().size() + hidden, timed.size());
            QVERIFY(column->blocks().size() <=
                    ColumnFit::blocksMost(column->width(), column->height() / 24.0));
            // The 96 one-second events of a day stand as the lanes that fit, and a "+n more".
            int ticks = 0;
            for (const EventBlock *b : column->blocks())
                ticks += b->occurrence().title == QLatin1String("Tick") ? 1 : 0;
            const bool ticking = std::any_of(timed.cbegin(), timed.cend(), [](const Occurrence &o) {
                return o.title == QLatin1String("Tick");
            });
            if (ticking) {
                tickDaysSeen.insert(day);
                QVERIFY2(ticks >= 1 && ticks <= ColumnFit::lanesMost, qPrintable(day.toString(Qt::ISODate)));
                QVERIFY(!column->overflows().isEmpty());
            }
            for (DayOverflow *more : column->overflows())
                QCOMPARE(more->focusPolicy(),
                         owner.grid->page().pageDays.contains(day) ? Qt::TabFocus : Qt::NoFocus);
        }
    };
    checkPage(QDate(2026, 3, 9));
    if (QTest::currentTestFailed()) return;
    // The crowded Tuesday: the copies and the scene's meetings of that morning share a crowd.
    DayColumn *tuesday = owner.grid->column(crowdedDay);
    QVERIFY(tuesday->blocks().size() <= ColumnFit::lanesMost);
    int listed = 0;
    for (const DayOverflow *more : tuesday->overflows())
        for (const Occurrence &o : more->hidden())
            listed += o.title.startsWith(QLatin1String("Sync ")) ? 1 : 0;
    int shownCopies = 0;
    for (const EventBlock *b : tuesday->blocks())
        shownCopies += b->occurrence().title.startsWith(QLatin1String("Sync ")) ? 1 : 0;
    QCOMPARE(listed + shownCopies, copies);
    // The ordinary meetings of a day with the rule's crowd at midnight stand where they ever stood.
    const QDate monday(2026, 3, 9);
    const GridLanes::LaneMap lanes = GridLanes::lanes(owner.grid->timed(monday));
    for (const QString &title :
         {QStringLiteral("Standup"), QStringLiteral("Design review"), QStringLiteral("Lunch with Ana")}) {
        EventBlock *block = owner.block(monday, title);
        QVERIFY2(block, qPrintable(title));
        QCOMPARE(block->frame(), GridLanes::frame(block->occurrence(), lanes, monday,
                                                  owner.grid->column(monday)->width(), owner.grid->hourH()));
    }
    // Tab reaches the page's first "+n more" and Return opens it.
    QTest::keyClick(owner.grid.get(), Qt::Key_Tab);
    auto *focused = qobject_cast<DayOverflow *>(QApplication::focusWidget());
    QVERIFY(focused);
    QCOMPARE(focused, owner.grid->column(QDate(2026, 3, 9))->overflows().first());
    QTest::keyClick(focused, Qt::Key_Return);
    QVERIFY(focused->isOpen());
    QCOMPARE(focused->list()->flat().size(), focused->hidden().size());
    focused->setOpen(false);
    // Paged four weeks on and back again, a page at a time.
    QDate first(2026, 3, 9);
    for (int step : {1, 1, 1, 1, -1, -1, -1, -1}) {
        owner.grid->paging().began();
        owner.grid->paging().changed(-step * 500.0);
        owner.grid->paging().ended(-step * 500.0, 0, false);
        Spring::stepUntilIdle();
        first = first.addDays(7 * step);
        checkPage(first);
        if (QTest::currentTestFailed()) return;
    }
    QCOMPARE(tickDaysSeen, QSet<QDate>(crowdTickDays.cbegin(), crowdTickDays.cend()));
}

void tst_CrowdedDays::moreStandsWhereTheCrowdIsSeen_data()
{
    QTest::addColumn<bool>("fitHours");
    QTest::addColumn<int>("scrollTo");  // -1: the grid's opening scroll
    QTest::addColumn<QString>("where"); // "view": at the top of the view; "top", "bottom": the crowd's
    // Wide: the opening scroll shows 8:00 on; compact: the hour before now, 9:00 on.
    QTest::addRow("wide, the opening scroll") << true << -1 << "view";
    QTest::addRow("wide, scrolled to 10:00") << true << 10 << "view";
    QTest::addRow("wide, scrolled to 6:00: the crowd's top in view") << true << 6 << "top";
    QTest::addRow("wide, scrolled past the crowd") << true << 14 << "bottom";
    // Compact hours are 46 points: in a window 500 high the view scrolls as far as 14:00.
    QTest::addRow("compact, the opening scroll") << false << -1 << "view";
    QTest::addRow("compact, scrolled to 11:00") << false << 11 << "view";
}

void tst_CrowdedDays::moreStandsWhereTheCrowdIsSeen()
{
    QFETCH(bool, fitHours);
    QFETCH(int, scrollTo);
    QFETCH(QString, where);
    // Today's crowd: 48 meetings from 7:00 to 12:00, each told apart by its title.
    m_world = std::make_unique<GridStoreWorld>(sceneNow());
    const QDate today = sceneNow().date();
    constexpr int crowd = 48;
    for (int i = 0; i < crowd; ++i)
        m_world->add(GridEvent{QStringLiteral("crowd-%1").arg(i), QStringLiteral("Sync %1").arg(i),
                               at(2026, 3, 11, 7), at(2026, 3, 11, 12)});
    GridOwner owner(m_world->store(), 7, fitHours, false, {1280, fitHours ? 800 : 500});
    QVERIFY(QTest::qWaitForWindowExposed(owner.grid.get()));
    QScrollBar *bar = owner.grid->hourArea()->verticalScrollBar();
    // The opening scroll comes once the hour rows exist.
    const int opening = fitHours ? 8 : 9;
    QTRY_COMPARE(owner.grid->scrolledTo(), opening);
    if (scrollTo >= 0) bar->setValue(qRound(scrollTo * owner.grid->hourH()));
    QCoreApplication::processEvents();
    DayColumn *column = owner.grid->column(today);
    QVERIFY(column);
    QCOMPARE(column->overflows().size(), 1);
    DayOverflow *more = column->overflows().first();
    QCOMPARE(int(column->blocks().size() + more->hidden().size()), crowd);
    QCOMPARE(more->accessibleName(), QString::number(more->hidden().size()) + QStringLiteral(" more events"));
    QWidget *viewport = owner.grid->hourArea()->viewport();
    const QRect seen(more->mapTo(viewport, QPoint(0, 0)), more->size());
    const double hourH = owner.grid->hourH();
    if (where == QLatin1String("view")) {
        // Whole, at the top of the view, over the part of the crowd seen there.
        QVERIFY2(viewport->rect().contains(seen), qPrintable(QStringLiteral("%1,%2 %3x%4 in %5")
                                                                 .arg(seen.x())
                                                                 .arg(seen.y())
                                                                 .arg(seen.width())
                                                                 .arg(seen.height())
                                                                 .arg(viewport->height())));
        QVERIFY(std::abs(seen.top()) <= 1);
        QCOMPARE(more->visibleRegion().boundingRect(), more->rect());
    } else if (where == QLatin1String("top")) {
        QVERIFY(viewport->rect().contains(seen));
        QVERIFY(std::abs(more->y() - 7 * hourH) <= 1);
    } else {
        // The crowd ended above the view: the label keeps to its last rows, out of sight with them.
        QVERIFY(std::abs(more->y() + ColumnFit::moreHeight - 12 * hourH) <= 1);
        QVERIFY(!viewport->rect().intersects(seen));
    }
    // Wherever it stands, it stands beside the crowd's blocks, never over one.
    for (const EventBlock *b : column->blocks())
        QVERIFY2(!b->geometry().intersects(more->geometry()), qPrintable(b->occurrence().title));
    // And the keyboard and a click still open its list.
    QTest::mouseClick(more, Qt::LeftButton, {}, QPoint(8, 8));
    QVERIFY(more->isOpen());
    QCOMPARE(more->list()->flat().size(), more->hidden().size());
    more->setOpen(false);
}

QTEST_MAIN(tst_CrowdedDays)
#include "tst_CrowdedDays.moc"
