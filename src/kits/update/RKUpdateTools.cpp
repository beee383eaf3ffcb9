/*
 * Runs external tools to their end and words the results for people. Both run functions share one
 * helper and block the calling thread until the tool finishes or its time is up. The display name
 * comes from the target folder's manifest and is also used in the general failure sentence.
 */
#include "kits/update/RKUpdateTools.h"

#include "kits/update/RKUpdateError.h"
#include "kits/update/RKUpdateState.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace tessel::RKUpdate {

namespace {

// The status of a finished tool, or -1 when it did not start, was killed or crashed.
int finishedStatus(QProcess &process, const QString &tool, const QStringList &arguments, int timeoutMs,
                   const QProcessEnvironment &environment)
{
    process.setProcessChannelMode(QProcess::MergedChannels);
    // A tool that asks for input reads end of file at once instead of waiting for the time limit.
    process.setStandardInputFile(QProcess::nullDevice());
    // An empty environment means the tool inherits this process's own.
    if (!environment.isEmpty()) process.setProcessEnvironment(environment);
    process.start(tool, arguments);
    // Starting has its own 10 s limit, which does not count against `timeoutMs`.
    if (!process.waitForStarted(10000)) return -1;
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(5000);
        return -1;
    }
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

} // namespace

std::pair<bool, QString> run(const QString &tool, const QStringList &arguments, int timeoutMs,
                             const QProcessEnvironment &environment)
{
    QProcess process;
    const int status = finishedStatus(process, tool, arguments, timeoutMs, environment);
    // Tells a tool that never started from one that timed out or crashed: the latter also gives
    // false, but with the output it had written.
    if (process.error() == QProcess::FailedToStart) return {false, QString()};
    return {status == 0, QString::fromUtf8(process.readAll())};
}

int runStatus(const QString &tool, const QStringList &arguments, int timeoutMs,
              const QProcessEnvironment &environment)
{
    QProcess process;
    return finishedStatus(process, tool, arguments, timeoutMs, environment);
}

QString plainFailure(const std::exception &error)
{
    // The match is on the exact description text, so an error worded otherwise gets the general
    // sentence below.
    if (const auto *kit = dynamic_cast<const RKUpdateError *>(&error);
        kit && kit->description() == QLatin1String("download failed"))
        return QStringLiteral("Could not reach the update server. Check your connection and try again.");
    return QStringLiteral("The update could not be installed. Try again in a moment; ") + appDisplayName() +
           QStringLiteral(" keeps working as it is.");
}

QString manifestValue(const QString &folder, const QString &key)
{
    QFile file(folder + QStringLiteral("/manifest.json"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    // Reads at most 1 MiB; a longer file is cut off, fails to parse and so yields an empty value.
    const QJsonValue value = QJsonDocument::fromJson(file.read(1 << 20)).object().value(key);
    if (value.isString()) return value.toString();
    // Numbers lose their fraction: 42 gives "42" and 1.9 gives "1".
    if (value.isDouble()) return QString::number(qint64(value.toDouble()));
    return {};
}

QString appDisplayName()
{
    const QString folder = targetPath();
    QString name = manifestValue(folder, QStringLiteral("CFBundleName"));
    if (name.isEmpty()) name = QFileInfo(folder).fileName();
    return name.isEmpty() ? QStringLiteral("the app") : name;
}

} // namespace tessel::RKUpdate
