/*
 * Handles Ctrl+W and Ctrl+Q for the whole application through one event filter on the application
 * object. For each press it works out the key, picks the target window, asks that window's menus
 * whether they take the key, and classifies the window. The pure rule then names one action, which
 * is carried out here by closing, rejecting, hiding or clicking. The shared object's only state is
 * whether the filter is installed; the window to act on is looked up afresh at each press.
 */
#include "menubar/shell/RKWindowCommands.h"

#include "calendar/shell/SheetHost.h"
#include "menubar/presence/AppPresence.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

namespace tessel::menubar {

namespace {
using Rule = RKWindowCommandRule::Key;

// The key's character without modifiers, for letter keys; none otherwise.
std::optional<QString> windowCommandCharacters(const QKeyEvent *event)
{
    // Built from the key code because with Ctrl held the event's text is a control character:
    // Key_W is 22 past Key_A, so it gives 'a' + 22, which is 'w'.
    const int key = event->key();
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return QString(QChar(QLatin1Char(char('a' + (key - Qt::Key_A)))));
    if (!event->text().isEmpty() && event->text().at(0).isPrint()) return event->text();
    return std::nullopt;
}

bool windowCommandItemMatches(const QAction *action, Rule key)
{
    // Any key but closeWindow is compared with Q, so Key::other must be ruled out earlier, as
    // handle() does. Chords of several strokes are skipped.
    for (const QKeySequence &sequence : action->shortcuts()) {
        if (sequence.count() != 1) continue;
        const QKeyCombination combination = sequence[0];
        const Qt::Key k = combination.key();
        const bool letter = key == Rule::closeWindow ? k == Qt::Key_W : k == Qt::Key_Q;
        if (letter && RKWindowCommandRule::modifiersPass(combination.keyboardModifiers())) return true;
    }
    return false;
}

bool windowCommandMenuHandles(Rule key, QMenu *menu, std::optional<bool> frontCloses)
{
    if (!menu) return false;
    for (QAction *action : menu->actions()) {
        if (windowCommandItemMatches(action, key) && action->isEnabled() && action->isVisible()) {
            const bool isClose = action->property(RKWindowCommands::performCloseProperty).toBool();
            if (RKWindowCommandRule::itemCounts(isClose, frontCloses)) return true;
        }
        if (QMenu *sub = action->menu()) {
            // A submenu that fills itself when it opens is filled before it is searched.
            if (sub->actions().isEmpty()) emit sub->aboutToShow();
            if (windowCommandMenuHandles(key, sub, frontCloses)) return true;
        }
    }
    return false;
}
} // namespace

RKWindowCommands &RKWindowCommands::shared()
{
    static RKWindowCommands commands;
    return commands;
}

void RKWindowCommands::install()
{
    RKWindowCommands &self = shared();
    if (self.m_installed || !QCoreApplication::instance()) return;
    self.m_installed = true;
    QCoreApplication::instance()->installEventFilter(&self);
}

bool RKWindowCommands::installed()
{
    return shared().m_installed;
}

std::function<void()> &RKWindowCommands::quitAction()
{
    static std::function<void()> action = [] { AppPresence::quitApp(); };
    return action;
}

bool RKWindowCommands::eventFilter(QObject *watched, QEvent *event)
{
    // A key press reaches the native window object before the widget, and an application filter
    // sees both; taking widgets only avoids acting on the first of them.
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
    return handle(static_cast<QKeyEvent *>(event), watched);
}

QList<QMenu *> RKWindowCommands::menusOf(const QWidget *window)
{
    QList<QMenu *> menus;
    if (!window) return menus;
    const QMenuBar *bar = nullptr;
    // A main window's menu widget need not be a menu bar; the cast then gives null and the direct
    // children are searched instead.
    if (auto *main = qobject_cast<const QMainWindow *>(window))
        bar = main->menuWidget() ? qobject_cast<const QMenuBar *>(main->menuWidget()) : nullptr;
    if (!bar) bar = window->findChild<QMenuBar *>(QString(), Qt::FindDirectChildrenOnly);
    if (bar)
        for (QAction *action : bar->actions())
            if (action->menu()) menus.append(action->menu());
    return menus;
}

bool RKWindowCommands::handle(QKeyEvent *event, QObject *receiver)
{
    using namespace RKWindowCommandRule;
    const Key key = RKWindowCommandRule::key(windowCommandCharacters(event), event->modifiers());
    if (key == Key::other) return false;
    QWidget *modal = QApplication::activeModalWidget();
    // Only an application-modal window counts as modal here. A window-modal dialog is dropped, and
    // can come back as the active window, where kind() calls it a sheet if it has a parent.
    if (modal && modal->windowModality() != Qt::ApplicationModal) modal = nullptr;
    QWidget *target = modal;
    // An open popup need not be the active window, so it is asked for first; the receiver's window
    // is the last resort.
    if (!target) target = QApplication::activePopupWidget();
    if (!target) target = QApplication::activeWindow();
    if (!target && receiver && receiver->isWidgetType()) target = static_cast<QWidget *>(receiver)->window();
    const bool handled = menuHandles(key, menusOf(target), target);
    const Front front = kind(target);
    const Action chosen = action(key, handled, front, modal != nullptr);
    // Comes before the repeat check, so that repeats of a key a menu item takes still pass on.
    if (chosen == Action::passThrough) return false;
    // A held key acts once: every repeat is swallowed.
    if (event->isAutoRepeat()) return true;
    switch (chosen) {
    case Action::dismissPopover:
        dismiss(target, false);
        break;
    case Action::dismissSheet:
        dismiss(target, true);
        break;
    case Action::closeWindow:
        close(target);
        break;
    case Action::dismissModal:
        dismissModal(modal);
        break;
    case Action::quit:
        if (quitAction()) quitAction()();
        break;
    case Action::swallow:
    case Action::passThrough:
        break;
    }
    return true;
}

bool RKWindowCommands::menuHandles(RKWindowCommandRule::Key key, const QList<QMenu *> &menus,
                                   const QWidget *front)
{
    if (menus.isEmpty()) return false;
    std::optional<bool> frontCloses;
    // With no front window the optional stays empty, and itemCounts() then lets close items count.
    if (front) frontCloses = closable(front);
    for (QMenu *menu : menus)
        if (windowCommandMenuHandles(key, menu, frontCloses)) return true;
    return false;
}

RKWindowCommandRule::Front RKWindowCommands::kind(const QWidget *window)
{
    using RKWindowCommandRule::Front;
    if (!window) return Front::none;
    // Checked first, so a popup with its own close action is treated as a window and gets close()
    // instead of being hidden.
    if (overridesPerformClose(window)) return Front::window;
    if (window->windowType() == Qt::Popup) return Front::popover;
    // The calendar window's sheets are panels inside it: while one shows, the window acts as a sheet.
    if (const calendar::SheetHost *host = calendar::SheetHost::of(window); host && host->count() > 0)
        return Front::sheet;
    if (qobject_cast<const QDialog *>(window) && window->windowModality() == Qt::WindowModal &&
        window->parentWidget())
        return Front::sheet;
    return Front::window;
}

bool RKWindowCommands::overridesPerformClose(const QWidget *window)
{
    return window && window->property(ownCloseProperty).toBool();
}

bool RKWindowCommands::closable(const QWidget *window)
{
    if (!window) return false;
    if (overridesPerformClose(window)) return true;
    // Popups and tool windows have other types and are not closable. A frameless dialog is not
    // either, so the callers reject it instead.
    const Qt::WindowType type = window->windowType();
    return (type == Qt::Window || type == Qt::Dialog) &&
           !window->windowFlags().testFlag(Qt::FramelessWindowHint);
}

void RKWindowCommands::dismiss(QWidget *window, bool)
{
    if (!window) return;
    // One layer goes per press: when the host dismisses a sheet the call ends, and the window
    // itself stays.
    if (calendar::SheetHost *host = calendar::SheetHost::of(window); host && host->dismissTop()) return;
    // The cancel action: a dialog rejects (return code 0); anything else is hidden.
    if (auto *dialog = qobject_cast<QDialog *>(window)) {
        dialog->reject();
        return;
    }
    if (window->isVisible()) window->hide();
}

namespace {
// A closable window closes, a dialog rejects; returns whether either happened.
bool rkWindowCloseOrReject(QWidget *window)
{
    // True means the close was asked for, not that it happened: a window may refuse its close
    // event, and close() then does not hide it.
    if (RKWindowCommands::closable(window)) {
        window->close();
        return true;
    }
    if (auto *dialog = qobject_cast<QDialog *>(window)) {
        dialog->reject();
        return true;
    }
    return false;
}
} // namespace

void RKWindowCommands::dismissModal(QWidget *window)
{
    if (!window || rkWindowCloseOrReject(window)) return;
    // Reached by a modal that is neither closable nor a dialog, such as a frameless panel.
    // Clicking its Escape button runs its own cancel code; without such a button it stays open.
    if (QAbstractButton *button = escapeButton(window)) button->click();
}

void RKWindowCommands::close(QWidget *window)
{
    if (!window || rkWindowCloseOrReject(window)) return;
    window->hide();
}

QAbstractButton *RKWindowCommands::escapeButton(QWidget *view)
{
    // Searches depth first, parent before children: the first enabled button whose shortcut is
    // exactly Escape wins, and a disabled one does not stop the search.
    if (!view) return nullptr;
    if (auto *button = qobject_cast<QAbstractButton *>(view))
        if (button->isEnabled() && button->shortcut() == QKeySequence(Qt::Key_Escape)) return button;
    for (QObject *child : view->children())
        if (child->isWidgetType())
            if (QAbstractButton *found = escapeButton(static_cast<QWidget *>(child))) return found;
    return nullptr;
}

} // namespace tessel::menubar
