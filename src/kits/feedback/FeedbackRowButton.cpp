/*
 * Draws a whole settings row itself on top of QAbstractButton, which supplies the clicking and the
 * pressed state. The event handlers only keep the hover and keyboard focus flags and ask for a
 * repaint; paintEvent() turns these flags into the shade. sizeHint() and paintEvent() must use the
 * same body font, or the text may not fit.
 */
#include "kits/feedback/FeedbackRowButton.h"

#include "kits/feedback/FeedbackLook.h"

#include <QFocusEvent>
#include <QPainter>

namespace tessel {

FeedbackRowButton::FeedbackRowButton(const QString &symbol, const QString &title, QWidget *parent)
    : QAbstractButton(parent), m_symbol(symbol)
{
    setText(title);
    setAccessibleName(title);
    // Tab reaches the row, but a click does not move the focus to it.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize FeedbackRowButton::sizeHint() const
{
    const QFontMetrics metrics(FeedbackLook::font(font(), FeedbackLook::TextStyle::body));
    return {metrics.horizontalAdvance(text()) + 48, std::max(30, metrics.height() + 14)};
}

void FeedbackRowButton::paintEvent(QPaintEvent *)
{
    using namespace FeedbackLook;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = QRectF(rect());
    if (isDown() || m_hovered || m_keyboardFocus) {
        painter.setPen(Qt::NoPen);
        // Pressing wins over hover and keyboard focus, which share the lighter shade.
        painter.setBrush(withAlpha(resolve(primary), isDown() ? 0.10 : 0.05));
        painter.drawRoundedRect(area, 7, 7);
    }
    const QFont body = FeedbackLook::font(font(), TextStyle::body);
    const double symbol = QFontMetricsF(body).height();
    drawSymbol(painter, m_symbol, QRectF(6, 0, symbol + 4, area.height()), symbol, accent());
    painter.setFont(body);
    painter.setPen(resolve(primary));
    // With a symbol of 16 its box spans 6 to 26 and the text starts at 34, a gap of 8.
    painter.drawText(area.adjusted(symbol + 18, 0, -6, 0), Qt::AlignLeft | Qt::AlignVCenter, text());
}

void FeedbackRowButton::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void FeedbackRowButton::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void FeedbackRowButton::focusInEvent(QFocusEvent *event)
{
    m_keyboardFocus = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    QAbstractButton::focusInEvent(event);
    update();
}

void FeedbackRowButton::focusOutEvent(QFocusEvent *event)
{
    m_keyboardFocus = false;
    QAbstractButton::focusOutEvent(event);
    update();
}

} // namespace tessel
