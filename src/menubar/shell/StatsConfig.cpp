/*
 * Supplies the fixed values the statistics kit is configured with: the application's key, its
 * folder and file names, the feature ids and one flow. install() hands the kit a pointer to the
 * single shared object, whose virtual methods give the values. The ids are written once, as an
 * ordered list, and the set is derived from it, so a new id is added in one place.
 */
#include "menubar/shell/StatsConfig.h"

#include "kits/diagnostics/Stats.h"
#include "platform/Paths.h"

namespace tessel::menubar {

const StatsConfig &StatsConfig::shared()
{
    // A function-local static, so the pointer given to the kit stays valid until the process
    // exits.
    static const StatsConfig config;
    return config;
}

void StatsConfig::install()
{
    Stats::configure(&shared());
}

QString StatsConfig::appKey() const
{
    return QStringLiteral("tessel-calendar-mac");
}
// The program's own folder in the data folder, as every other data file of the program.
QString StatsConfig::supportName() const
{
    return QString::fromLatin1(Paths::appFolderName);
}
QString StatsConfig::legacySupportName() const
{
    return {};
}
QString StatsConfig::fileName() const
{
    return QStringLiteral("usage-stats.json");
}
QString StatsConfig::homeOverride() const
{
    return {};
}

QStringList StatsConfig::knownInOrder()
{
    // Lookup in the derived set is case-sensitive, so each text must match what Stats::record is
    // given, such as "app.launch" at start-up.
    static const QStringList ids = {
        QStringLiteral("app.launch"),
        QStringLiteral("panel.open"),
        QStringLiteral("panel.join"),
        QStringLiteral("panel.event"),
        QStringLiteral("window.open"),
        QStringLiteral("settings.open"),
        QStringLiteral("alert.shown"),
        QStringLiteral("banner.shown"),
        QStringLiteral("alert.join"),
        QStringLiteral("alert.snooze"),
        QStringLiteral("alert.dismiss"),
        QStringLiteral("alert.test"),
        QStringLiteral("alerts.on"),
        QStringLiteral("alerts.off"),
        QStringLiteral("rules.change"),
        QStringLiteral("onboarding.turn-on"),
        QStringLiteral("web.open"),
        QStringLiteral("diag.send"),
        QStringLiteral("tour.replay"),
        QStringLiteral("signin.start"),
        QStringLiteral("signin.ok"),
        QStringLiteral("signin.cancel"),
        QStringLiteral("alert.handledElsewhere"),
        QStringLiteral("quickentry.open"),
        QStringLiteral("quickentry.hotkey"),
        QStringLiteral("weather.on"),
        QStringLiteral("weather.off"),
        QStringLiteral("mainwindow.open"),
        QStringLiteral("calendar.color"),
        QStringLiteral("dupe.merge"),
        QStringLiteral("dupe.hide"),
        QStringLiteral("dupe.keep"),
        QStringLiteral("skin.pick"),
        QStringLiteral("skin.sidebar"),
        QStringLiteral("skin.countdown"),
        QStringLiteral("menubar.format"),
        QStringLiteral("panel.day"),
        QStringLiteral("panel.quickadd"),
    };
    return ids;
}

QSet<QString> StatsConfig::known() const
{
    // The two calls return two list copies, yet their iterators form one range because both copies
    // share the static list's buffer. A list built anew on each call would break this.
    static const QSet<QString> set(knownInOrder().cbegin(), knownInOrder().cend());
    return set;
}

QList<QPair<QString, QStringList>> StatsConfig::knownFlows() const
{
    return {{QStringLiteral("onboarding"),
             {QStringLiteral("shown"), QStringLiteral("turned-on"), QStringLiteral("tested")}}};
}

} // namespace tessel::menubar
