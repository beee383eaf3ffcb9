/*
 * Keeps the stored choice of where the application shows itself, derives the activation policy
 * from it and the number of visible windows, and builds the main menu bar. launch applies the
 * policy, posts the building of the menu and starts watching application events;
 * didFinishLaunching sets the status item and may open the main window. Window events seen by the
 * filter and a changed choice both lead to applyPolicy. The hooks openMainWindow, openSettings and
 * setStatusItemVisible are tested before they are called, so they may stay unset.
 */
#include "menubar/presence/AppPresence.h"

#include "calendar/menus/ShortcutRegistry.h"
#include "calendar/shell/SheetHost.h"
#include "kits/feedback/FeedbackMenu.h"
#include "kits/update/RKUpdateExperience.h"
#include "menubar/presence/FirstResponder.h"
#include "menubar/presence/PersonGate.h"
#include "platform/Activation.h"
#include "platform/AppBundle.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/SystemLog.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

namespace tessel::menubar {

namespace {
constexpr const char *presencePerformCloseProperty = "tesselPerformClose";

// Posted by launch(): build the menu bar.
QEvent::Type presenceMenuEvent()
{
    // Registered on first use and then kept, so launch and customEvent work with the same number.
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}
} // namespace

AppPresence &AppPresence::shared()
{
    static AppPresence presence;
    return presence;
}

std::unique_ptr<AppPresence> AppPresence::makeForTesting()
{
    return std::unique_ptr<AppPresence>(new AppPresence);
}

AppPresence::~AppPresence()
{
    // The shared instance is a static and can outlive the application object, so that is checked
    // before the filter is taken off.
    if (m_watching && QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(this);
    // The bar is created without a parent, so it has to be deleted here.
    delete m_mainMenu;
}

Defaults &AppPresence::store()
{
    // When the variable names a suite, the presence keys are read and written there; unset or
    // empty, it leaves the standard defaults in use.
    const QString suite = qEnvironmentVariable("NIMBREL_CAPTURE_DEFAULTS_SUITE");
    return suite.isEmpty() ? Defaults::standard() : Defaults::suite(suite);
}

AppPresence::AppPresence()
{
    const QString display = AppBundle::displayName();
    appName = display.isEmpty() ? QStringLiteral("App") : display;
    m_launchedAt = Clock::now().toUTC();
    Defaults &defaults = store();
    const auto resolved =
        PresenceRules::resolve(defaults.intValue(QString::fromLatin1(PresenceRules::key)),
                               defaults.boolOr(QString::fromLatin1(PresenceRules::migratedKey), false));
    m_choice = resolved.choice;
    // The choice is stored as 0 together with the marker, so the next start passes true for
    // migratedKey to resolve.
    if (resolved.writeMarker) {
        defaults.setValue(QString::fromLatin1(PresenceRules::key), 0);
        defaults.setValue(QString::fromLatin1(PresenceRules::migratedKey), true);
    }
}

void AppPresence::launch()
{
    applyPolicy();
    // Building the menu bar loads the style's icons and image plugins, which the tray icon does not
    // need: it is built on the loop's next turn, after the work already waiting there (the rest of the
    // launch), or at once when asked for sooner.
    m_menuWanted = true;
    QCoreApplication::postEvent(this, new QEvent(presenceMenuEvent()), Qt::LowEventPriority);
    // A second launch does not install the filter again. It sits on the application object and so
    // sees the events of other objects, the menu bar and the windows among them.
    if (!m_watching && QCoreApplication::instance()) {
        m_watching = true;
        QCoreApplication::instance()->installEventFilter(this);
    }
}

bool AppPresence::eventFilter(QObject *watched, QEvent *event)
{
    // Only a claimed key sent to the menu bar is swallowed; everything else returns false and goes
    // on to its receiver.
    switch (event->type()) {
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress:
        // While the menu bar holds the keyboard, a claimed item's key matches both its claim and the
        // item itself (through the focused bar), and Qt fires neither: the bar takes such keys itself.
        if (m_mainMenu && watched == m_mainMenu.data()) {
            const auto *key = static_cast<QKeyEvent *>(event);
            if (QAction *action = claimedAction(QKeySequence(key->keyCombination()))) {
                event->accept();
                // ShortcutOverride is only accepted, which makes Qt deliver the key as a KeyPress,
                // and the action runs there, once. A disabled action does not run, but its key is
                // still consumed.
                if (event->type() == QEvent::KeyPress && action->isEnabled()) action->trigger();
                return true;
            }
        }
        break;
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::Close:
    case QEvent::WindowStateChange:
    case QEvent::WindowActivate:
        // Showing or hiding a child widget cannot change the window count. Menus and popups pass
        // this test too, and countsAsWindow sorts them out later.
        if (watched->isWidgetType() && static_cast<QWidget *>(watched)->isWindow()) windowsChanged();
        break;
    default:
        break;
    }
    return false;
}

void AppPresence::customEvent(QEvent *event)
{
    if (event->type() == presenceMenuEvent()) buildWantedMainMenu();
}

void AppPresence::didFinishLaunching()
{
    if (setStatusItemVisible) setStatusItemVisible(PresenceChoices::showsMenuBar(m_choice));
    Defaults &defaults = store();
    // Read before the next line overwrites it: the old value tells a first run from a later one.
    const bool launchedBefore = defaults.boolOr(QString::fromLatin1(PresenceRules::hasLaunchedKey), false);
    defaults.setValue(QString::fromLatin1(PresenceRules::hasLaunchedKey), true);
    if (!launchedBefore && !openWindowOnFirstRun) return;
    // Should the callback run after this object is gone, the pointer is null and nothing happens.
    QPointer<AppPresence> self(this);
    PersonGate::whenPersonOpened([self] {
        if (self && self->openMainWindow) self->openMainWindow();
    });
}

void AppPresence::reopen(std::optional<bool> person)
{
    // Age of this object in seconds, with the fraction kept: 2500 ms gives 2.5.
    const double age = m_launchedAt.msecsTo(Clock::now().toUTC()) / 1000.0;
    // An answer from the caller wins; without one the gate's function is asked, and if none is set
    // the person counts as not active.
    const bool active = person.value_or(PersonGate::isActive() ? PersonGate::isActive()() : false);
    if (!PresenceRules::acceptsReopen(age, active)) {
        SystemLog::write(QStringLiteral("AppPresence: reopen ignored inside the %1s login race")
                             .arg(PresenceRules::loginRaceSeconds, 0, 'f', 0));
        return;
    }
    QPointer<AppPresence> self(this);
    PersonGate::whenPersonOpened(
        active,
        [self] {
            if (!self) return;
            // The window opens first so that applyPolicy can count it, and activation comes last,
            // under the policy just set.
            if (self->openMainWindow) self->openMainWindow();
            self->applyPolicy();
            self->activateApp();
        },
        [] { SystemLog::write(QStringLiteral("AppPresence: background reopen, no window")); });
}

void AppPresence::set(PresenceChoice choice)
{
    // Picking the entry already chosen stores nothing and emits nothing.
    if (choice == m_choice) return;
    // Set before applyPolicy, which reads the member. The signals come last, when the store, the
    // policy and the status item already follow the new choice.
    m_choice = choice;
    store().setValue(QString::fromLatin1(PresenceRules::key), int(choice));
    applyPolicy();
    if (setStatusItemVisible) setStatusItemVisible(PresenceChoices::showsMenuBar(choice));
    emit choiceChanged();
    emit appPresenceChanged();
}

void AppPresence::applyPolicy()
{
    // Hiding the application, secure keyboard entry and window restoration have no Linux form.
    const auto wanted = PresenceRules::wantsRegular(m_choice, visibleWindowCount())
                            ? Activation::Policy::regular
                            : Activation::Policy::accessory;
    Activation &activation = Activation::shared();
    // A prohibited policy is left alone whatever the choice says, and a policy already in force is
    // not set again, since window events lead here often.
    if (activation.policy() == Activation::Policy::prohibited || activation.policy() == wanted) return;
    activation.setPolicy(wanted);
}

bool AppPresence::countsAsWindow(const QWidget *widget)
{
    if (!widget || !widget->isWindow()) return false;
    // A minimized window is still visible to Qt; a closed one is not, whatever its last state.
    if (!widget->isVisible()) return false;
    // The type is compared as a whole, so popups, tool tips, tool windows and splash screens do
    // not count.
    const Qt::WindowType type = widget->windowType();
    if (type != Qt::Window && type != Qt::Dialog) return false;
    // A frameless window does not count either, even when its type is Qt::Window or Qt::Dialog.
    return !widget->windowFlags().testFlag(Qt::FramelessWindowHint);
}

int AppPresence::visibleWindowCount() const
{
    // Top-level widgets exist only under a QApplication; with a plain core application, or none,
    // the count is 0.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) return 0;
    int count = 0;
    for (const QWidget *widget : QApplication::topLevelWidgets())
        if (countsAsWindow(widget)) ++count;
    return count;
}

void AppPresence::windowsChanged()
{
    // After the current event, when a closing window has gone.
    if (m_policyQueued) return;
    // Further events before the timer fires find this set and queue nothing: the Close and Hide of
    // one closing window lead to one check.
    m_policyQueued = true;
    // With this object as the timer's context, the call is dropped if the object is destroyed
    // first.
    QTimer::singleShot(0, this, [this] {
        // Cleared before applyPolicy, so that a window event caused by the new policy can queue
        // another check.
        m_policyQueued = false;
        applyPolicy();
    });
}

void AppPresence::quitApp()
{
    // Leaves the main loop at once: Qt's quit() first asks every window to close and gives up when
    // one only hides (the main window does), which would keep the application running.
    QCoreApplication::exit(0);
}

void AppPresence::activateApp()
{
    Activation::shared().activateApp(true);
}

void AppPresence::showWindowNow()
{
    if (openMainWindow) openMainWindow();
    applyPolicy();
    activateApp();
}

QMenuBar *AppPresence::mainMenu()
{
    // A caller ahead of the posted event gets the bar built on the spot. Before launch has asked
    // for a menu nothing is built here, and the result can be null.
    buildWantedMainMenu();
    return m_mainMenu;
}

void AppPresence::buildWantedMainMenu()
{
    // Whichever comes first, the posted event or mainMenu(), builds the bar; the other finds it
    // filled and leaves it alone.
    if (m_menuWanted && (!m_mainMenu || m_mainMenu->actions().isEmpty())) installMainMenu();
}

void AppPresence::installMainMenu()
{
    // A rebuild empties and refills the same bar, so a pointer handed out by mainMenu() stays
    // valid.
    if (!m_mainMenu) m_mainMenu = new QMenuBar;
    m_mainMenu->clear();

    QMenu *app = m_mainMenu->addMenu(appName);
    app->addAction(QStringLiteral("About ") + appName, this, [this] {
        QMessageBox::about(QApplication::activeWindow(), QStringLiteral("About ") + appName,
                           appName + QStringLiteral(" ") + AppBundle::versionLabel());
    });
    app->addSeparator();
    QAction *settings =
        app->addAction(QStringLiteral("Settings\u2026"), this, &AppPresence::openSettingsAction);
    settings->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    app->addMenu(showInMenu(app));
    app->addSeparator();
    QAction *quit = app->addAction(QStringLiteral("Quit ") + appName, this, &AppPresence::quitApp);
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));

    QMenu *edit = m_mainMenu->addMenu(QStringLiteral("Edit"));
    // The edit items act on the widget being typed in, never on the menu bar itself.
    if (!m_responder) m_responder = new FirstResponder(this);
    // A row with a null title becomes a separator; in the others, slot is the name handed to
    // FirstResponder::send when the item is triggered.
    struct EditItem
    {
        const char *title;
        const char *slot;
        QKeySequence keys;
    };
    const EditItem editItems[] = {
        {"Undo", "undo", QKeySequence(Qt::CTRL | Qt::Key_Z)},
        {"Redo", "redo", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)},
        {nullptr, nullptr, {}},
        {"Cut", "cut", QKeySequence(Qt::CTRL | Qt::Key_X)},
        {"Copy", "copy", QKeySequence(Qt::CTRL | Qt::Key_C)},
        {"Paste", "paste", QKeySequence(Qt::CTRL | Qt::Key_V)},
        {"Select All", "selectAll", QKeySequence(Qt::CTRL | Qt::Key_A)},
    };
    for (const EditItem &item : editItems) {
        if (!item.title) {
            edit->addSeparator();
            continue;
        }
        // The lambda keeps this pointer and not the row: editItems ends with this method, while
        // the string literal lives on.
        const char *slot = item.slot;
        QAction *action = edit->addAction(QString::fromLatin1(item.title), this,
                                          [responder = m_responder, slot] { responder->send(slot); });
        action->setShortcut(item.keys);
    }

    QMenu *window = m_mainMenu->addMenu(QStringLiteral("Window"));
    QAction *minimize = window->addAction(QStringLiteral("Minimize"), this, [] {
        // There may be no active window, and the item then does nothing.
        if (QWidget *w = QApplication::activeWindow()) w->showMinimized();
    });
    minimize->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
    window->addAction(QStringLiteral("Zoom"), this, [] {
        if (QWidget *w = QApplication::activeWindow())
            w->isMaximized() ? w->showNormal() : w->showMaximized();
    });
    QAction *close = window->addAction(QStringLiteral("Close"), this, [] {
        QWidget *w = QApplication::activeWindow();
        if (!w) return;
        // A window showing a sheet puts the sheet away first.
        if (calendar::SheetHost *host = calendar::SheetHost::of(w); host && host->dismissTop()) return;
        w->close();
    });
    close->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
    close->setProperty(presencePerformCloseProperty, true);
    window->addSeparator();
    window->addAction(openWindowMenuItem(window));
    // The menu is rebuilt from nothing, so the feedback item joins it on every build.
    QMenu *help = m_mainMenu->addMenu(QStringLiteral("Help"));
    help->addAction(FeedbackMenu::item(help));
    // The update kit puts its items back into the rebuilt application menu.
    RKUpdateExperience::ensureMenu();
    // The actions are new after a rebuild, so the keys claimed for the old ones are claimed again
    // for the same window.
    if (m_keysWindow) claimMenuKeys(m_keysWindow);
}

void AppPresence::claimMenuKeys(QWidget *window)
{
    // The bar has to exist already: without it the window is not remembered either, and
    // installMainMenu has nothing to claim for.
    if (!window || !m_mainMenu) return;
    m_keysWindow = window;
    calendar::ShortcutRegistry &registry = calendar::ShortcutRegistry::of(window);
    // Released first, so that a repeated call starts over instead of adding to the window's
    // earlier claims.
    registry.release(window);
    QList<QMenu *> menus;
    for (QAction *top : m_mainMenu->actions())
        if (top->menu()) menus.append(top->menu());
    // Submenus join the end of the list as they are met, so items at any depth are reached, such
    // as those under Show In.
    while (!menus.isEmpty()) {
        QMenu *menu = menus.takeFirst();
        for (QAction *action : menu->actions()) {
            if (action->menu()) menus.append(action->menu());
            if (action->shortcut().isEmpty() || calendar::ShortcutRegistry::reserved(action->shortcut()))
                continue;
            registry.claim(action, window);
        }
    }
}

QAction *AppPresence::claimedAction(const QKeySequence &keys) const
{
    // An empty sequence is turned away because it would equal the shortcut of an item that has
    // none.
    if (!m_mainMenu || keys.isEmpty()) return nullptr;
    QList<QMenu *> menus;
    for (QAction *top : m_mainMenu->actions())
        if (top->menu()) menus.append(top->menu());
    while (!menus.isEmpty()) {
        for (QAction *action : menus.takeFirst()->actions()) {
            if (action->menu()) menus.append(action->menu());
            // A claimed item keeps its key only inside its menu.
            if (action->shortcut() == keys && action->shortcutContext() == Qt::WidgetShortcut) return action;
        }
    }
    return nullptr;
}

QMenu *AppPresence::showInMenu(QWidget *parent)
{
    auto *menu = new QMenu(QStringLiteral("Show In"), parent);
    // An action group is exclusive by default, so checking one choice unchecks the one before.
    auto *group = new QActionGroup(menu);
    for (PresenceChoice choice : PresenceChoices::all) {
        QAction *action = menu->addAction(PresenceChoices::title(choice));
        action->setCheckable(true);
        action->setData(int(choice));
        action->setChecked(choice == m_choice);
        group->addAction(action);
        // Connected to triggered and not toggled: setChecked in menuNeedsUpdate does not emit
        // triggered, so bringing the marks up to date never calls pick.
        connect(action, &QAction::triggered, this, [this, tag = int(choice)] { pick(tag); });
    }
    // The choice can change by other ways than this menu, so the marks are set anew each time it
    // is about to open.
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { menuNeedsUpdate(menu); });
    return menu;
}

QAction *AppPresence::openWindowMenuItem(QObject *parent)
{
    // Each call makes a new action, owned by the given parent.
    auto *action = new QAction(QStringLiteral("Open ") + appName, parent);
    connect(action, &QAction::triggered, this, &AppPresence::openWindowAction);
    return action;
}

void AppPresence::pick(int tag)
{
    // A number that fromTag maps to no choice leaves the current one in place.
    if (const auto choice = PresenceChoices::fromTag(tag)) set(*choice);
}

void AppPresence::openWindowAction()
{
    if (openMainWindow) openMainWindow();
    applyPolicy();
    activateApp();
}

void AppPresence::openSettingsAction()
{
    // Unlike openWindowAction, this does not call applyPolicy itself; a window that opens here
    // gets there through the event filter and windowsChanged.
    if (openSettings) openSettings();
    activateApp();
}

void AppPresence::menuNeedsUpdate(QMenu *menu) const
{
    // showInMenu stores the choice's number as data; items without data, such as separators, are
    // passed over.
    for (QAction *action : menu->actions())
        if (action->data().isValid()) action->setChecked(action->data().toInt() == int(m_choice));
}

} // namespace tessel::menubar
