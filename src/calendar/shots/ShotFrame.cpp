/*
 * Lays out one child view inside a fixed-size frame and paints the background behind it. The
 * geometry is worked out in place(), which runs again after a resize and after each setter that
 * affects it, so the setters can be called in any order. Background and gradient changes only ask
 * for a repaint.
 */
#include "calendar/shots/ShotFrame.h"

#include <QLinearGradient>
#include <QPainter>

#include <algorithm>

namespace tessel::calendar {

ShotFrame::ShotFrame(QWidget *view, const QSize &size, Align align, QWidget *parent)
    : QWidget(parent), m_view(view), m_align(align)
{
    m_view->setParent(this);
    resize(size);
    // Called directly because Qt holds back the resize event of a widget that is not shown yet.
    place();
}

void ShotFrame::setPadding(int padding)
{
    m_padding = padding;
    place();
}

void ShotFrame::setFillWidth(bool fill)
{
    m_fill = fill;
    place();
}

void ShotFrame::setHugHeight(bool hug)
{
    m_hug = hug;
    place();
}

void ShotFrame::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void ShotFrame::place()
{
    const QRect room = rect().marginsRemoved(QMargins(m_padding, m_padding, m_padding, m_padding));
    // Polishing applies the style and font, which the size hint may depend on, so it comes first.
    m_view->ensurePolished();
    const QSize hint = m_view->sizeHint();
    int width = m_fill || hint.width() <= 0 ? room.width() : std::min(room.width(), hint.width());
    int height = room.height();
    if (m_hug) {
        // The height is asked for the width chosen above, so the width must be settled first. An
        // answer of zero or less keeps the whole room.
        const int wanted = m_view->hasHeightForWidth() ? m_view->heightForWidth(width) : hint.height();
        if (wanted > 0) height = std::min(room.height(), wanted);
    }
    // A view of fixed size keeps it, placed like any other.
    width =
        std::clamp(width, m_view->minimumWidth(), std::max(m_view->minimumWidth(), m_view->maximumWidth()));
    // The inner max keeps the upper bound from falling below the lower one, for which std::clamp
    // is undefined. A view fixed at 200 in a room of 560 stays 200, and centring puts it 180 down.
    height = std::clamp(height, m_view->minimumHeight(),
                        std::max(m_view->minimumHeight(), m_view->maximumHeight()));
    const int x = room.x() + (room.width() - width) / 2;
    const int y = m_align == Align::top ? room.y() : room.y() + (room.height() - height) / 2;
    m_view->setGeometry(x, y, width, height);
}

void ShotFrame::setGradient(const QColor &top, const QColor &bottom)
{
    m_gradient = std::pair{top, bottom};
    update();
}

void ShotFrame::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // A gradient takes precedence over either kind of background.
    if (m_gradient) {
        QLinearGradient gradient(0, 0, 0, height());
        gradient.setColorAt(0, m_gradient->first);
        gradient.setColorAt(1, m_gradient->second);
        painter.fillRect(rect(), gradient);
        return;
    }
    // Each setBackground resets the other kind, so at most one is set; with neither, nothing is
    // painted.
    if (!m_fixed && !m_themed) return;
    painter.fillRect(rect(), m_fixed ? *m_fixed : m_themed->resolve(palette()));
}

} // namespace tessel::calendar
