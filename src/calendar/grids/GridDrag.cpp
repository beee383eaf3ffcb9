/*
 * Turns left-button drags that begin on the grid into page slides by filtering the application's
 * mouse events while watching is on. A press over the grid starts tracking and fixes the point
 * that later translations are measured from. Moves pass their translation to the paging and leave
 * timed samples, from which the release gets its speed. Moves and the release are swallowed when
 * the paging answers that the mouse is sliding the page.
 */
#include "calendar/grids/GridDrag.h"

#include "calendar/grids/GridPaging.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWindow>

#include <algorithm>

namespace tessel::calendar {

GridDrag::GridDrag(QWidget *grid, GridPaging &paging, QObject *parent)
    : QObject(parent), m_grid(grid), m_paging(paging)
{
}

GridDrag::~GridDrag()
{
    setWatching(false);
}

void GridDrag::setWatching(bool on)
{
    if (on == m_watching) return;
    m_watching = on;
    if (on)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
    m_tracking = false;
    m_samples.clear();
}

double GridDrag::releaseSpeed(const QList<Sample> &samples, double now)
{
    QList<Sample> kept;
    for (const Sample &s : samples)
        if (now - s.t <= speedWindow) kept.append(s);
    if (kept.size() < 2) return 0;
    // The floor of 1/120 s keeps samples with equal times from dividing by zero. With x 30 at 0.95
    // s, x 50 at 1.0 s and now 1.0, the speed is 20 / 0.05 = 400.
    const double span = std::max(now - kept.first().t, 1.0 / 120.0);
    return (kept.last().x - kept.first().x) / span;
}

bool GridDrag::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return false;
    // An application filter meets the same mouse event at the window and again at the widgets
    // below it; taking it at the window alone counts it once.
    if (!m_grid || !watched->isWindowType()) return false;
    QWidget *top = m_grid->window();
    if (!top || static_cast<QWindow *>(watched) != top->windowHandle()) return false;
    auto *mouse = static_cast<QMouseEvent *>(event);
    const QPointF global = mouse->globalPosition();
    const double t = double(mouse->timestamp()) / 1000.0;
    if (type == QEvent::MouseButtonPress) {
        if (mouse->button() != Qt::LeftButton) return false;
        QWidget *under = QApplication::widgetAt(global.toPoint());
        m_tracking = under && (under == m_grid || m_grid->isAncestorOf(under));
        m_pressAt = global;
        m_samples = {{0, t}};
        return false;
    }
    if (!m_tracking) return false;
    const QPointF translation = global - m_pressAt;
    if (type == QEvent::MouseMove) {
        if (!(mouse->buttons() & Qt::LeftButton)) return false;
        m_samples.append({translation.x(), t});
        while (m_samples.size() > 2 && t - m_samples.first().t > speedWindow)
            m_samples.removeFirst();
        m_paging.mouseMoved(translation);
        return m_paging.mouseSlide().value_or(false);
    }
    if (mouse->button() != Qt::LeftButton) return false;
    m_tracking = false;
    // A pointer held still before the release pages without speed: if the last move is 0.3 s old,
    // this sample alone falls in the window, and releaseSpeed gives 0 for fewer than two.
    m_samples.append({translation.x(), t});
    const bool paged = m_paging.mouseSlide().value_or(false);
    m_paging.mouseEnded(translation, releaseSpeed(m_samples, t));
    m_samples.clear();
    return paged;
}

} // namespace tessel::calendar
