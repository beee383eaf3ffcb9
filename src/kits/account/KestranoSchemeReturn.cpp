/*
 * Finds out whether the desktop would open the configured URL scheme with this program, and
 * remembers the last answer. The check looks up the scheme's default handler, locates its desktop
 * entry and compares the program on the Exec line with the running executable. The lookup runs on
 * a worker, while the kept answer has no lock and is touched on the main thread.
 */
#include "kits/account/KestranoSchemeReturn.h"

#include "kits/account/KestranoConfiguration.h"
#include "platform/AppInfo.h"
#include "platform/DesktopApps.h"
#include "platform/WorkerPool.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QProcess>
#include <QStandardPaths>

namespace tessel {

namespace {
constexpr int schemeReturnWaitMs = 20000;

std::optional<bool> &schemeReturnKnown()
{
    static std::optional<bool> known;
    return known;
}

// The program that an entry's "Exec" line starts: its first word, quotes taken off.
QString schemeReturnProgram(const QString &exec)
{
    const QStringList words = QProcess::splitCommand(exec);
    return words.isEmpty() ? QString() : words.first();
}
} // namespace

std::optional<bool> KestranoSchemeReturn::known()
{
    return schemeReturnKnown();
}

void KestranoSchemeReturn::forget()
{
    schemeReturnKnown().reset();
}

// Uses the first Exec line inside the "[Desktop Entry]" group; one under another group, such as a
// desktop action, is passed over. An unreadable file or a missing Exec line gives false.
bool KestranoSchemeReturn::entryRuns(const QString &entryPath, const QString &executable)
{
    QFile file(entryPath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return false;
    bool inEntry = false;
    QString exec;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inEntry = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (inEntry && line.startsWith(QLatin1String("Exec="))) {
            exec = line.mid(5);
            break;
        }
    }
    QString program = schemeReturnProgram(exec);
    if (program.isEmpty()) return false;
    if (!program.contains(QLatin1Char('/'))) program = QStandardPaths::findExecutable(program);
    const QFileInfo runs(program);
    if (!runs.isFile() || !runs.isExecutable()) return false;
    // Only the file names are compared, so /usr/bin/app matches a running /opt/test/app.
    return runs.fileName() == QFileInfo(executable).fileName();
}

bool KestranoSchemeReturn::desktopLeadsBack(const QString &scheme, const QString &executable)
{
    // A worker waits, so a desktop slow to answer (xdg-mime is a shell script) still answers.
    const QString entry = DesktopApps::defaultHandler(QStringLiteral("x-scheme-handler/") + scheme.toLower(),
                                                      schemeReturnWaitMs);
    // A plain entry name is needed for the search in the applications folders, so a name with a
    // slash is turned down.
    if (entry.isEmpty() || entry.contains(QLatin1Char('/'))) return false;
    const QString path =
        QStandardPaths::locate(QStandardPaths::ApplicationsLocation, entry, QStandardPaths::LocateFile);
    return !path.isEmpty() && entryRuns(path, executable);
}

void KestranoSchemeReturn::ask(std::function<void(bool)> answer)
{
    const std::optional<QString> scheme = KestranoConfiguration::configuredUrlScheme();
    // Without a configured and declared scheme the desktop is not asked, and the callback runs
    // before this function returns.
    if (!KestranoConfiguration::isConfigured() || !scheme ||
        !AppInfo::urlSchemes().contains(scheme->toLower())) {
        schemeReturnKnown() = false;
        if (answer) answer(false);
        return;
    }
    const QString executable = QCoreApplication::applicationFilePath();
    auto *watcher = new QFutureWatcher<bool>(QCoreApplication::instance());
    // Connected before setFuture, so that a check that ends quickly cannot finish unnoticed. If
    // two checks overlap, the one that finishes last sets the kept answer.
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [watcher, answer = std::move(answer)] {
        watcher->deleteLater();
        const bool back = watcher->result();
        schemeReturnKnown() = back;
        if (answer) answer(back);
    });
    watcher->setFuture(WorkerPool::outside().run(
        [scheme = *scheme, executable] { return desktopLeadsBack(scheme, executable); }));
}

} // namespace tessel
