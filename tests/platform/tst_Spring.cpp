/*
 * Moves a Spring by counted frames and checks the path, the end value and the completion callback.
 * Each test that moves one makes a Spring::Stepped first, starts the spring, then advances it with
 * step() or stepUntilIdle(). The callbacks write into locals of the test, which are read
 * afterwards.
 */
#include "platform/Spring.h"

#include <QTest>

#include <cmath>

using namespace tessel;

class tst_Spring : public QObject
{
    Q_OBJECT
private slots:
    void criticallyDampedNeverOvershootsAndCompletesOnce_data();
    void criticallyDampedNeverOvershootsAndCompletesOnce();
    void underdampedOvershootsThenRests();
    void easeOutTakesItsDurationAndEndsOnTarget();
    void restartDropsTheOldCompletion();
    void responseGivesTheSettleConstants();
};

void tst_Spring::criticallyDampedNeverOvershootsAndCompletesOnce_data()
{
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("to");
    // The sign is relative to the way to the target: +12 from -120 down to -300 goes along it, -12
    // from -120 up to 0 goes against it.
    QTest::addColumn<double>("velocity");
    QTest::addRow("at rest toward the next page") << 0.0 << -300.0 << 0.0;
    QTest::addRow("flicked along at the clamp") << -120.0 << -300.0 << 12.0;
    QTest::addRow("flicked against the way") << -120.0 << 0.0 << -12.0;
    QTest::addRow("no distance") << 5.0 << 5.0 << 0.0;
}

void tst_Spring::criticallyDampedNeverOvershootsAndCompletesOnce()
{
    QFETCH(double, from);
    QFETCH(double, to);
    QFETCH(double, velocity);
    Spring::Stepped stepped;
    Spring spring;
    QList<double> frames;
    int completions = 0;
    spring.start(
        from, to, Spring::Motion::spring(1.0, 273.39624379748915, 33.06939635357677, velocity),
        [&](double v) { frames.append(v); }, [&] { ++completions; });
    const int taken = Spring::stepUntilIdle(600);
    // A count below the cap shows that the spring came to rest by itself; 600 frames are 10 s at
    // 60 a second.
    QVERIFY(taken < 600);
    QCOMPARE(completions, 1);
    QVERIFY(!frames.isEmpty());
    QCOMPARE(frames.last(), to);
    // The target bounds the frames on its far side: going from 0 to -300, none may lie below -300,
    // with 1e-9 left for rounding.
    for (double v : frames) {
        if (to <= from)
            QVERIFY2(v >= to - 1e-9, qPrintable(QString::number(v)));
        else
            QVERIFY2(v <= to + 1e-9, qPrintable(QString::number(v)));
    }
    Spring::step(10);
    QCOMPARE(completions, 1);
    QVERIFY(!spring.running());
}

void tst_Spring::underdampedOvershootsThenRests()
{
    Spring::Stepped stepped;
    Spring spring;
    double lowest = 0.0;
    bool done = false;
    spring.start(
        0.0, -100.0, Spring::Motion::response(0.4, 0.3), [&](double v) { lowest = std::min(lowest, v); },
        [&] { done = true; });
    Spring::stepUntilIdle(2000);
    QVERIFY(done);
    // A damping ratio of 0.3 overshoots by exp(-0.3π / sqrt(1 - 0.09)), about 37 %, so the lowest
    // point is near -137 and the bound of -110 leaves room.
    QVERIFY(lowest < -110.0);
    QCOMPARE(spring.value(), -100.0);
}

void tst_Spring::easeOutTakesItsDurationAndEndsOnTarget()
{
    Spring::Stepped stepped;
    Spring spring;
    QList<double> frames;
    bool done = false;
    spring.start(
        0.0, 100.0, Spring::Motion::easeOut(0.18), [&](double v) { frames.append(v); }, [&] { done = true; });
    const int taken = Spring::stepUntilIdle();
    QVERIFY(done);
    // 0.18 s at 60 frames a second: the eleventh frame passes the end.
    QCOMPARE(taken, 11);
    QCOMPARE(frames.last(), 100.0);
    // Ease-out: the first half of the time covers well over half of the way.
    QVERIFY(frames[4] > 60.0);
    for (int i = 1; i < frames.size(); ++i)
        QVERIFY(frames[i] >= frames[i - 1]);
}

void tst_Spring::restartDropsTheOldCompletion()
{
    Spring::Stepped stepped;
    Spring spring;
    int first = 0, second = 0;
    spring.start(0.0, 50.0, Spring::Motion::response(0.38, 1.0), {}, [&] { ++first; });
    Spring::step(3);
    // Started again in mid-flight from where it stands; the first completion must then never be
    // called.
    spring.start(spring.value(), 0.0, Spring::Motion::response(0.38, 1.0), {}, [&] { ++second; });
    Spring::stepUntilIdle();
    QCOMPARE(first, 0);
    QCOMPARE(second, 1);
    spring.start(0.0, 50.0, Spring::Motion::response(0.38, 1.0), {}, [&] { ++first; });
    spring.stop();
    Spring::stepUntilIdle();
    QCOMPARE(first, 0);
}

void tst_Spring::responseGivesTheSettleConstants()
{
    const Spring::Motion m = Spring::Motion::response(0.38, 1.0);
    // With mass 1, the stiffness is (2π / 0.38)² = 16.5347² ≈ 273.396 and the damping 2 · 1.0 ·
    // 16.5347 ≈ 33.069, which is critical.
    QVERIFY(std::abs(m.stiffness - 273.39624379748915) < 1e-9);
    QVERIFY(std::abs(m.damping - 33.06939635357677) < 1e-9);
    QCOMPARE(m.mass, 1.0);
}

QTEST_MAIN(tst_Spring)
#include "tst_Spring.moc"
