#pragma once

#include "menubar/shell/RKWindowCommandRule.h"

#include <QObject>

#include <functional>

class QAbstractButton;
class QKeyEvent;
class QMenu;
class QWidget;

namespace tessel::menubar {

// Makes Ctrl+W and Ctrl+Q act alike in every kind of window: ordinary windows, window-modal dialogs
// (sheets), popups, application-modal dialogs and frameless panels without a close button. An
// application event filter sees each key press that no shortcut took; when no enabled menu item of
// the front window's menu bar will take it, it acts by the front window's kind. Installed once by the
// application delegate; main thread.
class RKWindowCommands : public QObject
{
    Q_OBJECT
public:
    // Marks a close item (the menu item whose action closes the front window).
    static constexpr const char *performCloseProperty = "tesselPerformClose";
    // Marks a window class that brings its own close action.
    static constexpr const char *ownCloseProperty = "tesselOwnClose";

    static RKWindowCommands &shared();
    static void install();
    [[nodiscard]] static bool installed();

    // Answers true when the press was handled or swallowed (it goes no further).
    static bool handle(QKeyEvent *event, QObject *receiver);
    // Whether an enabled item of the menus (and their submenus) takes the key.
    [[nodiscard]] static bool menuHandles(RKWindowCommandRule::Key key, const QList<QMenu *> &menus,
                                          const QWidget *front);
    // The menus whose shortcuts act for the window: its menu bar's menus.
    [[nodiscard]] static QList<QMenu *> menusOf(const QWidget *window);
    [[nodiscard]] static RKWindowCommandRule::Front kind(const QWidget *window);
    // Closable: a decorated window, or one with its own close action.
    [[nodiscard]] static bool closable(const QWidget *window);
    [[nodiscard]] static bool overridesPerformClose(const QWidget *window);
    static void dismiss(QWidget *window, bool sheet);
    static void dismissModal(QWidget *window);
    static void close(QWidget *window);
    [[nodiscard]] static QAbstractButton *escapeButton(QWidget *view);
    // What the quit action does: AppPresence::quitApp unless replaced (tests).
    static std::function<void()> &quitAction();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    RKWindowCommands() = default;
    bool m_installed = false;
};

} // namespace tessel::menubar
