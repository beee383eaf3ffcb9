/*
 * Draws the current time, a dot and a rule as one row. The shared minute signal runs refresh,
 * which stores the text that paintEvent later draws.
 */
#include "calendar/home/NowLine.h"

#include "calendar/home/MinuteTick.h"
#include "calendar/look/FixedDigits.h"
#include "calendar/look/Format.h"
#include "calendar/look/Theme.h"
#include "platform/Clock.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace tessel::calendar {

namespace {
QFont nowLineFont()
{
    return Theme::font(Theme::TextStyle::caption, QFont::Bold);
}
} // namespace

NowLine::NowLine(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("NowLine"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // With this widget as the receiver, Qt drops the connection when it is destroyed, though the
    // shared tick lives on.
    connect(&MinuteTick::shared(), &MinuteTick::minute, this, &NowLine::refresh);
    refresh();
}

void NowLine::refresh()
{
    m_text = Format::clock(Clock::now());
    setAccessibleName(QStringLiteral("Now, ") + m_text);
    update();
}

QSize NowLine::sizeHint() const
{
    // The row is never lower than the dot, however small the caption font.
    const qreal line = std::max<qreal>(std::ceil(QFontMetricsF(nowLineFont()).height()), dot);
    return {320, int(line) + 2 * padY};
}

QPointF NowLine::dotCentre() const
{
    // Across, 20 + 64 + 9.5 + 4.5 gives 98, which is 78 past the side padding.
    return {padX + timeWidth + spacing + dot / 2.0, height() / 2.0};
}

void NowLine::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor now = Theme::now().resolve(palette());
    const qreal mid = height() / 2.0;
    painter.setPen(now);
    FixedDigits::draw(painter, m_text, QRectF(padX, padY, timeWidth, height() - 2 * padY), nowLineFont(),
                      Qt::AlignRight | Qt::AlignVCenter);
    painter.setPen(Qt::NoPen);
    painter.setBrush(now);
    const QPointF centre = dotCentre();
    painter.drawEllipse(centre, dot / 2.0, dot / 2.0);
    const qreal ruleX = centre.x() + dot / 2.0 + spacing;
    // The rule starts at 112, so a 320-point row leaves it 188; a narrow row gives zero, not a
    // negative width.
    painter.drawRect(QRectF(ruleX, mid - rule / 2.0, std::max<qreal>(0, width() - padX - ruleX), rule));
}

} // namespace tessel::calendar
