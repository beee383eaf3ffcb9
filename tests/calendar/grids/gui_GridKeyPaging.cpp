// The week grid paged with the arrow keys as a person pages it, in a window under a window manager:
// every page that lands shows all its days' events, and they stay where they landed.
#include "calendar/grids/DayColumn.h"
#include "calendar/grids/EventBlock.h"
#include "calendar/grids/LandscapeGrid.h"
#include "calendar/home/HomeView.h"
#include "calendar/home/HomeWorld.h"
#include "calendar/home/WideLayout.h"
#include "calendar/home/WideMain.h"
#include "calendar/paging/SlideBox.h"
#include "platform/Defaults.h"

#include <QPointer>
#include <QProcess>
#include <QTest>
#include <QVBoxLayout>

using namespace tessel;
using namespace tessel::calendar;
using test::berlin;
using test::HomeEvent;
using test::HomeWorld;

namespace {
// A shown, active top-level window filled by a home view on its week.
struct KeyPagingWindow
{
    explicit KeyPagingWindow(CalendarStore &store)
    {
        HomeView::setLaunchArgumentsForTests(QStringList{QStringLiteral("app"), QStringLiteral("-noTour")});
        Defaults::standard().setValue(QString::fromLatin1(HomeState::wideViewKey), QStringLiteral("week"));
        auto *column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        home = new HomeView(store, &window);
        column->addWidget(home);
        window.resize(1400, 900);
        window.show();
        window.activateWindow();
    }
    ~KeyPagingWindow()
    {
        HomeView::setLaunchArgumentsForTests(std::nullopt);
        Defaults::standard().remove(QString::fromLatin1(HomeState::wideViewKey));
    }
    [[nodiscard]] LandscapeGrid *grid() const { return home->wideLayout()->main()->grid(); }

    QWidget window;
    HomeView *home = nullptr;
};

// Six events on every day from four weeks before to twelve weeks after the world's today, three of
// them overlapping so that the columns have lanes.
void writeWeeks(const HomeWorld &world)
{
    const QDate today = world.now.date();
    for (int d = -28; d < 84; ++d) {
        const QDate day = today.addDays(d);
        const auto at = [&](int h, int m) { return berlin(day.year(), day.month(), day.day(), h, m); };
        const QString key = day.toString(u"yyyyMMdd");
        world.write(HomeEvent(QStringLiteral("a") + key, QStringLiteral("Standup"), at(9, 0), at(9, 30)));
        world.write(HomeEvent(QStringLiteral("b") + key, QStringLiteral("Review"), at(10, 0), at(11, 30)));
        world.write(HomeEvent(QStringLiteral("c") + key, QStringLiteral("Pairing"), at(10, 30), at(12, 0)));
        world.write(HomeEvent(QStringLiteral("d") + key, QStringLiteral("Design"), at(11, 0), at(12, 30)));
        world.write(HomeEvent(QStringLiteral("e") + key, QStringLiteral("Lunch"), at(13, 0), at(14, 0)));
        world.write(HomeEvent(QStringLiteral("f") + key, QStringLiteral("Wrap-up"), at(17, 0), at(17, 45)));
    }
}

// Presses `key` `times` times through the X server, `delayMs` apart.
void pressKeys(const QString &key, int times, int delayMs)
{
    QStringList arguments{QStringLiteral("key"), QStringLiteral("--delay"), QString::number(delayMs)};
    for (int i = 0; i < times; ++i)
        arguments.append(key);
    QCOMPARE(QProcess::execute(QStringLiteral("xdotool"), arguments), 0);
}

// Waits until the grid shows the page from `first` at rest, then checks every day of it shows each
// of its timed events as a block.
bool landedWhole(QPointer<LandscapeGrid> &grid, KeyPagingWindow &w, const QDate &first)
{
    const bool rested = QTest::qWaitFor(
        [&] {
            grid = w.grid();
            return grid && grid->page().firstDay == first && !grid->paging().animating() &&
                   grid->paging().slideBox().x() == 0 && grid->prepared();
        },
        20000);
    if (!rested) {
        qWarning("the grid did not come to rest on the page of %s", qPrintable(first.toString(Qt::ISODate)));
        return false;
    }
    for (const QDate &day : grid->page().pageDays) {
        DayColumn *column = grid->column(day);
        const qsizetype expected = grid->timed(day).size();
        const qsizetype shown = column ? column->blocks().size() : -1;
        if (!column || column->pending() || shown != expected || expected == 0) {
            qWarning("%s shows %lld of its %lld events", qPrintable(day.toString(Qt::ISODate)),
                     static_cast<long long>(shown), static_cast<long long>(expected));
            return false;
        }
    }
    return true;
}
} // namespace

class gui_GridKeyPaging : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { HomeWorld::setUpProcess(); }
    void fastPagesLandWhole_data();
    void fastPagesLandWhole();
};

void gui_GridKeyPaging::fastPagesLandWhole_data()
{
    QTest::addColumn<int>("delayMs");
    QTest::addRow("in one burst") << 0;
    QTest::addRow("100 ms apart") << 100;
}

void gui_GridKeyPaging::fastPagesLandWhole()
{
    QFETCH(int, delayMs);
    HomeWorld world;
    writeWeeks(world);
    KeyPagingWindow w(world.makeStore());
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    w.home->setFocus();
    QPointer<LandscapeGrid> grid;
    QTRY_VERIFY_WITH_TIMEOUT((grid = w.grid()) && grid->prepared(), 20000);
    const QDate first = grid->page().firstDay;
    QVERIFY(landedWhole(grid, w, first));

    pressKeys(QStringLiteral("Right"), 5, delayMs);
    QVERIFY(landedWhole(grid, w, first.addDays(35)));
    pressKeys(QStringLiteral("Left"), 5, delayMs);
    QVERIFY(landedWhole(grid, w, first));
}

QTEST_MAIN(gui_GridKeyPaging)
#include "gui_GridKeyPaging.moc"
