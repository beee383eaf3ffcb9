// Launch of the tray application, started fresh by exec each run, against a bare Qt tray program built
// beside it (bench/tray/BareTray.cpp):
//   exec -> tray icon docked: the program's icon window reparented under the tray host's window;
//   exec -> panel shown: the bench clicks the docked icon at once and waits for the program's popup
//           panel window to be mapped (Qt paints it in the same event-loop turn it maps it).
// Median of 5 runs each, the ratio to the bare program and to the bare program drawing its icon as
// text (a clock's face needs the system's fonts loaded before it can be drawn; the plain bare program
// never loads them), then the tray application again beside a
// secret service that answers every call after 2 s (tests/support/slow-secrets), which must leave
// its tray time unchanged. HOME holds the 10,000-event tree of the store benches.
// Last, launch to the centred agenda: five "-fixtureCalendar" launches in a home of their own, each
// figure the program's own measurement (process start -> the home view first centred its agenda) that
// it keeps under "launch.ms" in its settings; the median.
// Needs a desktop session with a tray host; without DISPLAY it runs itself under tests/support/x-session.
#include "BenchVdir.h"
#include "calendar/settings/LaunchClock.h"
#include "platform/Defaults.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>

namespace {
constexpr int launchRuns = 5;
constexpr int slowSecretsMs = 2000;
constexpr qint64 launchLimitMs = 20000;

// The X side: which windows belong to a process and where they sit.
class LaunchDisplay
{
public:
    LaunchDisplay()
    {
        int screenNumber = 0;
        m_c = xcb_connect(nullptr, &screenNumber);
        if (xcb_connection_has_error(m_c)) return;
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(m_c));
        for (int i = 0; i < screenNumber; ++i)
            xcb_screen_next(&it);
        m_root = it.data->root;
        const QByteArray name("_NET_WM_PID");
        xcb_intern_atom_reply_t *r = xcb_intern_atom_reply(
            m_c, xcb_intern_atom(m_c, 0, uint16_t(name.size()), name.constData()), nullptr);
        m_pidAtom = r ? r->atom : XCB_NONE;
        free(r);
    }
    ~LaunchDisplay() { xcb_disconnect(m_c); }
    [[nodiscard]] bool ok() const { return !xcb_connection_has_error(m_c) && m_root != XCB_NONE; }

    // What the program shows now: its tray icon once docked (one of its windows reparented away from
    // the root and viewable: at launch it has no other window a manager would reparent), and its popup
    // panel (a viewable override-redirect top-level window). The whole tree is walked level by level
    // with the requests of each level pipelined, so one look costs a few round trips.
    struct Shown
    {
        xcb_window_t icon = XCB_NONE;
        xcb_window_t popup = XCB_NONE;
    };
    [[nodiscard]] Shown look(qint64 pid)
    {
        Shown shown;
        std::vector<std::pair<xcb_window_t, xcb_window_t>> level{{m_root, XCB_NONE}}; // window, parent
        while (!level.empty()) {
            std::vector<xcb_query_tree_cookie_t> trees;
            std::vector<xcb_get_property_cookie_t> pids;
            std::vector<xcb_get_window_attributes_cookie_t> attributes;
            for (const auto &entry : level) {
                trees.push_back(xcb_query_tree(m_c, entry.first));
                pids.push_back(xcb_get_property(m_c, 0, entry.first, m_pidAtom, XCB_ATOM_CARDINAL, 0, 1));
                attributes.push_back(xcb_get_window_attributes(m_c, entry.first));
            }
            std::vector<std::pair<xcb_window_t, xcb_window_t>> next;
            for (size_t i = 0; i < level.size(); ++i) {
                const xcb_window_t w = level[i].first;
                const xcb_window_t parent = level[i].second;
                if (xcb_query_tree_reply_t *tree = xcb_query_tree_reply(m_c, trees[i], nullptr)) {
                    const xcb_window_t *kids = xcb_query_tree_children(tree);
                    for (int k = 0; k < xcb_query_tree_children_length(tree); ++k)
                        next.emplace_back(kids[k], w);
                    free(tree);
                }
                xcb_get_property_reply_t *p = xcb_get_property_reply(m_c, pids[i], nullptr);
                const bool ours = p && xcb_get_property_value_length(p) == 4 &&
                                  *static_cast<const uint32_t *>(xcb_get_property_value(p)) == uint32_t(pid);
                free(p);
                xcb_get_window_attributes_reply_t *a =
                    xcb_get_window_attributes_reply(m_c, attributes[i], nullptr);
                const bool viewable = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
                const bool popup = a && a->override_redirect;
                free(a);
                if (!ours || !viewable || parent == XCB_NONE) continue;
                if (parent != m_root)
                    shown.icon = w;
                else if (popup)
                    shown.popup = w;
            }
            level = std::move(next);
        }
        return shown;
    }

    // The middle of a window in root coordinates.
    [[nodiscard]] std::optional<std::pair<int, int>> middle(xcb_window_t w)
    {
        xcb_get_geometry_reply_t *g = xcb_get_geometry_reply(m_c, xcb_get_geometry(m_c, w), nullptr);
        xcb_translate_coordinates_reply_t *t =
            xcb_translate_coordinates_reply(m_c, xcb_translate_coordinates(m_c, w, m_root, 0, 0), nullptr);
        std::optional<std::pair<int, int>> at;
        if (g && t) at = std::make_pair(t->dst_x + g->width / 2, t->dst_y + g->height / 2);
        free(g);
        free(t);
        return at;
    }

private:
    xcb_connection_t *m_c = nullptr;
    xcb_window_t m_root = XCB_NONE;
    xcb_atom_t m_pidAtom = XCB_NONE;
};

struct LaunchRun
{
    double dockedMs = -1;
    double panelMs = -1;
};

// Polls `found` every millisecond until it answers or the limit passes; the elapsed time, or -1.
template <typename F> double launchWaitFor(const QElapsedTimer &clock, F found)
{
    while (clock.elapsed() < launchLimitMs) {
        if (found()) return double(clock.nsecsElapsed()) / 1e6;
        QThread::usleep(1000);
    }
    return -1;
}

LaunchRun launchOnce(LaunchDisplay &display, const QString &program, const QProcessEnvironment &environment)
{
    LaunchRun run;
    QProcess process;
    process.setProgram(program);
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer clock;
    clock.start();
    process.start();
    if (!process.waitForStarted(5000)) return run;
    const qint64 pid = process.processId();
    xcb_window_t icon = XCB_NONE;
    run.dockedMs = launchWaitFor(clock, [&] { return (icon = display.look(pid).icon) != XCB_NONE; });
    if (icon != XCB_NONE) {
        // The host needs a moment to place a freshly docked icon; click where it sits now.
        if (const auto at = display.middle(icon)) {
            QProcess::execute(QStringLiteral("xdotool"),
                              {QStringLiteral("mousemove"), QString::number(at->first),
                               QString::number(at->second), QStringLiteral("click"), QStringLiteral("1")});
            run.panelMs = launchWaitFor(clock, [&] { return display.look(pid).popup != XCB_NONE; });
        }
    }
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(2000);
    }
    return run;
}

double launchMedian(std::vector<double> values)
{
    values.erase(std::remove(values.begin(), values.end(), -1.0), values.end());
    if (values.empty()) return -1;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct LaunchFigures
{
    double docked = -1;
    double panel = -1;
};

LaunchFigures launchSeries(LaunchDisplay &display, const char *label, const QString &program,
                           const QProcessEnvironment &environment)
{
    std::vector<double> docked;
    std::vector<double> panel;
    for (int i = 0; i < launchRuns; ++i) {
        const LaunchRun run = launchOnce(display, program, environment);
        docked.push_back(run.dockedMs);
        panel.push_back(run.panelMs);
        std::printf("  %-28s run %d: docked %8.1f ms, panel %8.1f ms\n", label, i + 1, run.dockedMs,
                    run.panelMs);
    }
    return {launchMedian(docked), launchMedian(panel)};
}

// The program's own "launch.ms" measurements in the settings under `configHome`, oldest first.
QList<qint64> agendaMeasurements(const QString &configHome)
{
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", configHome.toUtf8());
    tessel::Defaults::reopenAll();
    const QList<qint64> values = tessel::calendar::LaunchClock::recent();
    qputenv("XDG_CONFIG_HOME", saved);
    tessel::Defaults::reopenAll();
    return values;
}

// Five "-fixtureCalendar" launches, each ended once it has stored its launch-to-centred-agenda
// measurement; the median of those, or -1.
double agendaSeries(const QProcessEnvironment &base)
{
    QTemporaryDir home;
    QProcessEnvironment environment = base;
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"})
        environment.insert(QString::fromLatin1(name),
                           home.path() + QLatin1Char('/') + QString::fromLatin1(name));
    environment.insert(QStringLiteral("HOME"), home.path());
    const QString configHome = environment.value(QStringLiteral("XDG_CONFIG_HOME"));
    std::vector<double> centred;
    for (int i = 0; i < launchRuns; ++i) {
        // The list keeps the newest five: a new value changes it (a longer list, or once full the
        // oldest gone and the newest added).
        const QList<qint64> old = agendaMeasurements(configHome);
        QProcess process;
        process.setProgram(QStringLiteral(TESSEL_APP_BINARY));
        process.setArguments({QStringLiteral("-fixtureCalendar")});
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QElapsedTimer clock;
        clock.start();
        process.start();
        double ms = -1;
        if (process.waitForStarted(5000)) {
            // The figure is the program's own: looking every 20 ms leaves the machine to it.
            while (clock.elapsed() < launchLimitMs) {
                const QList<qint64> now = agendaMeasurements(configHome);
                if (!now.isEmpty() && now != old) {
                    ms = double(now.last());
                    break;
                }
                QThread::msleep(20);
            }
        }
        process.terminate();
        if (!process.waitForFinished(5000)) {
            process.kill();
            process.waitForFinished(2000);
        }
        centred.push_back(ms);
        std::printf("  %-28s run %d: agenda centred %8.1f ms\n", "Tessel Calendar, fixtures", i + 1, ms);
    }
    return launchMedian(centred);
}
} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        // A session of our own: Xvfb, a window manager, a tray host and a D-Bus session bus.
        if (qEnvironmentVariableIsEmpty("TESSEL_TRAY_READY") && std::strlen(TESSEL_TRAY_READY) > 0)
            setenv("TESSEL_TRAY_READY", TESSEL_TRAY_READY, 1);
        std::vector<char *> args{const_cast<char *>(TESSEL_X_SESSION), argv[0]};
        for (int i = 1; i < argc; ++i)
            args.push_back(argv[i]);
        args.push_back(nullptr);
        execv(TESSEL_X_SESSION, args.data());
        std::perror("bench_launch: x-session");
        return 2;
    }
    QCoreApplication app(argc, argv);
    LaunchDisplay display;
    if (!display.ok()) {
        std::fprintf(stderr, "bench_launch: no X display\n");
        return 2;
    }

    // The 10,000-event tree in a home of the bench's own, shared by every run.
    QTemporaryDir home;
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"})
        qputenv(name, (home.path() + QLatin1Char('/') + QString::fromLatin1(name)).toUtf8());
    qputenv("HOME", home.path().toUtf8());
    benchvdir::Tree().write();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();

    std::printf("build: %s\n", TESSEL_BUILD_TYPE);
    std::printf("exec -> tray icon docked / -> panel shown, median of %d runs\n", launchRuns);
    // Beside a secret service that takes 2 s over every call first: once a run has activated the
    // session's real keyring, that one holds the service's name.
    QProcess secrets;
    secrets.setProgram(QStringLiteral(TESSEL_SLOW_SECRETS));
    secrets.setArguments({QString::number(slowSecretsMs)});
    secrets.start();
    LaunchFigures slow;
    const bool secretsUp = secrets.waitForReadyRead(5000) && secrets.readAll().startsWith("ready");
    if (secretsUp)
        slow = launchSeries(display, "Tessel Calendar, slow keyring", QStringLiteral(TESSEL_APP_BINARY),
                            environment);
    secrets.terminate();
    secrets.waitForFinished(3000);

    const LaunchFigures bare =
        launchSeries(display, "bare Qt tray program", QStringLiteral(TESSEL_BARE_TRAY), environment);
    QProcessEnvironment textEnvironment = environment;
    textEnvironment.insert(QStringLiteral("TESSEL_BARE_TRAY_TEXT"), QStringLiteral("1"));
    const LaunchFigures bareText =
        launchSeries(display, "bare Qt tray, text icon", QStringLiteral(TESSEL_BARE_TRAY), textEnvironment);
    const LaunchFigures ours =
        launchSeries(display, "Tessel Calendar", QStringLiteral(TESSEL_APP_BINARY), environment);

    std::printf("\n%-34s %10s %10s\n", "", "docked", "panel");
    std::printf("%-34s %8.1f ms %8.1f ms\n", "bare Qt tray program", bare.docked, bare.panel);
    std::printf("%-34s %8.1f ms %8.1f ms\n", "bare Qt tray, text icon", bareText.docked, bareText.panel);
    std::printf("%-34s %8.1f ms %8.1f ms\n", "Tessel Calendar", ours.docked, ours.panel);
    if (secretsUp)
        std::printf("%-34s %8.1f ms %8.1f ms\n", "Tessel Calendar, keyring after 2 s", slow.docked,
                    slow.panel);
    else
        std::printf("slow keyring: the test secret service did not start\n");
    if (bare.docked > 0 && ours.docked > 0)
        std::printf("ratio to the bare program: docked %.2fx, panel %.2fx\n", ours.docked / bare.docked,
                    bare.panel > 0 && ours.panel > 0 ? ours.panel / bare.panel : -1.0);
    if (bareText.docked > 0 && ours.docked > 0)
        std::printf("ratio to the bare program with a text icon: docked %.2fx, panel %.2fx\n",
                    ours.docked / bareText.docked,
                    bareText.panel > 0 && ours.panel > 0 ? ours.panel / bareText.panel : -1.0);
    if (secretsUp && slow.docked > 0 && ours.docked > 0)
        std::printf("slow keyring / normal: docked %.2fx, panel %.2fx\n", slow.docked / ours.docked,
                    slow.panel > 0 && ours.panel > 0 ? slow.panel / ours.panel : -1.0);

    // Launch to the centred agenda, as the program measures it itself.
    const double agenda = agendaSeries(environment);
    if (agenda > 0)
        std::printf("launch to centred agenda (\"launch.ms\", -fixtureCalendar): %.0f ms, median of %d\n",
                    agenda, launchRuns);
    else
        std::printf("launch to centred agenda: no measurement stored\n");
    return bare.docked > 0 && ours.docked > 0 && agenda > 0 ? 0 : 1;
}
