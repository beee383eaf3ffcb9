#include "calendar/grids/DaySlide.h"

#include "calendar/grids/PastGutter.h"
#include "calendar/paging/SlideBox.h"

#include <cmath>

namespace tessel::calendar {

DaySlide::DaySlide(SlideBox &box, QWidget *parent) : QWidget(parent), m_box(&box)
{
    m_strip = new QWidget(this);
    connect(&box, &SlideBox::xChanged, this, [this] { follow(); });
}

int DaySlide::stripX() const
{
    const double x = m_area.left() + m_shift + (m_box ? m_box->x() : 0.0) - geometry().left();
    return int(std::lround(x));
}

void DaySlide::place(const QRect &area, double stripWidth, double shift, double gutter, double pageWidth)
{
    m_area = area;
    m_shift = shift;
    const QRectF clip = PastGutter{gutter, pageWidth}.path(QRectF(area));
    const int left = int(std::lround(clip.left()));
    const int right = int(std::lround(clip.right()));
    setGeometry(left, area.top(), std::max(0, right - left), area.height());
    m_strip->resize(int(std::ceil(stripWidth)), area.height());
    follow();
}

void DaySlide::follow()
{
    m_strip->move(stripX(), 0);
}

} // namespace tessel::calendar
