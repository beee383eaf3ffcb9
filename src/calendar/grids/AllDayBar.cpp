/*
 * Paints one all-day event in layers, each over the last: fill, border, stripe, optional look and
 * finally the title. Colours are resolved against the widget's palette on each paint, while
 * whether the event is optional is settled once in the constructor.
 */
#include "calendar/grids/AllDayBar.h"

#include "calendar/grids/AllDayLayout.h"
#include "calendar/grids/GridText.h"
#include "calendar/look/EventSkin.h"
#include "calendar/understanding/OptionalEvents.h"
#include "platform/Platform.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace tessel::calendar {

AllDayBar::AllDayBar(const Occurrence &occurrence, const QString &eventStyle, std::function<void()> onOpen,
                     QWidget *parent)
    : PaintedCell(parent), m_occurrence(occurrence), m_style(eventStyle),
      m_optional(OptionalEvents::isOptional(occurrence))
{
    setAction(std::move(onOpen));
    setToolTip(occurrence.title);
    setAccessibleName(occurrence.title);
}

void AllDayBar::setTitleInset(double inset)
{
    // Compares the clamped value, so a repeated or negative inset causes no needless repaint.
    if (std::max(0.0, inset) == m_titleInset) return;
    m_titleInset = std::max(0.0, inset);
    redraw();
}

void AllDayBar::render(QPainter &painter) const
{
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette &p = palette();
    const double radius = AllDayLayout::barRadius;
    const quint32 hex = m_occurrence.colorHex;
    const QRectF r = rect();
    QPainterPath outline;
    outline.addRoundedRect(r, radius, radius);
    // The clip keeps the square-set stripe inside the bar's rounded corners.
    painter.setClipPath(outline);
    painter.fillPath(outline,
                     EventSkin::fill(hex, m_style, m_optional, AllDayLayout::barFillBase).resolve(p));
    const QColor edge = EventSkin::edge(hex, m_style).resolve(p);
    if (edge.alpha() > 0) {
        painter.setPen(QPen(edge, 2));
        painter.setBrush(Qt::NoBrush);
        // A pen 2 wide is centred on its path, so moving the path in by 1 keeps the whole border
        // inside the bar.
        painter.drawRoundedRect(r.adjusted(1, 1, -1, -1), radius - 1, radius - 1);
    }
    if (!m_optional) {
        QPainterPath stripe;
        stripe.addRoundedRect(QRectF(0, 0, 3, height()), 2, 2);
        painter.fillPath(stripe, Platform::rgb(hex));
    }
    OptionalEvents::optionalLook(painter, r, m_optional, hex, radius);
    const QFont font = GridText::font(Theme::TextStyle::caption, QFont::DemiBold);
    painter.setFont(font);
    painter.setPen(EventSkin::ink(hex, m_style).resolve(p));
    // The inset narrows the text as well as moving it: in a bar 100 wide, an inset of 20 leaves
    // 68, and the title is elided to that.
    const QRectF text = r.adjusted(6 + m_titleInset, 0, -6, 0);
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(font).elidedText(m_occurrence.title, Qt::ElideRight, text.width()));
}

} // namespace tessel::calendar
