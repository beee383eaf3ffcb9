/*
 * Drives a calendar grid's page slide with dates, distances and speeds, and checks where it comes
 * to rest. PagingOwner plays the view: its hooks write into its own lists, and its constructor
 * lays out a 7-day page. A gesture runs began, changed, ended; ended starts a spring, which the
 * tests advance by hand with Spring::step or Spring::stepUntilIdle. When the spring comes to rest,
 * a new page is asked for through the focus hook, and the owner answers with laidOut and
 * focusChanged.
 */
#include "calendar/grids/GridPaging.h"
#include "calendar/paging/SlideBox.h"
#include "platform/Spring.h"

#include <QTest>

using namespace tessel;
using namespace tessel::calendar;

namespace {
// An owner as the home view is one: it records what the grid asks of the store and of itself.
struct PagingOwner
{
    QList<QDate> covered;
    QList<QDate> focused;
    int layouts = 0;
    bool reduce = false;
    // The hooks capture this, so the owner must stay where it was built. As the last member,
    // paging is destroyed first, while the lists its hooks write to still exist.
    std::unique_ptr<GridPaging> paging;

    PagingOwner()
    {
        // The hooks are filled by position. The first two have the same signature, so swapping
        // them would still compile.
        paging = std::make_unique<GridPaging>(GridPaging::Hooks{[this](const QDate &d) { covered.append(d); },
                                                                [this](const QDate &d) { focused.append(d); },
                                                                [this] { return reduce; },
                                                                [this] { ++layouts; },
                                                                2,
                                                                {}});
        // A week page from Monday 9 March 2026, 700 points wide.
        paging->laidOut(QDate(2026, 3, 9), 7, 700);
    }
    double x() const { return paging->slideBox().x(); }
};
} // namespace

class tst_GridPaging : public QObject
{
    Q_OBJECT
private slots:
    void release_data();
    void release();
    void slideNeverPassesOnePage();
    void cancelledSlideStays();
    void secondSlideWhileSettlingCommitsOnce();
    void mouseDragDecidesOnce_data();
    void mouseDragDecidesOnce();
    void ownerFocusChange_data();
    void ownerFocusChange();
    void echoOfACommitRunsNoSlide();
    void jumpWhileSettlingDropsTheSettle();
    void noSlideBeforeTheFirstLayout();
};

void tst_GridPaging::release_data()
{
    QTest::addColumn<double>("dx");
    QTest::addColumn<double>("velocity");
    QTest::addColumn<QList<QDate>>("focused");
    // 0.35 of 700 points is 245: 233 falls short of it and 250 passes it. A negative distance
    // leads to the next page.
    QTest::addRow("a third of a page without speed stays") << -233.0 << 0.0 << QList<QDate>{};
    QTest::addRow("a third of a page back stays") << 233.0 << 0.0 << QList<QDate>{};
    QTest::addRow("past 0.35 of a page: the next page") << -250.0 << 0.0 << QList<QDate>{QDate(2026, 3, 16)};
    QTest::addRow("past 0.35 back: the previous page") << 250.0 << 0.0 << QList<QDate>{QDate(2026, 3, 2)};
    // 100 points is far below 245, so here the speed decides.
    QTest::addRow("a flick carries a short slide over")
        << -100.0 << -1500.0 << QList<QDate>{QDate(2026, 3, 16)};
    QTest::addRow("a flick back against a short slide stays") << -200.0 << 300.0 << QList<QDate>{};
}

void tst_GridPaging::release()
{
    QFETCH(double, dx);
    QFETCH(double, velocity);
    QFETCH(QList<QDate>, focused);
    Spring::Stepped stepped;
    PagingOwner owner;
    owner.paging->began();
    // The store is asked to cover the pages either side.
    QCOMPARE(owner.covered, (QList<QDate>{QDate(2026, 3, 2), QDate(2026, 3, 23)}));
    owner.paging->changed(dx);
    QCOMPARE(owner.x(), dx);
    owner.paging->ended(dx, velocity, false);
    QVERIFY(owner.paging->animating());
    Spring::stepUntilIdle();
    QCOMPARE(owner.focused, focused);
    // After a commit x is 0 as well: it is measured from the new page, not from the old one.
    QCOMPARE(owner.x(), 0.0);
    QCOMPARE(owner.paging->pendingPage(), 0);
    // start holds the page the grid has moved to ahead of its owner; a slide that stays leaves it
    // unset.
    if (focused.isEmpty()) {
        QVERIFY(!owner.paging->start());
    } else {
        QCOMPARE(owner.paging->start(), std::optional<QDate>(focused.first()));
        // The committed page and the one after it are covered.
        QVERIFY(owner.covered.contains(focused.first()));
        QVERIFY(owner.covered.contains(focused.first().addDays(7)));
    }
}

void tst_GridPaging::slideNeverPassesOnePage()
{
    Spring::Stepped stepped;
    PagingOwner owner;
    owner.paging->began();
    owner.paging->changed(-2000);
    QCOMPARE(owner.x(), -700.0);
    owner.paging->changed(5000);
    QCOMPARE(owner.x(), 700.0);
    // The release brings its own distance, so -3000 counts and not the last drag to the right.
    // However far or fast, it commits one page.
    owner.paging->ended(-3000, -90000, false);
    Spring::stepUntilIdle();
    QCOMPARE(owner.focused, (QList<QDate>{QDate(2026, 3, 16)}));
}

void tst_GridPaging::cancelledSlideStays()
{
    Spring::Stepped stepped;
    PagingOwner owner;
    owner.paging->began();
    owner.paging->changed(-650);
    // 650 points is well past 245 and the speed points the same way; the cancelled flag overrules
    // both.
    owner.paging->ended(-650, -3000, true);
    QCOMPARE(owner.paging->pendingPage(), 0);
    Spring::stepUntilIdle();
    QVERIFY(owner.focused.isEmpty());
    QCOMPARE(owner.x(), 0.0);
}

void tst_GridPaging::secondSlideWhileSettlingCommitsOnce()
{
    Spring::Stepped stepped;
    PagingOwner owner;
    owner.paging->began();
    owner.paging->changed(-400);
    owner.paging->ended(-400, 0, false);
    // The page is decided at release and waits here as 1 until the settle ends.
    QCOMPARE(owner.paging->pendingPage(), 1);
    Spring::step(4);
    const double drawn = owner.paging->presented();
    QVERIFY(drawn < -400 && drawn > -700);
    const qint64 generation = owner.paging->slideGeneration();
    owner.paging->began();
    // The first slide's page is committed on the spot, and the slide goes on from where it is drawn.
    QCOMPARE(owner.focused, (QList<QDate>{QDate(2026, 3, 16)}));
    QCOMPARE(owner.paging->start(), std::optional<QDate>(QDate(2026, 3, 16)));
    // The commit moves the origin one page on, so the same place on screen reads 700 higher: drawn
    // at -500, it becomes 200. Without this the page would jump as the second slide begins.
    QCOMPARE(owner.paging->slideFrom(), drawn + 700);
    QCOMPARE(owner.x(), drawn + 700);
    QVERIFY(owner.paging->slideGeneration() > generation);
    QVERIFY(!owner.paging->animating());
    // The first settle never completes; the second gesture settles back on its own.
    Spring::stepUntilIdle();
    QCOMPARE(owner.focused.size(), 1);
    owner.paging->laidOut(QDate(2026, 3, 16), 7, 700);
    owner.paging->changed(0);
    owner.paging->ended(0, 0, false);
    Spring::stepUntilIdle();
    QCOMPARE(owner.focused.size(), 1);
    QCOMPARE(owner.x(), 0.0);
}

void tst_GridPaging::mouseDragDecidesOnce_data()
{
    QTest::addColumn<QList<QPointF>>("moves");
    QTest::addColumn<bool>("pages");
    QTest::addColumn<double>("x");
    // Paging starts at 12 points from the press, and those 12 count in full: x is then 12, not 0.
    QTest::addRow("11 points never starts") << QList<QPointF>{{11, 0}} << false << 0.0;
    QTest::addRow("12 points sideways starts") << QList<QPointF>{{12, 0}} << true << 12.0;
    // The first 20 points go down, so the later 300 sideways, though past 245, change nothing. In
    // the next row the drag is already paging, and 200 down leave x at -30.
    QTest::addRow("first vertical never pages") << QList<QPointF>{{3, 20}, {300, 25}} << false << 0.0;
    QTest::addRow("first sideways keeps paging") << QList<QPointF>{{-20, 5}, {-30, 200}} << true << -30.0;
}

void tst_GridPaging::mouseDragDecidesOnce()
{
    QFETCH(QList<QPointF>, moves);
    QFETCH(bool, pages);
    QFETCH(double, x);
    Spring::Stepped stepped;
    PagingOwner owner;
    for (const QPointF &m : moves)
        owner.paging->mouseMoved(m);
    // mouseSlide is unset until a direction is chosen; value_or folds undecided and vertical into
    // false.
    QCOMPARE(owner.paging->mouseSlide().value_or(false), pages);
    QCOMPARE(owner.x(), x);
    owner.paging->mouseEnded(moves.last(), 0);
    QVERIFY(!owner.paging->mouseSlide());
    Spring::stepUntilIdle();
    QVERIFY(owner.focused.isEmpty());
    // The next drag decides afresh.
    owner.paging->mouseMoved({-400, 0});
    QVERIFY(owner.paging->mouseSlide().value_or(false));
    owner.paging->mouseEnded({-400, 0}, 0);
    Spring::stepUntilIdle();
    QCOMPARE(owner.focused, (QList<QDate>{QDate(2026, 3, 16)}));
}

void tst_GridPaging::ownerFocusChange_data()
{
    QTest::addColumn<QDate>("to");
    QTest::addColumn<bool>("reduce");
    QTest::addColumn<double>("from");
    // x is measured from the page being moved to: at 700 that page sits one width to the right and
    // the old one is still in view.
    QTest::addRow("a week on slides in from the right") << QDate(2026, 3, 18) << false << 700.0;
    QTest::addRow("a week back slides in from the left") << QDate(2026, 3, 4) << false << -700.0;
    QTest::addRow("two weeks show at once") << QDate(2026, 3, 25) << false << 0.0;
    QTest::addRow("within the week nothing moves") << QDate(2026, 3, 13) << false << 0.0;
    QTest::addRow("reduce motion shows at once") << QDate(2026, 3, 18) << true << 0.0;
}

void tst_GridPaging::ownerFocusChange()
{
    QFETCH(QDate, to);
    QFETCH(bool, reduce);
    QFETCH(double, from);
    Spring::Stepped stepped;
    PagingOwner owner;
    // Set after the grid was built: the hook reads it when the focus changes.
    owner.reduce = reduce;
    owner.paging->focusChanged(QDate(2026, 3, 11), to);
    // The old page is held where it was, then slides away.
    QCOMPARE(owner.x(), from);
    QCOMPARE(owner.paging->animating(), from != 0);
    Spring::stepUntilIdle();
    QCOMPARE(owner.x(), 0.0);
    QVERIFY(owner.focused.isEmpty());
}

void tst_GridPaging::echoOfACommitRunsNoSlide()
{
    Spring::Stepped stepped;
    PagingOwner owner;
    owner.paging->began();
    owner.paging->changed(-500);
    owner.paging->ended(-500, 0, false);
    Spring::stepUntilIdle();
    QCOMPARE(owner.focused, (QList<QDate>{QDate(2026, 3, 16)}));
    owner.paging->laidOut(QDate(2026, 3, 16), 7, 700);
    // The owner moves its focus to the page the grid asked for.
    owner.paging->focusChanged(QDate(2026, 3, 11), QDate(2026, 3, 16));
    // 11 to 16 March is one week on and would otherwise slide in from 700. The grid knows it as
    // its own request, and drops start now that the owner has caught up.
    QVERIFY(!owner.paging->animating());
    QCOMPARE(owner.x(), 0.0);
    QVERIFY(!owner.paging->start());
}

void tst_GridPaging::jumpWhileSettlingDropsTheSettle()
{
    Spring::Stepped stepped;
    PagingOwner owner;
    owner.paging->began();
    owner.paging->changed(-400);
    owner.paging->ended(-400, 0, false);
    Spring::step(3);
    // The owner jumps a month while the slide settles: the settle commits nothing over it.
    owner.paging->focusChanged(QDate(2026, 3, 11), QDate(2026, 4, 15));
    QCOMPARE(owner.x(), 0.0);
    Spring::stepUntilIdle();
    QVERIFY(owner.focused.isEmpty());
    QCOMPARE(owner.paging->pendingPage(), 0);
}

void tst_GridPaging::noSlideBeforeTheFirstLayout()
{
    Spring::Stepped stepped;
    // Without laidOut there is no page width to slide by; once a page is laid out, this same
    // change of focus starts from 700.
    GridPaging paging(GridPaging::Hooks{{}, {}, [] { return false; }, {}, 2, {}});
    paging.focusChanged(QDate(2026, 3, 11), QDate(2026, 3, 18));
    QCOMPARE(paging.slideBox().x(), 0.0);
    QVERIFY(!paging.animating());
}

QTEST_MAIN(tst_GridPaging)
#include "tst_GridPaging.moc"
