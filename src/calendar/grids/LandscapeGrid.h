#pragma once

#include "calendar/grids/LandscapeRules.h"
#include "calendar/grids/PageGeometry.h"

#include <QHash>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QScrollArea;

namespace tessel {
class Spring;
}

namespace tessel::calendar {

class AllDayStrip;
class CalendarStore;
class DayColumn;
class DayHeaderCell;
class DaySlide;
class EventBlock;
class EventPopover;
class FloatingButton;
class GridDrag;
class GridRule;
class HourLines;
class GridNowLine;
class TesselMenu;
class TintStrip;
class TrackpadSlide;
class ZoneLabel;

// The calendar window's week and day grid: one to seven day columns under a header row and an
// all-day row, over 24 scrolling hour rows in which timed events stand as blocks in side-by-side
// lanes, with a now line, day tints, a second time zone on the right (wide mode) and floating
// "Go to today" and "Add an event" buttons. It pages by whole pages (a two-finger slide, a mouse
// drag, the owner's focus moving by a page), keeping the pages before and after laid out beside the
// one in view, so a slide only moves them. A click on a block opens its card in a popover (wide
// mode), a double click its editor when the event can be edited, a right click its menu. It reads
// the store it is given and never writes events; its decisions are `LandscapeRules`'.
//
// Made by the home view (a day grid, a week grid, or the compact grid of a short window) and kept
// while that view stays; main thread.
class LandscapeGrid : public QWidget, public LandscapeRules
{
    Q_OBJECT
public:
    // `focus`: the date the page is built around; `onOpen`: open an occurrence's card; `onToday`: go
    // to today; `onAdd`: add an event starting then (a day's start, or a slot's); `onFocus`: the first day of
    // a page the grid moved to; `dayCount`: days per page (none: 3 to 7 by width); `firstWeekday`: 1 Sunday
    // ... 7 Saturday for 7-day pages (none or 0: the locale's); `chrome`: the floating buttons; `fitHours`:
    // wide mode; `onWeather`: open a day's forecast; `todayPing`: raised by the owner to scroll to the
    // present.
    LandscapeGrid(CalendarStore &store, const QDate &focus, std::function<void(const Occurrence &)> onOpen,
                  std::function<void()> onToday, std::function<void(const QDateTime &)> onAdd,
                  std::function<void(const QDate &)> onFocus, std::optional<int> dayCount = std::nullopt,
                  std::optional<int> firstWeekday = std::nullopt, bool chrome = true, bool fitHours = false,
                  std::function<void(const QDate &)> onWeather = {}, int todayPing = 0,
                  QWidget *parent = nullptr);
    ~LandscapeGrid() override;

    // The owner's focus moved (a page apart slides, anything else shows at once).
    void setFocusDate(const QDate &focus);
    // The owner raised its counter: scroll to the present hour.
    void setTodayPing(int ping);

    // What the grid shows now, for the home view's tests, the shots and the paging bench.
    [[nodiscard]] const PageGeometry &page() const { return m_page; }
    [[nodiscard]] int layoutPasses() const { return m_passes; }
    // Runs a layout pass at once.
    void layoutNow();
    // Lays out the pages out of sight and draws their pictures now, instead of while idle.
    void prepareNow();
    [[nodiscard]] bool prepared() const { return m_toPrepare.isEmpty(); }
    [[nodiscard]] QScrollArea *hourArea() const { return m_scroll; }
    [[nodiscard]] HourLines *hourLines() const { return m_hours; }
    // The hour row whose top stands at the top of the hour area.
    [[nodiscard]] int topRow() const;
    // The row the last scroll asked for (the first scroll, or a scroll to the present); -1 before.
    [[nodiscard]] int scrolledTo() const { return m_scrolledTo; }
    [[nodiscard]] DayColumn *column(const QDate &day) const;
    // The block of `id` on the page in view.
    [[nodiscard]] EventBlock *block(const QString &id) const;
    [[nodiscard]] DayHeaderCell *headerCell(const QDate &day) const;
    [[nodiscard]] QWidget *headerRow() const { return m_headerRow; }
    [[nodiscard]] AllDayStrip *allDayStrip() const { return m_allDayStrip; }
    [[nodiscard]] int allDayHeight() const { return m_allDayHeight; }
    [[nodiscard]] bool allDayLabelShown() const;
    [[nodiscard]] TintStrip *tints() const { return m_tints; }
    // The hour area's layer of day columns.
    [[nodiscard]] DaySlide *columnLayer() const { return m_columnSlide; }
    [[nodiscard]] GridNowLine *nowLine() const { return m_now; }
    [[nodiscard]] TesselMenu *zoneButton() const { return m_zone; }
    [[nodiscard]] QLabel *monthLabel() const { return m_month; }
    [[nodiscard]] QWidget *floatingLayer() const { return m_floating; }
    [[nodiscard]] FloatingButton *todayButton() const { return m_todayButton; }
    [[nodiscard]] FloatingButton *addButton() const { return m_addButton; }
    [[nodiscard]] EventPopover *popover() const { return m_popover; }
    [[nodiscard]] TrackpadSlide *trackpad() const { return m_trackpad; }
    // Copies the text of a day (its all-day and timed events) to the clipboard.
    void copyDay(const QDate &day);
    // The compact header's month text for a list of days: the first day's short month, upper-cased.
    [[nodiscard]] static QString monthText(const QList<QDate> &days);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void popoverChanged() override;
    void startChanged() override;
    void slideBegins() override;

private:
    struct ColumnKey
    {
        int width = 0;
        double hourH = 0;
        qint64 revision = 0;
        QString content;
        bool operator==(const ColumnKey &) const = default;
    };

    void build();
    void relayout();
    void holdPage();
    void layoutHeader(int headerHeight);
    void layoutAllDay(int top);
    void layoutHours(int top);
    void layoutColumns(double hourH);
    void layoutOverlays(int headerHeight);
    void rebuildZone();
    void dataChanged();
    void lookChanged();
    void prefsChanged(const QString &key);
    void scrollToRow(int hour, bool animated);
    // Where the hour area's view begins in `column`'s coordinates.
    [[nodiscard]] double seenTop(const DayColumn *column) const;
    void followScroll();
    void hover(const QString &id, bool entered);
    void openMenu(const Occurrence &occurrence, const QPoint &global);
    void replayPress(const QPoint &global, bool doubleClick);
    void followSlide();
    void prepareStep();

    QWidget *m_headerRow = nullptr;
    DaySlide *m_headerSlide = nullptr;
    QHash<QDate, DayHeaderCell *> m_cells;
    GridRule *m_headerRule = nullptr;
    QLabel *m_month = nullptr;
    TesselMenu *m_zone = nullptr;
    ZoneLabel *m_zoneLabel = nullptr; // m_zone's label
    QString m_zoneKey;

    DaySlide *m_allDaySlide = nullptr;
    AllDayStrip *m_allDayStrip = nullptr;
    GridRule *m_allDayRule = nullptr;
    QLabel *m_allDayLabel = nullptr;
    int m_allDayHeight = 0;
    QString m_allDayKey;

    QScrollArea *m_scroll = nullptr;
    HourLines *m_hours = nullptr;
    DaySlide *m_tintSlide = nullptr;
    TintStrip *m_tints = nullptr;
    GridNowLine *m_now = nullptr;
    DaySlide *m_columnSlide = nullptr;
    QHash<QDate, DayColumn *> m_columns;
    QHash<QDate, ColumnKey> m_columnKeys;
    QDate m_stripFirst;
    double m_stripColumnWidth = 0;

    QWidget *m_floating = nullptr;
    FloatingButton *m_todayButton = nullptr;
    FloatingButton *m_addButton = nullptr;

    EventPopover *m_popover = nullptr;
    TrackpadSlide *m_trackpad = nullptr;
    GridDrag *m_drag = nullptr;
    std::unique_ptr<Spring> m_scrollSpring;
    QList<QDate> m_toPrepare;
    QTimer m_prepareTimer;

    PageGeometry m_page;
    QDate m_laidOutToday;
    QString m_shownPopover;
    qint64 m_revision = 0;
    int m_passes = 0;
    int m_scrolledTo = -1;
    bool m_built = false;
};

} // namespace tessel::calendar
