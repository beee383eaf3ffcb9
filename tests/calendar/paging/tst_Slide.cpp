/*
 * Checks the arithmetic that ends a page slide and the small objects that carry the animated
 * offset. The data-driven tests feed Slide::page, Slide::project and Slide::settle with plain
 * numbers. The later tests run a Spring under Spring::Stepped, so frames advance by explicit calls
 * and each intermediate value can be compared. In those the spring's callback writes the value,
 * either straight through a PresentedProbe or into a SlideBox that a SlideBoxProbe mirrors into a
 * shared Presented.
 */
#include "calendar/paging/Presented.h"
#include "calendar/paging/Slide.h"
#include "calendar/paging/SlideBox.h"
#include "calendar/paging/SlideBoxProbe.h"

#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <limits>

using namespace tessel;
using namespace tessel::calendar;

class tst_Slide : public QObject
{
    Q_OBJECT
private slots:
    void pageDecision_data();
    void pageDecision();
    void projectionOfAThousand();
    void settleVelocity_data();
    void settleVelocity();
    void reduceMotionIsTheShortEaseOut();
    void probeFollowsTheAnimatedValueFrameByFrame();
    void slideBoxNotifiesOnlyOnChange();
    void slideBoxProbeMirrorsEveryChange();
};

void tst_Slide::pageDecision_data()
{
    QTest::addColumn<double>("now");
    QTest::addColumn<double>("velocity");
    QTest::addColumn<double>("width");
    QTest::addColumn<int>("step");
    QTest::addRow("at rest stays") << 0.0 << 0.0 << 100.0 << 0;
    // Negative offsets lead to the next page, +1, and positive ones to the previous, -1. With a
    // width of 100 the limit is 35, so -36 steps while -35 in the row below does not: the
    // comparison is strict.
    QTest::addRow("past 0.35 toward next") << -36.0 << 0.0 << 100.0 << +1;
    QTest::addRow("past 0.35 toward previous") << 36.0 << 0.0 << 100.0 << -1;
    QTest::addRow("exactly 0.35 does not step") << -35.0 << 0.0 << 100.0 << 0;
    // The velocity counts through its projection: -10 + project(-100) is about -59.9, beyond -35,
    // so the step is +1. In the next row -10 + 49.9 is 39.9, beyond 35 the other way, hence -1.
    QTest::addRow("small offset flicked on") << -10.0 << -100.0 << 100.0 << +1;
    QTest::addRow("small offset flicked back") << -10.0 << 100.0 << 100.0 << -1;
    // With no width the limit shrinks to 0, so even half a point decides and exactly 0 stays.
    QTest::addRow("zero width, negative steps on") << -0.5 << 0.0 << 0.0 << +1;
    QTest::addRow("zero width, positive steps back") << 0.5 << 0.0 << 0.0 << -1;
    QTest::addRow("zero width, zero stays") << 0.0 << 0.0 << 0.0 << 0;
    // NaN is neither less nor greater than a number, so it must end in no step rather than in
    // either direction.
    QTest::addRow("not a number stays") << std::numeric_limits<double>::quiet_NaN() << 0.0 << 100.0 << 0;
}

void tst_Slide::pageDecision()
{
    QFETCH(double, now);
    QFETCH(double, velocity);
    QFETCH(double, width);
    QFETCH(int, step);
    QCOMPARE(Slide::page(now, velocity, width), step);
}

void tst_Slide::projectionOfAThousand()
{
    // The projection is 0.499 points per unit of velocity: 1000 gives 499 and -100 gives -49.9.
    QVERIFY(std::abs(Slide::project(1000.0) - 499.0) < 1e-6);
    QVERIFY(std::abs(-10.0 + Slide::project(-100.0) - -59.9) < 1e-6);
}

void tst_Slide::settleVelocity_data()
{
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("to");
    QTest::addColumn<double>("velocity");
    QTest::addColumn<double>("initial");
    // The initial velocity is the speed divided by the distance to go: -6000 / -300 is 20, held to
    // 12. The opposite speed gives -20, held to -12, and -600 / -300 gives 2 untouched.
    QTest::addRow("fast toward the next page clamps at 12") << 0.0 << -300.0 << -6000.0 << 12.0;
    QTest::addRow("fast against it clamps at -12") << 0.0 << -300.0 << 6000.0 << -12.0;
    // The way left is only 0.5, and dividing 5000 by it would give 10000, so so short a settle
    // starts from rest.
    QTest::addRow("within a point starts still") << 10.0 << 10.5 << 5000.0 << 0.0;
    QTest::addRow("in range is the share of the way") << 0.0 << -300.0 << -600.0 << 2.0;
}

void tst_Slide::settleVelocity()
{
    QFETCH(double, from);
    QFETCH(double, to);
    QFETCH(double, velocity);
    QFETCH(double, initial);
    const Spring::Motion m = Slide::settle(from, to, velocity, false);
    QCOMPARE(m.kind, Spring::Motion::Kind::spring);
    QCOMPARE(m.initialVelocity, initial);
    QCOMPARE(m.stiffness, Slide::settleStiffness);
    QCOMPARE(m.damping, Slide::settleDamping);
    QCOMPARE(m.mass, 1.0);
}

void tst_Slide::reduceMotionIsTheShortEaseOut()
{
    for (double v : {0.0, 900.0, -6000.0}) {
        const Spring::Motion m = Slide::settle(0, -300, v, true);
        // The release speed must make no difference here, which is why three different speeds
        // expect one and the same motion.
        QCOMPARE(m, Spring::Motion::easeOut(0.18));
        QCOMPARE(m.x2, 0.58);
        QCOMPARE(m.y2, 1.0);
    }
}

void tst_Slide::probeFollowsTheAnimatedValueFrameByFrame()
{
    Spring::Stepped stepped;
    auto box = std::make_shared<Presented>();
    const PresentedProbe probe{box};
    Spring spring;
    QList<double> seen;
    spring.start(0.0, -300.0, Slide::settle(0.0, -300.0, 0.0, false), [&](double v) {
        probe(v);
        seen.append(v);
    });
    for (int frame = 0; frame < 5; ++frame) {
        Spring::step(1);
        // The probe runs before the value is recorded in the same callback, so after each frame
        // the box, the recorded value and the spring must agree exactly.
        QCOMPARE(box->value, seen.last());
        QCOMPARE(box->value, spring.value());
        QVERIFY(box->value > -300.0 && box->value < 0.0);
    }
    Spring::stepUntilIdle();
    QCOMPARE(box->value, -300.0);
}

void tst_Slide::slideBoxNotifiesOnlyOnChange()
{
    SlideBox box;
    QSignalSpy spy(&box, &SlideBox::xChanged);
    box.setX(12.5);
    box.setX(12.5);
    // The box starts at 0, so the first 12.5 is a change and the repeated one is not. Going back
    // to 0 makes the second notification.
    QCOMPARE(spy.count(), 1);
    box.setX(0.0);
    QCOMPARE(spy.count(), 2);
    QCOMPARE(box.x(), 0.0);
}

void tst_Slide::slideBoxProbeMirrorsEveryChange()
{
    Spring::Stepped stepped;
    SlideBox box;
    box.setX(4.0);
    auto presented = std::make_shared<Presented>();
    SlideBoxProbe probe(&box, presented);
    // The box was set to 4 before the probe existed, so the probe has to copy the current value
    // when it is made and not wait for the next change.
    QCOMPARE(presented->value, 4.0);
    Spring spring;
    spring.start(4.0, 200.0, Spring::Motion::response(0.32, 1.0), [&](double v) { box.setX(v); });
    Spring::step(2);
    QCOMPARE(presented->value, spring.value());
    Spring::stepUntilIdle();
    QCOMPARE(presented->value, 200.0);
}

QTEST_MAIN(tst_Slide)
#include "tst_Slide.moc"
