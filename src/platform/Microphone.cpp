/*
 * Decides whether the default input is being recorded by asking the sound server through `pactl`,
 * and by reading ALSA's status files when the server gives no answer. The optional results keep
 * "not recording" apart from "no answer", and the second alone leads to the fallback. A full
 * server reading runs the client three times in order: the default source's name, that source's
 * index, then the streams attached to that index.
 */
#include "platform/Microphone.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>

namespace tessel::Microphone {

namespace {

// A client that cannot reach its server gives up at once; this only bounds a server that hangs.
constexpr int microphonePactlTimeoutMs = 1500;

// A missing program, a timeout, a crash, a non-zero exit and bad JSON all come back as nothing, so
// callers treat them alike.
std::optional<QJsonDocument> microphonePactl(const QStringList &what)
{
    const QString pactl = QStandardPaths::findExecutable(QStringLiteral("pactl"));
    if (pactl.isEmpty()) return std::nullopt;
    QProcess process;
    // Keeps warnings on standard error out of the JSON.
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(pactl, QStringList{QStringLiteral("-f"), QStringLiteral("json")} + what);
    // Also false when the program could not be started.
    if (!process.waitForFinished(microphonePactlTimeoutMs)) {
        process.kill();
        // Gives the killed child a moment to be reaped before the QProcess is destroyed.
        process.waitForFinished(200);
        return std::nullopt;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) return std::nullopt;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(process.readAllStandardOutput(), &error);
    if (error.error != QJsonParseError::NoError) return std::nullopt;
    return doc;
}

std::optional<QJsonArray> microphonePactlList(const QString &what)
{
    const std::optional<QJsonDocument> doc = microphonePactl({QStringLiteral("list"), what});
    if (!doc || !doc->isArray()) return std::nullopt;
    return doc->array();
}

// The card ALSA's default device is on: a number, or a card's id (a link in /proc/asound).
QString microphoneAlsaCard(const QString &root)
{
    // ALSA_PCM_CARD is tried first. With "/proc/asound" as root, the value 1 gives
    // /proc/asound/card1. A value that is empty or refused below passes the choice to the next
    // variable, then to card 0.
    for (const char *name : {"ALSA_PCM_CARD", "ALSA_CARD"}) {
        const QString card = qEnvironmentVariable(name).trimmed();
        if (card.isEmpty()) continue;
        bool number = false;
        card.toUInt(&number);
        if (number) return root + QStringLiteral("/card") + card;
        // Only a plain id: never a path out of the folder.
        if (!card.contains(QLatin1Char('/')) && !card.startsWith(QLatin1Char('.')))
            return root + QLatin1Char('/') + card;
    }
    return root + QStringLiteral("/card0");
}

} // namespace

std::optional<bool> serverCaptureRunning()
{
    const std::optional<QJsonDocument> info = microphonePactl({QStringLiteral("info")});
    if (!info || !info->isObject()) return std::nullopt;
    const QString defaultSource = info->object().value(QStringLiteral("default_source_name")).toString();
    // The server did answer, so this is a plain no and ALSA is not asked.
    if (defaultSource.isEmpty()) return false;

    const std::optional<QJsonArray> sources = microphonePactlList(QStringLiteral("sources"));
    if (!sources) return std::nullopt;
    // Stays -1 when the default source is not in the list or has no index, which reads as not
    // recording below.
    qint64 index = -1;
    for (const QJsonValue &value : *sources) {
        const QJsonObject source = value.toObject();
        if (source.value(QStringLiteral("name")).toString() != defaultSource) continue;
        // A monitor of an output names that output here; a real input leaves it empty.
        const bool monitor = !source.value(QStringLiteral("monitor_source")).toString().isEmpty() ||
                             defaultSource.endsWith(QStringLiteral(".monitor"));
        if (monitor) return false;
        index = source.value(QStringLiteral("index")).toInteger(-1);
        break;
    }
    if (index < 0) return false;

    // Streams name their source by index, not by name, which is why the index was looked up first.
    const std::optional<QJsonArray> outputs = microphonePactlList(QStringLiteral("source-outputs"));
    if (!outputs) return std::nullopt;
    for (const QJsonValue &value : *outputs) {
        const QJsonObject output = value.toObject();
        // A stream that does not say whether it is corked is taken as corked and skipped.
        if (output.value(QStringLiteral("corked")).toBool(true)) continue;
        // A missing source reads as -1, which cannot match because `index` is at least 0 here.
        if (output.value(QStringLiteral("source")).toInteger(-1) == index) return true;
    }
    return false;
}

bool alsaCaptureRunning(const QString &root)
{
    // <card>/pcm<device>c/sub<K>/status, first line "state: RUNNING" while capturing.
    bool number = false;
    // An unset or non-numeric value leaves `number` false and selects device 0. Card 1 with device
    // 2 gives card1/pcm2c.
    const uint device = qEnvironmentVariable("ALSA_PCM_DEVICE").trimmed().toUInt(&number);
    const QString pcm = microphoneAlsaCard(root) + QStringLiteral("/pcm%1c").arg(number ? device : 0u);
    // A folder that does not exist yields no entries, so the answer is false.
    QDirIterator subs(pcm, {QStringLiteral("sub*")}, QDir::Dirs | QDir::NoDotAndDotDot);
    while (subs.hasNext()) {
        QFile status(subs.next() + QStringLiteral("/status"));
        if (!status.open(QIODevice::ReadOnly)) continue;
        // Files under /proc report a size of zero, so a fixed amount is requested instead of
        // asking for the size.
        const QByteArray text = status.read(4096);
        for (const QByteArray &line : text.split('\n')) {
            // A closed substream's file has no "state:" line, so it cannot match.
            if (line.trimmed().startsWith("state:") && line.contains("RUNNING")) return true;
        }
    }
    return false;
}

bool inUse()
{
    // Tests whether there is an answer, not its value: a server's false is returned as it is.
    if (const std::optional<bool> server = serverCaptureRunning()) return *server;
    return alsaCaptureRunning();
}

} // namespace tessel::Microphone
