/*
 * Paints a round button of fixed size in one of two looks, set at construction. The today look
 * reads the clock while painting, so its number follows the date only when the widget is
 * repainted. Colours are resolved against the palette in each paint, so a palette change needs no
 * stored colour updated.
 */
#include "calendar/grids/FloatingButton.h"

#include "calendar/grids/GridText.h"
#include "calendar/look/TesselType.h"
#include "calendar/look/Theme.h"
#include "calendar/menus/CMRowStyle.h"
#include "platform/Clock.h"

#include <QPainter>

namespace tessel::calendar {

FloatingButton::FloatingButton(Kind kind, QWidget *parent) : QAbstractButton(parent), m_kind(kind)
{
    setFixedSize(side, side);
    setCursor(Qt::PointingHandCursor);
    // Reached by Tab only: a click leaves the keyboard focus where it was.
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(kind == Kind::today ? QStringLiteral("Go to today") : QStringLiteral("Add an event"));
}

QString FloatingButton::todayText()
{
    // Converted to local time first, so the number turns at local midnight, not at UTC's.
    return QString::number(Clock::now().toLocalTime().date().day());
}

void FloatingButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette &p = palette();
    const QRectF disc = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (m_kind == Kind::today) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::now().resolve(p));
        painter.drawEllipse(disc);
        painter.setPen(Theme::onAccent().resolve(p));
        const QFont font = TesselType::apply(TesselType::Design::rounded,
                                             GridText::font(Theme::TextStyle::subheadline, QFont::Bold));
        GridText::drawFixedDigits(painter, todayText(), disc, Qt::AlignHCenter, font);
        return;
    }
    // The platform's regular material: the card colour, a little translucent.
    QColor material = Theme::card().resolve(p);
    // Set after resolving, so it replaces whatever alpha the theme colour had.
    material.setAlphaF(0.92f);
    painter.setPen(QPen(Theme::line().resolve(p), 1));
    painter.setBrush(material);
    // The second inset makes room for the outline, half of which falls outside the ellipse: at
    // side 44 the ellipse spans 1 to 43 and its stroke reaches 0.5 to 43.5, the same extent as the
    // today disc.
    painter.drawEllipse(disc.adjusted(0.5, 0.5, -0.5, -0.5));
    const double glyph = 18;
    CMRowStyle::drawSymbol(painter, QStringLiteral("plus"),
                           QRectF(disc.center().x() - glyph / 2, disc.center().y() - glyph / 2, glyph, glyph),
                           Theme::ink().resolve(p));
}

} // namespace tessel::calendar
