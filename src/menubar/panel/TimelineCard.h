#pragma once

#include "menubar/feed/DayEvent.h"
#include "menubar/panel/TimelineModel.h"

#include <QDateTime>
#include <QWidget>

#include <functional>

namespace tessel::menubar {

class PanelButton;

// The timeline layout's day card: the day's title (and today's weather), up to two all-day events, and
// an eight-hour slice of the day as an hour scale whose timed events stand as coloured blocks, side by
// side where they overlap (in at most `TimelineModel::maxLanes` lanes, with lines counting those left
// out: at the time of a block shown, and too close together to stand apart), with a now marker and
// lines counting the events before and after the slice.
// Blocks open their meeting in the calendar window; a block with a link that has not ended carries a
// Join button. Made by the panel; at a refresh that leaves its rows, blocks and capsules as they are
// (a later time on the same slice) it takes the new time in place (`refresh`), else the panel makes a
// new card.
class TimelineCard : public QWidget
{
    Q_OBJECT
public:
    TimelineCard(const QDateTime &day, const QString &title, const QList<DayEvent> &allDay,
                 const QList<DayEvent> &events, const QDateTime &now, std::function<void()> close,
                 QWidget *parent = nullptr);

    // The new time (and lists) in place, when they lay the card out as it is: the buttons stay, so a
    // press held across the refresh still clicks. False, with nothing changed, when they do not.
    bool refresh(const QDateTime &day, const QString &title, const QList<DayEvent> &allDay,
                 const QList<DayEvent> &events, const QDateTime &now);

    [[nodiscard]] TimelineModel::Window window() const { return m_window; }
    [[nodiscard]] const TimelineModel::Split &split() const { return m_split; }
    // "9 AM": the hour alone with the locale's day-period marker where it has one.
    [[nodiscard]] static QString hourLabel(const QDateTime &when);
    // "9:00 to 9:45": fixed 12-hour clock times without a marker.
    [[nodiscard]] static QString blockTimes(const DayEvent &e);
    // The texts on screen, top to bottom (tests read the card's sentences and lines here).
    [[nodiscard]] QStringList texts() const { return m_texts; }
    [[nodiscard]] QList<PanelButton *> blockButtons() const { return m_blocks; }
    [[nodiscard]] QList<PanelButton *> joinButtons() const { return m_joins; }
    [[nodiscard]] QList<PanelButton *> moreButtons() const { return m_more; }
    // The title each block shows at its present size, its lines joined by line breaks, in the order of
    // `blockButtons`.
    [[nodiscard]] QStringList blockTitles() const;
    [[nodiscard]] bool showsNowMarker() const;
    // The hour rows of the scale: 8, more when the lowest block needs them.
    [[nodiscard]] int hourRows() const { return m_hourRows; }

private:
    // What the card's widgets stand for: equal shapes lay out the same widgets.
    struct Shape
    {
        QDateTime day;
        QString title;
        bool today = false;
        QList<DayEvent> allDay;
        bool anyAllDay = false;
        TimelineModel::Window window;
        QList<DayEvent> visible;
        int earlier = 0;
        int later = 0;
        int crowded = 0; // left out of the scale's full lanes, at the time of a block shown
        int closeBy = 0; // left out of them, at no block's time
        int rows = 0;
        bool marker = false;
        QList<int> joins;
        bool operator==(const Shape &) const = default;
    };
    [[nodiscard]] static Shape shapeOf(const QDateTime &day, const QString &title,
                                       const QList<DayEvent> &allDay, const QList<DayEvent> &events,
                                       const QDateTime &now);
    PanelButton *moreLine(const QString &text, std::function<void()> close);

    Shape m_shape;
    QWidget *m_scale = nullptr;
    QDateTime m_day;
    QDateTime m_now;
    TimelineModel::Window m_window;
    TimelineModel::Split m_split;
    QList<TimelineModel::Placed> m_placed; // the blocks' events and lanes, in the order of m_blocks
    int m_hourRows = TimelineModel::hours;
    QStringList m_texts;
    QList<PanelButton *> m_blocks;
    QList<PanelButton *> m_joins;
    QList<PanelButton *> m_more;
};

} // namespace tessel::menubar
