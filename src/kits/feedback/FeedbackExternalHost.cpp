#include "kits/feedback/FeedbackExternalHost.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <unistd.h>

namespace tessel::FeedbackExternalHost {

namespace {
bool externalHostIsNumber(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

std::optional<qint64> externalHostInteger(const QVariantMap &entry, const char *key)
{
    const QVariant value = entry.value(QString::fromLatin1(key));
    if (!externalHostIsNumber(value)) return std::nullopt;
    return qint64(value.toDouble());
}
} // namespace

std::optional<QRectF> frontWindowFrame(const QList<QVariantMap> &windows, qint32 ownerPID,
                                       double primaryScreenHeight)
{
    for (const QVariantMap &entry : windows) {
        if (externalHostInteger(entry, ownerPIDKey) != qint64(ownerPID)) continue;
        if (externalHostInteger(entry, layerKey) != qint64(0)) continue;
        const QVariant alpha = entry.value(QString::fromLatin1(alphaKey));
        if (alpha.isValid() && (!externalHostIsNumber(alpha) || alpha.toDouble() <= 0)) continue;
        const QVariant boundsValue = entry.value(QString::fromLatin1(boundsKey));
        if (boundsValue.typeId() != QMetaType::QVariantMap) continue;
        const QVariantMap bounds = boundsValue.toMap();
        const QVariant x = bounds.value(QStringLiteral("X"));
        const QVariant y = bounds.value(QStringLiteral("Y"));
        const QVariant width = bounds.value(QStringLiteral("Width"));
        const QVariant height = bounds.value(QStringLiteral("Height"));
        if (!externalHostIsNumber(x) || !externalHostIsNumber(y) || !externalHostIsNumber(width) ||
            !externalHostIsNumber(height))
            continue;
        if (width.toDouble() < minimumWidth || height.toDouble() < minimumHeight) continue;
        return QRectF(x.toDouble(), primaryScreenHeight - y.toDouble() - height.toDouble(), width.toDouble(),
                      height.toDouble());
    }
    return std::nullopt;
}

QByteArray logLine(const QString &text)
{
    QJsonObject object;
    object.insert(QStringLiteral("log"), text);
    QByteArray line = QJsonDocument(object).toJson(QJsonDocument::Compact);
    if (line.isEmpty()) return {};
    line.append('\n');
    return line;
}

std::function<void(const QString &)> logHandler()
{
    return [](const QString &text) {
        const QByteArray line = logLine(text);
        if (line.isEmpty()) return;
        // One write per line, so lines from several threads never interleave within a line.
        [[maybe_unused]] const ssize_t written =
            ::write(STDOUT_FILENO, line.constData(), size_t(line.size()));
    };
}

} // namespace tessel::FeedbackExternalHost
