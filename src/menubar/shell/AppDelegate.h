#pragma once

#include "kits/account/KestranoBrowserSignIn.h"
#include "menubar/panel/PanelView.h"
#include "menubar/shell/MainWindow.h"
#include "menubar/shell/PanelWindow.h"
#include "platform/StatusNotifierItem.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <optional>
#include <utility>

class QMenu;

namespace tessel::menubar {

// The tray application's delegate. The program entry makes it just before the main loop; it starts
// every long-lived object in a fixed order when launching finishes, owns the tray icon with its panel
// and the main window, runs the shell's two timers, answers reopen requests and sign-in URLs, and at
// quit gives the tray clock back and installs a staged update. Lives for the process; main thread.
class AppDelegate : public QObject
{
    Q_OBJECT
public:
    // The title of the notice that a sign-in ended with a reason.
    static constexpr const char *signInFailedTitle = "Could not sign in";
    // Says a notice through the desktop's notifications, whatever the tray; a later notice replaces one
    // not shown yet. Main thread.
    static void desktopNotice(const QString &title, const QString &text);

    AppDelegate();
    ~AppDelegate() override;

    // The delegate of the running application, when there is one.
    [[nodiscard]] static AppDelegate *current();

    [[nodiscard]] bool demo() const { return m_demo; }
    // Demo mode: "--demo" among the arguments, or TC_DEMO exactly "1".
    [[nodiscard]] static bool demoRequested(const QStringList &args, const QByteArray &tcDemo);

    void applicationWillFinishLaunching();
    void applicationDidFinishLaunching();
    // Always true: the presence decides whether the window opens. `person`: the reopen's own answer.
    bool applicationShouldHandleReopen(std::optional<bool> person = std::nullopt);
    void openUrls(const QList<QUrl> &urls);
    [[nodiscard]] bool applicationShouldTerminateAfterLastWindowClosed() const { return false; }
    void applicationWillTerminate();

    void togglePanel();
    void closePanel();
    // Sizes and places the open panel for the current view: its own rectangle capped to the icon's
    // screen and wholly inside that screen's available area.
    void placePanel();
    // The panel's own rectangle on the screen (the window less its shadow room); empty before the
    // first opening.
    [[nodiscard]] QRect panelFrame() const;
    [[nodiscard]] QWidget *makePanel();
    // Places the tray item once the worker knows whether a StatusNotifierWatcher runs.
    void makeStatusItem();
    QMenu *makeStatusMenu();
    void showMainWindow();
    void refreshTitle();

    // Qt's tray icon; none where the item is published over D-Bus (`notifierItem`), and none before
    // `statusItemPlaced`.
    [[nodiscard]] QSystemTrayIcon *statusItem() const { return m_statusItem; }
    [[nodiscard]] StatusNotifierItem *notifierItem() const { return m_notifierItem; }
    [[nodiscard]] QWidget *panel() const { return m_panel; }
    [[nodiscard]] PanelView *panelView() const { return m_panelView; }
    [[nodiscard]] MainWindow *window() const { return m_window; }
    [[nodiscard]] bool clickMonitor() const { return m_clickMonitor; }
    [[nodiscard]] const QTimer &titleTimer() const { return m_titleTimer; }
    [[nodiscard]] const QTimer &weatherTimer() const { return m_weatherTimer; }
    [[nodiscard]] int titleRenders() const { return m_titleRenders; }

    // Finishes the browser's sign-in from a URL; KestranoPro::takeBrowserCallback unless replaced.
    std::function<KestranoBrowserSignIn::Return(const QUrl &)> browserCallback;
    // The waiting reconnect flow of the calendar window's invitations; offered what the kit declines.
    std::function<bool(const QUrl &)> reconnectCallback;
    // Where the panel goes when there is no tray geometry; the pointer unless replaced.
    std::function<QPoint()> pointer;

    // The tray item keeps itself current at each change of its text; this timer only renews the
    // diagnostics' feature snapshot and renders the title once more as a safeguard.
    static constexpr int titleIntervalMs = 60000;
    static constexpr int weatherIntervalMs = 1800 * 1000;
    // A tray click this soon after an outside click closed the panel only closes it.
    static constexpr int reopenGuardMs = 300;
    // How long a message balloon stays at the tray icon.
    static constexpr int trayMessageMs = 10000;

signals:
    // The tray item (Qt's or the D-Bus one) is there.
    void statusItemPlaced();
    void panelShown();
    void mainWindowShown();

private:
    void step(int number, const QString &name, const std::function<void()> &work);
    void placeStatusItem(bool watcher);
    void handBackClock();
    // Says a notice in a balloon at Qt's tray icon, never over the open panel.
    void trayMessage(const QString &title, const QString &text);

    const bool m_demo;
    // The display faces are registered on the turn after the tray item is placed.
    bool m_fontsAfterIcon = false;
    QPointer<QSystemTrayIcon> m_statusItem;
    QPointer<StatusNotifierItem> m_notifierItem;
    QPointer<PanelWindow> m_panel;
    QPointer<PanelView> m_panelView;
    QPointer<MainWindow> m_window;
    bool m_clickMonitor = false;
    QTimer m_titleTimer;
    QTimer m_weatherTimer;
    QMetaObject::Connection m_defaultsObserver;
    QElapsedTimer m_panelClosedAt;
    // The pointer when the panel opened: where it stays, without tray geometry, while it is open.
    QPoint m_panelPointer;
    int m_titleRenders = 0;
    bool m_terminated = false;
    // A tray message (title, text) that came while the panel was open, shown once it closes.
    std::optional<std::pair<QString, QString>> m_heldMessage;
};

} // namespace tessel::menubar
