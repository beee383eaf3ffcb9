#pragma once

#include "calendar/home/Ticks.h"

#include <QAbstractButton>
#include <QDateTime>

namespace tessel::calendar {

// One day of the day strip: the short weekday in capitals, the day's number (on today's blue disc
// for today) and the day's picture of bars and marks; the focused day sits on a rounded ground (a
// ring on today). A tap picks the day. Made by `DayStrip` for the days near its view; main thread.
class DayCell : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr int padY = 6;
    static constexpr int spacing = 4;
    static constexpr qreal numberShare = 0.78;
    static constexpr qreal pictureShare = 0.7;
    static constexpr int focusRadius = 12;
    static constexpr qreal laneGap = 3;
    static constexpr qreal barHeight = 4;
    static constexpr qreal barStep = 6;
    static constexpr qreal minMark = 3;

    DayCell(const QDateTime &day, const Ticks::Day &picture, bool today, bool focused, qreal cellWidth,
            qreal markHeight, QWidget *parent = nullptr);

    [[nodiscard]] QDateTime day() const { return m_day; }
    [[nodiscard]] bool isToday() const { return m_today; }
    [[nodiscard]] bool focused() const { return m_focused; }
    void setFocused(bool focused);
    void setPicture(const Ticks::Day &picture);
    // What assistive technology reads: the full date, then the count of events or "open".
    [[nodiscard]] static QString label(const QDateTime &day, int count);
    // The picture's shapes in a box of `width` by `height`: each bar, then each mark, as rectangles.
    [[nodiscard]] static QList<QRectF> shapes(const Ticks::Day &picture, qreal width, qreal height);
    // The cell's height for a cell width and mark height.
    [[nodiscard]] static int heightFor(qreal cellWidth, qreal markHeight);

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QDateTime m_day;
    Ticks::Day m_picture;
    bool m_today;
    bool m_focused;
    qreal m_cellWidth;
    qreal m_markHeight;
};

} // namespace tessel::calendar
