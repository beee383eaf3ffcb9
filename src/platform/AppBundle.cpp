/*
 * Answers with the identity constants built into the program and works out from the file system
 * where it runs. The path functions build on each other: the binary's path is resolved first, then
 * its parents are searched for an app folder.
 */
#include "platform/AppBundle.h"

#include "BuildInfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace tessel::AppBundle {

QString shortVersion()
{
    return QString::fromLatin1(build::shortVersion);
}
QString buildNumber()
{
    return QString::fromLatin1(build::buildNumber);
}
QString identifier()
{
    return QString::fromLatin1(build::identifier);
}
QString executableName()
{
    return QString::fromLatin1(build::executable);
}
QString displayName()
{
    return QString::fromLatin1(build::displayName);
}
QString versionLabel()
{
    return shortVersion() + QStringLiteral(" (") + buildNumber() + QLatin1Char(')');
}

QString executablePath()
{
    // Works before the application object exists (the login self-tests run then).
    const QFileInfo self(QStringLiteral("/proc/self/exe"));
    // Empty when the link's target no longer exists, for instance after the binary was deleted
    // while running; Qt's own path then serves.
    const QString target = self.canonicalFilePath();
    if (!target.isEmpty()) return target;
    return QCoreApplication::applicationFilePath();
}

QString appFolderOf(const QString &path)
{
    QDir dir(QFileInfo(path).isDir() ? path : QFileInfo(path).absolutePath());
    // Tests the starting folder and up to three parents. For /opt/x/bin/tessel-calendar it starts
    // at /opt/x/bin, finds no manifest there, and returns /opt/x once both manifest.json and bin
    // exist.
    for (int depth = 0; depth < 4; ++depth) {
        if (QFileInfo::exists(dir.filePath(QStringLiteral("manifest.json"))) &&
            QFileInfo::exists(dir.filePath(QStringLiteral("bin"))))
            return dir.absolutePath();
        if (!dir.cdUp()) break;
    }
    return {};
}

QString runningPath()
{
    const QString exe = executablePath();
    const QString folder = appFolderOf(exe);
    return folder.isEmpty() ? QFileInfo(exe).absolutePath() : folder;
}

QStringList roots(const QString &home)
{
    // Cleaning removes doubled slashes: a home of "/home/u/" still gives "/home/u/.local/opt".
    return {QStringLiteral("/opt"), QDir::cleanPath(home + QStringLiteral("/.local/opt"))};
}

QByteArray manifestJson()
{
    // `AppInfo` lays these same six keys over its embedded manifest, so a key changed here needs
    // changing there too.
    const QJsonObject object{
        {QStringLiteral("CFBundleShortVersionString"), shortVersion()},
        {QStringLiteral("CFBundleVersion"), buildNumber()},
        {QStringLiteral("CFBundleIdentifier"), identifier()},
        {QStringLiteral("CFBundleExecutable"), executableName()},
        {QStringLiteral("CFBundleName"), displayName()},
        {QStringLiteral("CFBundleDisplayName"), displayName()},
    };
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

} // namespace tessel::AppBundle
