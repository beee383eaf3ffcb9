/*
 * Animates a number from one value to another along a damped spring or a cubic bezier. `start`
 * enters the spring in a shared clock whose single timer calls `advance` on the running ones;
 * `advance` computes the value from the total elapsed time, and `finish` lands exactly on the
 * target. While a `Stepped` object lives the timer rests and `step` moves the springs by fixed
 * frames instead. The shared clock has no lock, so all of this belongs on one thread.
 */
#include "platform/Spring.h"

#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QTimer>

#include <cmath>
#include <numbers>

namespace tessel {

namespace {
// A spring is logically complete once it is this close to its target and this slow (points).
constexpr double springRestDistance = 0.01;
constexpr double springRestSpeed = 0.5;
// No motion runs longer than this, whatever its constants.
constexpr double springLongestSeconds = 20.0;
constexpr int springTimerMillis = 16;

struct SpringClock
{
    // Weak pointers, because a callback may delete a spring while a tick walks over a copy of this
    // list.
    QList<QPointer<Spring>> running;
    // Counts the living `Stepped` objects, so that they can nest.
    int stepped = 0;
    QTimer *timer = nullptr;
    QElapsedTimer sinceTick;
};

SpringClock &springClock()
{
    static SpringClock clock;
    return clock;
}

// x(s) and y(s) of a cubic bezier from 0 to 1 with inner points a and b.
double springBezier(double s, double a, double b)
{
    const double r = 1.0 - s;
    return 3.0 * r * r * s * a + 3.0 * r * s * s * b + s * s * s;
}

// The derivative of `springBezier` by s, used for the Newton steps and for the speed of a curve.
double springBezierSlope(double s, double a, double b)
{
    const double r = 1.0 - s;
    return 3.0 * r * r * a + 6.0 * r * s * (b - a) + 3.0 * s * s * (1.0 - b);
}

// The bezier parameter whose x is `x`, by Newton steps and then bisection.
double springBezierSolve(double x, double x1, double x2)
{
    // Newton starts at s = x, which is already exact for a straight diagonal. It gives up where
    // the curve is nearly flat, as dividing by that slope would throw s far off; bisection then
    // narrows 0 to 1. That relies on x rising with s, which holds while x1 and x2 lie between 0
    // and 1.
    double s = x;
    for (int i = 0; i < 8; ++i) {
        const double err = springBezier(s, x1, x2) - x;
        if (std::abs(err) < 1e-7) return s;
        const double slope = springBezierSlope(s, x1, x2);
        if (std::abs(slope) < 1e-6) break;
        s -= err / slope;
    }
    double lo = 0.0, hi = 1.0;
    s = x;
    for (int i = 0; i < 40; ++i) {
        const double v = springBezier(s, x1, x2);
        if (std::abs(v - x) < 1e-7) break;
        (v < x ? lo : hi) = s;
        s = (lo + hi) / 2.0;
    }
    return s;
}

// The spring's remaining displacement u(t) (1 at the start, 0 at rest) and its speed u'(t).
std::pair<double, double> springDisplacement(const Spring::Motion &m, double t)
{
    const double mass = m.mass > 0 ? m.mass : 1.0;
    // The natural frequency and the damping ratio choose the formula. Mass 1, stiffness 100 and
    // damping 20 give w0 = 10 and zeta = 1, the critical case; damping 10 gives zeta = 0.5, which
    // swings past the target. The floor on the stiffness keeps zeta from dividing by zero.
    const double w0 = std::sqrt(std::max(m.stiffness, 1e-9) / mass);
    const double zeta = m.damping / (2.0 * std::sqrt(std::max(m.stiffness, 1e-9) * mass));
    const double v0 = -m.initialVelocity; // u'(0): the value moves toward the target as u falls
    // Ratios this close to 1 need their own formula, since the divisors of the other two, `wd` and
    // `r2 - r1`, shrink to zero there. In each case the constants are chosen so that u(0) = 1 and
    // u'(0) = v0.
    if (std::abs(zeta - 1.0) < 1e-6) {
        const double b = v0 + w0;
        const double e = std::exp(-w0 * t);
        return {(1.0 + b * t) * e, (b - w0 * (1.0 + b * t)) * e};
    }
    if (zeta < 1.0) {
        const double wd = w0 * std::sqrt(1.0 - zeta * zeta);
        const double b = (v0 + zeta * w0) / wd;
        const double e = std::exp(-zeta * w0 * t);
        const double c = std::cos(wd * t), s = std::sin(wd * t);
        const double u = e * (c + b * s);
        const double du = e * (-zeta * w0 * (c + b * s) + (-wd * s + b * wd * c));
        return {u, du};
    }
    const double root = std::sqrt(zeta * zeta - 1.0);
    const double r1 = -w0 * (zeta - root);
    const double r2 = -w0 * (zeta + root);
    // Solves c1 + c2 = 1 together with c1 * r1 + c2 * r2 = v0.
    const double c2 = (v0 - r1) / (r2 - r1);
    const double c1 = 1.0 - c2;
    return {c1 * std::exp(r1 * t) + c2 * std::exp(r2 * t),
            c1 * r1 * std::exp(r1 * t) + c2 * r2 * std::exp(r2 * t)};
}

} // namespace

Spring::Motion Spring::Motion::spring(double mass, double stiffness, double damping, double initialVelocity)
{
    Motion m;
    m.kind = Kind::spring;
    m.mass = mass;
    m.stiffness = stiffness;
    m.damping = damping;
    m.initialVelocity = initialVelocity;
    return m;
}

Spring::Motion Spring::Motion::response(double response, double dampingFraction, double initialVelocity)
{
    // With mass 1 these make zeta equal to `dampingFraction`. A response of 0.5 and a fraction of
    // 1 give stiffness about 157.9 and damping about 25.13, so w0 is about 12.57 and zeta is 1.
    // `response` must not be zero.
    const double stiffness = std::pow(2.0 * std::numbers::pi / response, 2.0);
    const double damping = 4.0 * std::numbers::pi * dampingFraction / response;
    return spring(1.0, stiffness, damping, initialVelocity);
}

Spring::Motion Spring::Motion::easeOut(double seconds)
{
    Motion m;
    m.kind = Kind::curve;
    m.duration = seconds;
    m.x1 = 0.0;
    m.y1 = 0.0;
    m.x2 = 0.58;
    m.y2 = 1.0;
    return m;
}

Spring::Spring(QObject *parent) : QObject(parent) {}

Spring::~Spring()
{
    springClock().running.removeAll(QPointer<Spring>(this));
}

double Spring::progress(const Motion &motion, double seconds)
{
    if (motion.kind == Motion::Kind::curve) {
        // A duration of zero or less counts as finished, which also keeps it out of the division
        // below.
        if (motion.duration <= 0.0 || seconds >= motion.duration) return 1.0;
        const double x = std::clamp(seconds / motion.duration, 0.0, 1.0);
        return springBezier(springBezierSolve(x, motion.x1, motion.x2), motion.y1, motion.y2);
    }
    // This can pass 1 for a while when the spring is underdamped.
    return 1.0 - springDisplacement(motion, seconds).first;
}

// The speed is in shares of the whole distance per second: 2 over a distance of 50 means 100 units
// per second. For a spring at 0 seconds it gives back `initialVelocity`.
double Spring::progressSpeed(const Motion &motion, double seconds)
{
    if (motion.kind == Motion::Kind::curve) {
        if (motion.duration <= 0.0 || seconds >= motion.duration) return 0.0;
        const double s =
            springBezierSolve(std::clamp(seconds / motion.duration, 0.0, 1.0), motion.x1, motion.x2);
        // The slope over time is dy/ds divided by dx/ds, then by the duration; an x slope near
        // zero answers 0 rather than dividing by it.
        const double dx = springBezierSlope(s, motion.x1, motion.x2);
        if (std::abs(dx) < 1e-9) return 0.0;
        return springBezierSlope(s, motion.y1, motion.y2) / dx / motion.duration;
    }
    return -springDisplacement(motion, seconds).second;
}

void Spring::start(double from, double to, const Motion &motion, std::function<void(double)> onFrame,
                   std::function<void()> onComplete)
{
    m_from = from;
    m_to = to;
    m_value = from;
    m_elapsed = 0.0;
    m_motion = motion;
    m_onFrame = std::move(onFrame);
    m_onComplete = std::move(onComplete);
    SpringClock &clock = springClock();
    // Starting a spring that already runs replaces its motion and callbacks without a second list
    // entry, and the earlier `onComplete` is not called.
    if (!m_running) clock.running.append(QPointer<Spring>(this));
    m_running = true;
    if (clock.stepped > 0) return;
    if (!clock.timer) {
        clock.timer = new QTimer;
        clock.timer->setTimerType(Qt::PreciseTimer);
        clock.timer->setInterval(springTimerMillis);
        QObject::connect(clock.timer, &QTimer::timeout, [] {
            SpringClock &c = springClock();
            const double seconds = c.sinceTick.isValid() ? c.sinceTick.restart() / 1000.0 : frameSeconds;
            if (!c.sinceTick.isValid()) c.sinceTick.start();
            // A copy, because callbacks may start, stop or delete springs during the walk. One
            // added now first moves on the next tick; one stopped now is skipped by the
            // `m_running` test.
            const QList<QPointer<Spring>> now = c.running;
            // A late tick counts for at most 0.1 s: after a stall of 0.7 s the motion goes on from
            // near where it was instead of jumping ahead.
            for (const QPointer<Spring> &spring : now)
                if (spring && spring->m_running) spring->advance(std::min(seconds, 0.1));
            if (c.running.isEmpty()) {
                c.timer->stop();
                c.sinceTick.invalidate();
            }
        });
    }
    if (!clock.timer->isActive()) {
        // Restarting the clock here keeps the idle time before this start out of the first tick.
        clock.sinceTick.start();
        clock.timer->start();
    }
}

// Leaves the value where the last frame put it and calls neither callback.
void Spring::stop()
{
    if (!m_running) return;
    m_running = false;
    springClock().running.removeAll(QPointer<Spring>(this));
}

void Spring::advance(double seconds)
{
    m_elapsed += seconds;
    const double distance = m_to - m_from;
    // An undamped spring never comes to rest by itself; this limit ends it.
    bool done = m_elapsed >= springLongestSeconds;
    if (m_motion.kind == Motion::Kind::curve) {
        done = done || m_elapsed >= m_motion.duration;
    } else {
        // Both tests are needed: a swinging spring is fast as it crosses the target and slow at
        // its turning points. Over a distance of 100, u must be under 0.0001 and du under 0.005.
        const auto [u, du] = springDisplacement(m_motion, m_elapsed);
        done = done ||
               (std::abs(u * distance) < springRestDistance && std::abs(du * distance) < springRestSpeed);
    }
    if (done) {
        finish();
        return;
    }
    m_value = m_from + distance * progress(m_motion, m_elapsed);
    if (m_onFrame) m_onFrame(m_value);
}

void Spring::finish()
{
    // Unregistering comes first, so a `start` made inside a callback enters the list anew.
    stop();
    m_value = m_to;
    // The callbacks may start this spring again: take them first.
    const auto onFrame = m_onFrame;
    // Taken and cleared before `onFrame` runs: if that callback starts the spring again, the
    // finished motion's completion is still called and the new one's is kept.
    const auto onComplete = std::move(m_onComplete);
    m_onComplete = {};
    if (onFrame) onFrame(m_to);
    if (onComplete) onComplete();
}

Spring::Stepped::Stepped()
{
    SpringClock &clock = springClock();
    ++clock.stepped;
    if (clock.timer) clock.timer->stop();
}

Spring::Stepped::~Stepped()
{
    SpringClock &clock = springClock();
    --clock.stepped;
    if (clock.stepped == 0 && clock.timer && !clock.running.isEmpty()) {
        // Time spent stepping must not count toward the timer's next tick.
        clock.sinceTick.start();
        clock.timer->start();
    }
}

void Spring::step(int frames)
{
    for (int i = 0; i < frames; ++i) {
        // The list is copied anew for each frame, so a spring started by a callback in one frame
        // moves in the next.
        const QList<QPointer<Spring>> now = springClock().running;
        for (const QPointer<Spring> &spring : now)
            if (spring && spring->m_running) spring->advance(frameSeconds);
    }
}

// Springs started by completions keep the loop going. A result equal to `maxFrames` can mean that
// some still run.
int Spring::stepUntilIdle(int maxFrames)
{
    int frames = 0;
    while (frames < maxFrames && !springClock().running.isEmpty()) {
        step(1);
        ++frames;
    }
    return frames;
}

} // namespace tessel
