#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

namespace tessel::calendar {

class GlassCircle;
class HomeState;
class MediumPill;
class SetPicker;
class TesselMenu;
class ViewMenu;

// The medium layout's row of floating controls, from the leading end: the sidebar button, the view
// menu, the calendar-set picker, the "Today" pill and the scope menu (Day to Year, the digits 1 to 5
// on its rows); at the trailing end the notifications button while something waits (the warning
// symbol while an account needs signing in again) and search. 16 points in from the sides and 16
// below the top edge, or 6 where the platform reports a top inset. While it shows, Ctrl+1 to Ctrl+5
// set the scope, Ctrl+T goes to today and Ctrl+F opens search. Every control acts on the home state.
// Made by the medium layout; main thread.
class MediumBar : public QWidget
{
    Q_OBJECT
public:
    static constexpr int sidePadding = 16;
    static constexpr int spacing = 10;
    static constexpr int controlHeight = 50;
    static constexpr int scopeMenuWidth = 200;

    explicit MediumBar(HomeState &state, QWidget *parent = nullptr);

    // The row's distance from the top edge for a top inset.
    [[nodiscard]] static int topPadding(double topInset);
    // The label of the scope `wideView` names, "Week" for any other value.
    [[nodiscard]] static QString scopeLabel(const QString &wideView);
    // The height the row takes below the top edge, without its shadow.
    [[nodiscard]] int rowBottom() const;

    [[nodiscard]] GlassCircle *sidebarButton() const { return m_sidebar; }
    [[nodiscard]] ViewMenu *viewMenu() const { return m_viewMenu; }
    [[nodiscard]] SetPicker *setPicker() const { return m_setPicker; }
    [[nodiscard]] MediumPill *todayPill() const { return m_today; }
    [[nodiscard]] TesselMenu *scopeMenu() const { return m_scope; }
    [[nodiscard]] MediumPill *scopePill() const { return m_scopePill; }
    [[nodiscard]] GlassCircle *notificationsButton() const { return m_notifications; }
    [[nodiscard]] GlassCircle *searchButton() const { return m_search; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void claimKeys();
    void place();
    void followScope();
    void followSidebar();
    void followInvites();
    void openSearch();

    HomeState &m_state;
    GlassCircle *m_sidebar;
    ViewMenu *m_viewMenu;
    SetPicker *m_setPicker;
    MediumPill *m_today;
    MediumPill *m_scopePill;
    TesselMenu *m_scope;
    GlassCircle *m_notifications;
    GlassCircle *m_search;
    QPointer<QWidget> m_claimedIn;
};

} // namespace tessel::calendar
