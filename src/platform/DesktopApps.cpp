#include "platform/DesktopApps.h"

#include <QFutureWatcher>
#include <QProcess>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>

namespace tessel::DesktopApps {

namespace {
constexpr int desktopAppsTimeoutMs = 3000;
}

QString defaultHandler(const QString &mimeType)
{
    const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (xdgMime.isEmpty()) return {};
    QProcess process;
    process.start(xdgMime, {QStringLiteral("query"), QStringLiteral("default"), mimeType});
    if (!process.waitForFinished(desktopAppsTimeoutMs)) {
        process.kill();
        process.waitForFinished(200);
        return {};
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) return {};
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

void askDefaultHandler(const QString &mimeType, QObject *context, std::function<void(const QString &)> answer)
{
    // The watcher goes with its context; the worker then finishes unheard.
    auto *watcher = new QFutureWatcher<QString>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, context, [watcher, answer = std::move(answer)] {
        watcher->deleteLater();
        if (answer) answer(watcher->result());
    });
    watcher->setFuture(QtConcurrent::run([mimeType] { return defaultHandler(mimeType); }));
}

} // namespace tessel::DesktopApps
