/*
 * Looks up manifest keys, first in a table of overrides and then in a manifest assembled once from
 * the embedded resource and the built-in values. `urlSchemes` reads through `value` as well, so an
 * override of the URL types changes its result.
 */
#include "platform/AppInfo.h"

#include "platform/AppBundle.h"
#include "platform/Guarded.h"

#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <optional>

namespace tessel::AppInfo {

namespace {
Guarded<QHash<QString, QJsonValue>> &appInfoOverrides()
{
    static Guarded<QHash<QString, QJsonValue>> overrides;
    return overrides;
}

QJsonObject appInfoManifest()
{
    // Built on first use and kept for the process; later changes go through the override table
    // alone.
    static const QJsonObject manifest = [] {
        QFile file(QStringLiteral(":/AppInfo.json"));
        QJsonObject object;
        // An unreadable or malformed resource leaves the object empty, so the built-in keys below
        // are still present.
        if (file.open(QIODevice::ReadOnly)) object = QJsonDocument::fromJson(file.readAll()).object();
        // Inserted after the resource is parsed, so built-in values replace any the resource gives
        // for the same keys.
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
    // The optional tells "no override" from an override holding an undefined value; the latter is
    // returned as it is and hides the manifest's key.
    const std::optional<QJsonValue> overridden = appInfoOverrides().with(
        [&key](const QHash<QString, QJsonValue> &overrides) -> std::optional<QJsonValue> {
            const auto found = overrides.constFind(key);
            if (found == overrides.cend()) return std::nullopt;
            return *found;
        });
    if (overridden) return *overridden;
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
        // Order and duplicates are kept, and non-strings are skipped: ["Foo", 3, "foo"] yields
        // "foo" twice.
        for (const QJsonValue &scheme : list.toArray()) {
            if (scheme.isString()) schemes.append(scheme.toString().toLower());
        }
    }
    return schemes;
}

void setOverride(const QString &key, const QJsonValue &value)
{
    appInfoOverrides().with([&](QHash<QString, QJsonValue> &overrides) { overrides.insert(key, value); });
}

void clearOverrides()
{
    appInfoOverrides().with([](QHash<QString, QJsonValue> &overrides) { overrides.clear(); });
}

} // namespace tessel::AppInfo
