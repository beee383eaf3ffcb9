/*
 * Puts three calendar widgets into real windows, moves the X pointer over them and checks what
 * their callbacks report. Each test waits for its window to be exposed, turns widget positions
 * into screen positions and passes those to xdotool through the helpers. The helpers block until
 * xdotool exits, but the widget sees the input only when Qt's event loop runs next, so results are
 * awaited with QTRY macros or timed waits. The callbacks write to locals of the test, which are
 * declared before the widget so that they outlive it.
 */
#include "GridScene.h"
#include "calendar/grids/MonthBoard.h"
#include "calendar/grids/MonthGrid.h"
#include "calendar/grids/YearView.h"
#include "support/ShotFolder.h"

#include <QApplication>
#include <QProcess>
#include <QScreen>
#include <QScrollBar>
#include <QTest>

#include <ctime>

using namespace tessel;
using namespace tessel::calendar;
using namespace gridtest;

namespace {
// Real pointer input through the X server, as a person's mouse gives it.
void monthXdo(const QStringList &arguments)
{
    // A failed check here leaves only this helper: the failure is recorded, but the calling test
    // goes on to its next line.
    QProcess p;
    p.start(QStringLiteral("xdotool"), arguments);
    QVERIFY2(p.waitForFinished(60000), "xdotool did not finish");
}

void monthXdoAt(const QPoint &global)
{
    monthXdo({QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y())});
}

void monthXdoClick(const QPoint &global)
{
    monthXdoAt(global);
    monthXdo({QStringLiteral("click"), QStringLiteral("1")});
}

// A drag of `travel` from `from` in small steps, as a hand moves a mouse.
void monthXdoDrag(const QPoint &from, const QPoint &travel)
{
    monthXdoAt(from);
    monthXdo({QStringLiteral("mousedown"), QStringLiteral("1")});
    for (int i = 1; i <= 12; ++i) {
        // Multiplying before dividing keeps the rounding from adding up. A travel of -80 starts
        // with -7 (from -6.67) and still ends at exactly -80, where twelve steps of -7 would end
        // at -84.
        monthXdoAt(from + travel * i / 12);
        // Waiting for xdotool does not run Qt's event loop. This pause does, so the widget can
        // handle moves along the way and not just a jump to the end.
        QTest::qWait(10);
    }
    monthXdo({QStringLiteral("mouseup"), QStringLiteral("1")});
}

void monthShot(const test::ShotFolder &shots, const QString &name)
{
    // Gives the last change time to be painted before the whole screen is captured. The result of
    // the capture is not checked, so it cannot fail a test.
    QTest::qWait(200);
    QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"),
                                                 shots.file(name + QStringLiteral(".png"))});
}
} // namespace

// The month board, the compact month and the year view on a real display, driven with xdotool: the
// compact month pages on a drag and picks on a click, the board's bars and numbers go to the owner,
// the year view scrolls with the wheel and picks a day.
class gui_MonthViews : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void compactMonthPagesAndPicks();
    void boardClicks();
    void yearViewScrollsAndPicks();
};

void gui_MonthViews::initTestCase()
{
    qputenv("TZ", "Europe/Berlin");
    tzset();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void gui_MonthViews::compactMonthPagesAndPicks()
{
    GridStoreWorld world(sceneNow());
    test::ShotFolder shots(QStringLiteral("gui_MonthViews"));
    QDate month(2026, 3, 1);
    QList<QDate> picked;
    // Declared ahead of its construction because the paging callback captures it by reference. The
    // callback runs only after the assignment below, and the window, as parent, deletes the grid.
    MonthGrid *grid = nullptr;
    QWidget window;
    grid = new MonthGrid(
        month, QDate(2026, 3, 11), true, {}, Qt::Monday, std::nullopt, [&](QDate d) { picked.append(d); },
        [&](int step) {
            month = month.addMonths(step);
            grid->setMonth(month);
        },
        &window);
    grid->setPalette(GridStoreWorld::palette(false));
    window.setPalette(GridStoreWorld::palette(false));
    window.resize(340, grid->sizeHint().height() + 20);
    grid->setGeometry(10, 10, 320, grid->sizeHint().height());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, 60000));
    QTest::qWait(150);
    // Taken once and used for both drags, as the window does not move between them.
    const QPoint middle = grid->mapToGlobal(grid->rect().center());
    monthXdoDrag(middle, QPoint(-80, 0));
    QTRY_COMPARE(month, QDate(2026, 4, 1));
    // The drag began and ended over the grid, yet it must not also count as a click on a day.
    QVERIFY(picked.isEmpty());
    monthXdoDrag(middle, QPoint(30, 0)); // too short: nothing
    // Something that must not happen cannot be polled for, so a fixed wait gives a wrong page turn
    // time to show.
    QTest::qWait(100);
    QCOMPARE(month, QDate(2026, 4, 1));
    // The cell is looked up after paging, when April is the month set on the grid.
    monthXdoClick(grid->mapToGlobal(grid->cellRect(QDate(2026, 4, 16)).center()));
    QTRY_COMPARE(picked, QList<QDate>{QDate(2026, 4, 16)});
    monthShot(shots, QStringLiteral("compact-month"));
}

void gui_MonthViews::boardClicks()
{
    GridStoreWorld world(sceneNow());
    addScene(world);
    test::ShotFolder shots(QStringLiteral("gui_MonthViews"));
    QStringList opened;
    QList<QDate> days;
    MonthBoard board(
        world.store(), QDate(2026, 3, 11), 2, [&](const Occurrence &o) { opened.append(o.title); },
        [&](const QDate &d) { days.append(d); });
    board.setPalette(GridStoreWorld::palette(false));
    board.setAutoFillBackground(true);
    const QSize available = QGuiApplication::primaryScreen()->availableSize();
    // Leaves a margin on small screens so the pointer can reach the whole board: a screen 1024
    // wide gives a width of 984.
    board.resize(std::min(1100, available.width() - 40), std::min(760, available.height() - 60));
    board.show();
    QVERIFY(QTest::qWaitForWindowExposed(&board, 60000));
    QTest::qWait(150);
    const MonthBoard::Hit *bar = nullptr;
    const MonthBoard::Hit *number = nullptr;
    for (const MonthBoard::Hit &h : board.hits()) {
        // Should several bars carry this name, the last one in the list is kept.
        if (h.kind == MonthBoard::HitKind::bar && h.name == QLatin1String("Conference")) bar = &h;
        if (h.kind == MonthBoard::HitKind::dayNumber && h.day == QDate(2026, 3, 19)) number = &h;
    }
    QVERIFY(bar && number);
    // Aims 3 pixels inside the right edge, so the far end of the bar has to take the click too.
    const QPoint barEnd = board.mapToGlobal(QPoint(int(bar->rect.right()) - 3, int(bar->rect.center().y())));
    const QPoint numberAt = board.mapToGlobal(number->rect.center().toPoint());
    monthXdoClick(barEnd);
    QTRY_COMPARE(opened, QStringList{QStringLiteral("Conference")});
    // Outlasts the double-click interval, so the next press cannot be taken as the second half of
    // a double click.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    monthXdoClick(numberAt);
    QTRY_COMPARE(days, QList<QDate>{QDate(2026, 3, 19)});
    monthShot(shots, QStringLiteral("board"));
}

void gui_MonthViews::yearViewScrollsAndPicks()
{
    GridStoreWorld world(sceneNow());
    addScene(world);
    test::ShotFolder shots(QStringLiteral("gui_MonthViews"));
    QList<QDate> picked;
    YearView view(world.store(), Qt::Monday, QDate(2026, 3, 11), true,
                  [&](const QDate &d) { picked.append(d); });
    view.setPalette(GridStoreWorld::palette(false));
    view.setAutoFillBackground(true);
    const QSize available = QGuiApplication::primaryScreen()->availableSize();
    view.resize(std::min(1100, available.width() - 40), std::min(700, available.height() - 60));
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view, 60000));
    QTRY_VERIFY(view.loaded());
    QTest::qWait(150);
    // Wheel events go to the widget under the pointer, so it must rest on the view first.
    monthXdoAt(view.mapToGlobal(view.rect().center()));
    // Button 5 is one notch of the wheel downwards under X.
    for (int i = 0; i < 6; ++i)
        monthXdo({QStringLiteral("click"), QStringLiteral("5")});
    QTRY_VERIFY(view.verticalScrollBar()->value() > 0);
    YearMonth *december = view.blocks().last();
    view.ensureWidgetVisible(december);
    QTest::qWait(150);
    // Checked before the day's rectangle is asked for, since the click below relies on it.
    QVERIFY(december->built());
    monthXdoClick(december->mapToGlobal(december->dayRect(QDate(2026, 12, 24)).center()));
    QTRY_COMPARE(picked, QList<QDate>{QDate(2026, 12, 24)});
    monthShot(shots, QStringLiteral("year"));
}

// The test class is declared in a .cpp, so its moc code has to be included below it.
QTEST_MAIN(gui_MonthViews)
#include "gui_MonthViews.moc"
