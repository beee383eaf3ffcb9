#pragma once

#include <QMainWindow>
#include <QMargins>

#include <optional>

namespace tessel::menubar {

class MainView;

// The application's main window: decorated, titled "Tessel Calendar", 1180 by 820 when new and
// centred. Closing hides it (the same window comes back). Its frame is kept in the defaults under
// "frame.TesselCalendarMain" and restored only onto a screen that is still connected. New or restored,
// the frame is fitted into the available area of its screen (a small or scaled screen never shows a
// window running off its edges).
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    static constexpr const char *frameKey = "frame.TesselCalendarMain";
    static constexpr int defaultWidth = 1180;
    static constexpr int defaultHeight = 820;

    explicit MainWindow(QWidget *parent = nullptr);
    [[nodiscard]] MainView *mainView() const { return m_view; }

    // The saved frame when it lies on a connected screen; none otherwise.
    [[nodiscard]] static std::optional<QRect> savedFrame();
    // Whether a frame shows on one of these screen areas (at least 40 by 40 pixels of it).
    [[nodiscard]] static bool onScreens(const QRect &frame, const QList<QRect> &screens);
    void saveFrame() const;
    // `frame` made to fit the screen area it shares most with (the first when it shares none): no
    // larger than that area, then moved wholly inside it. Unchanged without screens.
    [[nodiscard]] static QRect fitted(const QRect &frame, const QList<QRect> &screens);
    // Gives the menu bar and its menus the window's colours (the platform palette stays light in a
    // dark appearance): light or dark as the calendar window's own choice says, the desktop's when it
    // follows the desktop; done on showing and on every change of either, or of the theme.
    void tintMenuBar();
    // Lets the window be no larger than its screen's available area: the view's minimum size is
    // bounded by that area less the menu bar, then the frame is fitted again.
    void fitToScreen();

protected:
    void closeEvent(QCloseEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Fits again once the window manager has framed the shown window (its title bar and borders are
    // known only then).
    void refitWhenFramed();

    MainView *m_view = nullptr;
    bool m_placed = false;
    // The window manager's frame the last fit counted.
    QMargins m_fittedDecoration;
    bool m_watchingExposes = false;
};

} // namespace tessel::menubar
