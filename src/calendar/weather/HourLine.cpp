/*
 * Turns a list of hourly temperatures into a smooth line with dots and has an on-demand module
 * draw it. The constructor computes the curve and ranges once, hands them over as plain data and
 * lets the resulting chart fill the widget. Since the chart holds a resolved colour, a palette
 * change goes through changeEvent to colour, which passes the module a new one.
 */
#include "calendar/weather/HourLine.h"

#include "calendar/look/Theme.h"
#include "calendar/weather/HourChartModule.h"
#include "platform/OnDemandModule.h"

#include <QEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tessel::calendar {

namespace {
constexpr int curveSteps = 12;
constexpr double lineWidth = 2;
constexpr double dotSize = 6;

// One point of the spline's pyramid: the blend of `a` at `ta` and `b` at `tb`, at `t`.
QPointF hourLineBlend(const QPointF &a, const QPointF &b, double ta, double tb, double t)
{
    // The two weights add up to the span, so the result is `a` at `ta` and `b` at `tb`; the two
    // must differ. Values 10 and 14 at 0 and 2 give 11 at 0.5. Outside that range the blend
    // extrapolates, which the curve relies on.
    const double span = tb - ta;
    return (a * (tb - t) + b * (t - ta)) / span;
}

// The knot after `t` for the step from `a` to `b`: the square root of their distance (centripetal).
double hourLineKnot(double t, const QPointF &a, const QPointF &b)
{
    // The floor keeps two coinciding points from sharing a knot, which would make the blend divide
    // by zero.
    const QPointF d = b - a;
    return t + std::max(1e-6, std::sqrt(std::hypot(d.x(), d.y())));
}
} // namespace

HourLine::HourLine(const QList<double> &temps, QWidget *parent) : QWidget(parent), m_temps(temps)
{
    setAccessibleName(QString());
    auto *module = OnDemandModule::load<HourChartModule>(QString::fromLatin1(moduleName), &m_chartError);
    // Without the module the widget stays empty, and colour does nothing because there is no
    // chart.
    if (!module) return;
    HourChartModule::Plot plot;
    plot.line = curve(temps, curveSteps);
    for (const Point &point : points(temps))
        plot.dots.append(QPointF(point.id, point.temp));
    // Half an hour is added at both ends so the outer dots have space: 24 hours run from -0.5 to
    // 23.5.
    plot.xLow = -0.5;
    plot.xHigh = double(temps.size()) - 0.5;
    const Bounds range = bounds(temps);
    plot.yLow = range.low;
    plot.yHigh = range.high;
    plot.colour = Theme::accent().resolve(palette());
    plot.lineWidth = lineWidth;
    plot.dotSize = dotSize;
    m_chart = module->create(plot, this);
    auto *fill = new QVBoxLayout(this);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(m_chart);
}

QList<HourLine::Point> HourLine::points(const QList<double> &temps)
{
    QList<Point> list;
    for (int i = 0; i < temps.size(); ++i)
        list.append({i, temps[i]});
    return list;
}

HourLine::Bounds HourLine::bounds(const QList<double> &temps)
{
    if (temps.isEmpty()) return {-1, 2};
    const auto [low, high] = std::minmax_element(temps.begin(), temps.end());
    // One degree of margin on both sides also gives a flat day a range: all 15 becomes 14 to 16.
    return {*low - 1, *high + 1};
}

QList<QPointF> HourLine::curve(const QList<double> &temps, int steps)
{
    const qsizetype n = temps.size();
    QList<QPointF> out;
    if (n == 0) return out;
    QList<QPointF> p;
    for (qsizetype i = 0; i < n; ++i)
        p.append(QPointF(double(i), temps[i]));
    // A single hour has no neighbour to continue from, so its point is returned alone.
    if (n == 1) return p;
    // Each end continues in a straight line, so the first and last hours get a neighbour.
    p.prepend(2 * p[0] - p[1]);
    // The prepended point has shifted the indexes, so p[n] is now the last hour. Temperatures 10
    // and 12 gain (-1, 8) in front and (2, 14) behind.
    p.append(2 * p[n] - p[n - 1]);
    out.append(p[1]);
    // Each pass covers the stretch from p1 to p2, with p0 and p3 only shaping the bend. The start
    // was added before the loop, so joints appear once: 24 hours at 12 steps give 1 + 23 * 12 =
    // 277 points.
    for (qsizetype i = 1; i < n; ++i) {
        const QPointF &p0 = p[i - 1], &p1 = p[i], &p2 = p[i + 1], &p3 = p[i + 2];
        const double t0 = 0;
        const double t1 = hourLineKnot(t0, p0, p1);
        const double t2 = hourLineKnot(t1, p1, p2);
        const double t3 = hourLineKnot(t2, p2, p3);
        for (int step = 1; step <= steps; ++step) {
            const double t = t1 + (t2 - t1) * step / steps;
            // Three blends between neighbours become two and then one, a centripetal Catmull-Rom
            // spline that passes through the hours themselves.
            const QPointF a1 = hourLineBlend(p0, p1, t0, t1, t);
            const QPointF a2 = hourLineBlend(p1, p2, t1, t2, t);
            const QPointF a3 = hourLineBlend(p2, p3, t2, t3, t);
            const QPointF b1 = hourLineBlend(a1, a2, t0, t2, t);
            const QPointF b2 = hourLineBlend(a2, a3, t1, t3, t);
            // The last step takes the hour's own point, so rounding cannot move the line off its
            // dot.
            out.append(step == steps ? p2 : hourLineBlend(b1, b2, t1, t2, t));
        }
    }
    return out;
}

void HourLine::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The base class has already handled the event, so the accent is resolved against the new
    // palette.
    if (event->type() == QEvent::PaletteChange) colour();
}

void HourLine::colour()
{
    if (!m_chart) return;
    if (auto *module = OnDemandModule::load<HourChartModule>(QString::fromLatin1(moduleName)))
        module->recolour(m_chart, Theme::accent().resolve(palette()));
}

} // namespace tessel::calendar
