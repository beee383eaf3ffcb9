/*
 * Drives a SlidePager through synthetic mouse and wheel events and checks how it claims, follows,
 * releases and settles a slide between month pages. PagerOwner plays the surrounding view: the
 * pager reports a step through onStep, and the owner moves its key and hands it back with setKey.
 * The springs are stepped by hand, so a test can stop in mid-settle and compare slide(), the
 * offset being dragged, with presented(), the offset on screen. Event times are written into the
 * events, so release speeds do not depend on how fast the test runs.
 */
#include "calendar/paging/SlidePager.h"
#include "calendar/paging/TrackpadSlide.h"
#include "platform/Defaults.h"
#include "platform/MotionPreference.h"
#include "platform/Spring.h"
#include "support/ShotFolder.h"
#include "support/TempHome.h"

#include <QLabel>
#include <QMouseEvent>
#include <QTest>
#include <QWheelEvent>

#include <cmath>

using namespace tessel;
using namespace tessel::calendar;

namespace {
// An owner as the home view is one: it keeps the key and moves it on each step.
struct PagerOwner
{
    // The first of a month, because QDate::addMonths shortens a day the target month lacks; from
    // the 31st, stepping on and back would not return to the same date.
    QDate key{2026, 3, 1};
    QList<int> steps;
    std::unique_ptr<SlidePager> pager;

    // The lambdas capture this, so the owner must stay where it was built while the pager lives.
    // The pager has no parent widget, which makes it a window of its own, owned by the unique_ptr.
    explicit PagerOwner(Qt::Orientation axis, QSize size = {300, 200})
    {
        pager = std::make_unique<SlidePager>(axis, key, [](QDate k, int offset) {
            // The page's text is its own date: with the key 2026-03-01, offset 1 reads 2026-04-01.
            // That lets a test tell from the centre page which month is shown.
            auto *label = new QLabel(k.addMonths(offset).toString(Qt::ISODate));
            label->setAlignment(Qt::AlignCenter);
            return label;
        });
        pager->onStep = [this](int s) {
            // The step is recorded before the key goes back to the pager. A step of +1 from March
            // makes the key April, and setKey then tells the pager where it has arrived.
            steps.append(s);
            key = key.addMonths(s);
            pager->setKey(key);
        };
        pager->resize(size);
        pager->show();
    }
    // The cast is unchecked and relies on the page maker above returning a QLabel.
    QString centre() const { return static_cast<QLabel *>(pager->page(0))->text(); }
};

void pagerMouse(QWidget *w, QEvent::Type type, QPointF at, ulong ms)
{
    // A release carries the left button as the one that changed but no button as still held, as Qt
    // reports it.
    QMouseEvent event(type, at, w->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    event.setTimestamp(ms);
    // sendEvent delivers before it returns, so the pager's state can be checked on the very next
    // line.
    QCoreApplication::sendEvent(w, &event);
}

// A drag from `from` by `by` in `moves` steps of 10 ms, then held still for `hold` ms and released.
void pagerDrag(QWidget *w, QPointF from, QPointF by, int moves = 4, int hold = 200)
{
    // With the defaults the press is at 1000 ms, the moves at 1010 to 1040 and the release at
    // 1240.
    ulong t = 1000;
    pagerMouse(w, QEvent::MouseButtonPress, from, t);
    for (int i = 1; i <= moves; ++i)
        pagerMouse(w, QEvent::MouseMove, from + by * double(i) / moves, t += 10);
    t += hold;
    // Repeats the last position after the pause. The latest movement is then 200 ms old by
    // default, so the distance decides the page without a flick; a hold of 0 leaves the speed in.
    pagerMouse(w, QEvent::MouseMove, from + by, t);
    pagerMouse(w, QEvent::MouseButtonRelease, from + by, t);
}
} // namespace

class tst_SlidePager : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void dragDecidesItsAxis_data();
    void dragDecidesItsAxis();
    void slideNeverPassesOneExtent();
    void releaseShare_data();
    void releaseShare();
    void cancelledSlideSettlesBack();
    void phaselessTouchpadStreamSteps_data();
    void phaselessTouchpadStreamSteps();
    void secondSlideMidSettleStepsAtOnce();
    void outsideKeyChangeSlidesIn_data();
    void outsideKeyChangeSlidesIn();
    void contentIdRebuildsWithoutMotion();
    void arrivalClearsThePendingStep();
    void movingStripIsOneCachedImageUnlessPlain();
    void onlyTheCentrePageTakesInput();
    void midSlidePicture();

private:
    std::unique_ptr<Spring::Stepped> m_stepped;
    std::unique_ptr<test::TempHome> m_home;
};

// Each test starts with a fresh temporary home, hand-stepped springs and motion not reduced, all
// in place before it builds a pager.
void tst_SlidePager::init()
{
    m_home = std::make_unique<test::TempHome>();
    m_stepped = std::make_unique<Spring::Stepped>();
    MotionPreference::setOverrideForTests(false);
}

void tst_SlidePager::cleanup()
{
    // Lifts the override altogether rather than setting it to false, since
    // outsideKeyChangeSlidesIn may have left it at true. The two helpers are then released in the
    // reverse of the order they were made.
    MotionPreference::setOverrideForTests(std::nullopt);
    m_stepped.reset();
    m_home.reset();
}

void tst_SlidePager::dragDecidesItsAxis_data()
{
    QTest::addColumn<QPointF>("by");
    QTest::addColumn<bool>("slides");
    // The points are x, y and the pager is vertical, so 20 along is the y value. A tie does not
    // count as along.
    QTest::addRow("20 along, 5 across slides") << QPointF(5, 20) << true;
    QTest::addRow("5 along, 20 across is ignored") << QPointF(20, 5) << false;
    QTest::addRow("equal is ignored") << QPointF(15, 15) << false;
}

void tst_SlidePager::dragDecidesItsAxis()
{
    QFETCH(QPointF, by);
    QFETCH(bool, slides);
    PagerOwner owner(Qt::Vertical);
    ulong t = 1000;
    pagerMouse(owner.pager.get(), QEvent::MouseButtonPress, {100, 100}, t);
    pagerMouse(owner.pager.get(), QEvent::MouseMove, QPointF(100, 100) + by, t += 10);
    // Once claimed, the slide is the whole distance from the press and not just what follows the
    // decision: 20 here, and 60 after the next move.
    QCOMPARE(owner.pager->slide(), slides ? by.y() : 0.0);
    // A drag decided against keeps being ignored, even when it turns along the axis.
    pagerMouse(owner.pager.get(), QEvent::MouseMove, QPointF(100, 100) + by + QPointF(0, 40), t += 10);
    QCOMPARE(owner.pager->slide(), slides ? by.y() + 40 : 0.0);
    pagerMouse(owner.pager.get(), QEvent::MouseButtonRelease, QPointF(100, 100) + by + QPointF(0, 40),
               t += 300);
    Spring::stepUntilIdle();
    QCOMPARE(owner.pager->slide(), 0.0);
    // The claimed drag is let go at 60 of 200, a share of 0.3, after 300 ms of rest. That is short
    // of 0.35, so neither kind of row may step.
    QVERIFY(owner.steps.isEmpty());
}

void tst_SlidePager::slideNeverPassesOneExtent()
{
    PagerOwner owner(Qt::Horizontal);
    ulong t = 1000;
    pagerMouse(owner.pager.get(), QEvent::MouseButtonPress, {150, 100}, t);
    // From 150 to -900 is a pull of -1050, held to the width of 300. The next move is 1050 to the
    // right of the press and is held to +300, so the excess of the first pull is not carried over.
    pagerMouse(owner.pager.get(), QEvent::MouseMove, {-900, 100}, t += 10);
    QCOMPARE(owner.pager->slide(), -300.0);
    QCOMPARE(owner.pager->presented(), -300.0);
    pagerMouse(owner.pager.get(), QEvent::MouseMove, {1200, 100}, t += 10);
    QCOMPARE(owner.pager->slide(), 300.0);
    pagerMouse(owner.pager.get(), QEvent::MouseButtonRelease, {1200, 100}, t += 300);
    Spring::stepUntilIdle();
    // Released at +300, a full width to the right, which goes to the previous page: -1.
    QCOMPARE(owner.steps, QList<int>{-1});
}

void tst_SlidePager::releaseShare_data()
{
    QTest::addColumn<double>("share");
    QTest::addColumn<QList<int>>("steps");
    // The height is 400, so the limit of 0.35 is 140 points. A share of 0.3 pulls 120 and springs
    // back; 0.36 pulls 144 and steps. The pull is upwards, hence negative and toward the next
    // page.
    QTest::addRow("0.3 springs back") << 0.3 << QList<int>{};
    QTest::addRow("0.36 steps on") << 0.36 << QList<int>{+1};
}

void tst_SlidePager::releaseShare()
{
    QFETCH(double, share);
    QFETCH(QList<int>, steps);
    PagerOwner owner(Qt::Vertical, {600, 400});
    pagerDrag(owner.pager.get(), {300, 300}, {0, -share * 400});
    // The decision is made at release and can be read from pendingPage() while the page is still
    // moving; onStep comes later, once the settle is done.
    QCOMPARE(owner.pager->pendingPage(), steps.isEmpty() ? 0 : steps.first());
    // Nothing is told before the settle completes.
    QVERIFY(owner.steps.isEmpty());
    Spring::step(3);
    QVERIFY(owner.steps.isEmpty());
    Spring::stepUntilIdle();
    QCOMPARE(owner.steps, steps);
    QCOMPARE(owner.pager->slide(), 0.0);
    QCOMPARE(owner.pager->presented(), 0.0);
    QCOMPARE(owner.pager->pendingPage(), 0);
    // The owner has moved its key inside onStep, so the centre page has been rebuilt for April and
    // the offset starts again from 0.
    QCOMPARE(owner.centre(), steps.isEmpty() ? QStringLiteral("2026-03-01") : QStringLiteral("2026-04-01"));
}

void tst_SlidePager::cancelledSlideSettlesBack()
{
    PagerOwner owner(Qt::Horizontal);
    owner.pager->window()->show();
    // The wheel events below go to the native window, which exists only once the widget has been
    // shown.
    QVERIFY(QTest::qWaitForWindowExposed(owner.pager.get(), tessel::test::mustComeMs));
    const auto wheel = [&](Qt::ScrollPhase phase, QPoint d, ulong ms) {
        QWheelEvent e({150, 100}, owner.pager->mapToGlobal(QPoint(150, 100)), d, d, Qt::NoButton,
                      Qt::NoModifier, phase, false);
        e.setTimestamp(ms);
        QCoreApplication::sendEvent(owner.pager->windowHandle(), &e);
    };
    wheel(Qt::ScrollBegin, {-60, 0}, 10);
    wheel(Qt::ScrollUpdate, {-80, 0}, 20);
    // -60 and -80 add up to -140. The limit for a width of 300 is 105, so an ordinary release here
    // would step.
    QCOMPARE(owner.pager->slide(), -140.0);
    // Qt has no cancelled phase: a cancel reaches the pager as the bridge's ended with the flag.
    auto *bridge = owner.pager->findChild<TrackpadSlide *>();
    QVERIFY(bridge);
    // Distance and speed both ask for the next page; the true flag alone has to keep the pager
    // where it is. slide() drops to 0 at once, while presented() is expected at 0 after the spring
    // has run.
    bridge->onEnded(-140.0, -4000.0, true);
    QCOMPARE(owner.pager->pendingPage(), 0);
    QCOMPARE(owner.pager->slide(), 0.0);
    Spring::stepUntilIdle();
    QVERIFY(owner.steps.isEmpty());
    QCOMPARE(owner.pager->presented(), 0.0);
}

void tst_SlidePager::phaselessTouchpadStreamSteps_data()
{
    QTest::addColumn<QPoint>("pixels");
    QTest::addColumn<QPoint>("angle");
    QTest::addColumn<QList<int>>("steps");
    // Eight events of -30 make -240 of 400, a share of 0.6, well past the limit. The second row
    // adds a little sideways drift that must not stop the claim.
    QTest::addRow("a stream upwards: the next month") << QPoint(0, -30) << QPoint(0, -240) << QList<int>{+1};
    QTest::addRow("a stream downwards: the month before")
        << QPoint(2, 30) << QPoint(16, 240) << QList<int>{-1};
    // A null pixel delta marks a mouse wheel's notch, which must leave the tracker idle however
    // many arrive.
    QTest::addRow("a wheel's notches never step") << QPoint() << QPoint(0, -120) << QList<int>{};
}

void tst_SlidePager::phaselessTouchpadStreamSteps()
{
    QFETCH(QPoint, pixels);
    QFETCH(QPoint, angle);
    QFETCH(QList<int>, steps);
    PagerOwner owner(Qt::Vertical, {600, 400});
    QVERIFY(QTest::qWaitForWindowExposed(owner.pager.get(), tessel::test::mustComeMs));
    auto *bridge = owner.pager->findChild<TrackpadSlide *>();
    QVERIFY(bridge);
    // Qt's X11 backend: no phases, and nothing when the fingers lift.
    for (int i = 0; i < 8; ++i) {
        QWheelEvent e({300, 200}, owner.pager->mapToGlobal(QPoint(300, 200)), pixels, angle, Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        // The events are stamped 10 ms apart so that they read as one unbroken stream.
        e.setTimestamp(ulong(4000 + 10 * i));
        QCoreApplication::sendEvent(owner.pager->windowHandle(), &e);
    }
    if (pixels.isNull()) {
        QCOMPARE(bridge->tracker().state, TrackpadSlide::Tracker::State::idle);
        QCOMPARE(owner.pager->slide(), 0.0);
    } else {
        QCOMPARE(owner.pager->slide(), 8.0 * pixels.y());
        // The end of the stream is noticed by a timer in real time, which stepping the springs
        // does not advance. So the test first waits for coasting and then runs the settle; 20
        // seconds is the most it waits, not the usual time.
        QTRY_VERIFY_WITH_TIMEOUT(bridge->tracker().state == TrackpadSlide::Tracker::State::coasting, 20000);
        Spring::stepUntilIdle();
    }
    QCOMPARE(owner.steps, steps);
    QCOMPARE(owner.pager->slide(), 0.0);
}

void tst_SlidePager::secondSlideMidSettleStepsAtOnce()
{
    PagerOwner owner(Qt::Vertical, {600, 400});
    pagerDrag(owner.pager.get(), {300, 300}, {0, -200});
    QCOMPARE(owner.pager->pendingPage(), +1);
    // A few frames bring the settle between its start at -200 and its goal at -400, with the step
    // still untold.
    Spring::step(4);
    const double onScreen = owner.pager->presented();
    QVERIFY(onScreen < -200.0 && onScreen > -400.0);
    QVERIFY(owner.steps.isEmpty());
    // A new drag: the pending step is taken at once and the content stays where it is on screen.
    ulong t = 5000;
    pagerMouse(owner.pager.get(), QEvent::MouseButtonPress, {300, 120}, t);
    // A press alone must not take the pending step, since it may turn out to be a click. The first
    // move that claims the drag takes it.
    QVERIFY(owner.steps.isEmpty());
    pagerMouse(owner.pager.get(), QEvent::MouseMove, {300, 100}, t += 10);
    QCOMPARE(owner.steps, QList<int>{+1});
    QCOMPARE(owner.pager->pendingPage(), 0);
    QCOMPARE(owner.centre(), QStringLiteral("2026-04-01"));
    // Taking the step makes the next page the centre, so the same picture has an offset one height
    // larger. If -300 was on screen, it becomes 100, and the drag of -20 leaves 80.
    QVERIFY(std::abs(owner.pager->slide() - (onScreen + 400.0 - 20.0)) < 1e-9);
    pagerMouse(owner.pager.get(), QEvent::MouseButtonRelease, {300, 100}, t += 300);
    Spring::stepUntilIdle();
    QCOMPARE(owner.steps, QList<int>{+1});
}

void tst_SlidePager::outsideKeyChangeSlidesIn_data()
{
    QTest::addColumn<int>("axis");
    QTest::addColumn<int>("months");
    QTest::addColumn<bool>("reduce");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<double>("start");
    // The start is one extent whatever the distance in time: three months later still enters from
    // 200, the height. Later keys enter from the positive side, earlier ones from the negative.
    QTest::addRow("later, vertical: from the bottom")
        << int(Qt::Vertical) << 3 << false << QSize(300, 200) << 200.0;
    QTest::addRow("earlier, horizontal: from the left")
        << int(Qt::Horizontal) << -2 << false << QSize(300, 200) << -300.0;
    QTest::addRow("later, horizontal: from the right")
        << int(Qt::Horizontal) << 1 << false << QSize(300, 200) << 300.0;
    QTest::addRow("reduce motion: no motion") << int(Qt::Vertical) << 3 << true << QSize(300, 200) << 0.0;
    // With no height there is no distance to slide over, so the new page must simply be there.
    QTest::addRow("zero extent: no motion") << int(Qt::Vertical) << 3 << false << QSize(300, 0) << 0.0;
    QTest::addRow("unchanged key: no motion") << int(Qt::Vertical) << 0 << false << QSize(300, 200) << 0.0;
}

void tst_SlidePager::outsideKeyChangeSlidesIn()
{
    QFETCH(int, axis);
    QFETCH(int, months);
    QFETCH(bool, reduce);
    QFETCH(QSize, size);
    QFETCH(double, start);
    MotionPreference::setOverrideForTests(reduce);
    PagerOwner owner(Qt::Orientation(axis), size);
    // Counted after construction, so the comparison at the end sees the rebuilds of the key change
    // alone.
    const int builds = owner.pager->builds();
    owner.pager->setKey(owner.key.addMonths(months));
    // The new content is already in place but shifted by one extent, so the motion runs from there
    // to 0.
    QCOMPARE(owner.pager->presented(), start);
    QCOMPARE(owner.pager->settling(), start != 0.0);
    Spring::step(1);
    if (start != 0.0) QVERIFY(std::abs(owner.pager->presented()) < std::abs(start));
    Spring::stepUntilIdle();
    QCOMPARE(owner.pager->presented(), 0.0);
    // A key set from outside must not come back through onStep, or the owner would move its key a
    // second time.
    QVERIFY(owner.steps.isEmpty());
    // One rebuild for a changed key and none for the same key; running the animation adds none.
    QCOMPARE(owner.pager->builds(), builds + (months != 0 ? 1 : 0));
}

void tst_SlidePager::contentIdRebuildsWithoutMotion()
{
    PagerOwner owner(Qt::Vertical);
    const int builds = owner.pager->builds();
    owner.pager->setContentId(QStringLiteral("monday"));
    QCOMPARE(owner.pager->builds(), builds + 1);
    QVERIFY(!owner.pager->settling());
    QCOMPARE(owner.pager->presented(), 0.0);
    owner.pager->setContentId(QStringLiteral("monday"));
    // Setting the same id or the size the pager already has must not rebuild; the new width below
    // must.
    owner.pager->resize(300, 200);
    QCOMPARE(owner.pager->builds(), builds + 1);
    owner.pager->resize(320, 200);
    QCOMPARE(owner.pager->builds(), builds + 2);
}

void tst_SlidePager::arrivalClearsThePendingStep()
{
    PagerOwner owner(Qt::Vertical, {600, 400});
    pagerDrag(owner.pager.get(), {300, 300}, {0, -200});
    QCOMPARE(owner.pager->pendingPage(), +1);
    Spring::step(2);
    owner.key = owner.key.addYears(1);
    // The key jumps to March 2027 while a step of +1 is pending. If that step survived, the settle
    // would end by moving the owner on to April.
    owner.pager->setKey(owner.key);
    QCOMPARE(owner.pager->pendingPage(), 0);
    Spring::stepUntilIdle();
    QVERIFY(owner.steps.isEmpty());
    // The next slide adds nothing of the old settle.
    ulong t = 9000;
    pagerMouse(owner.pager.get(), QEvent::MouseButtonPress, {300, 100}, t);
    pagerMouse(owner.pager.get(), QEvent::MouseMove, {300, 120}, t += 10);
    QVERIFY(owner.steps.isEmpty());
    // Exactly the 20 points of this drag: a remainder of the interrupted settle would show up as
    // an added offset.
    QCOMPARE(owner.pager->slide(), 20.0);
    pagerMouse(owner.pager.get(), QEvent::MouseButtonRelease, {300, 120}, t += 300);
    Spring::stepUntilIdle();
}

void tst_SlidePager::movingStripIsOneCachedImageUnlessPlain()
{
    for (bool plain : {false, true}) {
        // Set before the pager is built, and each round builds its own, so no pager lives through
        // a change of the setting.
        Defaults::standard().setValue(QString::fromLatin1(SlidePager::plainKey), plain);
        PagerOwner owner(Qt::Vertical);
        QVERIFY(!owner.pager->drawsCachedStrip());
        ulong t = 1000;
        pagerMouse(owner.pager.get(), QEvent::MouseButtonPress, {100, 100}, t);
        pagerMouse(owner.pager.get(), QEvent::MouseMove, {100, 150}, t += 10);
        QCOMPARE(owner.pager->drawsCachedStrip(), !plain);
        const int builds = owner.pager->builds();
        pagerMouse(owner.pager.get(), QEvent::MouseMove, {100, 160}, t += 10);
        // Further movement shifts the strip without making the pages again.
        QCOMPARE(owner.pager->builds(), builds);
        pagerMouse(owner.pager.get(), QEvent::MouseButtonRelease, {100, 160}, t += 300);
        Spring::stepUntilIdle();
        // At 60 of 200 the slide springs back, and once at rest the pager goes back to drawing its
        // live pages.
        QVERIFY(!owner.pager->drawsCachedStrip());
    }
}

void tst_SlidePager::onlyTheCentrePageTakesInput()
{
    PagerOwner owner(Qt::Horizontal);
    QVERIFY(!owner.pager->page(0)->testAttribute(Qt::WA_TransparentForMouseEvents));
    // The neighbours let mouse events through, so a click cannot land on a month that is not the
    // current one.
    QVERIFY(owner.pager->page(-1)->testAttribute(Qt::WA_TransparentForMouseEvents));
    QVERIFY(owner.pager->page(1)->testAttribute(Qt::WA_TransparentForMouseEvents));
    QCOMPARE(owner.pager->childAt(150, 100), owner.pager->page(0));
}

void tst_SlidePager::midSlidePicture()
{
    test::ShotFolder shots(QStringLiteral("pager"));
    const QList<QColor> colours{QColor(0xF2C6C2), QColor(0xC9E4CA), QColor(0xC7D7F0)};
    QDate key(2026, 12, 1);
    SlidePager pager(Qt::Vertical, key, [&](QDate k, int offset) {
        auto *page = new QLabel(k.addMonths(offset).toString(QStringLiteral("MMMM yyyy")));
        page->setAlignment(Qt::AlignCenter);
        page->setAutoFillBackground(true);
        QPalette palette = page->palette();
        // Offsets run from -1 to 1, so adding 1 gives the index: the centre page is colours[1] and
        // the next one colours[2]. The window colour shows because the page fills its own
        // background.
        palette.setColor(QPalette::Window, colours[offset + 1]);
        page->setPalette(palette);
        return page;
    });
    pager.resize(600, 400);
    pager.show();
    // 160 of 400 is a share of 0.4, enough to step, and the hold of 0 releases without a pause.
    pagerDrag(&pager, {300, 350}, {0, -160}, 4, 0);
    Spring::step(3);
    const double shown = pager.presented();
    QVERIFY(shown < -160.0 && shown > -400.0);
    const QImage image = pager.grab().toImage();
    QVERIFY(image.save(shots.file(QStringLiteral("pager-mid-slide.png"))));
    // The current month above, the next one coming up from below, split at the on-screen offset.
    const int split = 400 + int(std::lround(shown));
    // Column 20 keeps clear of the centred text, and 10 rows either side of the seam allow for
    // rounding of the offset.
    QCOMPARE(image.pixelColor(20, split - 10), colours[1]);
    QCOMPARE(image.pixelColor(20, split + 10), colours[2]);
    Spring::stepUntilIdle();
}

QTEST_MAIN(tst_SlidePager)
#include "tst_SlidePager.moc"
