/*
 * Resolves the XDG base folders from the environment, with fallbacks under the home folder, and
 * joins the program's folder name onto them. The functions ending in Home leave the disk alone;
 * those ending in Dir create the folder as they answer.
 */
#include "platform/Paths.h"

#include <QDir>

namespace tessel::Paths {

namespace {
QString xdgOr(const char *variable, const QString &fallbackUnderHome)
{
    const QString value = qEnvironmentVariable(variable);
    // The XDG rules ignore relative values.
    if (!value.isEmpty() && QDir::isAbsolutePath(value)) return QDir::cleanPath(value);
    // The cleaning matters when home is the root: "/" + "/" + ".config" comes out as "/.config".
    return QDir::cleanPath(home() + QLatin1Char('/') + fallbackUnderHome);
}

QString ensured(const QString &base)
{
    const QString dir = base + QLatin1Char('/') + QLatin1String(appFolderName);
    // Makes missing parents too, and an existing folder counts as success, so repeated calls do no
    // harm.
    QDir().mkpath(dir);
    return dir;
}
} // namespace

QString home()
{
    const QString value = qEnvironmentVariable("HOME");
    // An empty HOME counts as unset.
    return value.isEmpty() ? QDir::homePath() : QDir::cleanPath(value);
}

QString configHome()
{
    return xdgOr("XDG_CONFIG_HOME", QStringLiteral(".config"));
}
QString dataHome()
{
    return xdgOr("XDG_DATA_HOME", QStringLiteral(".local/share"));
}
QString stateHome()
{
    return xdgOr("XDG_STATE_HOME", QStringLiteral(".local/state"));
}
QString cacheHome()
{
    return xdgOr("XDG_CACHE_HOME", QStringLiteral(".cache"));
}

QString configDir()
{
    return ensured(configHome());
}
QString dataDir()
{
    return ensured(dataHome());
}
QString stateDir()
{
    return ensured(stateHome());
}
QString cacheDir()
{
    return ensured(cacheHome());
}

} // namespace tessel::Paths
