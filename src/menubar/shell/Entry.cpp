#include "menubar/shell/Entry.h"

#include "calendar/store/EventIndex.h"
#include "calendar/store/EventStore.h"
#include "calendar/store/MoveMarker.h"
#include "engine/AlertEngine.h"
#include "kits/diagnostics/Diag.h"
#include "kits/diagnostics/DiagCenter.h"
#include "menubar/alerts/AlertLinks.h"
#include "menubar/clock/BarFont.h"
#include "menubar/clock/MenuBarClock.h"
#include "menubar/feed/AccountDoor.h"
#include "menubar/presence/LoginItemGate.h"
#include "menubar/presence/PersonGate.h"
#include "menubar/selftests/LoginGateSelftest.h"
#include "menubar/selftests/SelftestFocusGuard.h"
#include "menubar/selftests/SelftestShots.h"
#include "menubar/selftests/Selftests.h"
#include "menubar/shell/AppDelegate.h"
#include "menubar/shell/DiagConfig.h"
#include "menubar/shell/MainView.h"
#include "menubar/shell/StatsConfig.h"
#include "platform/Activation.h"
#include "platform/AppInfo.h"
#include "platform/ApplicationArguments.h"
#include "platform/DisplayPlatform.h"
#include "platform/FileSave.h"
#include "platform/GioTypes.h"
#include "platform/HeapTuning.h"
#include "platform/MotionPreference.h"
#include "platform/Paths.h"
#include "platform/ProcessEnd.h"
#include "platform/StatusNotifierItem.h"
#include "platform/SystemLog.h"
#include "platform/UrlHandoff.h"
#include "platform/WatchedApplication.h"

#include <QApplication>
#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace tessel::menubar::Entry {

namespace {
// The notice of a running copy that later launches cannot reach.
constexpr const char *entryUnreachableTitle = "Opening Tessel Calendar again will not reach it";
constexpr const char *entryUnreachableText =
    "Until you quit this copy, opening Tessel Calendar again or a sign-in coming back from the browser "
    "does not reach it. The system log says why.";

QStringList &storedArgs()
{
    static QStringList list;
    return list;
}
QApplication *&storedApp()
{
    static QApplication *application = nullptr;
    return application;
}

// Clears away the temporary files of writes a kill cut short in every folder the program writes to,
// and finishes the moves between calendars a kill cut short, on a thread of its own that nothing
// waits for (an extra calendar root may sit on a slow network folder) but the quit, a short while:
// should it still walk then, the process ends without its teardown. Writes of this process are
// never touched.
void removeWriteLeftovers()
{
    struct Walk
    {
        std::mutex lock;
        std::condition_variable ended;
        bool done = false;
    };
    auto walk = std::make_shared<Walk>();
    ProcessEnd::stopAtEnd(ProcessEnd::usualBound, [walk](std::chrono::milliseconds left) {
        std::unique_lock lock(walk->lock);
        if (walk->ended.wait_for(lock, left, [&walk] { return walk->done; })) return true;
        SystemLog::write(QStringLiteral("quit without waiting for the clearing of cut-short writes, which "
                                        "did not end"));
        return false;
    });
    // Down to the calendar folders: <data>/calendars/<account>/<calendar>.
    constexpr int leftoverDepth = 3;
    const QStringList folders =
        QStringList{Paths::configDir(), Paths::dataDir(), Paths::stateDir(), Paths::cacheDir()} +
        calendar::EventIndex::extraRoots();
    // Down to the calendar folders of the main root (<account>/<calendar>) and of the extra roots.
    constexpr int moveDepth = 2;
    const QStringList calendarRoots =
        QStringList{calendar::EventStore::mainRoot()} + calendar::EventIndex::extraRoots();
    std::thread([folders, calendarRoots, walk] {
        FileSave::removeLeftovers(folders, leftoverDepth);
        calendar::MoveMarker::finishAll(calendarRoots, moveDepth);
        const std::lock_guard lock(walk->lock);
        walk->done = true;
        walk->ended.notify_all();
    }).detach();
}

// The end of a run that made the application object: before anything a worker may use goes (the
// windows, the application object, the statics), the workers stop and are waited for a short while.
// One that still runs is never torn down under: the process ends here with `status`, its settings
// written.
int settledEnd(int status)
{
    if (!ProcessEnd::settle()) ProcessEnd::endNow(status);
    return status;
}
} // namespace

bool isCommandLineRun(const QStringList &arguments)
{
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &arg = arguments.at(i);
        if (arg.startsWith(QLatin1String("--")) && arg != QLatin1String("--demo")) return true;
    }
    return false;
}

const QStringList &args()
{
    return storedArgs();
}
QApplication *app()
{
    return storedApp();
}

int main(int argc, char **argv)
{
    HeapTuning::apply();
    // The diagnostics kits learn who hosts them before anything can log or count.
    DiagConfig::install();
    StatsConfig::install();
    for (int i = 0; i < argc; ++i)
        storedArgs().append(QString::fromLocal8Bit(argv[i]));
    const QStringList &arguments = storedArgs();
    // Whether a person opened this run is known from the launch alone; the gate keeps the answer.
    const bool atLogin = PersonGate::launchedAtLogin(arguments);
    PersonGate::isActive() = [atLogin] { return !atLogin; };

    // These two run before the application object exists, so they need no display.
    if (arguments.contains(QStringLiteral("--selftest-login-gate"))) return LoginGateSelftest::run(arguments);
    if (arguments.contains(QStringLiteral("--selftest-login-default")))
        return LoginDefault::selftest(arguments.contains(QStringLiteral("--force-fail")));

    const bool commandLineRun = isCommandLineRun(arguments);
    // A command-line run on a machine with no display still gets an application object; with an X
    // display the program is an X11 client, also inside a Wayland session. The choice goes to Qt among
    // the arguments, so the programs this one starts choose their own.
    ApplicationArguments qtArguments(argc, argv, DisplayPlatform::chosen(commandLineRun));
    // No thread may start before this: Qt takes the first thread that reaches it as the main thread,
    // and a worker that got there first would leave this thread's event loop unwoken by the display.
    // Destroyed when main returns, before the library statics it depends on (fonts, thread storage).
    WatchedApplication application(qtArguments.count(), qtArguments.values());
    storedApp() = &application;
    // Before the first worker: GIO's D-Bus types are never registered by two threads at once.
    GioTypes::registerShared();
    application.setQuitOnLastWindowClosed(false);

    if (arguments.contains(QStringLiteral("--selftest-focus-guard"))) return SelftestFocusGuard::selftest();
    SelftestFocusGuard::armIfRequested(arguments);
    if (arguments.contains(QStringLiteral("--selftest-focus-guard-decoy"))) SelftestFocusGuard::decoy();

    if (commandLineRun) Activation::shared().setPolicy(Activation::Policy::prohibited);

    // The screenshot set draws the calendar window as the main window hosts it.
    Selftests::windowView() = [] { return std::make_unique<MainView>(); };
    if (auto status = Selftests::run(arguments)) return settledEnd(*status);

    // One running instance per session: a later launch hands it its URLs (the browser's sign-in
    // return) or, with none, a reopen, and ends. A running instance that cannot take them whole, or
    // does not take them in time, ends the launch too (the log says so): it never runs beside the
    // running one. A launch that goes on holds the instance's claim, so another launch, even one made
    // at the same moment, is a later one.
    const QList<QUrl> launchUrls = UrlHandoff::urlsIn(arguments, AppInfo::urlSchemes());
    const UrlHandoff::Sent sent =
        launchUrls.isEmpty() ? UrlHandoff::forwardReopen(atLogin) : UrlHandoff::forward(launchUrls);
    if (sent != UrlHandoff::Sent::notTaken) return sent == UrlHandoff::Sent::taken ? 0 : 1;
    // Later launches wait for this socket while the claim is held: it is made before anything else. The
    // delegate takes their URLs and reopens once the loop runs, and this launch's own URLs once it has
    // launched. Should it fail (logged), the claim stays: later launches end at once rather than run
    // beside this one (two copies would alert twice and write the same files), and the person is told
    // once, below.
    UrlHandoff::shared().listen();

    // The fonts the tray's first face needs are found, the session bus is connected, and the diagnostics'
    // redaction rules and unwinder and the clock's date formats are made, on workers while the launch
    // goes on, so no launch step waits for them. Only the one instance starts them: a launch that handed
    // over (or was refused) ends at once, and a worker still at its work as the process's statics go
    // would bring the process down.
    if (!commandLineRun) {
        DiagCenter::prepareInBackground();
        MenuBarClock::prepareInBackground();
        BarFont::prepareInBackground();
        StatusNotifierItem::prepareInBackground();
        // What the desktop says of motion and of the Zoom application is asked of its tools on workers:
        // the first page slide and the first Join find the answers without waiting for a process.
        MotionPreference::prepareInBackground();
        AlertLinks::prepareInBackground();
    }

    AlertEngine::runErrorSink = [](const QString &line) { Diag::note(line); };
    AccountDoor::configure();
    AccountDoor::open(AppDelegate::demoRequested(arguments, qgetenv("TC_DEMO")));
    // The one instance from here on: what a killed write of an earlier run left can go.
    removeWriteLeftovers();

    // The delegate lives until the loop returns and goes before the application object does.
    auto delegate = std::make_unique<AppDelegate>();
    Activation::shared().setPolicy(Activation::Policy::accessory);
    delegate->applicationWillFinishLaunching();
    QTimer::singleShot(0, delegate.get(), &AppDelegate::applicationDidFinishLaunching);
    // A launch from the menu or a sign-in back from the browser would otherwise end without a word on
    // screen. Through the desktop's notifications: a tray icon's message would point at an icon the
    // tray may not have docked yet.
    if (!UrlHandoff::shared().listenFailure().isEmpty()) {
        QTimer::singleShot(0, delegate.get(), [] {
            AppDelegate::desktopNotice(QString::fromLatin1(entryUnreachableTitle),
                                       QString::fromLatin1(entryUnreachableText));
        });
    }
    application.exec();
    // Later launches find no socket and no claim, and start afresh.
    UrlHandoff::shared().close();
    const int status = settledEnd(0);
    delegate.reset();
    storedApp() = nullptr;
    return status;
}

} // namespace tessel::menubar::Entry
