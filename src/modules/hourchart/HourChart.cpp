/*
 * Builds a small chart widget of one line and its dots, with no visible axes, margins or
 * background, and recolours it later. create() fills the series, adds them and two axes to the
 * chart, attaches them and puts the chart in a view. It leaves the final colours to recolour(),
 * which finds the series again from the widget alone, so callers need to keep only the QWidget
 * pointer.
 */
#include "modules/hourchart/HourChart.h"

#include <QChart>
#include <QChartView>
#include <QGraphicsLayout>
#include <QLineSeries>
#include <QScatterSeries>
#include <QValueAxis>

namespace tessel::calendar {

namespace {
// The pen width the line was made with, kept on the view for a later recolour.
const char *const hourChartLineWidth = "tesselLineWidth";
} // namespace

QWidget *HourChart::create(const Plot &plot, QWidget *parent)
{
    auto *chart = new QChart;
    chart->legend()->hide();
    chart->setBackgroundVisible(false);
    chart->setPlotAreaBackgroundVisible(false);
    chart->setMargins(QMargins(0, 0, 0, 0));
    chart->setBackgroundRoundness(0);
    chart->layout()->setContentsMargins(0, 0, 0, 0);
    auto *line = new QLineSeries(chart);
    auto *dots = new QScatterSeries(chart);
    dots->setMarkerShape(QScatterSeries::MarkerShapeCircle);
    dots->setMarkerSize(plot.dotSize);
    dots->setBorderColor(Qt::transparent);
    dots->append(plot.dots);
    line->append(plot.line);
    chart->addSeries(line);
    chart->addSeries(dots);
    auto *x = new QValueAxis(chart);
    auto *y = new QValueAxis(chart);
    // The axes are hidden but still map values: xLow to xHigh and yLow to yHigh fill the plot
    // area.
    x->setRange(plot.xLow, plot.xHigh);
    y->setRange(plot.yLow, plot.yHigh);
    for (QValueAxis *axis : {x, y}) {
        axis->setVisible(false);
        axis->setGridLineVisible(false);
        axis->setLabelsVisible(false);
        axis->setLineVisible(false);
    }
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    // Comes after addSeries and addAxis, since a series can be attached to an axis only when both
    // already belong to the same chart.
    for (QAbstractSeries *series : chart->series()) {
        series->attachAxis(x);
        series->attachAxis(y);
    }
    // The view takes ownership of the chart, and with it the series and axes, so deleting the
    // widget frees them all.
    auto *view = new QChartView(chart, parent);
    view->setRenderHint(QPainter::Antialiasing);
    view->setFrameShape(QFrame::NoFrame);
    view->setStyleSheet(QStringLiteral("background: transparent"));
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setFocusPolicy(Qt::NoFocus);
    view->setAccessibleName(QString());
    // Must be set before recolour() reads it; a missing property would give 0, which QPen draws as
    // a hairline.
    view->setProperty(hourChartLineWidth, plot.lineWidth);
    recolour(view, plot.colour);
    return view;
}

void HourChart::recolour(QWidget *chart, const QColor &colour)
{
    auto *view = qobject_cast<QChartView *>(chart);
    if (!view || !view->chart()) return;
    for (QAbstractSeries *series : view->chart()->series()) {
        if (auto *dots = qobject_cast<QScatterSeries *>(series)) {
            dots->setColor(colour);
            dots->setBorderColor(colour);
        } else if (auto *line = qobject_cast<QLineSeries *>(series)) {
            // The new pen replaces the old one whole, so width, cap and join are all set again
            // with the colour.
            QPen pen(colour, view->property(hourChartLineWidth).toDouble());
            pen.setCapStyle(Qt::RoundCap);
            pen.setJoinStyle(Qt::RoundJoin);
            line->setPen(pen);
        }
    }
}

} // namespace tessel::calendar
