/*
 * Collects the device facts for an upload from the platform and diagnostics readers. Chip and
 * model texts pass a character filter before `hardware` takes them in, while `os` and `model` hand
 * theirs on unfiltered. No result is cached here.
 */
#include "kits/feedback/FailureRecordsDevice.h"

#include "kits/diagnostics/DiagDevice.h"
#include "platform/Platform.h"

namespace tessel::FailureRecords::Device {

namespace {
constexpr int deviceTextLimit = 40;

QString deviceKeep(const QString &text, QLatin1String marks)
{
    QString kept;
    for (const QChar c : text) {
        // The limit counts kept characters, so dropped ones use up no room.
        if (kept.size() == deviceTextLimit) break;
        if (c.isLetterOrNumber() || marks.contains(c)) kept.append(c);
    }
    return kept;
}
} // namespace

QString os()
{
    return Platform::osLine();
}

QString model()
{
    return DiagDevice::modelID();
}

QString platform()
{
    return QString::fromLatin1(Platform::wirePlatform);
}

QString chipText(const QString &chip)
{
    return deviceKeep(chip, QLatin1String(" .()+_-"));
}

QString modelText(const QString &text)
{
    return deviceKeep(text, QLatin1String(",._-"));
}

QJsonObject hardware()
{
    QJsonObject facts{{"ram_gb", DiagDevice::ramGb()}};
    const QString chip = chipText(DiagDevice::chip());
    if (!chip.isEmpty()) facts.insert(QStringLiteral("chip"), chip);
    // An unreadable model's "?" is not among the allowed marks, so it filters down to nothing and
    // the key is left out.
    const QString modelName = modelText(model());
    if (!modelName.isEmpty()) facts.insert(QStringLiteral("model"), modelName);
    return facts;
}

} // namespace tessel::FailureRecords::Device
