/*
 * Holds two process-wide values, each behind its own lock: the latest snapshot and the callbacks
 * that supply part of it. A refresh fills a new box from the alert controller, the callbacks and
 * the screen list, then replaces the stored one whole, so a reader never sees half a refresh.
 * Until the first refresh, reads give the defaults.
 */
#include "menubar/shell/FeatureBox.h"

#include "menubar/alerts/AlertController.h"
#include "platform/Guarded.h"

#include <QGuiApplication>
#include <QScreen>

namespace tessel::menubar {

namespace {
// The latest snapshot, read by the diagnostics kit on any thread.
Guarded<FeatureBox> &featureBoxLatest()
{
    static Guarded<FeatureBox> latest;
    return latest;
}
Guarded<FeatureBox::Sources> &featureBoxSources()
{
    static Guarded<FeatureBox::Sources> sources;
    return sources;
}
} // namespace

void FeatureBox::setSources(const Sources &sources)
{
    featureBoxSources().set(sources);
}

void FeatureBox::refresh(const QDateTime &now)
{
    // Works on a copy, so callbacks replaced during a refresh count from the next one.
    const Sources sources = featureBoxSources().get();
    FeatureBox box;
    box.on = AlertController::macOn();
    box.quiet = AlertController::quietOnCall();
    box.signedIn = sources.signedIn ? sources.signedIn() : false;
    box.events = sources.events ? sources.events() : 0;
    const std::optional<QDateTime> lastSync = sources.lastSync ? sources.lastSync() : std::nullopt;
    // Integer division drops the part second: 59,999 ms gives 59. A missing or invalid time gives
    // -1.
    box.syncAgo = lastSync && lastSync->isValid() ? int(lastSync->msecsTo(now) / 1000) : -1;
    // Screens belong to the GUI application; with a core-only application, or none, the cast gives
    // null and the count is 0.
    box.displays = qobject_cast<QGuiApplication *>(QCoreApplication::instance())
                       ? int(QGuiApplication::screens().size())
                       : 0;
    box.engine = sources.engineReady ? sources.engineReady() : false;
    featureBoxLatest().set(box);
}

FeatureBox FeatureBox::read()
{
    return featureBoxLatest().get();
}

QVariantMap FeatureBox::facts() const
{
    return {
        {QStringLiteral("alertsOnThisMac"), on},         {QStringLiteral("quietOnCall"), quiet},
        {QStringLiteral("signedIn"), signedIn},          {QStringLiteral("eventsLoaded"), events},
        {QStringLiteral("lastSyncAgoSeconds"), syncAgo}, {QStringLiteral("displays"), displays},
        {QStringLiteral("engineReady"), engine},
    };
}

void FeatureBox::_resetForTests()
{
    featureBoxLatest().set(FeatureBox{});
    featureBoxSources().set(Sources{});
}

} // namespace tessel::menubar
