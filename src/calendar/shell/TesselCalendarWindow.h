#pragma once

#include "calendar/shell/RootView.h"

#include <QPointer>
#include <QWidget>

class QLabel;

namespace tessel::calendar {

class CalendarStore;
class LeftOutNote;
class Notice;
class NoticeToast;
class SheetHost;

// The calendar window's top, embedded by the menu bar face's main window. It owns the window's one
// `CalendarStore` for its life, applies the stored theme ("theme.id"), font design ("theme.type")
// and appearance ("appearance": exactly "light" or "dark" gives this window that scheme, anything
// else follows the desktop) to itself only, and keeps the store in step: access is read again when
// the application becomes active, settings are synced on every defaults change, a new seed of the
// other calendar's settings is looked for when the calendar count changes to a positive number, and
// the store reloads on each cloud-fill generation. Making it connects the duplicate finder to the hidden
// events, the notice and the web session (`DuplicatesWiring`), and opens the feedback composer's
// sheets in it (`FeedbackWiring`). Its `RootView` is built again on a theme
// change; the store stays. Every sheet of the window opens in its `SheetHost`. It registers its live
// label for `Platform::announce` while it exists, so notices and sheets are spoken. That a change made
// here could not be saved it says in a notice of its own, in a row at its foot that the root gives up
// its height to while the notice shows, so that the notice lies over none of the views. Under that row,
// while calendar files are not shown whole, a line says how many and opens their list (`LeftOutNote`,
// `LeftOutSheet`); the root gives up its height too. Main thread.
class TesselCalendarWindow : public QWidget
{
    Q_OBJECT
public:
    // The window's palette for one scheme, from the active theme's tokens (the dark sidebar uses it).
    [[nodiscard]] static QPalette themePalette(bool dark);
    static constexpr const char *appearanceKey = "appearance";

    explicit TesselCalendarWindow(QWidget *parent = nullptr);
    ~TesselCalendarWindow() override;

    // What makes the home view (set at start-up by the side that builds it).
    static void setHomeMaker(RootView::HomeMaker maker);

    [[nodiscard]] CalendarStore &store() const { return *m_store; }
    [[nodiscard]] RootView *root() const { return m_root; }
    [[nodiscard]] SheetHost *sheets() const { return m_sheets; }
    // Where this window says that a change made in it could not be saved: in the top sheet when that
    // sheet draws the window's notices (the person is in it), else in the window's own notice row.
    [[nodiscard]] Notice &saveNotice() const;
    // The row at the window's foot that draws the window's own notice: no height while it is hidden.
    [[nodiscard]] QWidget *noticeRow() const { return m_noticeRow; }
    // The line at the very foot while calendar files are not shown whole: no height while hidden.
    [[nodiscard]] LeftOutNote *leftOutNote() const { return m_leftOut; }
    // The height the notice row of the calendar window around `widget` takes now, when `widget`
    // reaches down to it; else 0. A view that fits itself to its height counts it as its own, so the
    // row's coming and going moves nothing in it.
    [[nodiscard]] static int noticeRoomBelow(const QWidget *widget);
    // The live label that spoken texts go into: on screen with the window (a screen reader ignores
    // hidden objects) but one pixel large, drawn in no colour and deaf to the mouse.
    [[nodiscard]] QLabel *liveLabel() const { return m_live; }
    // The scheme this window shows: dark or not.
    [[nodiscard]] bool dark() const { return m_dark; }
    // How many times the root was built, and the seed checks made.
    [[nodiscard]] int rootBuilds() const { return m_rootBuilds; }
    [[nodiscard]] int seedChecks() const { return m_seedChecks; }

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void defaultsChanged(const QString &key);
    void applyLook();
    void buildRoot();
    void calendarsCounted();
    // The root above the notice row, the row with the height its notice needs, and the left-out line
    // at the foot while it shows.
    void placeParts();
    // Puts the left-out line's button last in the window's Tab order, after every view.
    void keepLeftOutLast();

    CalendarStore *m_store = nullptr;
    QPointer<RootView> m_root;
    SheetHost *m_sheets = nullptr;
    QLabel *m_live = nullptr;
    Notice *m_notice = nullptr;
    QWidget *m_noticeRow = nullptr;
    NoticeToast *m_noticeToast = nullptr;
    LeftOutNote *m_leftOut = nullptr;
    QString m_themeID;
    QString m_typeID;
    QString m_appearance;
    bool m_dark = false;
    int m_calendarCount = 0;
    int m_rootBuilds = 0;
    int m_seedChecks = 0;
};

} // namespace tessel::calendar
