#include "calendar/paging/TrackpadPager.h"

#include "calendar/paging/TrackpadWheel.h"

#include <QApplication>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

#include <cmath>

namespace tessel::calendar {

namespace {
constexpr double swipeAcross = 1.5;
} // namespace

int TrackpadPager::Swipe::add(double ex, double ey, bool vertical)
{
    if (turned) return 0;
    dx += ex;
    dy += ey;
    double total = 0.0;
    if (std::abs(dx) >= threshold && swipeAcross * std::abs(dy) < std::abs(dx))
        total = dx;
    else if (vertical && std::abs(dy) >= threshold && swipeAcross * std::abs(dx) < std::abs(dy))
        total = dy;
    else
        return 0;
    turned = true;
    return total > 0 ? -1 : +1;
}

TrackpadPager::TrackpadPager(QWidget *area, std::function<void(int)> onPage, bool vertical, QObject *parent)
    : QObject(parent), m_area(area), m_onPage(std::move(onPage)), m_vertical(vertical)
{
    if (area) area->installEventFilter(this);
    follow();
}

TrackpadPager::~TrackpadPager()
{
    if (m_watching && qApp) qApp->removeEventFilter(this);
}

void TrackpadPager::follow()
{
    const bool inWindow =
        m_area && m_area->window() && m_area->window()->windowHandle() && m_area->isVisible();
    if (inWindow == m_watching) return;
    m_watching = inWindow;
    if (inWindow)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

bool TrackpadPager::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_area) {
        if (event->type() == QEvent::Show || event->type() == QEvent::Hide ||
            event->type() == QEvent::ParentChange)
            follow();
        return false;
    }
    if (event->type() != QEvent::Wheel) return false;
    if (auto *window = qobject_cast<QWindow *>(watched))
        handle(*static_cast<QWheelEvent *>(event), TrackpadWheel::widgetOf(window));
    return false;
}

void TrackpadPager::handle(const QWheelEvent &event, QWidget *window)
{
    if (!m_area || window != m_area->window()) return;
    const TrackpadWheel wheel = TrackpadWheel::read(event);
    if ((!wheel.phase && !wheel.momentum) || wheel.momentum) return;
    if (wheel.phase & ScrollPhase::began) m_swipe = {};
    const QPoint at = m_area->mapFrom(window, event.position().toPoint());
    if (!m_area->rect().contains(at)) return;
    const int step = m_swipe.add(wheel.dx, wheel.dy, m_vertical);
    const bool ending = wheel.phase & (ScrollPhase::ended | ScrollPhase::cancelled);
    if (ending) m_swipe = {};
    if (step != 0 && m_onPage) m_onPage(step);
}

} // namespace tessel::calendar
