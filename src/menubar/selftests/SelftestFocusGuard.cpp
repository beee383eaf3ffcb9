/*
 * Turns a grab of keyboard focus into a reported failure. Arming joins two sources to one outlet:
 * signals of the shared Activation object, and an interceptor asked when code requests activation.
 * Both end in trip(), which hands the sentence to the replaceable handler in onTrip(). One
 * process-wide record holds the arming text, the connections and the interceptor flag; disarm()
 * undoes the last two. The selftest swaps the handler for a recording one, so it can provoke grabs
 * and go on running.
 */
#include "menubar/selftests/SelftestFocusGuard.h"

#include "platform/Activation.h"
#include "platform/AppBundle.h"

#include <QApplication>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

namespace tessel::menubar::SelftestFocusGuard {

namespace {
// Outlives a single arming: disarm() empties the connections and clears the flag, but leaves the
// text of the last arming in place.
struct GuardState
{
    QString detail;
    // Doubles as the armed flag: armed() tests it for emptiness, so connecting and disconnecting
    // must keep it exact.
    QList<QMetaObject::Connection> tokens;
    // Whether the interceptor is installed now; lets a repeated request return without touching
    // Activation.
    bool intercepting = false;
};

// A function-local static is built at first use, so the guard does not depend on the start-up
// order of other globals.
GuardState &guardState()
{
    static GuardState state;
    return state;
}

// Does not return: std::exit ends the run inside the offending call, so the code that asked for
// activation gets no further.
void guardDefaultTrip(const QString &message)
{
    const QByteArray text = (QStringLiteral("FOCUS GRAB: ") + message +
                             QStringLiteral(". A build selftest must never take the ") +
                             QStringLiteral("focus of whoever is at the computer (SelftestFocusGuard).\n"))
                                .toUtf8();
    std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
    std::fflush(stderr);
    std::exit(exitCode);
}

void guardSetIntercepting(bool on)
{
    auto &state = guardState();
    // Makes disarm() harmless before the first arm(): the flag is still false, so an interceptor
    // set elsewhere is not cleared.
    if (state.intercepting == on) return;
    state.intercepting = on;
    if (!on) {
        Activation::shared().setInterceptor(nullptr);
        return;
    }
    Activation::shared().setInterceptor([](Activation::Door door) {
        // Read when the grab happens and not captured at installation, so the message names the
        // current arming.
        const QString d = guardState().detail;
        switch (door) {
        case Activation::Door::appIgnoringOtherApps:
            trip(d + QStringLiteral(" called activate(ignoringOtherApps:)"));
            break;
        case Activation::Door::app:
            trip(d + QStringLiteral(" called activate()"));
            break;
        case Activation::Door::runningApp:
            trip(d + QStringLiteral(" asked ") + product() + QStringLiteral(" to activate"));
            break;
        case Activation::Door::window:
            trip(d + QStringLiteral(" asked a window to take the keyboard"));
            break;
        }
        // Reached when the handler returns, as the selftest's recording one does; the default
        // handler has ended the process by then.
        return true;
    });
}
} // namespace

// Gives a reference, so assigning to the result replaces the handler for the whole process;
// whoever does so must put the old one back.
std::function<void(const QString &)> &onTrip()
{
    static std::function<void(const QString &)> handler = guardDefaultTrip;
    return handler;
}

QString detail()
{
    return guardState().detail;
}

bool requested()
{
    // An unset variable reads as an empty array and compares unequal, as do "true" and "01".
    return qgetenv("RK_SELFTEST_FOCUS_GUARD") == "1";
}

bool armed()
{
    return !guardState().tokens.isEmpty();
}

QString product()
{
    const QString name = AppBundle::displayName();
    return name.isEmpty() ? QStringLiteral("the app") : name;
}

void armIfRequested(const QStringList &args)
{
    if (!requested()) return;
    // Drops the program name: "tessel-calendar --selftest-decoy x" arms with the text
    // "--selftest-decoy x". A launch with no further arguments leaves the list empty and is not
    // armed.
    const QStringList rest = args.mid(1);
    bool dashed = false;
    for (const QString &arg : rest)
        if (arg.startsWith(QLatin1String("--"))) dashed = true;
    if (!dashed) return;
    arm(rest.join(QLatin1Char(' ')));
}

void arm(const QString &armedDetail)
{
    // Arming twice would otherwise connect the same signals twice and report one grab more than
    // once.
    disarm();
    auto &state = guardState();
    state.detail = armedDetail;
    Activation &activation = Activation::shared();
    // Shared by the signals before and after activation, so one real activation can reach it twice
    // if the handler returns.
    auto reportActive = [](QObject *) {
        trip(guardState().detail + QStringLiteral(" made ") + product() + QStringLiteral(" the active app"));
    };
    state.tokens.append(QObject::connect(&activation, &Activation::appWillBecomeActive, reportActive));
    state.tokens.append(QObject::connect(&activation, &Activation::appDidBecomeActive, reportActive));
    // An ordinary window becoming key passes unreported here; its application becoming active is
    // what the two connections above catch.
    state.tokens.append(QObject::connect(&activation, &Activation::windowDidBecomeKey, [](QObject *window) {
        if (Activation::isNonActivatingPanel(window))
            trip(guardState().detail +
                 QStringLiteral(
                     " made a non-activating panel the key window (it takes typing without activating)"));
    }));
    guardSetIntercepting(true);
    // An application that was active before the connections existed may send no further notice, so
    // the state is checked once by hand. Without an application object there is nothing to ask.
    if (QGuiApplication::instance() && QGuiApplication::applicationState() == Qt::ApplicationActive)
        trip(armedDetail + QStringLiteral(" was already the active app when the guard armed"));
}

void disarm()
{
    auto &state = guardState();
    for (const auto &token : state.tokens)
        QObject::disconnect(token);
    state.tokens.clear();
    guardSetIntercepting(false);
}

void trip(const QString &message)
{
    // An empty handler drops the message. Callers must expect a return, since a replaced handler
    // need not end the process.
    if (onTrip()) onTrip()(message);
}

int selftest()
{
    // Kept for the end: the handler set below refers to a local list and must not stay installed
    // after the return.
    const auto saved = onTrip();
    QStringList recorded;
    onTrip() = [&recorded](const QString &message) { recorded.append(message); };
    bool allPassed = true;
    auto line = [&allPassed](bool ok, const char *sentence) {
        std::printf("  %s  %s\n", ok ? "ok  " : "FAIL", sentence);
        if (!ok) allPassed = false;
    };
    QObject *appObject = QCoreApplication::instance();
    Activation &activation = Activation::shared();

    line(requested(),
         "the build sets RK_SELFTEST_FOCUS_GUARD=1 for this run (else the arming rules go untested)");

    // Needs a guard that is not yet armed on entry; an earlier arming would record this notice and
    // fail the control.
    activation.postAppDidBecomeActive(appObject);
    line(recorded.isEmpty(), "inert control: unarmed, an activation notice is not reported");
    recorded.clear();

    armIfRequested({QStringLiteral("tessel-calendar")});
    line(!armed(), "a real launch (no -- argument) is never armed, even with the flag set");

    armIfRequested({QStringLiteral("tessel-calendar"), QStringLiteral("--selftest-decoy")});
    line(armed(), "a -- run with the flag set is armed");

    activation.postAppDidBecomeActive(appObject);
    // Exactly one record also means that arming itself reported nothing, so the application must
    // not be active at that point.
    line(recorded.size() == 1 && recorded.first().contains(QLatin1String("--selftest-decoy")),
         "decoy: an activation notice is caught and named");
    recorded.clear();

    activation.activateApp(true);
    line(recorded.size() == 1,
         "decoy: activate(ignoringOtherApps:) is intercepted before it reaches the window system");
    recorded.clear();

    activation.activateApp(false);
    line(recorded.size() == 1, "decoy: activate() is intercepted");
    recorded.clear();

    activation.activateRunningApp();
    line(recorded.size() == 1, "decoy: the running application's activate is intercepted");
    recorded.clear();

    {
        // The widget is not shown; the notice is posted by hand, so the check itself takes no
        // focus.
        QWidget panel(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
        panel.setGeometry(-9000, -9000, 10, 10);
        Activation::markNonActivatingPanel(&panel);
        activation.postWindowBecameKey(&panel);
        line(recorded.size() == 1, "decoy: a non-activating panel becoming key is caught");
        recorded.clear();
    }
    {
        QWidget window;
        window.setGeometry(-9000, -9000, 10, 10);
        activation.postWindowBecameKey(&window);
        line(recorded.isEmpty(), "control: an ordinary window becoming key in an inactive app is not a grab");
        recorded.clear();
    }

    disarm();
    recorded.clear();
    activation.postAppDidBecomeActive(appObject);
    line(recorded.isEmpty(), "disarmed again, nothing is reported (the control can tell the two apart)");

    std::printf("%s\n", allPassed ? "focus guard: a selftest that takes focus fails the build"
                                  : "focus guard: BROKEN");
    std::fflush(stdout);
    onTrip() = saved;
    disarm();
    return allPassed ? 0 : 1;
}

// Proves the guard end to end: armed with the default handler, the first call ends the process
// with 97. Reaching the next line means nothing stopped it, and status 1 tells the two apart.
void decoy()
{
    Activation::shared().activateApp(true);
    std::fputs("focus guard decoy: activate was NOT intercepted\n", stderr);
    std::fflush(stderr);
    std::exit(1);
}

} // namespace tessel::menubar::SelftestFocusGuard
