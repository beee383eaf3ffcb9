#pragma once

#include <QColor>
#include <QList>
#include <QPointF>
#include <QtPlugin>

class QWidget;

namespace tessel::calendar {

// What the hour chart module ("tessel-hourchart", src/modules/hourchart) offers `HourLine`: a chart of
// the next hours' temperatures drawn with Qt Charts, from plain data, so the module needs nothing of the
// program but this header. Loaded through `OnDemandModule` when the first hour line is made; main thread.
class HourChartModule
{
public:
    struct Plot
    {
        // The line, point by point, and the dots on it (x = the hour's index, y = °C).
        QList<QPointF> line;
        QList<QPointF> dots;
        double xLow = 0;
        double xHigh = 1;
        double yLow = 0;
        double yHigh = 1;
        QColor colour;
        double lineWidth = 2;
        double dotSize = 6;
    };

    virtual ~HourChartModule() = default;
    // A widget (a child of `parent`) drawing `plot` on a transparent ground, no axes, no legend, no frame,
    // antialiased and hidden from accessibility.
    [[nodiscard]] virtual QWidget *create(const Plot &plot, QWidget *parent) = 0;
    // Draws the line and dots of a chart `create` made in `colour`.
    virtual void recolour(QWidget *chart, const QColor &colour) = 0;
};

} // namespace tessel::calendar

#define TESSEL_HOUR_CHART_MODULE_IID "com.kestrano.tessel.calendar.HourChartModule/1"
Q_DECLARE_INTERFACE(tessel::calendar::HourChartModule, TESSEL_HOUR_CHART_MODULE_IID)
