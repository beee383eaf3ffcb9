/*
 * Paints the whole button itself instead of leaving it to the widget style: fill, focus outline,
 * optional spinner and label. `setBusy` starts or stops a timer that advances `m_turn` and asks
 * for a repaint, and `paintEvent` turns that step into the spokes' fading. `labelFont` serves both
 * measuring and drawing, so the size hint and the painted text agree.
 */
#include "kits/feedback/FeedbackProminentButton.h"

#include "kits/feedback/FeedbackLook.h"

#include <QPainter>
#include <QPainterPath>
#include <QTimer>

namespace tessel {

FeedbackProminentButton::FeedbackProminentButton(const QString &text, QWidget *parent)
    : QPushButton(text, parent), m_spinner(new QTimer(this))
{
    setAutoDefault(false);
    setDefault(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Twelve steps of 80 ms make one full turn in 960 ms.
    m_spinner->setInterval(80);
    connect(m_spinner, &QTimer::timeout, this, [this] {
        m_turn = (m_turn + 1) % 12;
        update();
    });
}

// Busy changes only the picture; clicks still arrive unless the caller also disables the button.
// `m_turn` is not reset, so the ring resumes where it stopped.
void FeedbackProminentButton::setBusy(bool busy)
{
    if (m_busy == busy) return;
    m_busy = busy;
    busy ? m_spinner->start() : m_spinner->stop();
    update();
}

QFont FeedbackProminentButton::labelFont() const
{
    return FeedbackLook::font(font(), FeedbackLook::TextStyle::body, QFont::DemiBold);
}

QSize FeedbackProminentButton::sizeHint() const
{
    // The 48 extra units of width leave 24 on each side of the label. The spinner has to fit in
    // them too: with a 16-unit text height it takes 12 for the ring and 8 for the gap.
    const QFontMetrics metrics(labelFont());
    // The large control size: the label 4 above and below inside a 7-point inset.
    return {metrics.horizontalAdvance(text()) + 48, metrics.height() + 2 * 4 + 2 * 7};
}

void FeedbackProminentButton::paintEvent(QPaintEvent *)
{
    using namespace FeedbackLook;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(area, radius, radius);
    const bool live = isEnabled();
    QColor fill = live ? accent() : withAlpha(resolve(primary), dark() ? 0.12 : 0.08);
    if (live && isDown()) fill = fill.darker(112);
    painter.fillPath(shape, fill);
    if (hasFocus() && live) {
        painter.setPen(QPen(withAlpha(resolve(primary), 0.35), 1.5));
        painter.drawPath(shape);
    }
    const QColor ink = live ? accentInk() : withAlpha(resolve(primary), 0.35);
    const QFont label = labelFont();
    const QFontMetrics metrics(label);
    const int textWidth = metrics.horizontalAdvance(text());
    const int ring = metrics.height() - 4;
    const int gap = 8;
    const int total = m_busy ? ring + gap + textWidth : textWidth;
    // Ring, gap and label are centred as one group, so the label shifts right when the button
    // becomes busy.
    double x = area.center().x() - total / 2.0;
    if (m_busy) {
        // Twelve spokes, the newest darkest, turning one step a frame.
        const QPointF centre(x + ring / 2.0, area.center().y());
        painter.save();
        painter.translate(centre);
        for (int spoke = 0; spoke < 12; ++spoke) {
            // Adding 12 keeps the remainder from going negative. At turn 2, spoke 2 has age 0 and
            // full ink, spoke 1 has age 1, and spoke 3 has age 11 and an opacity of 1 - 11/13,
            // about 0.15.
            const int age = (m_turn - spoke + 12) % 12;
            painter.setPen(QPen(withAlpha(ink, 1.0 - age / 13.0), 1.6, Qt::SolidLine, Qt::RoundCap));
            painter.save();
            painter.rotate(spoke * 30.0);
            // Each spoke covers the outer half of the radius, leaving the middle of the ring open.
            painter.drawLine(QPointF(0, -ring / 4.0), QPointF(0, -ring / 2.0));
            painter.restore();
        }
        painter.restore();
        x += ring + gap;
    }
    painter.setFont(label);
    painter.setPen(ink);
    painter.drawText(QRectF(x, area.top(), textWidth + 2, area.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     text());
}

} // namespace tessel
