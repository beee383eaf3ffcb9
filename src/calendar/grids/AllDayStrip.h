#pragma once

#include "calendar/grids/AllDayLayout.h"

#include <QDate>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace tessel::calendar {

class AllDayBar;
class TesselMenu;

// The all-day row of the week and day grid over a three-page strip of days: its bars in up to three
// rows and, under each day with bars left out, a "+n more" menu listing them; nothing at all (no
// height) when no day has an all-day item. Bars and menus of days outside the page in view stay
// drawn but are hidden from accessibility. Lives on the all-day row's sliding strip; main thread.
class AllDayStrip : public QWidget
{
    Q_OBJECT
public:
    explicit AllDayStrip(QWidget *parent = nullptr);

    // Lays the strip out for the days `dates` holding `days` (one list of all-day occurrences per
    // day), columns `columnWidth` wide after a `gutter`-wide gap, the page in view at
    // [windowFrom, windowTo). Bars and menus that stay the same are kept and moved.
    void setDays(const QList<QDate> &dates, const QList<QList<Occurrence>> &days, double columnWidth,
                 double gutter, int windowFrom, int windowTo, const QString &eventStyle,
                 std::function<void(const Occurrence &)> onOpen);
    [[nodiscard]] const AllDayLayout::Plan &plan() const { return m_plan; }
    [[nodiscard]] QList<AllDayBar *> bars() const;
    // The overflow menu under day index `day`, or null.
    [[nodiscard]] TesselMenu *overflow(int day) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    AllDayLayout::Plan m_plan;
    QHash<int, QPointer<TesselMenu>> m_menus;
    QHash<int, QString> m_menuKeys;
    double m_gutter = 0;
};

} // namespace tessel::calendar
