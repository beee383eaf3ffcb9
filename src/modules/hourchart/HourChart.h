#pragma once

#include "calendar/weather/HourChartModule.h"

#include <QObject>

namespace tessel::calendar {

// The hour chart plugin module: `HourChartModule` over Qt Charts. Built as "libtessel-hourchart.so",
// linking Qt Widgets and Qt Charts alone; its one instance is made by QPluginLoader.
class HourChart : public QObject, public HourChartModule
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID TESSEL_HOUR_CHART_MODULE_IID)
    Q_INTERFACES(tessel::calendar::HourChartModule)
public:
    [[nodiscard]] QWidget *create(const Plot &plot, QWidget *parent) override;
    void recolour(QWidget *chart, const QColor &colour) override;
};

} // namespace tessel::calendar
