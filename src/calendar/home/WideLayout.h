#pragma once

#include <QPointer>
#include <QWidget>

namespace tessel::calendar {

class HomeState;
class InnerCameraReserve;
class WideBar;
class WideMain;
class WideSidebar;

// The home view's wide arrangement, side by side: the sidebar while "wide.sidebar" holds (a quarter
// of the width, 300 to 340 points) with a hairline after it, then the main column of the top bar
// over the scope's content. Every control acts on the home state: the bar's arrows page, its Today
// goes to today, its picker sets "wide.view", its badge opens the invitations, its search opens the
// search sheet (empty, or with the typed text from "see all"), a result it lists is picked and opened;
// the sidebar's days pick, its events open and its add button opens the typed entry. The wide keys
// are claimed for as long as the arrangement shows. Made by the home view; main thread.
class WideLayout : public QWidget
{
    Q_OBJECT
public:
    static constexpr int minSidebar = 300;
    static constexpr int maxSidebar = 340;
    // Room left before the bar's controls for the window's own buttons when no sidebar covers them.
    static constexpr int windowButtonsInset = 66;

    explicit WideLayout(HomeState &state, QWidget *parent = nullptr);
    ~WideLayout() override;

    // A quarter of the window's width to the nearest point, held between 300 and 340.
    [[nodiscard]] static int sidebarWidth(double width);
    // Where the bar's controls start: after the window's buttons while the sidebar is hidden.
    [[nodiscard]] static int leadingInset(bool sidebarShown, bool isMac);

    [[nodiscard]] WideSidebar *sidebar() const;
    [[nodiscard]] QWidget *divider() const { return m_divider; }
    [[nodiscard]] WideBar *bar() const { return m_bar; }
    [[nodiscard]] WideMain *main() const { return m_main; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void followSidebar();
    void followEntry();
    void place();
    // Takes the keyboard focus when it is inside `going`, a part about to go.
    void keepFocusFrom(QWidget *going);

    HomeState &m_state;
    QPointer<WideSidebar> m_sidebar;
    QWidget *m_divider;
    InnerCameraReserve *m_top;
    WideBar *m_bar = nullptr;
    WideMain *m_main;
};

} // namespace tessel::calendar
