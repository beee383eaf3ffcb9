/*
 * Finds a plugin by file name in an ordered list of folders, loads it and hands out its root
 * object. A table behind a mutex keeps the loaded objects by name, so later requests skip the
 * disk. Failures are not kept: the next request works out the folders and searches again.
 */
#include "platform/OnDemandModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QPluginLoader>

#include <optional>

// Set by the build (src/CMakeLists.txt): the build's plugin folder and the installed one under the prefix.
#ifndef TESSEL_MODULE_BUILD_DIR
#define TESSEL_MODULE_BUILD_DIR ""
#endif
#ifndef TESSEL_MODULE_INSTALL_DIR
#define TESSEL_MODULE_INSTALL_DIR "lib/tessel-calendar/plugins"
#endif

namespace tessel {

namespace {

struct OnDemandModules
{
    QMutex lock;
    std::optional<QStringList> testFolders;
    // Holds successful loads only; the objects belong to Qt's plugin system and are not deleted
    // here.
    QHash<QString, QObject *> loaded;
};

OnDemandModules &onDemandModules()
{
    static OnDemandModules modules;
    return modules;
}

// The caller holds the lock. `instance` uses this rather than `folders`, which would lock the
// non-recursive mutex a second time.
QStringList onDemandFolders(const OnDemandModules &modules)
{
    if (modules.testFolders) return *modules.testFolders;
    QStringList folders;
    // The application's folder is known only once an application object exists. With the default
    // install folder, a program in /usr/bin looks in /usr/lib/tessel-calendar/plugins.
    if (QCoreApplication::instance())
        folders.append(QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../") +
                                       QStringLiteral(TESSEL_MODULE_INSTALL_DIR)));
    const QString build = QStringLiteral(TESSEL_MODULE_BUILD_DIR);
    if (!build.isEmpty() && !folders.contains(build)) folders.append(build);
    return folders;
}

} // namespace

QStringList OnDemandModule::folders()
{
    OnDemandModules &modules = onDemandModules();
    QMutexLocker lock(&modules.lock);
    return onDemandFolders(modules);
}

QObject *OnDemandModule::instance(const QString &name, QString *error)
{
    OnDemandModules &modules = onDemandModules();
    QMutexLocker lock(&modules.lock);
    if (QObject *module = modules.loaded.value(name)) return module;
    const QString file = QStringLiteral("lib") + name + QStringLiteral(".so");
    const QStringList folders = onDemandFolders(modules);
    for (const QString &folder : folders) {
        const QString path = folder + QLatin1Char('/') + file;
        if (!QFileInfo(path).isFile()) continue;
        // Destroying the loader does not unload the plugin, so the root object outlives this
        // scope.
        QPluginLoader loader(path);
        if (QObject *module = loader.instance()) {
            modules.loaded.insert(name, module);
            return module;
        }
        if (error)
            *error =
                QStringLiteral("The module %1 could not be loaded (%2).").arg(path, loader.errorString());
        // The first file found decides: if it fails to load, later folders are not tried.
        return nullptr;
    }
    if (error)
        *error = QStringLiteral("The module %1 is not installed (looked in %2).")
                     .arg(file, folders.join(QStringLiteral(", ")));
    return nullptr;
}

void OnDemandModule::setFoldersForTests(const QStringList &folders)
{
    OnDemandModules &modules = onDemandModules();
    QMutexLocker lock(&modules.lock);
    // A module already loaded stays in memory (its objects may be alive); the next look-up searches afresh.
    modules.loaded.clear();
    if (folders.isEmpty())
        modules.testFolders.reset();
    else
        modules.testFolders = folders;
}

} // namespace tessel
