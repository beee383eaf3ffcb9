#include "menubar/shell/AppDelegate.h"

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
#include "menubar/feed/CalendarFeed.h"
#include "menubar/kit/Theme.h"
#include "menubar/panel/PanelView.h"
#include "menubar/presence/AppPresence.h"
#include "menubar/presence/AppState.h"
#include "menubar/presence/LoginItemGate.h"
#include "menubar/quickentry/QuickEntryHotkey.h"
#include "menubar/settings/SettingsWindow.h"
#include "menubar/shell/DiagConfig.h"
#include "menubar/shell/Entry.h"
#include "menubar/shell/FeatureBox.h"
#include "menubar/shell/MainWindow.h"
#include "menubar/shell/PanelPlacement.h"
#include "menubar/shell/RKWindowCommands.h"
#include "platform/Activation.h"
#include "platform/AppInfo.h"
#include "platform/CallLog.h"
#include "platform/Defaults.h"
#include "platform/Keychain.h"
#include "platform/SignalPipe.h"
#include "platform/UrlHandoff.h"

#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QVBoxLayout>

namespace tessel::menubar {

namespace {
AppDelegate *&delegateCurrent()
{
    static AppDelegate *delegate = nullptr;
    return delegate;
}

// The panel's window: frameless, closed by any click outside it, telling when it hides.
class DelegatePanelWindow : public QWidget
{
public:
    DelegatePanelWindow() : QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint)
    {
        setObjectName(QStringLiteral("TesselPanel"));
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_DeleteOnClose, false);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
    }
    std::function<void()> onHide;

protected:
    void hideEvent(QHideEvent *event) override
    {
        QWidget::hideEvent(event);
        if (onHide) onHide();
    }
};
} // namespace

AppDelegate::AppDelegate() : m_demo(demoRequested(Entry::args(), qgetenv("TC_DEMO")))
{
    delegateCurrent() = this;
    browserCallback = [](const QUrl &url) { return KestranoPro::handleBrowserCallback(url); };
    pointer = [] { return QCursor::pos(); };
}

AppDelegate::~AppDelegate()
{
    if (delegateCurrent() == this) delegateCurrent() = nullptr;
    QObject::disconnect(m_defaultsObserver);
    delete m_panel;
    delete m_window;
    delete m_statusItem;
}

AppDelegate *AppDelegate::current()
{
    return delegateCurrent();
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
    AppPresence &presence = AppPresence::shared();
    presence.appName = QStringLiteral("Tessel Calendar");
    QPointer<AppDelegate> self(this);
    presence.openMainWindow = [self] {
        if (self) self->showMainWindow();
    };
    presence.openSettings = [] { SettingsWindow::shared().show(std::nullopt); };
    presence.setStatusItemVisible = [self](bool visible) {
        if (self && self->m_statusItem) self->m_statusItem->setVisible(visible);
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
    step(1, QStringLiteral("Theme.registerFonts"), [] { Theme::registerFonts(); });
    step(2, QStringLiteral("DiagCenter.start"), [] { DiagCenter::shared().start(); });
    step(3, QStringLiteral("Stats.noteSession app.launch"), [] {
        const QDateTime now = QDateTime::currentDateTimeUtc();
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
        RKUpdateExperience::adopt(
            QStringLiteral("Tessel Calendar"), std::nullopt, Theme::color(0xC9A468),
            [] { return AlertController::shared().current().has_value(); }, true);
    });
    step(12, QStringLiteral("RKUpdate.start"), [] { RKUpdate::start(); });
    step(13, QStringLiteral("TesselCalendarMenu.importFantasticalAtLaunch"), [] {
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
    for (const QUrl &url : urls)
        if (browserCallback && browserCallback(url))
            Diag::note(QStringLiteral("sign-in: the browser handed the code back"));
}

void AppDelegate::handBackClock()
{
    // The tray clock gives the clock up so the maker's other tray application shows its own.
    CallLog::note(QStringLiteral("ClockHandoff.publish owner=false force=true"));
    ClockHandoff::publish(false, true);
}

void AppDelegate::applicationWillTerminate()
{
    if (m_terminated) return;
    m_terminated = true;
    handBackClock();
    RKUpdate::installPendingOnQuitIfAny();
}

void AppDelegate::refreshTitle()
{
    ++m_titleRenders;
    MenuBarClock::shared().render(false, QDateTime::currentDateTime());
}

void AppDelegate::makeStatusItem()
{
    auto *item = new QSystemTrayIcon;
    connect(item, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger) togglePanel();
    });
    auto *menu = new QMenu;
    menu->addAction(QStringLiteral("Open Tessel Calendar"), this,
                    [] { AppPresence::shared().showWindowNow(); });
    menu->addAction(QStringLiteral("Settings\u2026"), this,
                    [] { AppPresence::shared().openSettingsAction(); });
    menu->addMenu(AppPresence::shared().showInMenu(menu));
    menu->addSeparator();
    menu->addAction(QStringLiteral("Quit Tessel Calendar"), this, [] { AppPresence::quitApp(); });
    item->setContextMenu(menu);
    connect(item, &QObject::destroyed, menu, &QObject::deleteLater);
    // The clock draws the icon from now on (at once, so the icon is never empty).
    MenuBarClock::shared().attach(item);
    // Shown now; the presence hides it again for Dock only.
    item->show();
    m_statusItem = item;
}

QWidget *AppDelegate::makePanel()
{
    auto *panel = new DelegatePanelWindow;
    QPointer<AppDelegate> self(this);
    panel->onHide = [self] {
        if (!self) return;
        self->m_clickMonitor = false;
        // Closed by a press on the tray icon itself: the activation that press brings must not
        // open the panel again.
        const bool onIcon = self->m_statusItem && self->m_statusItem->geometry().contains(QCursor::pos());
        if (onIcon)
            self->m_panelClosedAt.start();
        else
            self->m_panelClosedAt.invalidate();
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
    if (!m_panel) m_panel = makePanel();
    if (m_panelView) m_panelView->deleteLater();
    QPointer<AppDelegate> self(this);
    m_panelView = new PanelView(
        CalendarFeed::shared(), AppState::shared(),
        [self] {
            if (self) self->closePanel();
        },
        m_panel);
    m_panel->layout()->addWidget(m_panelView);
    m_panel->adjustSize();
    const QSize size = m_panel->sizeHint();

    std::optional<QRect> icon;
    if (m_statusItem) {
        const QRect geometry = m_statusItem->geometry();
        if (geometry.isValid() && !geometry.isEmpty()) icon = geometry;
    }
    const QPoint at = icon ? icon->center() : pointer();
    QScreen *screen = QGuiApplication::screenAt(at);
    if (!screen) screen = QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(at, QSize(0, 0));
    m_panel->setGeometry(QRect(PanelPlacement::place(size, icon, available, pointer()), size));
    m_panel->show();
    m_clickMonitor = true;
    emit panelShown();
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
        Stats::record(QStringLiteral("window.open"));
        m_window->show();
        Activation::shared().activateWindow(m_window);
    }
    emit mainWindowShown();
    AppPresence::shared().windowsChanged();
}

} // namespace tessel::menubar
