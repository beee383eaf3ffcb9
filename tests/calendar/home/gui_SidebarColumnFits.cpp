#include "calendar/entry/EntryStore.h"
#include "calendar/entry/EntryTemplateRow.h"
#include "calendar/entry/QuickEntryPanel.h"
#include "calendar/home/DupeWorld.h"
#include "calendar/home/HomeLayout.h"
#include "calendar/home/HomeWorld.h"
#include "calendar/shell/ChromeButton.h"
#include "calendar/shell/MiniDayCell.h"
#include "calendar/shell/MiniMonthStrip.h"
#include "calendar/shell/MonthHeader.h"
#include "calendar/shell/MonthPage.h"
#include "calendar/shell/SidebarBottomBar.h"
#include "calendar/shell/SidebarDayHeader.h"
#include "calendar/shell/SidebarRow.h"
#include "calendar/shell/UpNextList.h"
#include "calendar/shell/WideSidebar.h"
#include "calendar/understanding/DuplicateRow.h"
#include "calendar/understanding/DuplicatesButton.h"
#include "calendar/understanding/DuplicatesCard.h"
#include "calendar/understanding/DuplicatesHeader.h"
#include "calendar/understanding/MorningBrief.h"
#include "calendar/understanding/MorningBriefButton.h"
#include "calendar/understanding/MorningBriefCard.h"
#include "support/ScaledRun.h"
#include "support/ShotFolder.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTest>

using namespace tessel;
using namespace tessel::calendar;
using test::cutBy;
using test::dupeKey;
using test::dupeMoveTo;
using test::DupeWindow;
using test::dupeXdo;
using test::HomeWorld;
using test::writeDupes;

namespace {
// The scroll view the sidebar's sections scroll in when the column is shorter than they are: the
// nearest one around the month header, or none.
QScrollArea *fitsColumn(const WideSidebar &side)
{
    for (QWidget *above = side.header()->parentWidget(); above && above != &side;
         above = above->parentWidget())
        if (auto *scroll = qobject_cast<QScrollArea *>(above)) return scroll;
    return nullptr;
}

// What keeps the mini month's grid from showing whole: a strip or page shorter than the grid's own
// height, or a day cell cut by anything around it. Empty when every cell of its six weeks shows.
QString fitsGridCut(const WideSidebar &side)
{
    if (side.strip()->height() != MiniMonthStrip::stripHeight)
        return QStringLiteral("the strip is %1 high, not %2")
            .arg(side.strip()->height())
            .arg(MiniMonthStrip::stripHeight);
    const MonthPage *page = side.shownPage();
    if (!page) return QStringLiteral("no page shown");
    if (page->height() != MiniMonthStrip::stripHeight)
        return QStringLiteral("the page is %1 high").arg(page->height());
    if (page->cells().size() != 42) return QStringLiteral("the page has %1 days").arg(page->cells().size());
    // The last week first: that is where a short column cuts.
    for (qsizetype i = page->cells().size() - 1; i >= 0; --i) {
        const MiniDayCell *cell = page->cells()[i];
        if (!cell->isVisible()) return QStringLiteral("week %1 is hidden").arg(i / 7 + 1);
        if (QString cut = cutBy(cell); !cut.isEmpty())
            return QStringLiteral("week %1, %2: ").arg(i / 7 + 1).arg(cell->day().toString(u"MMM d")) + cut;
    }
    return {};
}

// What keeps today's header and first row of the up-next list from showing whole at once.
QString fitsTodayCut(const WideSidebar &side)
{
    const UpNextList &list = *side.upNext();
    if (list.headers().isEmpty()) return QStringLiteral("no day headers");
    if (list.rows().isEmpty()) return QStringLiteral("no rows");
    if (QString cut = cutBy(list.headers().first()); !cut.isEmpty()) return QStringLiteral("today: ") + cut;
    if (QString cut = cutBy(list.rows().first()); !cut.isEmpty())
        return QStringLiteral("today's first row: ") + cut;
    return {};
}

// Rests the pointer on the middle of `control`, as a person's hand does before pressing, and waits
// until the program has it there: the control under the pointer as the window last heard it and where
// it stands now. A press or a wheel turn sent before that goes to whatever the window held at that
// place: a part not yet laid out or placed, or a tip shown over it.
bool fitsPointAt(QWidget *control)
{
    QPoint aimed;
    return QTest::qWaitFor(
        [&] {
            const QPoint centre = control->mapToGlobal(control->rect().center());
            if (centre != aimed) {
                // By a point aside first, so that the window hears the pointer come even when it
                // rested there already.
                aimed = centre;
                dupeMoveTo(control, control->rect().center() + QPoint(1, 0));
                dupeMoveTo(control, control->rect().center());
            }
            const QWidget *there = QApplication::widgetAt(QCursor::pos());
            return control->underMouse() && there && (there == control || control->isAncestorOf(there));
        },
        tessel::test::mustComeMs);
}

// Turns the mouse wheel over the column's scroll bar, down or up, until `whole` holds; fails when the
// bar comes to its end first.
void fitsWheelUntil(const WideSidebar &side, bool down, const std::function<QString()> &whole)
{
    QScrollArea *column = fitsColumn(side);
    QVERIFY2(column && column->verticalScrollBar()->isVisible(),
             qPrintable(QStringLiteral("nothing to scroll the column with: ") + whole()));
    QScrollBar *bar = column->verticalScrollBar();
    QVERIFY2(fitsPointAt(bar), "the pointer did not come to rest on the column's scroll bar");
    while (!whole().isEmpty()) {
        QVERIFY2(down ? bar->value() < bar->maximum() : bar->value() > bar->minimum(),
                 qPrintable(QStringLiteral("the column's end comes first: ") + whole()));
        const int before = bar->value();
        dupeXdo({QStringLiteral("click"), down ? QStringLiteral("5") : QStringLiteral("4")});
        QTRY_VERIFY(bar->value() != before);
    }
}

// Lets the widgets take the places their last change gives them: a change of a section's height
// travels up as a chain of posted layout requests, each widget's to its parent's.
void fitsLayOut()
{
    for (int link = 0; link < 8; ++link)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

// Clicks a control of the column as a person does, where it stands once laid out and with the pointer
// at rest on it, first turning the wheel over the column's scroll bar to bring it into view when it is
// scrolled away.
void fitsClick(const WideSidebar &side, QWidget *control)
{
    fitsLayOut();
    if (!cutBy(control).isEmpty()) {
        QScrollArea *column = fitsColumn(side);
        QVERIFY2(column, qPrintable(QStringLiteral("out of view, and no column scrolls: ") + cutBy(control)));
        const bool down = control->mapTo(column->viewport(), QPoint(0, 0)).y() > 0;
        fitsWheelUntil(side, down, [control] { return cutBy(control); });
        if (QTest::currentTestFailed()) return;
    }
    QVERIFY2(fitsPointAt(control),
             qPrintable(QStringLiteral("the pointer did not come to rest on ") + control->accessibleName()));
    dupeXdo({QStringLiteral("click"), QStringLiteral("1")});
}

// Whether the sidebar stands still: the store loaded, the list made and shown, the card and the
// strip at rest.
bool fitsSettled(const HomeWorld &world, const WideSidebar &side)
{
    return world.store->loaded() && !side.upNext()->building() && !side.duplicatesCard()->moving() &&
           !side.strip()->moving() && !side.upNext()->rows().isEmpty() &&
           side.upNext()->rows().first()->isVisible();
}

// Hands the current case to a child of this program started at the case's scale, when that is not
// this run's scale, and checks the child's verdict: true when the case was handed on.
bool fitsHandedOn(double scale)
{
    if (test::ScaledRun::isChild() == (scale != 1.0)) return false;
    QTest::qVerify(!test::ScaledRun::isChild() &&
                       test::ScaledRun::passes(QString::fromLatin1(QTest::currentTestFunction()) +
                                                   QLatin1Char(':') +
                                                   QString::fromLatin1(QTest::currentDataTag()),
                                               scale, 180000),
                   "ScaledRun::passes", "the case at its scale", __FILE__, __LINE__);
    return true;
}

// The person's steps before a case: the brief and the duplicates card opened, quick entry opened, the
// mini month paged forward so many months, each with a click; then the sidebar left to settle.
void fitsOpen(const HomeWorld &world, WideSidebar &side, bool entry, bool open, int months)
{
    DuplicatesCard &card = *side.duplicatesCard();
    QTRY_VERIFY_WITH_TIMEOUT(
        !card.isHidden() &&
            card.headerText() ==
                DuplicatesCard::title(
                    Duplicates::Shown{.events = test::dupePairs, .times = 2 * test::dupePairs, .each = 2},
                    true),
        15000);
    QTRY_VERIFY(side.briefCard());
    QTRY_VERIFY(fitsSettled(world, side));
    if (open) {
        fitsClick(side, side.briefCard()->foldButton());
        if (QTest::currentTestFailed()) return;
        QTRY_VERIFY(side.briefCard()->isOpen() && side.briefCard()->askButton()->isVisible());
        fitsClick(side, card.foldingHeader());
        if (QTest::currentTestFailed()) return;
        QTRY_COMPARE(card.rows().size(), 2);
    }
    if (entry) {
        fitsClick(side, side.header()->addButton());
        if (QTest::currentTestFailed()) return;
        QTRY_VERIFY(side.quickEntry());
        QTRY_COMPARE(side.quickEntry()->templateRows().size(), 2);
        QTRY_VERIFY(side.quickEntry()->templateRows().constLast()->isVisible());
        QTRY_VERIFY(side.quickEntry()->field()->hasFocus());
    }
    for (int i = 0; i < months; ++i) {
        const QString before = side.header()->monthText();
        fitsClick(side, side.header()->nextButton());
        if (QTest::currentTestFailed()) return;
        QTRY_VERIFY(side.header()->monthText() != before);
    }
    QTRY_VERIFY(fitsSettled(world, side));
    fitsLayOut();
}

// Two quick-entry templates, so that the panel shows its list.
void fitsTemplates()
{
    EventTemplate standup;
    standup.title = QStringLiteral("Standup");
    EventTemplate lunch;
    lunch.title = QStringLiteral("Lunch");
    lunch.hour = 12;
    EntryStore::setTemplates({standup, lunch});
}

test::ShotFolder fitsShots()
{
    return test::ShotFolder(QStringLiteral("gui_SidebarColumnFits-%1-").arg(QTest::currentTestFunction()) +
                            QString::fromLatin1(QTest::currentDataTag())
                                .remove(QLatin1Char(','))
                                .replace(QLatin1Char(' '), QLatin1Char('-')));
}

// A case's pictures and its window on that screen over the look-alike pairs, with two quick-entry
// templates.
struct FitsScene
{
    explicit FitsScene(QSize screen) : w(store(world), screen) {}

    const test::ShotFolder shots = fitsShots();
    HomeWorld world;
    DupeWindow w;

private:
    static CalendarStore &store(HomeWorld &world)
    {
        writeDupes(world);
        fitsTemplates();
        return world.makeStore();
    }
};
} // namespace

// The sidebar's column in calendar windows as large as screens of the sizes people have leave them,
// down to a 1920 by 1080 screen at twice the scale (960 by 540 points), with quick entry, the
// morning brief and the duplicates card open or not, on a month whose days take five of the grid's
// six weeks and on one whose days take all six: the mini month's six weeks always show whole. The
// up-next list and the card give way to it first; only once they show no more than today's header
// and first row and the card's header and first pair does the column scroll, and then the wheel
// brings the grid, the card's first pair and today's first row into view whole, and so does Tab each
// control it comes to. A 1600 by 1000 screen at twice the scale is too narrow for the sidebar. The
// cases at twice the scale run in a child of this program started with QT_SCALE_FACTOR=2 on the
// same 1920 by 1080 display.
class gui_SidebarColumnFits : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        HomeWorld::setUpProcess();
        MorningBrief::setAnyHourForTests(true);
    }
    void cleanupTestCase() { MorningBrief::setAnyHourForTests(std::nullopt); }
    void miniMonthShowsWhole_data();
    void miniMonthShowsWhole();
    void tabBringsEachControlIntoView_data();
    void tabBringsEachControlIntoView();
};

void gui_SidebarColumnFits::miniMonthShowsWhole_data()
{
    QTest::addColumn<double>("scale");
    QTest::addColumn<QSize>("screen"); // in points, at that scale
    QTest::addColumn<bool>("entry");
    QTest::addColumn<bool>("open");
    QTest::addColumn<int>("months");
    // March 2026 takes five of the grid's six weeks, May 2026 all six.
    QTest::addRow("1366x768 March") << 1.0 << QSize(1366, 768) << false << false << 0;
    QTest::addRow("1366x768 May") << 1.0 << QSize(1366, 768) << false << false << 2;
    QTest::addRow("1366x768 quick entry, March") << 1.0 << QSize(1366, 768) << true << false << 0;
    QTest::addRow("1366x768 quick entry, May") << 1.0 << QSize(1366, 768) << true << false << 2;
    QTest::addRow("1366x768 quick entry, brief and card open")
        << 1.0 << QSize(1366, 768) << true << true << 0;
    QTest::addRow("1366x768 brief and card open, May") << 1.0 << QSize(1366, 768) << false << true << 2;
    QTest::addRow("1600x1000 March") << 1.0 << QSize(1600, 1000) << false << false << 0;
    QTest::addRow("1600x1000 quick entry, brief and card open, May")
        << 1.0 << QSize(1600, 1000) << true << true << 2;
    QTest::addRow("1920x1080 at twice the scale, March") << 2.0 << QSize(960, 540) << false << false << 0;
    QTest::addRow("1920x1080 at twice the scale, quick entry, brief and card open, May")
        << 2.0 << QSize(960, 540) << true << true << 2;
    // 800 by 500 points: narrower than the wide layout, so the home view shows its portrait layout and
    // no sidebar.
    QTest::addRow("1600x1000 at twice the scale") << 2.0 << QSize(800, 500) << false << false << 0;
}

void gui_SidebarColumnFits::miniMonthShowsWhole()
{
    QFETCH(double, scale);
    QFETCH(QSize, screen);
    QFETCH(bool, entry);
    QFETCH(bool, open);
    QFETCH(int, months);
    if (fitsHandedOn(scale)) return;
    FitsScene scene(screen);
    auto &[shots, world, w] = scene;
    QVERIFY(w.ready());
    if (w.window.width() < HomeLayout::wideWidth) {
        QTRY_COMPARE(w.home->shownLayout(), HomeLayout::Kind::portrait);
        QVERIFY(!w.sidebar());
        QVERIFY(w.window.grab().save(shots.file(QStringLiteral("1-shown.png"))));
        return;
    }
    QTRY_VERIFY(w.sidebar());
    WideSidebar &side = *w.sidebar();
    const DuplicatesCard &card = *side.duplicatesCard();
    fitsOpen(world, side, entry, open, months);
    if (QTest::currentTestFailed()) return;
    QVERIFY(w.window.grab().save(shots.file(QStringLiteral("1-shown.png"))));

    QScrollArea *column = fitsColumn(side);
    if (!column || column->verticalScrollBar()->maximum() == 0) {
        // The column holds every section: the grid shows whole as it stands.
        QCOMPARE(fitsGridCut(side), QString());
    } else {
        // The column scrolls only once the list and the card have given way, each to its least.
        const UpNextList &list = *side.upNext();
        QVERIFY2(list.rows().size() < 2 || !cutBy(list.rows()[1]).isEmpty(),
                 "the column scrolls while the up-next list shows two of today's rows");
        QVERIFY2(card.rows().size() < 2 || !cutBy(card.rows()[1]).isEmpty(),
                 "the column scrolls while the card shows two pairs");
        // The wheel brings the grid into view whole, from the column's top down.
        QScrollBar *bar = column->verticalScrollBar();
        fitsWheelUntil(side, false, [bar] {
            return bar->value() == bar->minimum() ? QString()
                                                  : QStringLiteral("the column is not at its top");
        });
        if (QTest::currentTestFailed()) return;
        fitsWheelUntil(side, true, [&side] { return fitsGridCut(side); });
        if (QTest::currentTestFailed()) return;
        QVERIFY(w.window.grab().save(shots.file(QStringLiteral("2-grid.png"))));
    }

    // The card's first pair shows whole, or the wheel brings it into view.
    if (!card.rows().isEmpty() && !cutBy(card.rows().first()).isEmpty()) {
        fitsWheelUntil(side, true, [&card] { return cutBy(card.rows().first()); });
        if (QTest::currentTestFailed()) return;
    }
    // Today's header and first row show whole, or the wheel brings them into view.
    if (!fitsTodayCut(side).isEmpty()) {
        fitsWheelUntil(side, true, [&side] { return fitsTodayCut(side); });
        if (QTest::currentTestFailed()) return;
        QVERIFY(w.window.grab().save(shots.file(QStringLiteral("3-today.png"))));
    }
}

void gui_SidebarColumnFits::tabBringsEachControlIntoView_data()
{
    QTest::addColumn<double>("scale");
    QTest::addColumn<QSize>("screen"); // in points, at that scale
    QTest::addRow("1366x768") << 1.0 << QSize(1366, 768);
    QTest::addRow("1920x1080 at twice the scale") << 2.0 << QSize(960, 540);
}

void gui_SidebarColumnFits::tabBringsEachControlIntoView()
{
    QFETCH(double, scale);
    QFETCH(QSize, screen);
    if (fitsHandedOn(scale)) return;
    FitsScene scene(screen);
    auto &[shots, world, w] = scene;
    QVERIFY(w.ready());
    QTRY_VERIFY(w.sidebar());
    WideSidebar &side = *w.sidebar();
    fitsOpen(world, side, true, true, 0);
    if (QTest::currentTestFailed()) return;
    QScrollArea *column = fitsColumn(side);
    QVERIFY2(column && column->verticalScrollBar()->maximum() > 0, "the column does not scroll");

    // From quick entry's field to the column's end, each control Tab comes to shows whole: the
    // column, and the card's list or the up-next list within it, scroll to it.
    QSet<const QWidget *> reached;
    QWidget *focus = QApplication::focusWidget();
    QCOMPARE(focus, side.quickEntry()->field());
    while (column->widget()->isAncestorOf(focus)) {
        reached.insert(focus);
        dupeKey(QStringLiteral("Tab"));
        QTRY_VERIFY(QApplication::focusWidget() != focus);
        focus = QApplication::focusWidget();
        QVERIFY(focus);
        if (!column->widget()->isAncestorOf(focus)) break;
        QTRY_COMPARE(cutBy(focus), QString());
    }
    QVERIFY(w.window.grab().save(shots.file(QStringLiteral("walked.png"))));
    QVERIFY2(side.bottomBar()->isAncestorOf(focus), "Tab left the column for another place than its foot");
    // The walk came through the card's pairs and every up-next row.
    const DuplicatesCard &card = *side.duplicatesCard();
    QCOMPARE(card.rows().size(), 2);
    for (const DuplicateRow *row : card.rows())
        QVERIFY(reached.contains(row->showOnceButton()) && reached.contains(row->keepBothButton()));
    QVERIFY(!side.upNext()->rows().isEmpty());
    for (const SidebarRow *row : side.upNext()->rows())
        QVERIFY(reached.contains(row));
}

QTEST_MAIN(gui_SidebarColumnFits)
#include "gui_SidebarColumnFits.moc"
