#include "calendar/weather/HourLine.h"

#include "calendar/look/Theme.h"

#include <QChart>
#include <QEvent>
#include <QGraphicsLayout>
#include <QScatterSeries>
#include <QSplineSeries>
#include <QValueAxis>

#include <algorithm>

namespace tessel::calendar {

HourLine::HourLine(const QList<double> &temps, QWidget *parent) : QChartView(parent), m_temps(temps)
{
    auto *chart = new QChart;
    chart->legend()->hide();
    chart->setBackgroundVisible(false);
    chart->setPlotAreaBackgroundVisible(false);
    chart->setMargins(QMargins(0, 0, 0, 0));
    chart->setBackgroundRoundness(0);
    chart->layout()->setContentsMargins(0, 0, 0, 0);
    auto *line = new QSplineSeries(chart);
    auto *dots = new QScatterSeries(chart);
    dots->setMarkerShape(QScatterSeries::MarkerShapeCircle);
    dots->setMarkerSize(6);
    dots->setBorderColor(Qt::transparent);
    for (const Point &point : points(temps)) {
        line->append(point.id, point.temp);
        dots->append(point.id, point.temp);
    }
    chart->addSeries(line);
    chart->addSeries(dots);
    auto *x = new QValueAxis(chart);
    auto *y = new QValueAxis(chart);
    x->setRange(-0.5, double(temps.size()) - 0.5);
    const Bounds range = bounds(temps);
    y->setRange(range.low, range.high);
    for (QValueAxis *axis : {x, y}) {
        axis->setVisible(false);
        axis->setGridLineVisible(false);
        axis->setLabelsVisible(false);
        axis->setLineVisible(false);
    }
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    for (QAbstractSeries *series : chart->series()) {
        series->attachAxis(x);
        series->attachAxis(y);
    }
    setChart(chart);
    setRenderHint(QPainter::Antialiasing);
    setFrameShape(QFrame::NoFrame);
    setStyleSheet(QStringLiteral("background: transparent"));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(QString());
    colour();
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
    return {*low - 1, *high + 1};
}

void HourLine::changeEvent(QEvent *event)
{
    QChartView::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) colour();
}

void HourLine::colour()
{
    const QColor accent = Theme::accent().resolve(palette());
    for (QAbstractSeries *series : chart()->series()) {
        if (auto *line = qobject_cast<QSplineSeries *>(series)) {
            QPen pen(accent, 2);
            pen.setCapStyle(Qt::RoundCap);
            line->setPen(pen);
        } else if (auto *dots = qobject_cast<QScatterSeries *>(series)) {
            dots->setColor(accent);
            dots->setBorderColor(accent);
        }
    }
}

} // namespace tessel::calendar
