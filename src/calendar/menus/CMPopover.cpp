/*
 * Sizes, places, shapes and paints a popup window around one content widget. popUp stores the
 * anchor and side, then reposition passes them with the content's current size to the pure
 * function place, moves the content clear of the arrow strip, sets the frame and masks the window
 * to outline(). paintEvent fills the same outline, so mask and picture agree. A later resize of
 * the content returns through the event filter and runs reposition again with the stored anchor.
 */
#include "calendar/menus/CMPopover.h"

#include "calendar/look/TesselTheme.h"
#include "calendar/look/Theme.h"
#include "platform/Appearance.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include <algorithm>

namespace tessel::calendar {

CMPopover::Placement CMPopover::place(const QRect &anchor, const QSize &body, const QRect &screen,
                                      bool beside)
{
    Placement p;
    const int m = screenMargin;
    if (!beside) {
        const int w = body.width();
        const int h = body.height() + arrow;
        // The inner max keeps the upper bound from falling under the lower one, which std::clamp
        // forbids; a popup wider than the screen is pinned to the left margin.
        const int x = std::clamp(anchor.center().x() - w / 2, screen.left() + m,
                                 std::max(screen.left() + m, screen.right() + 1 - m - w));
        const int below = anchor.bottom() + 1;
        const int roomBelow = screen.bottom() + 1 - m - below;
        const int roomAbove = anchor.top() - screen.top() - m;
        int y;
        // With a 0,0 1600x1000 screen, an anchor at 100,900 sized 80x28 and a 280x200 body, h is
        // 208, roomBelow 68 and roomAbove 896, so the popup goes above at y 692. Its x of -1 is
        // clamped to 4. If neither side fits, the roomier one wins.
        if (h <= roomBelow || roomBelow >= roomAbove) {
            y = below;
            p.arrowEdge = Qt::TopEdge;
        } else {
            y = anchor.top() - h;
            p.arrowEdge = Qt::BottomEdge;
        }
        y = std::clamp(y, screen.top() + m, std::max(screen.top() + m, screen.bottom() + 1 - m - h));
        p.frame = QRect(x, y, w, h);
        // Measured from the final x, so the tip still points at the anchor after a clamp: 139 - 4
        // = 135 in the case above. It stays at least two arrow lengths from either end.
        p.arrowAt = std::clamp(anchor.center().x() - x, arrow * 2, std::max(arrow * 2, w - arrow * 2));
        return p;
    }
    const int w = body.width() + arrow;
    const int h = body.height();
    int x = anchor.right() + 1;
    p.arrowEdge = Qt::LeftEdge;
    // On the same screen an anchor spanning x 1120 to 1400 and w 288 would reach 1689, past 1596,
    // so the popup flips to x 832 with its arrow on the right.
    if (x + w > screen.right() + 1 - m) {
        x = anchor.left() - w;
        p.arrowEdge = Qt::RightEdge;
    }
    x = std::clamp(x, screen.left() + m, std::max(screen.left() + m, screen.right() + 1 - m - w));
    const int y = std::clamp(anchor.top() - 6, screen.top() + m,
                             std::max(screen.top() + m, screen.bottom() + 1 - m - h));
    p.frame = QRect(x, y, w, h);
    p.arrowAt = std::clamp(anchor.center().y() - y, arrow * 2, std::max(arrow * 2, h - arrow * 2));
    return p;
}

CMPopover::CMPopover(QWidget *content, QWidget *parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint), m_content(content)
{
    setAttribute(Qt::WA_DeleteOnClose, false);
    // Take the palette and font of the window it opens from, so it shows that window's own scheme.
    setAttribute(Qt::WA_WindowPropagation);
    // Gives the content an owner: it is destroyed with the popup.
    content->setParent(this);
    content->installEventFilter(this);
    setFocusProxy(content);
}

void CMPopover::popUp(const QRect &anchor, bool beside)
{
    m_anchor = anchor;
    m_beside = beside;
    // The placement depends on the content's size, so this comes first; focus is given last, once
    // the window is shown.
    m_content->adjustSize();
    reposition();
    show();
    m_content->setFocus();
}

void CMPopover::reposition()
{
    if (!m_content) return;
    // Stops a content resize during the placing from starting a nested reposition through the
    // event filter.
    m_placing = true;
    // screenAt answers null for a point outside every screen, hence the two fallbacks.
    QScreen *screen = QGuiApplication::screenAt(m_anchor.center());
    if (!screen) screen = QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1600, 1000);
    m_placement = place(m_anchor, m_content->size(), available, m_beside);
    // Only a left or top arrow strip shifts the content; a right or bottom strip lies beyond it.
    const int left = m_placement.arrowEdge == Qt::LeftEdge ? arrow : 0;
    const int top = m_placement.arrowEdge == Qt::TopEdge ? arrow : 0;
    m_content->move(left, top);
    // outline() reads the widget's own size, so the new geometry must be set before the mask is
    // built.
    setGeometry(m_placement.frame);
    // Without a compositor the corners would show black: the window takes the card's own shape.
    QRegion shape;
    for (const QPolygonF &part : outline().toFillPolygons())
        shape += QRegion(part.toPolygon(), Qt::WindingFill);
    setMask(shape);
    update();
    m_placing = false;
}

QSize CMPopover::sizeHint() const
{
    return m_placement.frame.isEmpty() ? QWidget::sizeHint() : m_placement.frame.size();
}

bool CMPopover::eventFilter(QObject *watched, QEvent *event)
{
    // A card that grows after it opened (a map found, an answer bar, an error line) is placed again,
    // so that it stays whole and on the screen.
    if (watched == m_content && event->type() == QEvent::Resize && !m_placing && isVisible()) reposition();
    // The filter only watches; the content still receives its event.
    return QWidget::eventFilter(watched, event);
}

QPainterPath CMPopover::outline() const
{
    QRectF body = rect();
    switch (m_placement.arrowEdge) {
    case Qt::TopEdge:
        body.setTop(arrow);
        break;
    case Qt::BottomEdge:
        body.setBottom(height() - arrow);
        break;
    case Qt::LeftEdge:
        body.setLeft(arrow);
        break;
    case Qt::RightEdge:
        body.setRight(width() - arrow);
        break;
    }
    QPainterPath path;
    path.addRoundedRect(body, cornerRadius, cornerRadius);
    QPolygonF tip;
    const double a = m_placement.arrowAt;
    switch (m_placement.arrowEdge) {
    // The triangle's base reaches one unit into the card so that the union leaves no seam for the
    // pen to stroke. With arrowAt 135 the points are (127,9), (135,0) and (143,9).
    case Qt::TopEdge:
        tip << QPointF(a - arrow, arrow + 1) << QPointF(a, 0) << QPointF(a + arrow, arrow + 1);
        break;
    case Qt::BottomEdge:
        tip << QPointF(a - arrow, height() - arrow - 1) << QPointF(a, height())
            << QPointF(a + arrow, height() - arrow - 1);
        break;
    case Qt::LeftEdge:
        tip << QPointF(arrow + 1, a - arrow) << QPointF(0, a) << QPointF(arrow + 1, a + arrow);
        break;
    case Qt::RightEdge:
        tip << QPointF(width() - arrow - 1, a - arrow) << QPointF(width(), a)
            << QPointF(width() - arrow - 1, a + arrow);
        break;
    }
    QPainterPath arrowPath;
    arrowPath.addPolygon(tip);
    arrowPath.closeSubpath();
    return path.united(arrowPath);
}

void CMPopover::paintEvent(QPaintEvent *)
{
    TesselTheme::activateStored();
    const bool dark = Appearance::shared().isDarkFor(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Theme::line().resolve(dark), 1.0));
    painter.setBrush(Theme::card().resolve(dark));
    painter.drawPath(outline().translated(0.0, 0.0));
}

// Runs for a hide from code as well as for a click outside, so an owner that hides the popup
// itself must disconnect first if it does not want the signal.
void CMPopover::hideEvent(QHideEvent *)
{
    emit dismissed();
}

} // namespace tessel::calendar
