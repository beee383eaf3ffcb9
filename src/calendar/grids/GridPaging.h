#pragma once

#include "calendar/paging/Presented.h"

#include <QDate>
#include <QPointF>

#include <functional>
#include <memory>
#include <optional>

namespace tessel {
class Spring;
}

namespace tessel::calendar {

class SlideBox;
class SlideBoxProbe;

// How the week and day grid moves by whole pages: the slide offset that every sliding layer reads,
// the trackpad and mouse slide handlers with their settle and commit, the slide of a focus change
// by one page, and the agreement with the owner after a commit. Offsets are points, positive
// towards the previous page. A settle completion acts only while `slideGeneration` is what it was
// given. No widget: the grid feeds it its layout pass and the gestures; its hooks reach the store
// and the owner. Owned by the grid; main thread.
class GridPaging
{
public:
    // The day count and page width of the last layout pass.
    struct PageSeen
    {
        int count = 0;
        double width = 0;
        bool operator==(const PageSeen &) const = default;
    };
    struct Hooks
    {
        std::function<void(const QDate &)> cover; // the store covers this day
        std::function<void(const QDate &)> focus; // the owner's focus moves here
        std::function<bool()> reduceMotion;       // the person asked for less motion
        std::function<void()> startChanged;       // `start` changed: the grid lays itself out
        std::optional<int> firstWeekday;          // the grid's input, for first days of 7-day pages
        std::function<void()> slideBegins;        // a gesture begins: the neighbouring pages must be ready
    };

    // A mouse drag starts once it has moved this far.
    static constexpr double dragMinimum = 12;
    // A focus change's slide: response 0.32 s, critically damped.
    static constexpr double focusResponse = 0.32;

    explicit GridPaging(Hooks hooks);
    ~GridPaging();
    GridPaging(const GridPaging &) = delete;
    GridPaging &operator=(const GridPaging &) = delete;

    [[nodiscard]] SlideBox &slideBox() const { return *m_box; }
    [[nodiscard]] double presented() const { return m_presented->value; }
    [[nodiscard]] std::optional<QDate> start() const { return m_start; }
    void setStart(std::optional<QDate> start);
    [[nodiscard]] double slideFrom() const { return m_slideFrom; }
    [[nodiscard]] int pendingPage() const { return m_pendingPage; }
    [[nodiscard]] qint64 slideGeneration() const { return m_generation; }
    [[nodiscard]] PageSeen pageSeen() const { return m_pageSeen; }
    [[nodiscard]] std::optional<bool> mouseSlide() const { return m_mouseSlide; }
    // Whether a settle or a focus slide is running.
    [[nodiscard]] bool animating() const;

    // What one layout pass laid out: the handlers use its first day, day count and page width.
    void laidOut(const QDate &first, int count, double pageWidth);

    // The store covers the page and the page after it; the owner hears of the page.
    void commitWindow(const QDate &first, int count);

    // The slide handlers (trackpad, and the mouse drag through the two below).
    void began();
    void changed(double dx);
    void ended(double dx, double velocity, bool cancelled);

    // A mouse drag moved by `translation` since its press; it starts past 12 points and pages only
    // when it first moved more sideways than up or down.
    void mouseMoved(const QPointF &translation);
    // The drag ended at `translation` with the pointer's speed along x.
    void mouseEnded(const QPointF &translation, double velocity);

    // The owner moved its focus from `from` to `to`.
    void focusChanged(const QDate &from, const QDate &to);

private:
    void setX(double x);

    Hooks m_hooks;
    std::unique_ptr<SlideBox> m_box;
    std::shared_ptr<Presented> m_presented = std::make_shared<Presented>();
    std::unique_ptr<SlideBoxProbe> m_probe;
    std::unique_ptr<Spring> m_spring;
    std::optional<QDate> m_start;
    double m_slideFrom = 0;
    int m_pendingPage = 0;
    qint64 m_generation = 0;
    PageSeen m_pageSeen;
    QDate m_first;
    std::optional<bool> m_mouseSlide;
    bool m_mouseStarted = false;
};

} // namespace tessel::calendar
