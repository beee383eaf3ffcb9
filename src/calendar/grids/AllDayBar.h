#pragma once

#include "calendar/grids/PaintedCell.h"
#include "calendar/model/Occurrence.h"

#include <functional>

namespace tessel::calendar {

// One bar of the week and day grid's all-day row: the event's title on its colour across the days
// it covers, with the colour stripe at its leading edge, or the dotted border of an optional event.
// A click opens the event; the tooltip is its title. Lives on the all-day row's sliding strip; main
// thread.
class AllDayBar : public PaintedCell
{
    Q_OBJECT
public:
    AllDayBar(const Occurrence &occurrence, const QString &eventStyle, std::function<void()> onOpen,
              QWidget *parent = nullptr);

    [[nodiscard]] const Occurrence &occurrence() const { return m_occurrence; }
    [[nodiscard]] const QString &style() const { return m_style; }
    // Where the title begins inside the bar: a bar that starts before the page in view keeps its
    // title on the page's first day, so the title is never left on a page out of sight.
    void setTitleInset(double inset);
    [[nodiscard]] double titleInset() const { return m_titleInset; }

protected:
    void render(QPainter &painter) const override;

private:
    Occurrence m_occurrence;
    QString m_style;
    bool m_optional = false;
    double m_titleInset = 0;
};

} // namespace tessel::calendar
