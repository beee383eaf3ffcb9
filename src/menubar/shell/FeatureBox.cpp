#include "menubar/shell/FeatureBox.h"

#include "menubar/alerts/AlertController.h"

#include <QGuiApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QScreen>

namespace tessel::menubar {

namespace {
QMutex &featureBoxMutex()
{
    static QMutex mutex;
    return mutex;
}
FeatureBox &featureBoxLatest()
{
    static FeatureBox latest;
    return latest;
}
FeatureBox::Sources &featureBoxSources()
{
    static FeatureBox::Sources sources;
    return sources;
}
} // namespace

void FeatureBox::setSources(const Sources &sources)
{
    QMutexLocker lock(&featureBoxMutex());
    featureBoxSources() = sources;
}

void FeatureBox::refresh(const QDateTime &now)
{
    Sources sources;
    {
        QMutexLocker lock(&featureBoxMutex());
        sources = featureBoxSources();
    }
    FeatureBox box;
    box.on = AlertController::macOn();
    box.quiet = AlertController::quietOnCall();
    box.signedIn = sources.signedIn ? sources.signedIn() : false;
    box.events = sources.events ? sources.events() : 0;
    const std::optional<QDateTime> lastSync = sources.lastSync ? sources.lastSync() : std::nullopt;
    box.syncAgo = lastSync && lastSync->isValid() ? int(lastSync->msecsTo(now) / 1000) : -1;
    box.displays = qobject_cast<QGuiApplication *>(QCoreApplication::instance())
                       ? int(QGuiApplication::screens().size())
                       : 0;
    box.engine = sources.engineReady ? sources.engineReady() : false;
    QMutexLocker lock(&featureBoxMutex());
    featureBoxLatest() = box;
}

FeatureBox FeatureBox::read()
{
    QMutexLocker lock(&featureBoxMutex());
    return featureBoxLatest();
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
    QMutexLocker lock(&featureBoxMutex());
    featureBoxLatest() = FeatureBox{};
    featureBoxSources() = Sources{};
}

} // namespace tessel::menubar
