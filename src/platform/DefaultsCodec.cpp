/*
 * Converts settings between a suite file's JSON text and typed QVariants. Reading goes from
 * `parse` to `fromJson` for each top-level member; writing goes through `toJson`, which sends
 * types it has no form for through `normalized` first. The three converters recurse into lists and
 * dictionaries, so nested values follow the same rules as top-level ones. The tags tie the two
 * directions together: `toJson` writes them and `fromJson` recognises them.
 */
#include "platform/DefaultsCodec.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <limits>

namespace tessel {

namespace {
// The tags are part of the file format: with a changed tag, values already written would read back
// as dictionaries.
constexpr const char *codecRealTag = "$real";
constexpr const char *codecDataTag = "$data";
constexpr const char *codecDateTag = "$date";
} // namespace

// An empty object gives an empty map, while empty text, broken JSON or a top-level array gives
// nothing, so a caller can tell a file without settings from an unreadable one.
std::optional<QVariantMap> DefaultsCodec::parse(const QByteArray &bytes)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    QVariantMap values;
    const QJsonObject object = doc.object();
    for (auto it = object.begin(); it != object.end(); ++it)
        values.insert(it.key(), fromJson(it.value()));
    return values;
}

// Types already in stored form come back untouched; containers are rebuilt item by item, so an int
// inside a list in a map becomes a qint64 as well.
QVariant DefaultsCodec::normalized(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::LongLong:
    case QMetaType::Double:
    case QMetaType::QString:
    case QMetaType::QByteArray:
    case QMetaType::QDateTime:
        return value;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::Short:
    case QMetaType::ULongLong:
        return QVariant::fromValue<qint64>(value.toLongLong());
    case QMetaType::Float:
        return QVariant::fromValue<double>(value.toDouble());
    case QMetaType::QStringList: {
        QVariantList list;
        for (const QString &s : value.toStringList())
            list.append(s);
        return list;
    }
    case QMetaType::QVariantList: {
        QVariantList list;
        for (const QVariant &item : value.toList())
            list.append(normalized(item));
        return list;
    }
    case QMetaType::QVariantMap: {
        QVariantMap map;
        const QVariantMap in = value.toMap();
        for (auto it = in.begin(); it != in.end(); ++it)
            map.insert(it.key(), normalized(it.value()));
        return map;
    }
    case QMetaType::QVariantHash: {
        QVariantMap map;
        const QVariantHash in = value.toHash();
        for (auto it = in.begin(); it != in.end(); ++it)
            map.insert(it.key(), normalized(it.value()));
        return map;
    }
    case QMetaType::QJsonObject:
    case QMetaType::QJsonArray:
    case QMetaType::QJsonValue:
        return fromJson(value.toJsonValue());
    // The last resort loses the type: a QUrl, for one, is kept as its text.
    default:
        return value.toString();
    }
}

QJsonValue DefaultsCodec::toJson(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::LongLong:
    case QMetaType::Int:
        return QJsonValue(value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        // Without the tag, 1.0 would be written as a plain number and come back as an integer.
        return QJsonObject{{QLatin1String(codecRealTag), value.toDouble()}};
    case QMetaType::QString:
        return value.toString();
    case QMetaType::QByteArray:
        return QJsonObject{
            {QLatin1String(codecDataTag), QString::fromLatin1(value.toByteArray().toBase64())}};
    case QMetaType::QDateTime:
        // Only the instant is written; the value's time zone is not, and `fromJson` gives the date
        // back in UTC.
        return QJsonObject{{QLatin1String(codecDateTag), QJsonValue(value.toDateTime().toMSecsSinceEpoch())}};
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        QJsonArray array;
        for (const QVariant &item : value.toList())
            array.append(toJson(item));
        return array;
    }
    case QMetaType::QVariantMap: {
        QJsonObject object;
        const QVariantMap map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it)
            object.insert(it.key(), toJson(it.value()));
        return object;
    }
    // A hash, for example, comes back from `normalized` as a map and then takes the QVariantMap
    // case.
    default:
        return toJson(normalized(value));
    }
}

QVariant DefaultsCodec::fromJson(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        return value.toBool();
    case QJsonValue::Double: {
        // Plain numbers are integers in our own files; a number with a fraction written by a
        // person reads as a double.
        const double d = value.toDouble();
        // The minimum doubles as the sign for "not an integer": 1.5 gives it and reads as a
        // double, 7 does not. A stored -2^63 gives it too, so the comparison with `d` tells that
        // case apart and keeps it an integer.
        const qint64 i = value.toInteger(std::numeric_limits<qint64>::min());
        if (i != std::numeric_limits<qint64>::min() || d == double(std::numeric_limits<qint64>::min()))
            return QVariant::fromValue<qint64>(i);
        return d;
    }
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Array: {
        QVariantList list;
        for (const QJsonValue &item : value.toArray())
            list.append(fromJson(item));
        return list;
    }
    case QJsonValue::Object: {
        const QJsonObject object = value.toObject();
        // A tag counts only as the sole key: {"$real": 2} reads as 2.0, while {"$real": 2, "x": 1}
        // stays a dictionary.
        if (object.size() == 1) {
            if (object.contains(QLatin1String(codecRealTag)))
                return object.value(QLatin1String(codecRealTag)).toDouble();
            if (object.contains(QLatin1String(codecDataTag)))
                return QByteArray::fromBase64(
                    object.value(QLatin1String(codecDataTag)).toString().toLatin1());
            if (object.contains(QLatin1String(codecDateTag)))
                return QDateTime::fromMSecsSinceEpoch(object.value(QLatin1String(codecDateTag)).toInteger(),
                                                      Qt::UTC);
        }
        QVariantMap map;
        for (auto it = object.begin(); it != object.end(); ++it)
            map.insert(it.key(), fromJson(it.value()));
        return map;
    }
    default:
        return {};
    }
}

} // namespace tessel
