/*
 * Turns sideways drags and focus changes into whole-page moves by driving one offset through setX.
 * A gesture runs began, changed, then ended: began goes first because the other two add their
 * distance to m_slideFrom. ended picks a page and starts the spring, whose completion moves
 * m_start, resets the offset and reports through the hooks. All of them work from the first day,
 * count and width that laidOut stored last. m_pendingPage and m_generation describe the settle
 * under way, so that a new gesture or focus change can take it over or cancel it.
 */
#include "calendar/grids/GridPaging.h"

#include "calendar/grids/PageGeometry.h"
#include "calendar/paging/Slide.h"
#include "calendar/paging/SlideBox.h"
#include "calendar/paging/SlideBoxProbe.h"
#include "platform/Spring.h"

#include <algorithm>
#include <cmath>

namespace tessel::calendar {

// Members are built in declaration order, so m_box and m_presented exist before m_probe receives
// them.
GridPaging::GridPaging(Hooks hooks)
    : m_hooks(std::move(hooks)), m_box(std::make_unique<SlideBox>()),
      m_probe(std::make_unique<SlideBoxProbe>(m_box.get(), m_presented)), m_spring(std::make_unique<Spring>())
{
}

GridPaging::~GridPaging() = default;

bool GridPaging::animating() const
{
    return m_spring->running();
}

void GridPaging::setStart(std::optional<QDate> start)
{
    if (m_start == start) return;
    m_start = start;
    if (m_hooks.startChanged) m_hooks.startChanged();
}

void GridPaging::laidOut(const QDate &first, int count, double pageWidth)
{
    m_first = first;
    m_pageSeen = {count, pageWidth};
}

void GridPaging::setX(double x)
{
    m_box->setX(x);
}

void GridPaging::commitWindow(const QDate &first, int count)
{
    if (m_hooks.cover) {
        m_hooks.cover(first);
        const QDate after = first.addDays(count);
        if (after.isValid()) m_hooks.cover(after);
    }
    if (m_hooks.focus) m_hooks.focus(first);
}

void GridPaging::began()
{
    if (m_hooks.slideBegins) m_hooks.slideBegins();
    // Copied to locals because the hooks below can lead to a new laidOut, which would change these
    // members halfway through.
    const QDate f = m_first;
    const int n = m_pageSeen.count;
    const double page = m_pageSeen.width;
    if (m_hooks.cover && f.isValid()) {
        // With seven days these ask for the days at f - 7 and f + 14.
        const QDate before = f.addDays(-n);
        const QDate after = f.addDays(2 * n);
        if (before.isValid()) m_hooks.cover(before);
        if (after.isValid()) m_hooks.cover(after);
    }
    ++m_generation;
    // Whatever is running stops where it is drawn.
    m_spring->stop();
    double from = m_presented->value;
    // A settle caught midway is committed now. With width 400, pending page 1 and the pages drawn
    // at -300, the start moves one page on and the offset becomes -300 + 400 = 100, so the days
    // stay under the finger.
    if (m_pendingPage != 0 && f.isValid()) {
        const QDate d = f.addDays(qint64(m_pendingPage) * n);
        if (d.isValid()) {
            from += m_pendingPage * page;
            m_pendingPage = 0;
            setStart(d);
            commitWindow(d, n);
        }
    }
    m_pendingPage = 0;
    m_slideFrom = from;
    setX(from);
}

void GridPaging::changed(double dx)
{
    const double page = m_pageSeen.width;
    // A drag reaches at most one page either way from rest.
    setX(std::clamp(m_slideFrom + dx, -page, page));
}

void GridPaging::ended(double dx, double velocity, bool cancelled)
{
    const double page = m_pageSeen.width;
    const double x = std::clamp(m_slideFrom + dx, -page, page);
    const double v = cancelled ? 0.0 : velocity;
    const int p = cancelled || page <= 0 ? 0 : Slide::page(x, v, page);
    // The sign flips because a later page lies towards negative offsets: page 1 at width 400
    // settles at -400.
    const double target = -p * page;
    const bool reduce = m_hooks.reduceMotion && m_hooks.reduceMotion();
    const Spring::Motion motion = Slide::settle(x, target, v, reduce);
    const qint64 g = ++m_generation;
    m_pendingPage = p;
    const QDate f = m_first;
    const int n = m_pageSeen.count;
    setX(x);
    m_spring->start(
        x, target, motion, [this](double value) { setX(value); },
        [this, g, p, f, n] {
            if (m_generation != g) return;
            m_pendingPage = 0;
            const QDate d = f.addDays(qint64(p) * n);
            if (p != 0 && d.isValid()) {
                // The new page and a resting offset in one step: the same days stay where they are.
                m_start = d;
                // m_start was written directly instead of through setStart, so that the offset is
                // already 0 when startChanged runs.
                setX(0);
                if (m_hooks.startChanged) m_hooks.startChanged();
                commitWindow(d, n);
            }
        });
}

void GridPaging::mouseMoved(const QPointF &translation)
{
    if (!m_mouseStarted) {
        if (std::hypot(translation.x(), translation.y()) < dragMinimum) return;
        m_mouseStarted = true;
    }
    if (!m_mouseSlide) {
        // Decided once per drag: (15, 4) slides, while (4, 15) or an exact diagonal is ignored
        // until the button is released.
        m_mouseSlide = std::abs(translation.y()) < std::abs(translation.x());
        if (*m_mouseSlide) began();
    }
    if (*m_mouseSlide) changed(translation.x());
}

void GridPaging::mouseEnded(const QPointF &translation, double velocity)
{
    if (m_mouseSlide && *m_mouseSlide) ended(translation.x(), velocity, false);
    m_mouseSlide.reset();
    m_mouseStarted = false;
}

void GridPaging::focusChanged(const QDate &from, const QDate &to)
{
    const int count = m_pageSeen.count;
    const QDate oldFirst = m_start ? *m_start : PageGeometry::pageStart(from, count, m_hooks.firstWeekday);
    const bool hadStart = m_start.has_value();
    m_start.reset();
    const QDate newFirst = PageGeometry::pageStart(to, count, m_hooks.firstWeekday);
    // When the owner merely confirms a page already committed here, both first days agree, k is 0
    // and nothing slides.
    const qint64 k = oldFirst.isValid() && newFirst.isValid() ? oldFirst.daysTo(newFirst) : 0;
    const bool reduce = m_hooks.reduceMotion && m_hooks.reduceMotion();
    if (!reduce && count > 0 && m_pageSeen.width > 0 && std::abs(k) == count) {
        ++m_generation;
        m_pendingPage = 0;
        const double width = m_pageSeen.width;
        // Moving forward, the old page now lies one width to the left of the new one, so an offset
        // of +width shows it where it was.
        const double from = k > 0 ? width : -width;
        // The new page is laid out with the old one held where it was, then the old slides away.
        m_spring->stop();
        setX(from);
        if (m_hooks.startChanged) m_hooks.startChanged();
        m_spring->start(from, 0.0, Spring::Motion::response(focusResponse, 1.0),
                        [this](double value) { setX(value); });
        return;
    }
    // Shown at once. A settle still running belonged to the old page: it must not commit over the
    // owner's new focus, nor leave the pages off their place.
    const bool settling = m_spring->running() || m_pendingPage != 0;
    if (settling) {
        ++m_generation;
        m_pendingPage = 0;
        m_spring->stop();
        setX(0);
    }
    if ((hadStart || settling) && m_hooks.startChanged) m_hooks.startChanged();
}

} // namespace tessel::calendar
