#include "platform/Microphone.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>

namespace tessel::Microphone {

namespace {

// A client that cannot reach its server gives up at once; this only bounds a server that hangs.
constexpr int microphonePactlTimeoutMs = 1500;

std::optional<QJsonArray> microphonePactlList(const QString &what)
{
    const QString pactl = QStandardPaths::findExecutable(QStringLiteral("pactl"));
    if (pactl.isEmpty()) return std::nullopt;
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(pactl, {QStringLiteral("-f"), QStringLiteral("json"), QStringLiteral("list"), what});
    if (!process.waitForFinished(microphonePactlTimeoutMs)) {
        process.kill();
        process.waitForFinished(200);
        return std::nullopt;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) return std::nullopt;
    const QJsonDocument doc = QJsonDocument::fromJson(process.readAllStandardOutput());
    if (!doc.isArray()) return std::nullopt;
    return doc.array();
}

} // namespace

std::optional<bool> serverCaptureRunning()
{
    const std::optional<QJsonArray> outputs = microphonePactlList(QStringLiteral("source-outputs"));
    if (!outputs) return std::nullopt;
    QSet<qint64> recorded;
    for (const QJsonValue &value : *outputs) {
        const QJsonObject output = value.toObject();
        if (output.value(QStringLiteral("corked")).toBool(true)) continue;
        recorded.insert(output.value(QStringLiteral("source")).toInteger(-1));
    }
    if (recorded.isEmpty()) return false;
    const std::optional<QJsonArray> sources = microphonePactlList(QStringLiteral("sources"));
    if (!sources) return std::nullopt;
    for (const QJsonValue &value : *sources) {
        const QJsonObject source = value.toObject();
        if (!recorded.contains(source.value(QStringLiteral("index")).toInteger(-1))) continue;
        // A monitor of an output names that output here; a real input leaves it empty.
        const bool monitor =
            !source.value(QStringLiteral("monitor_source")).toString().isEmpty() ||
            source.value(QStringLiteral("name")).toString().endsWith(QStringLiteral(".monitor"));
        if (!monitor) return true;
    }
    return false;
}

bool alsaCaptureRunning(const QString &root)
{
    // /proc/asound/card<N>/pcm<M>c/sub<K>/status, first line "state: RUNNING" while capturing.
    QDirIterator cards(root, {QStringLiteral("card*")}, QDir::Dirs | QDir::NoDotAndDotDot);
    while (cards.hasNext()) {
        QDirIterator pcms(cards.next(), {QStringLiteral("pcm*c")}, QDir::Dirs | QDir::NoDotAndDotDot);
        while (pcms.hasNext()) {
            QDirIterator subs(pcms.next(), {QStringLiteral("sub*")}, QDir::Dirs | QDir::NoDotAndDotDot);
            while (subs.hasNext()) {
                QFile status(subs.next() + QStringLiteral("/status"));
                if (!status.open(QIODevice::ReadOnly)) continue;
                const QByteArray text = status.read(4096);
                for (const QByteArray &line : text.split('\n')) {
                    if (line.trimmed().startsWith("state:") && line.contains("RUNNING")) return true;
                }
            }
        }
    }
    return false;
}

bool inUse()
{
    if (const std::optional<bool> server = serverCaptureRunning()) return *server;
    return alsaCaptureRunning();
}

} // namespace tessel::Microphone
