#pragma once

#include "calendar/model/Occurrence.h"
#include "calendar/rules/HomeCalendar.h"
#include "calendar/rules/LocalInstants.h"
#include "calendar/shell/UpNext.h"
#include "calendar/understanding/MorningBrief.h"

#include <QDateTime>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

class QScrollArea;
class QVBoxLayout;

namespace tessel::calendar {

class CalendarStore;
class CloudNote;
class DuplicatesCard;
class MonthHeader;
class MonthPager;
class MiniMonthStrip;
class MonthPage;
class MorningBriefCard;
class QuickEntryPanel;
class SidebarBottomBar;
class UpNextList;
class WeekdayRow;

// The calendar window's left column in its wide layout, top to bottom: the quick-entry panel while
// it is open, the month header and the paging mini month, a hairline, the note while accounts lag
// behind, the morning brief, the duplicates card, the up-next list of fourteen days (scrolling, taking
// the height left), a hairline and the bottom bar. The card and the list share the room under the
// brief: the card is bounded there so that the list keeps today's first rows in view, and the card's
// pairs scroll inside it. They give way first when the column is short, the list down to today's
// header and first row and the card to its header and first pair; a column shorter still scrolls whole above
// the bottom bar, so that no section, least of all the mini month's fixed grid, is ever cut. Tab walks the
// column top to bottom, whenever its sections make their controls (the brief and the list after loads, quick
// entry when it opens); the list's scroll view takes no Tab stop of its own and scrolls to the row Tab comes
// to. Its look follows "theme.sidebar": "flat" on the window's ground, "dark" in the dark palette whatever
// the window's scheme, else ("shaded") raised. While it is on screen it keeps the day marks of the three
// month grids around the shown month loaded, holds today and the days its list and duplicate scan read (45)
// loaded in the store wherever the views page, scans for duplicates after every load of the store (and
// reloads the store when a duplicate is folded or unfolded) and refreshes its clock every 60 seconds. A
// minute's tick redoes only what the minute changed: the up-next days are worked out again from the store
// when its occurrences, the calendar or the day changed or one of today's rows ended, the brief reads only
// today's occurrences (picked once a day and load), and the month pages and weekday row redraw only when the
// day turned. "Got it" keeps the note away for the same lagging accounts ("cloudfill.noteDismissed"), the
// brief's put-away keeps it away for the day ("brief.putAway"). Built by the home view; main thread.
class WideSidebar : public QWidget
{
    Q_OBJECT
public:
    struct Actions
    {
        std::function<void(const QDateTime &)> onPick;
        std::function<void(const Occurrence &)> onOpen;
        std::function<void()> onAdd;
        std::function<void()> onAsk;
    };

    static constexpr const char *noteDismissedKey = "cloudfill.noteDismissed";
    static constexpr const char *briefPutAwayKey = "brief.putAway";
    static constexpr int tickMs = 60000;
    // What the duplicates card leaves the up-next list of the room the two share: at least this many
    // pixels (today's header and three rows), and at least two fifths of the room, but never more than
    // half of it; but the card keeps its header and first pair whole before the list keeps more than its
    // least (today's header and its first row), which is all the list keeps when the column is short.
    static constexpr int upNextKeeps = 160;
    static constexpr double cardShare = 0.6;
    static constexpr int upNextLeast = 64;
    // The duplicates card's bound in a room of that height shared with the up-next list.
    [[nodiscard]] static int cardBound(int room);

    WideSidebar(CalendarStore &store, const QDateTime &focus, const HomeCalendar &cal, Actions actions,
                bool entryOpen = false, QWidget *setPicker = nullptr, QWidget *parent = nullptr);
    ~WideSidebar() override;

    // The host's inputs, which may change at any time.
    void setFocusDate(const QDateTime &focus);
    void setCalendar(const HomeCalendar &cal);
    [[nodiscard]] bool entryOpen() const { return m_entryOpen; }
    void setEntryOpen(bool open);

    [[nodiscard]] QDateTime now() const { return m_now; }
    [[nodiscard]] QString sidebarStyle() const;
    [[nodiscard]] QString todayKey() const;
    // The month the mini month shows and the page it rests on.
    [[nodiscard]] MonthPager &pager() const { return *m_pager; }
    // Asks the store for the day marks of the three month grids around the shown month.
    void loadMonth();
    // The clock's tick: takes the time afresh and redraws what depends on it.
    void tick();
    // How many times the up-next days were worked out from the store's occurrences.
    [[nodiscard]] int listPasses() const { return m_listPasses; }

    [[nodiscard]] QuickEntryPanel *quickEntry() const;
    [[nodiscard]] MonthHeader *header() const { return m_header; }
    [[nodiscard]] WeekdayRow *weekdayRow() const { return m_weekdays; }
    [[nodiscard]] MiniMonthStrip *strip() const { return m_strip; }
    [[nodiscard]] MonthPage *shownPage() const;
    [[nodiscard]] CloudNote *cloudNote() const { return m_note; }
    [[nodiscard]] MorningBriefCard *briefCard() const;
    [[nodiscard]] DuplicatesCard *duplicatesCard() const { return m_duplicates; }
    [[nodiscard]] UpNextList *upNext() const { return m_upNext; }
    [[nodiscard]] QScrollArea *upNextScroll() const { return m_scroll; }
    [[nodiscard]] SidebarBottomBar *bottomBar() const { return m_bottom; }
    [[nodiscard]] int headerTop() const;
    [[nodiscard]] int scans() const { return m_scans; }
    [[nodiscard]] bool timerRunning() const { return m_timer.isActive(); }

    [[nodiscard]] QSize sizeHint() const override { return {300, 820}; }

signals:
    // The quick-entry panel closed itself (the host's flag follows).
    void entryOpenChanged(bool open);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void applyStyle();
    void shownMoved();
    void refreshNote();
    void refreshBrief();
    void refreshList();
    // The up-next list at the tick's time: worked out again only when the kept days no longer hold.
    void followList();
    void refreshPages();
    // The store's occurrences that may start today in the system's zone, for the brief.
    [[nodiscard]] const OccurrenceList &briefPool();
    void scan();
    // Holds today and the days its list, brief and duplicate scan read in the store.
    void holdComing();
    [[nodiscard]] QWidget *makePage(int page, QWidget *parent);
    // Places the duplicates card over the up-next list in their room, and asks the column for the
    // room's least.
    void placeShared();

    CalendarStore &m_store;
    HomeCalendar m_cal;
    Actions m_actions;
    bool m_entryOpen = false;
    QDateTime m_now;
    MonthPager *m_pager;
    QTimer m_timer;
    QTimer m_storeChanged; // the list, a turn after the store's change
    QTimer m_briefChanged; // the brief, a turn after the list
    bool m_started = false;
    int m_scans = 0;
    QString m_style;
    std::optional<MorningBrief> m_brief;
    // The up-next days last worked out: from which of the store's lists, at what time, until when.
    QList<UpNext::Day> m_listDays;
    OccurrenceList m_listSource;
    bool m_listDeclined = false;
    QDateTime m_listFrom; // invalid when the days are to be worked out afresh
    QDateTime m_listUntil;
    int m_listPasses = 0;
    // Today's occurrences for the brief: from which of the store's lists, for which day and zone.
    OccurrenceList m_briefPool;
    OccurrenceList m_briefSource;
    QDate m_briefDay;
    QTimeZone m_briefZone;
    LocalInstants m_instants; // the local wall clocks the list and the brief read, kept between lists
    QString m_pagesDay;       // the day key the month pages last drew today for
    QString m_heldDay;        // the day key the held days start at

    QVBoxLayout *m_column;
    QScrollArea *m_body; // the sections above the bottom bar, scrolling when the column is short
    QWidget *m_entrySlot;
    QPointer<QuickEntryPanel> m_entry;
    QWidget *m_headerSlot;
    MonthHeader *m_header;
    WeekdayRow *m_weekdays;
    MiniMonthStrip *m_strip;
    QWidget *m_lineTop;
    QWidget *m_noteSlot;
    CloudNote *m_note;
    QWidget *m_briefSlot;
    QPointer<MorningBriefCard> m_briefCard;
    QWidget *m_shared; // the duplicates card over the up-next list
    DuplicatesCard *m_duplicates;
    QScrollArea *m_scroll;
    UpNextList *m_upNext;
    QWidget *m_lineBottom;
    SidebarBottomBar *m_bottom;
};

} // namespace tessel::calendar
