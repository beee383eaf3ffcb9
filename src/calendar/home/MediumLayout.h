#pragma once

#include <QPointer>
#include <QWidget>

namespace tessel {
class Spring;
}

namespace tessel::calendar {

class GlassCircle;
class HomeState;
class InnerCameraReserve;
class MediumBar;
class MediumTitle;
class SignInCard;
class WideMain;
class WideSidebar;

// The home view's medium arrangement, shown off the desktop from 640 up to 900 points: the medium bar,
// the large title (in the top inset when the platform reports one of 60 points or more and the view is
// taller than wide, else as a row under the bar), the sign-in card and the wide layout's content for
// the scope, on the window's ground. The add button floats in the bottom trailing corner and opens a
// new event on the focused day. The sidebar slides in over everything from the leading edge (at most
// 320 points wide) behind a scrim: the scrim closes it with its entry panel, a day picked there or an
// event opened there closes it, its add control opens the entry panel, its assistant opens the
// assistant's sheet over it. The wide layout's keys are claimed while it shows. Made by the home view;
// main thread.
class MediumLayout : public QWidget
{
    Q_OBJECT
public:
    static constexpr int maxSidebar = 320;
    static constexpr double sidebarShare = 0.82;
    static constexpr double insetTitleFrom = 60;
    static constexpr int addTrailing = 20;
    static constexpr int addBottom = 12;
    static constexpr double scrimOpacity = 0.28;

    explicit MediumLayout(HomeState &state, QWidget *parent = nullptr);
    ~MediumLayout() override;

    // The sliding sidebar's width for a view width.
    [[nodiscard]] static int sidebarWidth(double width);
    // Whether the title goes into the top inset for a view of `size` under an inset of `topInset`.
    [[nodiscard]] static bool titleInInset(const QSizeF &size, double topInset);

    [[nodiscard]] MediumBar *bar() const { return m_bar; }
    [[nodiscard]] MediumTitle *title() const { return m_title; }
    [[nodiscard]] SignInCard *signInCard() const { return m_signIn; }
    [[nodiscard]] WideMain *main() const { return m_main; }
    [[nodiscard]] GlassCircle *addButton() const { return m_add; }
    // The sliding sidebar and its scrim while open (or sliding out), else null or hidden.
    [[nodiscard]] WideSidebar *sidebar() const;
    [[nodiscard]] QWidget *sidebarPanel() const { return m_panel; }
    [[nodiscard]] QWidget *scrim() const { return m_scrim; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void followSidebar();
    void followEntry();
    void followTitle();
    void place();
    void placeSidebar();
    void buildSidebar();

    HomeState &m_state;
    InnerCameraReserve *m_top;
    MediumBar *m_bar = nullptr;
    MediumTitle *m_title;
    SignInCard *m_signIn;
    WideMain *m_main;
    GlassCircle *m_add;
    QWidget *m_scrim;
    QWidget *m_panel;
    QPointer<WideSidebar> m_sidebar;
    Spring *m_slide;
    // 0: the sidebar out of sight, 1: fully in.
    double m_shown = 0;
};

} // namespace tessel::calendar
