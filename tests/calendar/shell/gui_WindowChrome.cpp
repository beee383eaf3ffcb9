#include "ChromeWeek.h"
#include "calendar/entry/QuickEntryPanel.h"
#include "calendar/shell/BarResultRow.h"
#include "calendar/shell/BarSearchField.h"
#include "calendar/shell/BarSearchResults.h"
#include "calendar/shell/ChromeButton.h"
#include "calendar/shell/MiniMonthStrip.h"
#include "calendar/shell/MonthHeader.h"
#include "calendar/shell/MonthPager.h"
#include "calendar/shell/SearchChips.h"
#include "calendar/shell/SearchDayHeader.h"
#include "calendar/shell/SearchField.h"
#include "calendar/shell/SearchResultList.h"
#include "calendar/shell/SearchResultRow.h"
#include "calendar/shell/SearchState.h"
#include "calendar/shell/SearchView.h"
#include "calendar/shell/SheetHost.h"
#include "calendar/shell/TesselCalendarWindow.h"
#include "calendar/shell/WideBar.h"
#include "calendar/shell/WideSidebar.h"
#include "calendar/understanding/MorningBriefCard.h"
#include "support/ShotFolder.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>

using namespace tessel;
using namespace tessel::calendar;
using test::HomeWorld;

namespace {
// Real keyboard and pointer input through the X server, as a person gives it.
void chromeXdo(const QStringList &arguments)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), arguments);
    QVERIFY2(p.waitForFinished(60000), "xdotool did not finish");
}

void chromeClick(const QWidget *widget, QPoint at = {})
{
    const QPoint global = widget->mapToGlobal(at.isNull() ? widget->rect().center() : at);
    chromeXdo({QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y())});
    chromeXdo({QStringLiteral("click"), QStringLiteral("1")});
}

void chromeKey(const QString &keys)
{
    chromeXdo({QStringLiteral("key"), keys});
}

void chromeType(const QString &text)
{
    chromeXdo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), text});
}

// The whole screen as the person sees it.
void chromeScreen(const test::ShotFolder &shots, const QString &name)
{
    QTest::qWait(250);
    QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"),
                                                 shots.file(name + QStringLiteral(".png"))});
}

// The top bar over the sidebar and an empty main area, as the wide layout stacks them, with a sheet
// host for the search sheet. "See all results" opens the sheet with the bar's text.
struct ChromeWindow
{
    explicit ChromeWindow(CalendarStore &store, const QDateTime &focus)
    {
        window.setWindowTitle(QStringLiteral("Calendar window chrome"));
        window.setPalette(TesselCalendarWindow::themePalette(false));
        window.setAutoFillBackground(true);
        auto *column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        WideBar::Actions actions;
        actions.onAsk = [] {};
        actions.onSearchAll = [this, &store](const QString &text) {
            sheet = SearchView::present(&window, store, text,
                                        [this](const Occurrence &o) { picked.append(o.title); });
        };
        bar = new WideBar(store, QStringLiteral("week"), 2, actions, 0, 0, nullptr, &window);
        column->addWidget(bar);
        auto *row = new QHBoxLayout;
        row->setSpacing(0);
        side = new WideSidebar(store, focus, {}, {}, false, nullptr, &window);
        side->setFixedWidth(300);
        row->addWidget(side);
        row->addStretch(1);
        column->addLayout(row, 1);
        host = new SheetHost(&window);
        const QSize available = QGuiApplication::primaryScreen()->availableSize();
        window.resize(std::min(1280, available.width() - 40), std::min(800, available.height() - 60));
    }
    [[nodiscard]] bool open()
    {
        window.show();
        window.activateWindow();
        if (!QTest::qWaitForWindowExposed(&window, 60000)) return false;
        QTest::qWait(300);
        return true;
    }

    QWidget window;
    WideBar *bar = nullptr;
    WideSidebar *side = nullptr;
    SheetHost *host = nullptr;
    QPointer<SearchView> sheet;
    QStringList picked;
};
} // namespace

// The window's top bar, search sheet and sidebar on a real display, driven with xdotool: typing into
// the bar's field, its results panel and its keys; the search sheet opened with the bar's text; the
// mini month stepped and dragged. With TESSEL_CHROME_DEMO set, the window stays open for a person.
class gui_WindowChrome : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { HomeWorld::setUpProcess(); }
    void typingInTheBar();
    void searchSheetFromTheBar();
    void sidebarPaging();
    void demo();

private:
    test::ShotFolder m_shots{QStringLiteral("gui_WindowChrome")};
};

void gui_WindowChrome::typingInTheBar()
{
    HomeWorld world;
    test::writeChromeWeek(world);
    world.makeStore();
    ChromeWindow w(*world.store, world.now);
    QVERIFY(w.open());
    chromeScreen(m_shots, QStringLiteral("window"));
    WideBar *bar = w.bar;
    if (bar->searchAsButton()) QSKIP("the screen leaves the bar no room for its field");
    chromeClick(bar->searchField());
    QTRY_VERIFY(bar->searchFocused());
    chromeType(QStringLiteral("test"));
    QTRY_VERIFY(bar->resultsShown());
    QTRY_COMPARE(bar->query(), QStringLiteral("test"));
    const QList<BarResultRow *> rows = bar->results()->rows();
    QVERIFY(!rows.isEmpty() && rows.size() <= 9);
    // The panel hangs whole inside the window, under the field.
    const QRect panel(bar->results()->mapTo(&w.window, bar->results()->card().topLeft()),
                      bar->results()->card().size());
    QVERIFY(w.window.rect().contains(panel));
    QVERIFY(panel.top() >= bar->searchField()->mapTo(&w.window, QPoint(0, bar->searchField()->height())).y());
    chromeScreen(m_shots, QStringLiteral("inline-results"));
    chromeKey(QStringLiteral("Escape"));
    QTRY_VERIFY(!bar->resultsShown());
    // Ctrl+3 chooses the month view wherever the focus is.
    chromeKey(QStringLiteral("ctrl+3"));
    QTRY_COMPARE(bar->view(), QStringLiteral("month"));
}

void gui_WindowChrome::searchSheetFromTheBar()
{
    HomeWorld world;
    test::writeChromeWeek(world);
    world.makeStore();
    ChromeWindow w(*world.store, world.now);
    QVERIFY(w.open());
    if (w.bar->searchAsButton()) QSKIP("the screen leaves the bar no room for its field");
    chromeClick(w.bar->searchField());
    QTRY_VERIFY(w.bar->searchFocused());
    chromeType(QStringLiteral("review"));
    QTRY_VERIFY(w.bar->resultsShown());
    chromeClick(w.bar->results()->seeAllButton());
    QTRY_VERIFY(w.sheet);
    SearchView *sheet = w.sheet;
    QTRY_COMPARE(sheet->showing(), QStringLiteral("results"));
    QCOMPARE(sheet->field()->edit()->text(), QStringLiteral("review"));
    // The first day's header stands right under the chips.
    const QList<SearchDayHeader *> headers = sheet->results()->headers();
    QVERIFY(!headers.isEmpty());
    const int chipsBottom = sheet->chips()->mapTo(sheet, QPoint(0, sheet->chips()->height())).y();
    QTRY_VERIFY(headers.first()->mapTo(sheet, QPoint()).y() - chipsBottom < 32);
    QVERIFY(w.window.rect().contains(QRect(sheet->mapTo(&w.window, QPoint()), sheet->size())));
    chromeScreen(m_shots, QStringLiteral("search-sheet"));
    // The running review comes first; a click on it picks it.
    chromeClick(sheet->results()->rows().first());
    QTRY_COMPARE(w.picked, QStringList{QStringLiteral("Design review with the whole product team")});
    // "Done" closes it; the list itself never does.
    QVERIFY(w.sheet);
    chromeClick(sheet->doneButton());
    QTRY_VERIFY(!w.sheet);
}

void gui_WindowChrome::sidebarPaging()
{
    HomeWorld world;
    test::writeChromeWeek(world);
    world.makeStore();
    ChromeWindow w(*world.store, world.now);
    QVERIFY(w.open());
    MonthHeader *header = w.side->header();
    QCOMPARE(header->monthText(), QStringLiteral("March"));
    chromeClick(header->nextButton());
    QTRY_COMPARE(header->monthText(), QStringLiteral("April"));
    QTRY_VERIFY(!w.side->strip()->moving());
    chromeScreen(m_shots, QStringLiteral("sidebar-april"));
    // A drag to the left pages on to May and counts one use of the paging.
    MiniMonthStrip *strip = w.side->strip();
    const QPoint from = strip->mapToGlobal(QPoint(strip->width() * 3 / 4, strip->height() / 2));
    chromeXdo({QStringLiteral("mousemove"), QString::number(from.x()), QString::number(from.y())});
    chromeXdo({QStringLiteral("mousedown"), QStringLiteral("1")});
    for (int step = 1; step <= 6; ++step) {
        chromeXdo({QStringLiteral("mousemove"), QString::number(from.x() - step * strip->width() / 10),
                   QString::number(from.y())});
        QTest::qWait(16);
    }
    chromeXdo({QStringLiteral("mouseup"), QStringLiteral("1")});
    QTRY_COMPARE(header->monthText(), QStringLiteral("May"));
    QTRY_VERIFY(!strip->moving());
    QCOMPARE(world.counted().count(QStringLiteral("grid.month")), 1);
    // The title goes back to today's month.
    chromeClick(header->titleButton());
    QTRY_COMPARE(header->monthText(), QStringLiteral("March"));
    QTRY_VERIFY(!strip->moving());
    chromeScreen(m_shots, QStringLiteral("sidebar-march"));
}

void gui_WindowChrome::demo()
{
    if (qEnvironmentVariableIsEmpty("TESSEL_CHROME_DEMO")) QSKIP("TESSEL_CHROME_DEMO is not set");
    HomeWorld world;
    test::writeChromeWeek(world);
    world.makeStore();
    ChromeWindow w(*world.store, world.now);
    w.window.show();
    (void)QTest::qWaitFor([&] { return !w.window.isVisible(); }, 24 * 3600 * 1000);
}

QTEST_MAIN(gui_WindowChrome)
#include "gui_WindowChrome.moc"
