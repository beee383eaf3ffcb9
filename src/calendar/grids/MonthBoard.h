#pragma once

#include "calendar/grids/MonthBoardRules.h"
#include "calendar/grids/PaintedCells.h"
#include "calendar/model/Occurrence.h"
#include "calendar/weather/WeatherForecast.h"

#include <QDate>
#include <QWidget>

#include <functional>
#include <optional>

namespace tessel::calendar {

class CalendarStore;
class MonthBoardHeader;

// The month and quarter view of the wide layout: whole weeks as rows of seven day cells, each with its number
// (today in a capsule), the day's weather symbol when there is a forecast and its shorter events as one-line
// entries; all-day events and those of a day or more run as bars across a week row, and a cell that cannot
// hold everything ends in "n more…". The first line of a series on a day it starts more often than the board
// shows says how many more starts the day holds. Month mode shows the five or six weeks of the focus month
// (days of other months dimmed); with a `weekCount` exactly that many weeks, each first of a month badged. It
// changes no event: a line or bar calls `onOpen`, a day number or count line `onDay`. It paints from a
// picture made when the store publishes, the focus moves or it resizes. Made by the home view (one per pager
// page); main thread.
class MonthBoard : public QWidget, public PaintedCells
{
    Q_OBJECT
public:
    static constexpr double numberMinWidth = 22;
    static constexpr double padX = 5;
    static constexpr double padY = 2;
    static constexpr double dotSize = 7;
    static constexpr double lineSpacing = 5;
    static constexpr double barRadius = 4;
    static constexpr double barBorder = 1.2;
    static constexpr double barFillBase = 0.3;
    static constexpr double barLabelPadding = 6;
    static constexpr double outsideOpacity = 0.6;
    static constexpr double todayTintOpacity = 0.35;
    static constexpr const char *moreSuffix = " more…";

    MonthBoard(CalendarStore &store, const QDate &focus, int firstWeekday,
               std::function<void(const Occurrence &)> onOpen, std::function<void(const QDate &)> onDay,
               std::optional<int> weekCount = std::nullopt, bool header = true, QWidget *parent = nullptr);

    // Moves the board to another month (or quarter); covers its days in the store's window.
    void setFocusDay(const QDate &focus);
    [[nodiscard]] QDate focus() const { return m_focus; }
    [[nodiscard]] QList<QList<QDate>> weeks() const;
    // The day's occurrences in display order.
    [[nodiscard]] QList<Occurrence> items(const QDate &on) const;
    // Asks the store to cover the first and the last day shown; while on screen, holds every day shown.
    void load();

    enum class HitKind { line, bar, dayNumber, countLine, weather };
    // A clickable or readable piece of the picture, in the board's coordinates.
    struct Hit
    {
        HitKind kind = HitKind::line;
        QRectF rect;
        QDate day;
        std::optional<Occurrence> occurrence;
        QString tip;
        QString name;
    };
    struct CellView
    {
        QDate day;
        QRectF rect;
        bool inMonth = true;
        bool isToday = false;
        QList<Occurrence> lines; // the lines drawn
        // Beside each line: on its series' first line of a day the series starts more often than the
        // board shows, how many of the day's starts are not shown; else 0.
        QList<qint64> unshown;
        int more = 0;
        int hiddenBars = 0;
        std::optional<QString> badge;
        std::optional<WeatherDay> weather;
    };
    struct BarView
    {
        Occurrence occurrence;
        QRectF rect;
    };
    struct RowView
    {
        QRectF rect;
        int barRows = 0;
        QList<CellView> cells;
        QList<BarView> bars;
    };
    // The picture at the board's current size, made again when stale.
    [[nodiscard]] const QList<RowView> &rows() const;
    [[nodiscard]] const QList<Hit> &hits() const;
    [[nodiscard]] MonthBoardHeader *header() const { return m_header; }
    // Where the rows lie (below the board's own header, if any).
    [[nodiscard]] QRect region() const;

    [[nodiscard]] QList<Cell> accessibleCells() const override;
    QSize sizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    // Marks the picture stale and asks for a paint.
    void rebuild();
    void layOut() const;
    [[nodiscard]] const Hit *hitAt(const QPointF &at) const;
    void paintCell(QPainter &painter, const CellView &cell, int barRows) const;
    void paintBar(QPainter &painter, const BarView &bar) const;

    CalendarStore &m_store;
    QDate m_focus;
    int m_firstWeekday = 0;
    std::function<void(const Occurrence &)> m_onOpen;
    std::function<void(const QDate &)> m_onDay;
    std::optional<int> m_weekCount;
    MonthBoardHeader *m_header = nullptr;
    mutable QString m_eventStyle;
    mutable QList<RowView> m_rows;
    mutable QList<Hit> m_hits;
    mutable bool m_stale = true;
    mutable QSize m_laidOutFor;
    int m_pressedIndex = -1;
};

} // namespace tessel::calendar
