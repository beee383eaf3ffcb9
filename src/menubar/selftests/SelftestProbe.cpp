/*
 * Puts a test alert on the real displays and judges the result by three counts: alert panels,
 * displays and on-screen windows of this process. The run is gated by an environment variable
 * before it changes anything, then waits in a nested event loop so the windows can appear. Small
 * functions without side effects parse the variables, build the JSON and the summary line, and
 * turn the counts into the exit status, so they can be checked without showing a window.
 */
#include "menubar/selftests/SelftestProbe.h"

#include "menubar/alerts/AlertController.h"
#include "menubar/feed/CalendarFeed.h"
#include "platform/Activation.h"
#include "platform/Clock.h"
#include "platform/FileSave.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unistd.h>

namespace tessel::menubar::Selftests {

namespace {
// Keeps an unset variable (none) apart from one set to an empty text, which qgetenv alone would
// blur.
std::optional<QByteArray> probeEnvironment(const char *name)
{
    if (!qEnvironmentVariableIsSet(name)) return std::nullopt;
    return qgetenv(name);
}

// Runs the main event loop for `seconds`; none or less returns at once.
void probeRunLoop(double seconds)
{
    // Written as a negated comparison so that NaN also returns at once.
    if (!(seconds > 0)) return;
    QEventLoop loop;
    // Capped below the largest int, 2147483647: a hold of 3000000 s would be 3.0e9 ms and is cut
    // to 2.0e9.
    QTimer::singleShot(int(std::min(seconds * 1000.0, 2.0e9)), &loop, &QEventLoop::quit);
    loop.exec();
}
} // namespace

bool probeAllowed(const std::optional<QByteArray> &value)
{
    return value && *value == "1";
}

// "2.5" gives 2.5, while "2.5 " and "" give none. A negative number such as "-1" is passed on, and
// the run loop then returns at once.
std::optional<double> probeHold(const std::optional<QByteArray> &value)
{
    if (!value) return std::nullopt;
    // The whole text is the number: no blanks around it.
    if (value->isEmpty() || QChar::isSpace(uchar(value->front())) || QChar::isSpace(uchar(value->back())))
        return std::nullopt;
    bool ok = false;
    const double seconds = value->toDouble(&ok);
    if (!ok || !std::isfinite(seconds)) return std::nullopt;
    return seconds;
}

// A 1512 by 982 display at the origin becomes "{{0, 0}, {1512, 982}}".
QString probeRect(const QRect &rect)
{
    return QStringLiteral("{{%1, %2}, {%3, %4}}")
        .arg(rect.x())
        .arg(rect.y())
        .arg(rect.width())
        .arg(rect.height());
}

// Keeps the order of the three lists; an empty list gives an empty array, so the keys are present
// in each report.
QJsonObject probeReport(const QList<QRect> &screens, const QList<QVariantMap> &panels,
                        const QList<WindowList::Entry> &windows)
{
    QJsonArray screenList;
    for (const QRect &screen : screens)
        screenList.append(probeRect(screen));
    QJsonArray panelList;
    for (const QVariantMap &panel : panels)
        panelList.append(QJsonObject::fromVariantMap(panel));
    QJsonArray windowList;
    for (const WindowList::Entry &window : windows) {
        // X has no window layers: every window reports layer 0.
        windowList.append(QJsonObject{
            {QStringLiteral("id"), qint64(window.id)},
            {QStringLiteral("layer"), 0},
            {QStringLiteral("bounds"), QJsonObject{{QStringLiteral("X"), window.bounds.x()},
                                                   {QStringLiteral("Y"), window.bounds.y()},
                                                   {QStringLiteral("Width"), window.bounds.width()},
                                                   {QStringLiteral("Height"), window.bounds.height()}}},
        });
    }
    return QJsonObject{
        {QStringLiteral("screens"), screenList},
        {QStringLiteral("panels"), panelList},
        {QStringLiteral("cgWindows"), windowList},
        {QStringLiteral("screenSaverLevel"), probeScreenSaverLevel},
    };
}

QString probeLine(int panels, int displays, int windows, const QString &path)
{
    return QStringLiteral("probe: %1 alert panel(s) on %2 display(s), %3 on-screen window(s): %4")
        .arg(panels)
        .arg(displays)
        .arg(windows)
        .arg(path);
}

int probeStatus(int panels, int displays, int windows)
{
    // The "or" binds tighter than the conditional: (2, 2, 3) gives 0, (1, 2, 1) gives 1, and (0,
    // 0, 0) gives 1 for want of a window.
    return panels != displays || windows == 0 ? 1 : 0;
}

int probe(const QString &path)
{
    if (!probeAllowed(probeEnvironment("TC_LIVE_PROBE"))) {
        std::printf("%s\n", probeRefusal);
        std::fflush(stdout);
        return 2;
    }
    Activation::shared().setPolicy(Activation::Policy::accessory);
    CalendarFeed &feed = CalendarFeed::shared();
    feed.setDemo(true);
    feed.loadDemo(Clock::now());
    AlertController &alerts = AlertController::shared();
    // This and the override below are set before start(), so they already hold when the alerts
    // begin.
    alerts.silent = true;
    AlertController::macOnOverrideForShots = true;
    alerts.start();
    alerts.showTest();
    probeRunLoop(probeSettleSeconds);

    // Narrowed to this process by its id. A window list that cannot be had counts as empty, which
    // makes the status 1.
    const QList<WindowList::Entry> windows =
        WindowList::onScreen(qint64(getpid())).value_or(QList<WindowList::Entry>());
    QList<QRect> screens;
    for (QScreen *screen : QGuiApplication::screens())
        screens.append(screen->geometry());
    const QByteArray json =
        QJsonDocument(probeReport(screens, alerts.windowReport(), windows)).toJson(QJsonDocument::Indented);
    // A report that cannot be written leaves no file; the run goes on.
    (void)FileSave::replace(path, json);

    // Counted before the hold, so panels that close during it do not change the line or the
    // status.
    const int panels = alerts.panelCount();
    const int displays = int(QGuiApplication::screens().size());
    std::printf("%s\n", probeLine(panels, displays, int(windows.size()), path).toUtf8().constData());
    // Flushed before the hold, so a script reading a pipe gets the summary while the alert is
    // still up.
    std::fflush(stdout);
    if (const std::optional<double> hold = probeHold(probeEnvironment("TC_PROBE_HOLD"))) probeRunLoop(*hold);
    alerts.hideAll();
    return probeStatus(panels, displays, int(windows.size()));
}

} // namespace tessel::menubar::Selftests
