/*
 * Routes each wait either to the live Timeline, found through one shared pointer, or to a Qt
 * single-shot timer. A Timeline's clock moves only in advance().
 */
#include "calendar/shell/ShellDelay.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>

namespace tessel::calendar {

namespace {
ShellDelay::Timeline *&shellDelayTimeline()
{
    static ShellDelay::Timeline *timeline = nullptr;
    return timeline;
}
} // namespace

void ShellDelay::after(int ms, QObject *context, std::function<void()> work)
{
    // Without a context the application object stands in, so the wait lasts as long as it does.
    if (!context) context = QCoreApplication::instance();
    if (Timeline *timeline = shellDelayTimeline()) {
        timeline->m_waits.append({timeline->m_now + ms, timeline->m_order++, context, std::move(work)});
        return;
    }
    QTimer::singleShot(ms, context, std::move(work));
}

ShellDelay::Timeline::Timeline()
{
    shellDelayTimeline() = this;
}

ShellDelay::Timeline::~Timeline()
{
    // A later Timeline may have taken the place; it must stay registered.
    if (shellDelayTimeline() == this) shellDelayTimeline() = nullptr;
}

int ShellDelay::Timeline::pending() const
{
    return int(m_waits.size());
}

void ShellDelay::Timeline::advance(int ms)
{
    const qint64 end = m_now + ms;
    for (;;) {
        // Work may add waits; each turn takes the earliest one due by the end.
        auto next = std::min_element(m_waits.begin(), m_waits.end(), [](const Wait &a, const Wait &b) {
            return a.due != b.due ? a.due < b.due : a.order < b.order;
        });
        if (next == m_waits.end() || next->due > end) break;
        // Copied out and erased first, because the work may append to the list and invalidate the
        // iterator.
        Wait wait = *next;
        m_waits.erase(next);
        // Waits added by the work count from its due time: in advance(100), work due at 40 that
        // asks for 30 more gets 70 and still runs in this call.
        m_now = wait.due;
        if (wait.context) wait.work();
    }
    m_now = end;
}

} // namespace tessel::calendar
