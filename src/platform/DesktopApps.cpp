#include "platform/DesktopApps.h"

#include <QProcess>
#include <QStandardPaths>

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

} // namespace tessel::DesktopApps
