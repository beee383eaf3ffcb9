#pragma once

#include "menubar/presence/PresenceRules.h"

#include <QDateTime>
#include <QMenuBar>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class QAction;
class QKeySequence;
class QMenu;
class QMenuBar;
class QWidget;

namespace tessel {
class Defaults;
}

namespace tessel::menubar {

class FirstResponder;

// Owns the choice between living in the tray and living in the taskbar, and what follows from it:
// the activation policy (regular while an ordinary window is visible or in Dock only), the tray icon's
// visibility through a hook, the main window's menu bar with its "Show In" menu, the watch on
// top-level windows that re-evaluates the policy, and whether a launch or a reopen opens the main
// window. One shared instance, made by the application delegate before launch and kept for the
// process. Main thread.
class AppPresence : public QObject
{
    Q_OBJECT
    Q_PROPERTY(tessel::menubar::PresenceChoice choice READ choice NOTIFY choiceChanged)
public:
    static AppPresence &shared();
    // A fresh instance over the current defaults (tests); it watches no windows until launch().
    static std::unique_ptr<AppPresence> makeForTesting();
    ~AppPresence() override;

    std::function<void()> openMainWindow;
    std::function<void()> openSettings;
    std::function<void(bool)> setStatusItemVisible;
    QString appName;
    bool openWindowOnFirstRun = true;

    [[nodiscard]] PresenceChoice choice() const { return m_choice; }
    [[nodiscard]] QDateTime launchedAt() const { return m_launchedAt; }
    [[nodiscard]] bool watching() const { return m_watching; }
    // The defaults suite the presence keys live in: NIMBREL_CAPTURE_DEFAULTS_SUITE when set, else
    // the standard suite.
    [[nodiscard]] static Defaults &store();

    void launch();
    void didFinishLaunching();
    // A reopen (a second launch, the launcher). `person` overrides PersonGate::isActive when given.
    void reopen(std::optional<bool> person = std::nullopt);
    void set(PresenceChoice choice);
    void applyPolicy();
    [[nodiscard]] int visibleWindowCount() const;
    // Whether a top-level widget counts as an ordinary window: visible or minimized, decorated, not a
    // tool window, popup or other panel.
    [[nodiscard]] static bool countsAsWindow(const QWidget *widget);
    void windowsChanged();
    void showWindowNow();
    // Ends the application: the main loop returns and the quit sequence runs.
    static void quitApp();

    // The main window's menu bar, none before launch(). launch() has it built on the event loop's next
    // turn; asked for sooner, it is built at once. The main window adopts it.
    [[nodiscard]] QMenuBar *mainMenu();
    void installMainMenu();
    // Binds the menu bar's keys in `window`'s shortcut registry (the one place a key of that window is
    // bound), all but the window commands' Ctrl+W and Ctrl+Q; again after each rebuild of the menu.
    void claimMenuKeys(QWidget *window);
    // The "Show In" submenu: "Menu bar" and "Dock only", the current choice checked each time it opens.
    [[nodiscard]] QMenu *showInMenu(QWidget *parent);
    [[nodiscard]] QAction *openWindowMenuItem(QObject *parent);

    // Menu actions: a tag of 0 or 1 sets that choice; any other tag does nothing.
    void pick(int tag);
    void openWindowAction();
    void openSettingsAction();
    // Marks the item of the current choice in a "Show In" menu.
    void menuNeedsUpdate(QMenu *menu) const;

    // Tests: the moment taken as the process start.
    void setLaunchedAtForTesting(const QDateTime &at) { m_launchedAt = at; }

signals:
    void choiceChanged();
    // Posted after every change of the choice ("AppPresenceChanged").
    void appPresenceChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void customEvent(QEvent *event) override;

private:
    AppPresence();
    void activateApp();
    // Builds the menu bar once launch() wanted it and while it holds no menus.
    void buildWantedMainMenu();
    // The menu item whose key the window's registry holds for `keys`, or null.
    [[nodiscard]] QAction *claimedAction(const QKeySequence &keys) const;

    PresenceChoice m_choice = PresenceChoice::menuBar;
    QDateTime m_launchedAt;
    bool m_watching = false;
    bool m_policyQueued = false;
    bool m_menuWanted = false;
    QPointer<QMenuBar> m_mainMenu;
    QPointer<QWidget> m_keysWindow;
    FirstResponder *m_responder = nullptr;
};

} // namespace tessel::menubar

Q_DECLARE_METATYPE(tessel::menubar::PresenceChoice)
