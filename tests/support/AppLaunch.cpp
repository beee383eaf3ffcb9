/*
 * Covers the steps around a launch of the real program. A caller builds the environment, may move
 * its home, starts the process itself, then waits for the calendar window with the same stall log
 * path and the process id. Nothing is kept between calls; that log path is what ties the
 * environment to the wait.
 */
#include "support/AppLaunch.h"

#include "support/StallLog.h"
#include "support/XDesktop.h"

#include <QRegularExpression>

namespace tessel::test::AppLaunch {

QProcessEnvironment environment(const QString &stallLog, const QString &services)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TESSEL_STALL_LOG"), stallLog);
    env.insert(QStringLiteral("RK_UPDATE_OFF"), QStringLiteral("1"));
    for (const char *service : {"TESSEL_WEB_URL", "TESSEL_HUB_URL", "TESSEL_FEEDBACK_URL", "TESSEL_AI_URL",
                                "TESSEL_UPDATE_FEED_URL", "TESSEL_WEATHER_URL", "TESSEL_PLACES_URL"})
        env.insert(QString::fromLatin1(service), services);
    return env;
}

void moveHome(QProcessEnvironment &env, const QString &home, const QString &config, const QString &data)
{
    // The XDG folders are set along with HOME, since inherited XDG values would take precedence
    // over it.
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    env.insert(QStringLiteral("XDG_DATA_HOME"), data);
    env.insert(QStringLiteral("XDG_STATE_HOME"), home + QStringLiteral("/state"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
}

Shown activateCalendarWindow(const QString &stallLog, qint64 pid, int waitMs)
{
    Shown shown;
    const QRegularExpression mainWindow(QStringLiteral(" shown \\S*MainWindow \"TesselCalendarMainWindow\""));
    shown.mappedMs = StallLog::waitLine(stallLog, QStringLiteral("shown"), mainWindow, 0, waitMs).atMs;
    // A time of zero or less counts as never shown, so `window` stays empty and xdotool is not
    // run.
    if (shown.mappedMs <= 0) return shown;
    // xdotool prints one window id per line; only the first is kept.
    shown.window = XDesktop::xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                      QStringLiteral("--pid"), QString::number(pid), QStringLiteral("--name"),
                                      QStringLiteral("^Tessel Calendar$")})
                       .section(QLatin1Char('\n'), 0, 0);
    if (!shown.window.isEmpty())
        XDesktop::xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), shown.window});
    return shown;
}

} // namespace tessel::test::AppLaunch
