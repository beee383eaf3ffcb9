#pragma once

#include "calendar/grids/ColumnFit.h"
#include "calendar/grids/EventBlock.h"
#include "calendar/grids/GridLanes.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QTimeZone>
#include <QWidget>

#include <functional>
#include <limits>
#include <optional>

class QMenu;

namespace tessel::calendar {

class DayOverflow;

// One day of the week and day grid's hour area: a hairline at its leading edge and the day's timed
// events as blocks in side-by-side lanes, later lanes over earlier ones and the block under the
// pointer above all (with a soft shadow when its cluster is shared). Where more events meet than the
// column can show, it shows what fits and a "+n more" that lists the rest (`ColumnFit`), standing
// where that crowd is seen as the hours scroll: it never makes a widget for what cannot be seen. A right
// click on empty space offers "New Event" at the half hour under the pointer and "Copy Day as Text". Lives on
// the hour area's sliding strip; main thread.
class DayColumn : public QWidget
{
    Q_OBJECT
public:
    struct Content
    {
        QDate day;
        double width = 0;
        double hourH = 0;
        EventBlock::Look look;
        QList<Occurrence> timed;
        std::function<std::optional<TravelMode::Kind>(const Occurrence &)> travel;
    };
    struct Hooks
    {
        EventBlock::Hooks block;
        // Open an occurrence the column lists under a "+n more".
        std::function<void(const Occurrence &)> open;
        // The start of the new event: the half hour of the click, or the day's start.
        std::function<void(const QDateTime &)> add;
        std::function<void(const QDate &)> copyDay;
    };

    static constexpr const char *newEventTitle = "New Event";
    static constexpr const char *copyDayTitle = "Copy Day as Text";

    DayColumn(Hooks hooks, QWidget *parent = nullptr);

    // Lays the blocks out anew for `content`.
    void setContent(const Content &content);
    // Keeps `content` to lay out later (`prepare`), the column staying empty until then: the
    // columns of the pages out of sight are laid out while the grid is idle.
    void deferContent(const Content &content);
    [[nodiscard]] bool pending() const { return m_pending.has_value(); }
    // Lays out a kept content and draws every block's picture, so a slide only copies them.
    void prepare();
    [[nodiscard]] const QDate &day() const { return m_day; }
    [[nodiscard]] const GridLanes::LaneMap &lanes() const { return m_lanes; }
    [[nodiscard]] QList<EventBlock *> blocks() const { return m_blocks; }
    [[nodiscard]] EventBlock *block(const QString &id) const;
    // The "+n more" menus, top to bottom.
    [[nodiscard]] QList<DayOverflow *> overflows() const { return m_overflows; }
    // Whether the keyboard reaches the "+n more" menus: only on the page in view.
    void setReachable(bool reachable);
    // The column is seen from `top` (its own coordinates) down: each "+n more" moves to where its
    // crowd is seen. Answers whether a label moved. Until told, the column is seen whole.
    bool setSeenTop(double top);
    // Raises the block of `id` (none: back to lane order); answers whether the column changed.
    bool setHovered(const std::optional<QString> &id);
    // Whether the soft shadow shows now.
    [[nodiscard]] bool shadowShown() const;
    // The menu of a right click on empty space at the height `y` (none: the day without a time); the
    // caller shows it and it deletes itself on closing.
    [[nodiscard]] QMenu *makeMenu(std::optional<int> y = std::nullopt);
    // The start of the half hour at the height `y` of the column.
    [[nodiscard]] QDateTime slotAt(int y) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // Brings the hovered block above the others and puts `was`, the block hovered before, back in its
    // place in lane order.
    void restack(EventBlock *was);
    // Puts each "+n more" where its crowd is seen; answers whether one moved.
    bool placeOverflows();

    Hooks m_hooks;
    QDate m_day;
    QTimeZone m_zone = QTimeZone::systemTimeZone();
    GridLanes::LaneMap m_lanes;
    QList<EventBlock *> m_blocks;
    QList<DayOverflow *> m_overflows;
    // Each overflow's place in the plan, in the same order.
    QList<ColumnFit::More> m_moreFrames;
    double m_seenTop = -std::numeric_limits<double>::infinity();
    bool m_reachable = false;
    std::optional<QString> m_hovered;
    QWidget *m_shadow = nullptr;
    std::optional<Content> m_pending;
};

} // namespace tessel::calendar
