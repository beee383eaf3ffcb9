/*
 * Draws a capsule button that can show a turning mark before its title. Setting it busy disables
 * it and starts a timer. Each tick advances a shared step counter and asks for a repaint, and
 * painting turns that counter into the brightness of twelve spokes. Clearing busy stops the timer
 * and enables the button again.
 */
#include "calendar/access/AccessButton.h"

#include "calendar/look/Theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QTimerEvent>

namespace tessel::calendar {

namespace {
constexpr int accessSpinnerSide = 16;
constexpr int accessSpinnerGap = 8;
constexpr int accessSpinnerStepMs = 80;
} // namespace

AccessButton::AccessButton(QWidget *parent) : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("AccessButton"));
    setCursor(Qt::PointingHandCursor);
    setFont(Theme::font(Theme::TextStyle::headline));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusPolicy(Qt::StrongFocus);
}

QSize AccessButton::sizeHint() const
{
    // The 48 leaves 24 pixels each side of the title. The mark and its gap take 16 + 8 = 24 of
    // them while busy, so the size hint need not change.
    return {fontMetrics().horizontalAdvance(text()) + 48, minHeight};
}

void AccessButton::setBusy(bool busy)
{
    // Repeating the current state changes nothing, so a second busy call cannot start another
    // timer.
    if (m_busy == busy) return;
    m_busy = busy;
    setEnabled(!busy);
    if (busy && !m_timer) m_timer = startTimer(accessSpinnerStepMs);
    if (!busy && m_timer) {
        killTimer(m_timer);
        // Zero means no timer is running, which the next busy call checks before starting one.
        m_timer = 0;
    }
    update();
}

void AccessButton::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_timer) return QAbstractButton::timerEvent(event);
    // Twelve steps of 80 ms make one turn in 960 ms.
    m_turn = (m_turn + 1) % 12;
    update();
}

void AccessButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath capsule;
    const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    capsule.addRoundedRect(area, area.height() / 2, area.height() / 2);
    QColor fill = Theme::accent().resolve(palette());
    if (isDown()) fill = fill.darker(112);
    painter.fillPath(capsule, fill);
    if (hasFocus()) {
        painter.setPen(QPen(Theme::ink().resolve(palette()), 2));
        painter.drawPath(capsule);
    }
    const QColor ink = Theme::onAccent().resolve(palette());
    const int textWidth = fontMetrics().horizontalAdvance(text());
    const int labelWidth = textWidth + (m_busy ? accessSpinnerSide + accessSpinnerGap : 0);
    int x = (width() - labelWidth) / 2;
    if (m_busy) {
        const QPointF centre(x + accessSpinnerSide / 2.0, height() / 2.0);
        for (int spoke = 0; spoke < 12; ++spoke) {
            QColor c = ink;
            // Opacity runs from 0.25 at the spoke numbered `m_turn` up to 1.0 at the one before
            // it. With `m_turn` 3, spoke 3 gives 0 / 11 and spoke 2 gives 11 / 11, so the bright
            // end moves clockwise as the counter grows.
            c.setAlphaF(0.25 + 0.75 * (((spoke - m_turn + 12) % 12) / 11.0));
            painter.setPen(QPen(c, 2, Qt::SolidLine, Qt::RoundCap));
            painter.save();
            painter.translate(centre);
            painter.rotate(spoke * 30.0);
            painter.drawLine(QPointF(0, -accessSpinnerSide / 4.0), QPointF(0, -accessSpinnerSide / 2.0));
            painter.restore();
        }
        x += accessSpinnerSide + accessSpinnerGap;
    }
    painter.setPen(ink);
    painter.setFont(font());
    painter.drawText(QRect(x, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

} // namespace tessel::calendar
