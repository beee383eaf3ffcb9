#include "platform/AppInfo.h"

#include "platform/AppBundle.h"

#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QMutexLocker>

namespace tessel::AppInfo {

namespace {
QMutex &appInfoMutex()
{
    static QMutex mutex;
    return mutex;
}

QHash<QString, QJsonValue> &appInfoOverrides()
{
    static QHash<QString, QJsonValue> overrides;
    return overrides;
}

QJsonObject appInfoManifest()
{
    static const QJsonObject manifest = [] {
        QFile file(QStringLiteral(":/AppInfo.json"));
        QJsonObject object;
        if (file.open(QIODevice::ReadOnly)) object = QJsonDocument::fromJson(file.readAll()).object();
        object.insert(QStringLiteral("CFBundleIdentifier"), AppBundle::identifier());
        object.insert(QStringLiteral("CFBundleName"), AppBundle::displayName());
        object.insert(QStringLiteral("CFBundleExecutable"), AppBundle::executableName());
        object.insert(QStringLiteral("CFBundleDisplayName"), AppBundle::displayName());
        object.insert(QStringLiteral("CFBundleShortVersionString"), AppBundle::shortVersion());
        object.insert(QStringLiteral("CFBundleVersion"), AppBundle::buildNumber());
        return object;
    }();
    return manifest;
}
} // namespace

QJsonValue value(const QString &key)
{
    {
        QMutexLocker lock(&appInfoMutex());
        if (appInfoOverrides().contains(key)) return appInfoOverrides().value(key);
    }
    return appInfoManifest().value(key);
}

QStringList urlSchemes()
{
    QStringList schemes;
    const QJsonValue types = value(QStringLiteral("CFBundleURLTypes"));
    if (!types.isArray()) return schemes;
    for (const QJsonValue &entry : types.toArray()) {
        const QJsonValue list = entry.toObject().value(QStringLiteral("CFBundleURLSchemes"));
        if (!list.isArray()) continue;
        for (const QJsonValue &scheme : list.toArray()) {
            if (scheme.isString()) schemes.append(scheme.toString().toLower());
        }
    }
    return schemes;
}

void setOverride(const QString &key, const QJsonValue &value)
{
    QMutexLocker lock(&appInfoMutex());
    appInfoOverrides().insert(key, value);
}

void clearOverrides()
{
    QMutexLocker lock(&appInfoMutex());
    appInfoOverrides().clear();
}

} // namespace tessel::AppInfo
