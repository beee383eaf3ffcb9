#pragma once

#include "calendar/paging/TrackpadWatch.h"

#include <functional>

class QWidget;

namespace tessel::calendar {

// Turns one two-finger swipe over a widget into at most one page step: a horizontal swipe that
// travels 60 points (and clearly more along than across) steps once; vertical swipes count only when
// asked. It never swallows an event and ignores momentum and classic wheels. Watches the
// application's wheel events while its area is in a shown window; owned by the view that places it;
// main thread.
class TrackpadPager : public TrackpadWatch
{
    Q_OBJECT
public:
    static constexpr double threshold = 60.0;

    // One swipe's totals; `turned` once it has given its step.
    struct Swipe
    {
        double dx = 0.0;
        double dy = 0.0;
        bool turned = false;
        // Adds one event's deltas; answers +1 (next page), -1 (previous page) or 0.
        int add(double ex, double ey, bool vertical);
        bool operator==(const Swipe &) const = default;
    };

    TrackpadPager(QWidget *area, std::function<void(int step)> onPage, bool vertical = false,
                  QObject *parent = nullptr);

    void setOnPage(std::function<void(int step)> onPage) { m_onPage = std::move(onPage); }
    void setVertical(bool vertical) { m_vertical = vertical; }
    [[nodiscard]] const Swipe &swipe() const { return m_swipe; }

    // One wheel event that reached `window`.
    void handle(const TrackpadWheel &wheel, QWidget *window);

protected:
    bool wheel(const TrackpadWheel &wheel, QWidget *window) override;

private:
    std::function<void(int)> m_onPage;
    bool m_vertical = false;
    Swipe m_swipe;
};

} // namespace tessel::calendar
