#pragma once

#include "calendar/grids/BlockLayout.h"
#include "calendar/grids/GridLanes.h"
#include "calendar/grids/PaintedCell.h"
#include "calendar/model/Occurrence.h"
#include "calendar/understanding/TravelMode.h"

#include <QElapsedTimer>
#include <QTimeZone>

#include <functional>
#include <optional>

namespace tessel::calendar {

class TravelBadge;

// One timed event in a day column of the week and day grid: its colour, stripe, time, title and place laid
// out by `BlockLayout`, hatched when tentative, dotted when optional, with a travel badge when its place
// resolves to a call, a walk or a drive. The first block of a series on a day it starts more often than the
// grid shows says how many more starts the day holds. Its picture is drawn once and kept until its size or
// look changes, so sliding pages only moves it. It reports clicks, double clicks, right clicks and the
// pointer entering and leaving; the grid decides what they do. Owned by its column; main thread.
class EventBlock : public PaintedCell
{
    Q_OBJECT
public:
    struct Look
    {
        QString eventStyle;
        bool fitHours = false;
        std::optional<TravelMode::Kind> travel;       // a call, a walk or a drive: the badge shows
        QTimeZone zone = QTimeZone::systemTimeZone(); // the zone its times are told in
        // On its series' first block of a day the series starts more often than the grid shows: how
        // many of the day's starts are not shown (`UnshownStarts`); else 0.
        qint64 unshown = 0;
    };
    struct Hooks
    {
        std::function<void(const Occurrence &)> click;
        std::function<void(const Occurrence &)> doubleClick;
        std::function<void(const Occurrence &, const QPoint &global)> menu;
        std::function<void(const QString &id, bool entered)> hover;
    };

    static constexpr double radius = 6;

    EventBlock(const Occurrence &occurrence, const GridLanes::Frame &frame, const Look &look, Hooks hooks,
               QWidget *parent = nullptr);

    [[nodiscard]] const Occurrence &occurrence() const { return m_occurrence; }
    [[nodiscard]] const GridLanes::Frame &frame() const { return m_frame; }
    [[nodiscard]] const BlockLayout &layout() const { return m_layout; }
    [[nodiscard]] bool tentativeLook() const;
    [[nodiscard]] bool optional() const { return m_optional; }
    [[nodiscard]] TravelBadge *badge() const { return m_badge; }
    // The texts as the block shows them.
    [[nodiscard]] QString timeText() const;
    [[nodiscard]] QString placeText() const;
    // "+1,416 more this day" on its series' first block of a busy day, else empty.
    [[nodiscard]] QString unshownText() const;
    [[nodiscard]] bool struckThrough() const { return m_occurrence.declined || m_occurrence.canceled; }

    // The tooltip: title, the time span and the place, one per line.
    [[nodiscard]] static QString tooltipText(const Occurrence &occurrence,
                                             const QTimeZone &zone = QTimeZone::systemTimeZone());
    // What assistive technology reads: "title, span, calendar".
    [[nodiscard]] static QString accessibleText(const Occurrence &occurrence,
                                                const QTimeZone &zone = QTimeZone::systemTimeZone());

protected:
    void render(QPainter &painter) const override;
    void resizeEvent(QResizeEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    [[nodiscard]] static QString tooltipWithSpan(const Occurrence &occurrence, const QString &span);
    [[nodiscard]] static QString spokenWithSpan(const Occurrence &occurrence, const QString &span);
    void doubleClicked();
    void renderTexts(QPainter &painter, const QRectF &box) const;

    Occurrence m_occurrence;
    GridLanes::Frame m_frame;
    Look m_look;
    Hooks m_hooks;
    BlockLayout m_layout;
    bool m_optional = false;
    TravelBadge *m_badge = nullptr;
    bool m_pressed = false;
    QElapsedTimer m_lastClick;
    bool m_pressTookDouble = false;
};

} // namespace tessel::calendar
