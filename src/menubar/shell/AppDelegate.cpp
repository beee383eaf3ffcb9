#include "menubar/shell/AppDelegate.h"

#include "calendar/grids/MonthGrid.h"
#include "calendar/home/HomeView.h"
#include "calendar/invites/ReconnectReturn.h"
#include "calendar/shell/SheetHost.h"
#include "calendar/shell/TesselCalendarMenu.h"
#include "calendar/shell/TesselCalendarPrefs.h"
#include "kits/account/KestranoPro.h"
#include "kits/diagnostics/Diag.h"
#include "kits/diagnostics/DiagCenter.h"
#include "kits/diagnostics/Stats.h"
#include "kits/feedback/TesselCalendarFeedback.h"
#include "kits/update/RKUpdate.h"
#include "kits/update/RKUpdateExperience.h"
#include "menubar/alerts/AlertController.h"
#include "menubar/clock/ClockHandoff.h"
#include "menubar/clock/MenuBarClock.h"
#include "menubar/clock/NotifierStatusButton.h"
#include "menubar/feed/CalendarFeed.h"
#include "menubar/kit/JoinOpener.h"
#include "menubar/kit/Theme.h"
#include "menubar/panel/PanelActions.h"
#include "menubar/panel/PanelView.h"
#include "menubar/presence/AppPresence.h"
#include "menubar/presence/AppState.h"
#include "menubar/presence/LoginItemGate.h"
#include "menubar/presence/PresenceRules.h"
#include "menubar/quickentry/QuickEntryHotkey.h"
#include "menubar/settings/SettingsSaveNotice.h"
#include "menubar/settings/SettingsWindow.h"
#include "menubar/shell/DiagConfig.h"
#include "menubar/shell/Entry.h"
#include "menubar/shell/FeatureBox.h"
#include "menubar/shell/LiveWorkWatch.h"
#include "menubar/shell/MainWindow.h"
#include "menubar/shell/PanelPlacement.h"
#include "menubar/shell/PanelWindow.h"
#include "menubar/shell/RKWindowCommands.h"
#include "platform/Activation.h"
#include "platform/AppInfo.h"
#include "platform/CallLog.h"
#include "platform/Clock.h"
#include "platform/Compositor.h"
#include "platform/Defaults.h"
#include "platform/DockedTrayIcon.h"
#include "platform/Keychain.h"
#include "platform/NotificationCenter.h"
#include "platform/ProcessEnd.h"
#include "platform/SignalPipe.h"
#include "platform/StatusNotifierItem.h"
#include "platform/UrlHandoff.h"
#include "platform/WindowHints.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSystemTrayIcon>

#include <atomic>
#include <utility>

namespace tessel::menubar {

namespace {

// The desktop notification of a notice; a later notice replaces one not shown yet.
constexpr const char *noticeIdentifier = "tessel.notice";

AppDelegate *&delegateCurrent()
{
    static AppDelegate *delegate = nullptr;
    return delegate;
}

} // namespace

AppDelegate::AppDelegate() : m_demo(demoRequested(Entry::args(), qgetenv("TC_DEMO")))
{
    delegateCurrent() = this;
    browserCallback = [](const QUrl &url) { return KestranoPro::takeBrowserCallback(url); };
    reconnectCallback = [](const QUrl &url) { return calendar::ReconnectReturn::offer(url); };
    pointer = [] { return QCursor::pos(); };
}

AppDelegate::~AppDelegate()
{
    if (delegateCurrent() == this) delegateCurrent() = nullptr;
    QObject::disconnect(m_defaultsObserver);
    delete m_panel;
    delete m_window;
    delete m_statusItem;
    delete m_notifierItem;
}

AppDelegate *AppDelegate::current()
{
    return delegateCurrent();
}

void AppDelegate::desktopNotice(const QString &title, const QString &text)
{
    qWarning("%s: %s", qPrintable(title), qPrintable(text));
    NotificationRequest request;
    request.identifier = QString::fromLatin1(noticeIdentifier);
    request.fireDate = Clock::now();
    request.content.title = title;
    request.content.body = text;
    if (const std::optional<QString> refused = NotificationCenter::current().add(request))
        qWarning("the notice was not shown: %s", qPrintable(*refused));
}

bool AppDelegate::demoRequested(const QStringList &args, const QByteArray &tcDemo)
{
    return args.contains(QStringLiteral("--demo")) || tcDemo == "1";
}

void AppDelegate::step(int number, const QString &name, const std::function<void()> &work)
{
    CallLog::note(QStringLiteral("launch %1 %2").arg(number, 2, 10, QLatin1Char('0')).arg(name));
    work();
}

void AppDelegate::applicationWillFinishLaunching()
{
    // Closing the last window never quits.
    qApp->setQuitOnLastWindowClosed(applicationShouldTerminateAfterLastWindowClosed());
    // A setting that could not be saved is said in the windows, not only in the system log.
    SettingsSaveNotice::install();
    AppPresence &presence = AppPresence::shared();
    presence.appName = QStringLiteral("Tessel Calendar");
    QPointer<AppDelegate> self(this);
    presence.openMainWindow = [self] {
        if (self) self->showMainWindow();
    };
    presence.openSettings = [] { SettingsWindow::shared().show(std::nullopt); };
    // The panel's gear and "Quit" reach the settings window and the quit sequence through its actions.
    PanelActions::settingsOpener() = [] { SettingsWindow::shared().show(); };
    PanelActions::quitAction() = [] { AppPresence::quitApp(); };
    // A join that could not open its link (in the panel, its rows or an alert) says so: as the tray
    // icon's message in an XEmbed tray, else (a StatusNotifierItem host, whose items carry no messages,
    // or no tray at all) through the desktop's notifications.
    JoinOpener::notice() = [self](const QString &title, const QString &text) {
        if (self && self->m_statusItem && self->m_statusItem->isVisible()) {
            self->trayMessage(title, text);
            return;
        }
        desktopNotice(title, text);
    };
    // A sign-in that ended with a reason (the account service did not answer, the browser did not
    // open) says so the same way: the button it was started from only becomes pressable again.
    connect(&CalendarFeed::shared(), &CalendarFeed::signInFailed, this, [](const QString &reason) {
        JoinOpener::notice()(QString::fromLatin1(signInFailedTitle), reason);
    });
    presence.setStatusItemVisible = [self](bool visible) {
        if (self && self->m_statusItem) self->m_statusItem->setVisible(visible);
        if (self && self->m_notifierItem) self->m_notifierItem->setVisible(visible);
    };
    presence.launch();

    // Quit, also by a signal, runs the quit sequence once.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &AppDelegate::applicationWillTerminate);
    SignalPipe::shared().install();
    connect(&SignalPipe::shared(), &SignalPipe::received, qApp, [] { AppPresence::quitApp(); });
    // A later launch: its reopen (a person unless the autostart entry made it) or its URLs.
    UrlHandoff &handoff = UrlHandoff::shared();
    connect(&handoff, &UrlHandoff::reopenRequested, this,
            [this](bool atLogin) { applicationShouldHandleReopen(!atLogin); });
    connect(&handoff, &UrlHandoff::urlReceived, this, [this](const QUrl &url) { openUrls({url}); });
    // A manual diagnostics send shows its code in the app state and on the About tab.
    DiagConfig::setSupportSink([](const QString &code, bool failed) {
        AppState::shared().setSupportCode(code);
        AppState::shared().setSupportFailed(failed);
    });
    DiagConfig::setShowAbout([] { SettingsWindow::shared().show(SettingsTab::about); });
    // Every diagnostics bundle carries the feed's and the rules engine's state.
    FeatureBox::setSources({
        [] { return CalendarFeed::shared().signIn().signedIn(); },
        [] { return int(CalendarFeed::shared().events().size()); },
        [] { return CalendarFeed::shared().lastSync(); },
        [] { return AlertController::shared().engine().ready(); },
    });
}

void AppDelegate::applicationDidFinishLaunching()
{
    QPointer<AppDelegate> self(this);
    // The display faces are for windows and cards, never the tray icon: they are registered on the next
    // turn of the event loop, once the icon is up. A display font asked for sooner registers them first.
    step(1, QStringLiteral("Theme.registerFonts"), [this] { m_fontsAfterIcon = true; });
    step(2, QStringLiteral("DiagCenter.start"), [] { DiagCenter::shared().start(); });
    step(3, QStringLiteral("Stats.noteSession app.launch"), [] {
        const QDateTime now = Clock::now().toUTC();
        Stats::noteSession(now);
        Stats::record(QStringLiteral("app.launch"), now);
    });
    step(4, QStringLiteral("makeStatusItem"), [this] { makeStatusItem(); });
    step(5, QStringLiteral("AppPresence.didFinishLaunching"),
         [] { AppPresence::shared().didFinishLaunching(); });
    step(6, QStringLiteral("RKWindowCommands.install"), [] { RKWindowCommands::install(); });
    step(7, QStringLiteral("LoginItemGate.readAtLaunchInBackground"),
         [] { LoginItemGate::readAtLaunchInBackground(); });
    step(8, QStringLiteral("LoginDefault.applyOnce"), [] { LoginDefault::applyOnce(); });
    step(9, QStringLiteral("TesselCalendarFeedback.start"), [] {
        TesselCalendarFeedback::start();
        // The token is read on the keychain's worker; the answer comes back on the main thread.
        TesselCalendarFeedback::setAccountToken([](std::function<void(std::optional<QString>)> answer) {
            Keychain::runOnWorker([answer] {
                const std::optional<QString> token = KestranoPro::token();
                QMetaObject::invokeMethod(
                    qApp, [answer, token] { answer(token); }, Qt::QueuedConnection);
            });
        });
    });
    step(10, QStringLiteral("RKUpdate.appKey"),
         [] { RKUpdate::setAppKey(QStringLiteral("tessel-calendar")); });
    step(11, QStringLiteral("RKUpdateExperience.adopt"), [] {
        // The kit reaches the application menu and the calendar window's sheets through these.
        RKUpdateExperience::setMainMenuProvider([] { return AppPresence::shared().mainMenu(); });
        RKUpdateExperience::setSheetTest([](const QWidget *window) {
            const calendar::SheetHost *host = calendar::SheetHost::of(window);
            return host && host->count() > 0;
        });
        RKUpdateExperience::adopt(
            QStringLiteral("Tessel Calendar"), std::nullopt, Theme::color(0xC9A468),
            [] { return AlertController::shared().current().has_value(); }, true);
    });
    step(12, QStringLiteral("RKUpdate.start"), [self] {
        // Open sheets and modal dialogs hold an unattended install; the person's own install ends
        // the sheets first.
        LiveWorkWatch::shared();
        RKUpdate::setMustNotInstallNow([] { return LiveWorkWatch::openCount() > 0; });
        RKUpdate::setEndSheets([] { LiveWorkWatch::endSheets(); });
        // A quit for an update that did not end the process: the kit ends it after the quit sequence.
        RKUpdate::setOnWillTerminate([self] {
            if (self) self->applicationWillTerminate();
        });
        RKUpdate::start();
    });
    step(13, QStringLiteral("TesselCalendarMenu.importFantasticalAtLaunch"), [] {
        calendar::HomeView::install();
        calendar::MonthGrid::install();
        calendar::TesselCalendarMenu::importFantasticalAtLaunch();
        calendar::TesselCalendarPrefs::writeReadout();
    });
    step(14, QStringLiteral("CalendarFeed.start"), [this] {
        CalendarFeed::shared().setDemo(m_demo);
        if (m_demo) AlertController::shared().silent = true;
        CalendarFeed::shared().start();
    });
    step(15, QStringLiteral("AlertController.start"), [] { AlertController::shared().start(); });
    step(16, QStringLiteral("AppState.onMenuTextChange"), [self] {
        AppState::shared().onMenuTextChange = [self] {
            if (self) self->refreshTitle();
        };
    });
    step(17, QStringLiteral("titleTimer"), [this] {
        m_titleTimer.setInterval(titleIntervalMs);
        connect(&m_titleTimer, &QTimer::timeout, this, [] {
            if (AppDelegate *delegate = current()) delegate->refreshTitle();
            FeatureBox::refresh();
        });
        m_titleTimer.start();
    });
    step(18, QStringLiteral("MenuBarClock.render FeatureBox.refresh"), [this] {
        refreshTitle();
        FeatureBox::refresh();
    });
    step(19, QStringLiteral("QuickEntryHotkey.apply"), [] { QuickEntryHotkey::shared().apply(); });
    step(20, QStringLiteral("defaultsObserver"), [this] {
        m_defaultsObserver = connect(
            &Defaults::standard(), &Defaults::changed, this, [] { QuickEntryHotkey::shared().apply(); },
            Qt::QueuedConnection);
    });
    step(21, QStringLiteral("TesselCalendarPrefs.refreshWeather"), [] {
        calendar::TesselCalendarPrefs::refreshWeather(false,
                                                      [] { calendar::TesselCalendarPrefs::writeReadout(); });
    });
    step(22, QStringLiteral("weatherTimer"), [this] {
        m_weatherTimer.setInterval(weatherIntervalMs);
        connect(&m_weatherTimer, &QTimer::timeout, this,
                [] { calendar::TesselCalendarPrefs::refreshWeather(false); });
        m_weatherTimer.start();
    });

    // A sign-in URL given to this first launch is handled now that everything runs.
    const QList<QUrl> urls = UrlHandoff::urlsIn(Entry::args(), AppInfo::urlSchemes());
    if (!urls.isEmpty())
        QTimer::singleShot(0, this, [self, urls] {
            if (self) self->openUrls(urls);
        });
}

bool AppDelegate::applicationShouldHandleReopen(std::optional<bool> person)
{
    AppPresence::shared().reopen(person);
    return true;
}

void AppDelegate::openUrls(const QList<QUrl> &urls)
{
    // The account kit sees each address first; one it declines may be a reconnect page's return.
    for (const QUrl &url : urls) {
        using Return = KestranoBrowserSignIn::Return;
        const Return taken = browserCallback ? browserCallback(url) : Return::notOurs;
        switch (taken) {
        case Return::codeTaken:
            Diag::note(QStringLiteral("sign-in: the browser handed the code back"));
            break;
        case Return::serviceRefused:
            Diag::note(QStringLiteral("sign-in: the browser came back with the service's refusal"));
            break;
        case Return::nothingPending:
        case Return::otherAttempt:
            Diag::note(
                QStringLiteral("sign-in: a sign-in return that matches no waiting sign-in was ignored"));
            break;
        case Return::incomplete:
            Diag::note(QStringLiteral("sign-in: a sign-in return without a code was ignored"));
            break;
        case Return::notOurs:
            if (reconnectCallback && reconnectCallback(url))
                Diag::note(QStringLiteral("reconnect: the browser handed the page back"));
            break;
        }
    }
}

void AppDelegate::handBackClock()
{
    // The tray clock gives the clock up so the maker's other tray application shows its own.
    CallLog::note(QStringLiteral("ClockHandoff.publish owner=false force=true"));
    ClockHandoff::handBack();
}

void AppDelegate::applicationWillTerminate()
{
    if (m_terminated) return;
    m_terminated = true;
    // The workers' long work stops at its next step from here on, while the rest of the quit runs.
    ProcessEnd::beginStopping();
    // A keyring prompt the program opened goes with it, rather than holding the keyboard and pointer
    // for nobody.
    Keychain::dismissPromptAtQuit();
    handBackClock();
    RKUpdate::installPendingOnQuitIfAny();
}

void AppDelegate::refreshTitle()
{
    ++m_titleRenders;
    MenuBarClock::shared().render(false, Clock::now());
}

void AppDelegate::trayMessage(const QString &title, const QString &text)
{
    // The balloon stands at the icon, where the panel opens: one that comes while the panel is open waits
    // until it closes, rather than covering its top.
    if (m_panel && m_panel->isVisible()) {
        m_heldMessage = {title, text};
        return;
    }
    if (m_statusItem) m_statusItem->showMessage(title, text, QSystemTrayIcon::Warning, trayMessageMs);
}

QMenu *AppDelegate::makeStatusMenu()
{
    auto *menu = new QMenu;
    menu->addAction(QStringLiteral("Open Tessel Calendar"), this,
                    [] { AppPresence::shared().showWindowNow(); });
    menu->addAction(QStringLiteral("Settings\u2026"), this,
                    [] { AppPresence::shared().openSettingsAction(); });
    menu->addMenu(AppPresence::shared().showInMenu(menu));
    menu->addSeparator();
    menu->addAction(QStringLiteral("Quit Tessel Calendar"), this, [] { AppPresence::quitApp(); });
    return menu;
}

void AppDelegate::makeStatusItem()
{
    // Whether a StatusNotifierWatcher runs is asked on a worker from the start of the launch: the item
    // comes with the answer, and the launch goes on meanwhile instead of waiting for the bus.
    QPointer<AppDelegate> self(this);
    StatusNotifierItem::whenWatcherKnown(this, [self](bool watcher) {
        if (self) self->placeStatusItem(watcher);
    });
}

void AppDelegate::placeStatusItem(bool watcher)
{
    if (m_statusItem || m_notifierItem) return;
    if (std::exchange(m_fontsAfterIcon, false)) QTimer::singleShot(0, this, [] { Theme::registerFonts(); });
    // The presence may have decided before the item was there.
    const bool visible = PresenceChoices::showsMenuBar(AppPresence::shared().choice());
    // Where a StatusNotifierWatcher runs, the item is ours on the bus (hosts that show labels show
    // the clock's text); else Qt's tray icon in the XEmbed tray.
    if (watcher) {
        auto *notifier =
            new StatusNotifierItem(QStringLiteral("tessel-calendar"), QStringLiteral("Tessel Calendar"));
        if (notifier->publish()) {
            QMenu *menu = makeStatusMenu();
            connect(notifier, &StatusNotifierItem::activated, this, [this] { togglePanel(); });
            connect(notifier, &StatusNotifierItem::contextMenuRequested, menu,
                    [menu](const QPoint &at) { menu->popup(at); });
            connect(notifier, &QObject::destroyed, menu, &QObject::deleteLater);
            MenuBarClock::shared().attach(new NotifierStatusButton(notifier));
            notifier->setVisible(visible);
            m_notifierItem = notifier;
            emit statusItemPlaced();
            return;
        }
        delete notifier;
    }
    // The icon stays in its tray when that tray announces itself again, so a click just after it
    // docks reaches it.
    DockedTrayIcon::install();
    auto *item = new QSystemTrayIcon;
    connect(item, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger) togglePanel();
    });
    // The clock draws the icon from now on (at once, so the icon is never empty).
    MenuBarClock::shared().attach(item);
    // Shown now unless the presence is Dock only.
    item->setVisible(visible);
    // The icon's window and its dock request go to the X server now: the tray host docks it while
    // the rest of the launch runs, instead of after it. The menu is not needed before a click.
    WindowHints::sendQueued();
    QMenu *menu = makeStatusMenu();
    item->setContextMenu(menu);
    connect(item, &QObject::destroyed, menu, &QObject::deleteLater);
    m_statusItem = item;
    emit statusItemPlaced();
}

QWidget *AppDelegate::makePanel()
{
    auto *panel = new PanelWindow(Compositor::running());
    QPointer<AppDelegate> self(this);
    panel->onHide = [self] {
        if (!self) return;
        self->m_clickMonitor = false;
        // Closed by a press on the tray icon itself: the activation that press brings must not
        // open the panel again.
        // A D-Bus item's place is not known: its click comes as an activation just after the press.
        const bool onIcon = (self->m_statusItem && self->m_statusItem->geometry().contains(QCursor::pos())) ||
                            self->m_notifierItem;
        if (onIcon)
            self->m_panelClosedAt.start();
        else
            self->m_panelClosedAt.invalidate();
        // A message held while the panel was open shows now that it is gone.
        if (self->m_heldMessage)
            QMetaObject::invokeMethod(
                self,
                [self] {
                    if (!self || !self->m_heldMessage) return;
                    const auto [title, text] = *std::exchange(self->m_heldMessage, std::nullopt);
                    self->trayMessage(title, text);
                },
                Qt::QueuedConnection);
    };
    panel->onViewResized = [self] {
        if (self && self->m_panel && self->m_panel->isVisible()) self->placePanel();
    };
    return panel;
}

void AppDelegate::togglePanel()
{
    if (m_panel && m_panel->isVisible()) {
        closePanel();
        return;
    }
    // A press on the tray icon closed the panel a moment ago: that click only closes it.
    if (m_panelClosedAt.isValid() && m_panelClosedAt.elapsed() < reopenGuardMs) {
        m_panelClosedAt.invalidate();
        return;
    }
    Stats::record(QStringLiteral("panel.open"));
    // A balloon still at the icon goes (an empty message takes it down): the panel opens where it stands,
    // and says the account's state itself.
    if (m_statusItem) m_statusItem->showMessage(QString(), QString());
    if (!m_panel) m_panel = static_cast<PanelWindow *>(makePanel());
    QPointer<AppDelegate> self(this);
    m_panelView = new PanelView(CalendarFeed::shared(), AppState::shared(), [self] {
        if (self) self->closePanel();
    });
    // The last opening's view leaves the window now, before anything is measured.
    m_panel->setView(m_panelView);
    // Without tray geometry the panel opens at the pointer and stays there while its height changes
    // under the person's clicks.
    m_panelPointer = pointer();
    placePanel();
    m_panel->show();
    // The panel takes the keyboard: Tab walks its controls, arrows move the day, Return joins.
    Activation::shared().activateWindow(m_panel);
    m_panelView->setFocus(Qt::PopupFocusReason);
    m_clickMonitor = true;
    emit panelShown();
}

void AppDelegate::placePanel()
{
    if (!m_panel) return;
    std::optional<QRect> icon;
    if (m_statusItem) {
        const QRect geometry = m_statusItem->geometry();
        if (geometry.isValid() && !geometry.isEmpty()) icon = geometry;
    }
    const QPoint at = icon ? icon->center() : m_panelPointer;
    QScreen *screen = QGuiApplication::screenAt(at);
    if (!screen) screen = QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(at, QSize(0, 0));
    // The shadow lies outside the panel's own rectangle, which alone is fitted and placed.
    const int shadow = m_panel->shadow();
    const QSize capped = PanelPlacement::fit(QSize(PanelView::panelWidth, available.height()), icon,
                                             available, m_panelPointer);
    const QSize size = m_panel->panelSize(capped.height());
    const QRect frame(PanelPlacement::place(size, icon, available, m_panelPointer), size);
    m_panel->setGeometry(frame.marginsAdded(QMargins(shadow, shadow, shadow, shadow)));
}

QRect AppDelegate::panelFrame() const
{
    if (!m_panel) return {};
    const int shadow = m_panel->shadow();
    return m_panel->geometry().marginsRemoved(QMargins(shadow, shadow, shadow, shadow));
}

void AppDelegate::closePanel()
{
    if (m_panel && m_panel->isVisible()) m_panel->hide();
    m_clickMonitor = false;
    m_panelClosedAt.invalidate();
}

void AppDelegate::showMainWindow()
{
    if (m_window) {
        if (m_window->isMinimized()) m_window->showNormal();
        m_window->show();
        Activation::shared().activateWindow(m_window);
    } else {
        m_window = new MainWindow;
        if (QMenuBar *bar = AppPresence::shared().mainMenu()) m_window->setMenuBar(bar);
        AppPresence::shared().claimMenuKeys(m_window);
        Stats::record(QStringLiteral("window.open"));
        m_window->show();
        Activation::shared().activateWindow(m_window);
    }
    emit mainWindowShown();
    AppPresence::shared().windowsChanged();
}

} // namespace tessel::menubar
