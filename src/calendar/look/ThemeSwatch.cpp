/*
 * Draws a miniature of one theme from the swatch's own copy of it. Each paint chooses the light or
 * dark half of every pair by the widget's palette, then works from back to front: ground and
 * outline, card and its contents, busyness squares, name. Heights and offsets are fixed pixels,
 * while the card and its two text lines take their width from the widget.
 */
#include "calendar/look/ThemeSwatch.h"

#include "calendar/look/Theme.h"
#include "platform/Platform.h"

#include <QPainter>
#include <QPainterPath>

namespace tessel::calendar {

ThemeSwatch::ThemeSwatch(const TesselTheme &theme, QWidget *parent) : QWidget(parent), m_theme(theme)
{
    setAccessibleName(theme.name);
    setToolTip(theme.blurb);
}

void ThemeSwatch::paintEvent(QPaintEvent *)
{
    const bool dark = DynamicColor::isDark(palette());
    const auto colour = [dark](const TesselTheme::Pair &pair) {
        return Platform::rgb(dark ? pair.dark : pair.light);
    };
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    // The half-pixel inset centres the 1 pixel pen on whole pixels, so the outline stays sharp and
    // is not clipped at the widget's edge.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath outline;
    outline.addRoundedRect(frame, 12, 12);
    painter.fillPath(outline, colour(m_theme.ground));
    painter.setPen(QPen(colour(m_theme.line), 1));
    painter.drawPath(outline);

    // A card with two lines of text and an accent pill.
    const QRectF card(10, 10, width() - 20, 56);
    QPainterPath cardPath;
    cardPath.addRoundedRect(card, 8, 8);
    painter.fillPath(cardPath, colour(m_theme.card));
    painter.setPen(QPen(colour(m_theme.line), 1));
    painter.drawPath(cardPath);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour(m_theme.ink));
    // At the hinted width of 150 the card is 130 wide, so this line is 71.5 long and the one below
    // it 45.5.
    painter.drawRoundedRect(QRectF(card.left() + 10, card.top() + 10, card.width() * 0.55, 6), 3, 3);
    painter.setBrush(colour(m_theme.muted));
    painter.drawRoundedRect(QRectF(card.left() + 10, card.top() + 22, card.width() * 0.35, 5), 2.5, 2.5);
    const QRectF pill(card.left() + 10, card.bottom() - 20, 44, 12);
    painter.setBrush(colour(m_theme.accent));
    painter.drawRoundedRect(pill, 6, 6);
    painter.setBrush(colour(m_theme.onAccent));
    // The insets leave a bar of 22 by 3 inside the 44 by 12 pill.
    painter.drawRoundedRect(pill.adjusted(8, 4.5, -14, -4.5), 1.5, 1.5);
    painter.setBrush(colour(m_theme.accentSoft));
    painter.drawRoundedRect(QRectF(pill.right() + 6, pill.top(), 30, 12), 6, 6);
    painter.setBrush(colour(m_theme.now));
    painter.drawEllipse(QRectF(card.right() - 18, card.top() + 8, 8, 8));

    // The busyness shades of levels 1 to 4.
    const qreal cell = 12;
    for (int level = 1; level <= 4; ++level) {
        painter.setBrush(colour(m_theme.heat(level)));
        // Squares step by 15 and end 10 short of the right edge: at width 150, level 1 starts at
        // 83 and level 4 at 128.
        painter.drawRoundedRect(QRectF(width() - 10 - (5 - level) * (cell + 3) + 3, 76, cell, cell), 3, 3);
    }

    QFont font = Theme::label();
    painter.setFont(font);
    // The pen was off for the filled shapes, and text needs one to be drawn.
    painter.setPen(colour(m_theme.ink));
    painter.drawText(QRectF(12, height() - 26, width() - 24, 18), Qt::AlignLeft | Qt::AlignVCenter,
                     m_theme.name);
}

} // namespace tessel::calendar
