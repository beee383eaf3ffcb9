/*
 * Draws a capsule-shaped button with a text label and an optional chevron, and sizes itself to fit
 * them. The widget is larger than the capsule by a margin on each side that holds the shadow;
 * sizeHint() adds this margin, while capsule() takes it off again for painting and hit testing, so
 * the two must agree.
 */
#include "calendar/home/MediumPill.h"

#include "calendar/look/SymbolImage.h"
#include "calendar/look/Theme.h"

#include <QPainter>

#include <cmath>

namespace tessel::calendar {

namespace {
constexpr qreal pillChevronSize = 11;
constexpr qreal pillChevronGap = 6;
constexpr qreal pillFillOpacity = 0.82;
} // namespace

MediumPill::MediumPill(const QString &text, bool chevron, QWidget *parent)
    : QAbstractButton(parent), m_text(text), m_chevron(chevron)
{
    setObjectName(QStringLiteral("MediumPill"));
    // Only the Tab key gives it focus, so a click does not leave the focus ring behind.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
}

QFont MediumPill::pillFont() const
{
    return Theme::font(Theme::TextStyle::subheadline, QFont::DemiBold);
}

void MediumPill::setPillText(const QString &text)
{
    if (m_text == text) return;
    m_text = text;
    // The size is fixed, so it must be set again for each new text. Code that copied the old size,
    // as MediumBar does for its menu, has to copy it again.
    setFixedSize(sizeHint());
    update();
}

QSize MediumPill::sizeHint() const
{
    // Rounding up and adding one keeps a fractional width from clipping the text. An advance of
    // 41.3 gives 43, and a chevron adds 6 + 11 for 60.
    qreal content = std::ceil(QFontMetricsF(pillFont()).horizontalAdvance(m_text)) + 1;
    if (m_chevron) content += pillChevronGap + pillChevronSize;
    return {int(content) + 2 * padding + 2 * room, height + 2 * room};
}

QRectF MediumPill::capsule() const
{
    return QRectF(rect()).adjusted(room, room, -room, -room);
}

bool MediumPill::hitButton(const QPoint &pos) const
{
    // Clicks on the shadow's margin do not count. The test uses the bounding rectangle, so the
    // corners outside the rounded ends do.
    return capsule().contains(pos);
}

void MediumPill::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inwards centres the one-pixel outline on whole pixels and keeps it sharp.
    const QRectF shape = capsule().adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = shape.height() / 2;
    constexpr int shadowSteps = 8;
    painter.setPen(Qt::NoPen);
    // Eight faint layers, from a spread of 6 down to 0.75, overlap so that the shadow darkens
    // towards the shape. Each has alpha 255 * 0.12 / 8, rounded to 4.
    for (int i = shadowSteps; i >= 1; --i) {
        const qreal spread = 10.0 * i / shadowSteps * 0.6;
        painter.setBrush(QColor(0, 0, 0, int(std::lround(255 * 0.12 / shadowSteps))));
        painter.drawRoundedRect(shape.translated(0, 4).adjusted(-spread, -spread, spread, spread),
                                radius + spread, radius + spread);
    }
    QColor fill = Theme::card().resolve(palette());
    fill.setAlphaF(pillFillOpacity);
    painter.setBrush(fill);
    painter.setPen(QPen(Theme::line().resolve(palette()), 1));
    painter.drawRoundedRect(shape, radius, radius);
    if (isDown()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 20));
        painter.drawRoundedRect(shape, radius, radius);
    }
    const QRectF inner = capsule().adjusted(padding, 0, -padding, 0);
    painter.setFont(pillFont());
    painter.setPen(Theme::ink().resolve(palette()));
    painter.drawText(inner, Qt::AlignVCenter | Qt::AlignLeft, m_text);
    if (m_chevron)
        SymbolImage::draw(
            painter, QStringLiteral("chevron.down"),
            QRectF(inner.right() - pillChevronSize, inner.top(), pillChevronSize, inner.height()),
            pillChevronSize, Theme::muted().resolve(palette()));
    if (hasFocus()) {
        painter.setPen(QPen(Theme::accent().resolve(palette()), 2));
        painter.setBrush(Qt::NoBrush);
        // The ring lies 2 pixels outside the shape, in the margin, and its radius grows by the
        // same amount to stay parallel.
        painter.drawRoundedRect(shape.adjusted(-2, -2, 2, 2), radius + 2, radius + 2);
    }
}

} // namespace tessel::calendar
