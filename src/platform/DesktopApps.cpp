#include "platform/DesktopApps.h"

#include "platform/Guarded.h"

#include <QHash>
#include <QProcess>
#include <QStandardPaths>
#include <QThreadPool>

namespace tessel::DesktopApps {

namespace {
constexpr int desktopAppsTimeoutMs = 3000;

struct Known
{
    QString handler;
    bool running = false;
};

Guarded<QHash<QString, Known>> &desktopAppsKnown()
{
    static Guarded<QHash<QString, Known>> known;
    return known;
}
} // namespace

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

void lookUpInBackground(const QString &mimeType)
{
    const bool start = desktopAppsKnown().with([&mimeType](QHash<QString, Known> &known) {
        Known &entry = known[mimeType];
        if (entry.running) return false;
        entry.running = true;
        return true;
    });
    if (!start) return;
    QThreadPool::globalInstance()->start([mimeType] {
        const QString handler = defaultHandler(mimeType);
        desktopAppsKnown().with([&](QHash<QString, Known> &known) {
            Known &entry = known[mimeType];
            entry.handler = handler;
            entry.running = false;
        });
    });
}

QString lastDefaultHandler(const QString &mimeType)
{
    const QString handler = desktopAppsKnown().with(
        [&mimeType](QHash<QString, Known> &known) { return known.value(mimeType).handler; });
    lookUpInBackground(mimeType);
    return handler;
}

} // namespace tessel::DesktopApps
