#pragma once

#include "calendar/home/HomeLayout.h"
#include "calendar/home/HomeState.h"
#include "calendar/shell/TesselCommand.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

namespace tessel {
class Spring;
} // namespace tessel

namespace tessel::calendar {

class AgendaList;
class BottomBar;
class CalendarStore;
class DayStrip;
class HomeLifecycle;
class HomeSheets;
class MediumLayout;
class MonthGrid;
class NoticeToast;
class PortraitHeader;
class SignInCard;
class TourOverlay;
class UndoToast;
class WideLayout;
class YearView;

// The calendar window's main view. It measures itself, picks one of four layouts by the rules of
// `HomeLayout` and lays the shared notice's toast over the invitations' toast at its foot, above the
// bottom bars' room. The portrait layout holds the header, the sign-in card, then the day strip or the
// compact month grid over the agenda, with the bottom bar over its foot; the month never lies over the
// agenda, and folds to its focused week (the stored choice unchanged) where its six weeks would leave
// the agenda no room for a day's header and a row; where even its week would, the sign-in card puts its
// buttons beside its message, and then, while the card shows, the month gives way altogether; the
// sideways-phone layout the week grid in its (here invisible) rail; the wide layout (`WideLayout`) the
// sidebar and the top bar beside the scope's grid, board or year, with the walkthrough (`TourOverlay`) over
// it; the medium layout (`MediumLayout`, off the desktop only) the floating bar, the title and the same
// content with a sliding sidebar; the portrait year mode the year view. Everything it knows lives in its
// `HomeState`; its sheets follow that state (`HomeSheets`) and its lifecycle keeps it current
// (`HomeLifecycle`). It hears the window commands in every layout. The feedback hub's idea nudge is
// offered to hosts but not put on this view. Made by the root view over the window's store; main thread.
class HomeView : public QWidget
{
    Q_OBJECT
public:
    using Sheet = HomeState::Sheet;
    using AddTarget = HomeState::AddTarget;
    using WeatherPick = HomeState::WeatherPick;
    static constexpr QPointF nowAnchor = HomeState::nowAnchor;

    HomeView(CalendarStore &store, QWidget *parent = nullptr);
    ~HomeView() override;

    // Points the calendar window at this view and the walkthrough at `Tour` (start-up, once).
    static void install();
    [[nodiscard]] static QString dayID(const QString &key) { return HomeState::dayID(key); }

    [[nodiscard]] HomeState &state() { return *m_state; }
    [[nodiscard]] CalendarStore &store() const { return m_store; }
    [[nodiscard]] HomeLayout::Kind shownLayout() const { return m_kind; }
    // The layout's parts now on screen, none where the layout has none.
    [[nodiscard]] QWidget *layoutWidget() const { return m_layout; }
    [[nodiscard]] AgendaList *agenda() const;
    [[nodiscard]] DayStrip *strip() const;
    [[nodiscard]] SignInCard *signInCard() const;
    [[nodiscard]] NoticeToast *noticeToast() const { return m_noticeToast; }
    [[nodiscard]] UndoToast *undoToast() const { return m_undoToast; }
    // The quiet title shown where a layout is not built yet; empty where one is.
    [[nodiscard]] QString placeholder() const { return m_placeholder; }

    [[nodiscard]] PortraitHeader *header() const;
    [[nodiscard]] BottomBar *bottomBar() const;
    [[nodiscard]] MonthGrid *monthGrid() const;
    [[nodiscard]] YearView *yearView() const;
    // The medium arrangement while it shows, else null.
    [[nodiscard]] MediumLayout *mediumLayout() const;
    // The wide arrangement while it shows, else null.
    [[nodiscard]] WideLayout *wideLayout() const;
    // The walkthrough over the wide layout while it shows, else null.
    [[nodiscard]] TourOverlay *tourOverlay() const;
    [[nodiscard]] HomeSheets &sheets() const { return *m_sheets; }
    [[nodiscard]] HomeLifecycle &lifecycle() const { return *m_lifecycle; }

    [[nodiscard]] QList<TesselCommand> heard() const { return m_heard; }
    // What the launch reads as the process's arguments (tests put their own).
    static void setLaunchArgumentsForTests(std::optional<QStringList> arguments);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void hear(TesselCommand command);
    void chooseLayout();
    void buildLayout(HomeLayout::Kind kind);
    [[nodiscard]] QWidget *portrait();
    [[nodiscard]] QWidget *sidewaysPhone();
    [[nodiscard]] QWidget *wide();
    void placeToasts();
    void placeBar();
    void followStrip();
    void followGrid();
    // How the portrait column shares its height above the agenda.
    struct PortraitRoom
    {
        bool sixWeeks = true;     // the month's six weeks, else its focused week alone
        bool monthShown = true;   // else the month gives way altogether
        bool compactCard = false; // the sign-in card's buttons beside its message
        bool operator==(const PortraitRoom &) const = default;
    };
    // Follows the room the portrait column has: the card's form, whether the month shows, and the month
    // grid made again when its cells' size or its weeks change.
    void followRoom();
    // The month grid's least row height: small cells on a short view.
    [[nodiscard]] std::optional<int> gridRowMin() const;
    // The first way of sharing, in the order the parts give way (the month folds to its week, the card
    // grows compact, the month goes while the card shows), that leaves the agenda, above what the bottom
    // bar covers, the room for a day's header and a row; the last way when none does.
    [[nodiscard]] PortraitRoom portraitRoom() const;
    void followScene();

    CalendarStore &m_store;
    HomeState *m_state;
    HomeLayout::Kind m_kind = HomeLayout::Kind::portrait;
    QString m_builtMode;
    bool m_built = false;
    QPointer<QWidget> m_layout;
    QPointer<AgendaList> m_agenda;
    QPointer<DayStrip> m_strip;
    QPointer<SignInCard> m_signIn;
    QPointer<PortraitHeader> m_header;
    QPointer<BottomBar> m_bar;
    QPointer<QWidget> m_gridSlot;
    QPointer<MonthGrid> m_monthGrid;
    std::optional<int> m_gridRowMin;
    bool m_sixWeeks = true; // as the grid was last made
    QPointer<YearView> m_year;
    QPointer<TourOverlay> m_tour;
    QPointer<QWidget> m_watchedWindow;
    HomeSheets *m_sheets;
    HomeLifecycle *m_lifecycle;
    QString m_placeholder;
    NoticeToast *m_noticeToast;
    UndoToast *m_undoToast;
    Spring *m_toastSpring;
    bool m_failureShown = false;
    QList<TesselCommand> m_heard;
};

} // namespace tessel::calendar
