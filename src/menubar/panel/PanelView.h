#pragma once

#include "calendar/shell/Notice.h"
#include "menubar/feed/DayEvent.h"
#include "menubar/panel/PanelModel.h"

#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class QTimer;
class QVBoxLayout;

namespace tessel::menubar {

class AppState;
class CalendarFeed;
class PanelFooter;
class NoticeRow;

// The dropdown under the tray icon, built fresh at every opening over the account feed and the app
// state. Two layouts, chosen by "menubar.panel": "timeline" (week strip, the next meeting as a slim
// row, the picked day's timeline, quick add) and "month" (the next meeting card, quick add, the month
// card and the picked day's agenda); both end with the world clocks and the footer. Signed out, an
// account block with the sign-in button replaces the meeting sections; with what was last read (offline,
// or a session the server ended until the next cycle), it stands above them
// (`CalendarFeed::showsMeetings`, as the tray's countdown). The panel's own notice (a setting changed
// here that could not be saved; never the calendar window's notices) takes a row of its own above the
// footer while it shows, and the panel grows by it.
//
// Its own state is the shown month, the picked day, the events loaded for the month's grid and its
// current time, taken again every 30 seconds and at each step of the next meeting's countdown (so it
// reads the minute the tray and the alert read); everything else is derived again on each refresh, which
// follows every change of the feed and the app state. A refresh updates the sections in place: a
// section that stays keeps its widgets and takes its new texts (a row of the same event stays that
// row), and only what came or went is made or dropped, so a press held across a refresh still clicks
// and the pointer's widget stays. Main thread; dropped when the panel closes.
//
// From the keyboard: Tab and Shift+Tab walk its controls in reading order (the focus stays on the
// same control across redraws), the arrows move the picked day (a day left or right, a week up or
// down, the month following in the month layout), and Return, like Space, acts on the control that
// has the focus: a later meeting's Join joins that meeting, a day picks it, Quit quits. Return joins
// the next meeting (when it has a link) from its own card, the next meeting row or card, and from the
// view itself, which takes the focus when the panel opens and draws no ring.
//
// Light or dark as the person chose for the program ("appearance": "light" or "dark"), else as the
// desktop is: the view carries that scheme in its palette, and its sections draw with it.
class PanelView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int panelWidth = 380;
    static constexpr int tickMs = 30000;
    // How long after a countdown's step the tick comes, so that the clock it reads is past it.
    static constexpr int stepSlackMs = 50;

    PanelView(CalendarFeed &feed, AppState &state, std::function<void()> close, QWidget *parent = nullptr);
    ~PanelView() override;

    [[nodiscard]] bool monthLayout() const { return m_monthLayout; }
    [[nodiscard]] QDateTime month() const { return m_month; }
    [[nodiscard]] QDateTime picked() const { return m_picked; }
    [[nodiscard]] QDateTime now() const { return m_now; }
    [[nodiscard]] QList<DayEvent> monthEvents() const { return m_monthEvents; }
    void setMonth(const QDateTime &month);
    void setPicked(const QDateTime &picked);
    // Moves the picked day by `days`; in the month layout the shown month follows it.
    void movePicked(int days);
    // The controls that Tab reaches, in their order.
    [[nodiscard]] QList<QWidget *> focusOrder() const;
    // The tick: takes the shared clock's time and redraws.
    void tick();
    // When the next tick comes: 30 seconds after the panel's time, or just after the next meeting's
    // countdown (to its start, or once it began to its end) steps to another minute, if sooner.
    [[nodiscard]] QDateTime nextTick() const { return m_nextTick; }
    // Asks the feed for the shown month's grid (not while signed out); an answer for a month no longer
    // shown is dropped, and no answer keeps the previous month events.
    void loadMonth();

    // Derived values as the current redraw sees them.
    [[nodiscard]] std::optional<DayEvent> nextMeeting() const;
    [[nodiscard]] PanelModel::Dots dots() const;
    [[nodiscard]] PanelModel::DayLists dayAll() const;
    [[nodiscard]] PanelModel::DayLists dayEvents() const;
    // The sections shown, top to bottom, by type name ("WeekStrip", "NextRow", "TimelineCard",
    // "QuickAddRow", "NextMeetingCard", "MonthCard", "DayAgenda", "AccountBlock", "WorldClockStrip").
    [[nodiscard]] QStringList sections() const;
    [[nodiscard]] QWidget *section(const QString &name) const;
    [[nodiscard]] PanelFooter *footer() const { return m_footer; }
    // The notice the panel draws, and the row it shows in.
    [[nodiscard]] calendar::Notice &notice() { return m_notice; }
    [[nodiscard]] NoticeRow *noticeRow() const { return m_noticeRow; }
    // Whether the panel draws dark.
    [[nodiscard]] bool dark() const { return m_dark; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Takes the chosen (else the desktop's) scheme into the palette; true when it changed.
    bool applyScheme();
    // Takes the current values into the sections in place, making and dropping only what came or went.
    void rebuild();
    // Makes every section anew (a new colour scheme).
    void remake();
    // Takes the height its sections, notice and footer need.
    void fitHeight();
    // Sets the tick for `nextTick` from the panel's time.
    void armTick();
    QWidget *accountBlock();
    // The signed-out block's texts and button state in place; false when the button must come or go.
    bool refreshAccountBlock(QWidget *block);
    void quickAdd();
    // Arrows and Return, from the view or any of its controls (`target`, the widget the key went to);
    // true when the key was used.
    bool panelKey(QKeyEvent *event, QWidget *target);
    // Return on `target`: the next meeting's join from its card or from no control, else the focused
    // button's click; false when it does neither.
    bool returnKey(const QKeyEvent *event, QWidget *target);

    calendar::Notice m_notice; // before the row that draws it
    CalendarFeed &m_feed;
    AppState &m_state;
    std::function<void()> m_close;
    QString m_quickKey;
    bool m_monthLayout = false;
    QDateTime m_month;
    QDateTime m_picked;
    QList<DayEvent> m_monthEvents;
    QDateTime m_now;
    QTimer *m_tick = nullptr;
    QDateTime m_nextTick;
    quint64 m_loadGeneration = 0;
    QVBoxLayout *m_sections = nullptr;
    QVBoxLayout *m_root = nullptr;
    QList<QPointer<QWidget>> m_shown;
    PanelFooter *m_footer = nullptr;
    NoticeRow *m_noticeRow = nullptr;
    bool m_dark = false;
};

} // namespace tessel::menubar
