/*
 * Shows one weather symbol in a fixed-size widget, with the mode choosing which `WeatherStyle`
 * routine draws it. Colours that depend on the palette are worked out at each paint.
 */
#include "calendar/weather/WeatherGlyph.h"

#include "calendar/weather/WeatherStyle.h"

#include <QPainter>

#include <cmath>

namespace tessel::calendar {

WeatherGlyph::WeatherGlyph(const QString &symbol, qreal size, Mode mode, QWidget *parent)
    : QWidget(parent), m_symbol(symbol), m_size(size), m_mode(mode),
      m_box(int(std::ceil(size)), int(std::ceil(size)))
{
    setFixedSize(m_box);
}

WeatherGlyph::WeatherGlyph(const QString &symbol, qreal size, const DynamicColor &role, QWidget *parent)
    : WeatherGlyph(symbol, size, Mode::tinted, parent)
{
    m_role = role;
}

void WeatherGlyph::setBox(const QSize &box)
{
    // Only the widget's frame changes; the symbol is still drawn at `m_size`, so a size of 20 in a
    // 60 by 28 box gains room around it.
    m_box = box;
    setFixedSize(box);
}

void WeatherGlyph::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box = rect();
    switch (m_mode) {
    case Mode::weather:
        WeatherStyle::draw(painter, m_symbol, box, m_size, DynamicColor::isDark(palette()));
        return;
    case Mode::colour:
        WeatherStyle::drawInColour(painter, m_symbol, box, m_size);
        return;
    case Mode::tinted:
        WeatherStyle::drawTinted(painter, m_symbol, box, m_size,
                                 m_role.value_or(DynamicColor{}).resolve(palette()));
        return;
    }
}

} // namespace tessel::calendar
