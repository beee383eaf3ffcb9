/*
 * Renders the diagnostics state as an indented JSON document or as readable lines. current()
 * collects the reason, last error, prior crash, log and feature state into Inputs, and both
 * renderers work from that. App, device, network and performance facts are read live while
 * rendering, so equal Inputs can still give different output. Feature state appears in the JSON
 * form only, after redaction and a check that it can be written.
 */
#include "kits/diagnostics/DiagBundle.h"

#include "kits/diagnostics/DiagCenter.h"
#include "kits/diagnostics/DiagConfiguring.h"
#include "kits/diagnostics/DiagDevice.h"
#include "kits/diagnostics/DiagLog.h"
#include "kits/diagnostics/DiagNet.h"
#include "kits/diagnostics/DiagRedact.h"
#include "platform/AppBundle.h"
#include "platform/Clock.h"
#include "platform/TextCut.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

#include <cmath>

namespace tessel::DiagBundle {

namespace {
QString bundleOrQuestion(const QString &value)
{
    return value.isEmpty() ? QStringLiteral("?") : value;
}
} // namespace

QString appVersion()
{
    return bundleOrQuestion(AppBundle::shortVersion());
}
QString appBuild()
{
    return bundleOrQuestion(AppBundle::buildNumber());
}
QString appVersionLabel()
{
    // Version 1.4.0 with build 212 gives "v1.4.0 (212)"; with both missing it gives "v? (?)".
    return QStringLiteral("v") + appVersion() + QStringLiteral(" (") + appBuild() + QLatin1Char(')');
}

// Walks lists and maps recursively, so one bad leaf makes the whole tree fail. Types not named
// here, such as dates or byte arrays, are refused, and so is an invalid QVariant, while an
// explicit nullptr passes.
bool encodable(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QString:
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Nullptr:
        return true;
    case QMetaType::Double:
    case QMetaType::Float:
        // NaN and infinity have no JSON form.
        return std::isfinite(value.toDouble());
    case QMetaType::QStringList:
        return true;
    case QMetaType::QVariantList: {
        const QVariantList list = value.toList();
        return std::all_of(list.cbegin(), list.cend(), [](const QVariant &v) { return encodable(v); });
    }
    case QMetaType::QVariantMap: {
        const QVariantMap map = value.toMap();
        return std::all_of(map.cbegin(), map.cend(), [](const QVariant &v) { return encodable(v); });
    }
    default:
        return false;
    }
}

Inputs current(const QString &reason)
{
    // The parts are read one after another, not under a common lock: an error recorded in between
    // can show up in `log` while `error` still holds the one before.
    Inputs inputs;
    inputs.reason = reason;
    inputs.error = DiagCenter::shared().lastError();
    inputs.crash = DiagCenter::shared().lastCrash();
    inputs.log = DiagLog::shared().snapshot();
    inputs.featureState = DiagConfiguring::current().featureState();
    return inputs;
}

// Each reason overload takes its own snapshot. To get both forms from the same error, crash and
// log, call current() once and pass the result to both.
QByteArray json(const QString &reason)
{
    return json(current(reason));
}
QString text(const QString &reason)
{
    return text(current(reason));
}

QByteArray json(const Inputs &inputs)
{
    // Inputs can be filled by any caller, so the lines are scrubbed here even though DiagLog
    // already stores them redacted.
    QJsonArray logs;
    for (const QString &line : inputs.log)
        logs.append(DiagRedact::scrub(line));
    // QJsonObject keeps its keys sorted, so the order written here does not show in the output.
    // The optional parts are inserted below, and their keys are left out entirely when there is
    // nothing to report.
    QJsonObject document{
        {QStringLiteral("schema_version"), 2},
        {QStringLiteral("app"), DiagConfiguring::current().app()},
        {QStringLiteral("created_at"), Clock::now().toUTC().toString(Qt::ISODate)},
        {QStringLiteral("reason"), DiagRedact::scrub(inputs.reason)},
        {QStringLiteral("platform"), DiagDevice::platform()},
        {QStringLiteral("device"), QJsonObject{{QStringLiteral("model_id"), DiagDevice::modelID()},
                                               {QStringLiteral("machine_id"), DiagDevice::machineID()},
                                               {QStringLiteral("product_id"), DiagDevice::productID()},
                                               {QStringLiteral("type"), DiagDevice::kind()}}},
        {QStringLiteral("hardware"), QJsonObject::fromVariantMap(DiagDevice::hardware())},
        {QStringLiteral("os"), QJsonObject{{QStringLiteral("name"), DiagDevice::osName()},
                                           {QStringLiteral("version"), DiagDevice::osVersion()}}},
        {QStringLiteral("app_info"), QJsonObject{{QStringLiteral("version"), appVersion()},
                                                 {QStringLiteral("build"), appBuild()},
                                                 {QStringLiteral("label"), appVersionLabel()}}},
        {QStringLiteral("network"), QJsonObject{{QStringLiteral("type"), DiagNet::shared().type()}}},
        {QStringLiteral("performance"),
         QJsonObject{{QStringLiteral("thermal"), DiagPerf::thermal()},
                     {QStringLiteral("memory_mb"), DiagPerf::memoryMB()},
                     {QStringLiteral("disk_free_mb"), DiagPerf::diskFreeMB()}}},
        {QStringLiteral("logs"), logs},
    };
    // The cap applies before redaction: of a 2,500-character error, the first 2,000 are kept and
    // then scrubbed.
    if (inputs.error)
        document.insert(QStringLiteral("last_error"),
                        DiagRedact::scrub(TextCut::prefix(*inputs.error, maxError)));
    if (inputs.crash)
        document.insert(QStringLiteral("prior_crash"),
                        DiagRedact::scrub(TextCut::prefix(*inputs.crash, maxCrash)));
    if (!inputs.featureState.isEmpty()) {
        // The check runs on the cleaned value because that is what gets written. A single NaN
        // anywhere replaces the whole feature state with the error object, but the rest of the
        // bundle still goes out.
        const QVariant cleaned = DiagRedact::scrubValue(inputs.featureState, 0);
        if (encodable(cleaned))
            document.insert(QStringLiteral("feature_state"), QJsonObject::fromVariantMap(cleaned.toMap()));
        else
            document.insert(QStringLiteral("feature_state"),
                            QJsonObject{{QStringLiteral("error"),
                                         QStringLiteral("feature state was not JSON-serializable")}});
    }
    const QByteArray bytes = QJsonDocument(document).toJson(QJsonDocument::Indented);
    // Gives the caller a valid JSON object even if serializing yields no bytes.
    return bytes.isEmpty() ? QByteArray("{}") : bytes;
}

QString text(const Inputs &inputs)
{
    QStringList lines;
    lines.append(DiagConfiguring::current().title().toUpper() + QStringLiteral(" diagnostics"));
    // Read once, so the date and the time printed below belong to the same instant even around
    // midnight. Both follow the user's locale, so this line's format varies between machines,
    // unlike the ISO UTC `created_at` in the JSON.
    const QDateTime generated = Clock::now();
    lines.append(QStringLiteral("generated ") + QLocale().toString(generated.date(), QLocale::ShortFormat) +
                 QLatin1Char(' ') + QLocale().toString(generated.time(), QLocale::LongFormat));
    lines.append(QStringLiteral("reason   ") + inputs.reason);
    lines.append(QString());
    lines.append(QStringLiteral("App      ") + appVersionLabel() + QStringLiteral("   [") +
                 DiagConfiguring::current().app() + QLatin1Char(']'));
    lines.append(QStringLiteral("Device   ") + DiagDevice::modelID() + QStringLiteral("  ") +
                 DiagDevice::osName() + QLatin1Char(' ') + DiagDevice::osVersion());
    lines.append(QStringLiteral("Network  ") + DiagNet::shared().type());
    lines.append(QStringLiteral("System   thermal ") + DiagPerf::thermal() + QStringLiteral("  mem ") +
                 QString::number(DiagPerf::memoryMB()) + QStringLiteral("MB  disk free ") +
                 QString::number(DiagPerf::diskFreeMB()) + QStringLiteral("MB"));
    // An empty error gets no line here, whereas json() still writes `last_error` for it. Neither
    // the error nor the crash is shortened in this form; the caps apply to the JSON only.
    if (inputs.error && !inputs.error->isEmpty())
        lines.append(QStringLiteral("LastError ") + DiagRedact::scrub(*inputs.error));
    if (inputs.crash) {
        lines.append(QString());
        lines.append(QStringLiteral("PRIOR CRASH"));
        lines.append(DiagRedact::scrub(*inputs.crash));
    }
    lines.append(QString());
    lines.append(QStringLiteral("RECENT LOG"));
    // Says outright that the log held nothing, so the heading is not left standing alone.
    if (inputs.log.isEmpty()) lines.append(QStringLiteral("  (empty)"));
    for (const QString &line : inputs.log)
        lines.append(QStringLiteral("  ") + DiagRedact::scrub(line));
    return lines.join(QLatin1Char('\n'));
}

} // namespace tessel::DiagBundle
