#pragma once

#include <QJsonValue>
#include <QVariant>
#include <QVariantMap>

#include <optional>

namespace tessel {

// The values of a settings suite and their JSON form. Values keep their type exactly: a boolean, an
// integer (qint64), a double, a text, an array, a dictionary, data (QByteArray) or a date-time.
// Doubles, data and dates are written as tagged objects ({"$real": 1.0}, {"$data": "<base64>"},
// {"$date": <ms since 1970>}) so that 1, 1.0, true and "1" all read back as they were stored; a plain
// number with a fraction, as a person may write one, reads as a double.
//
// Stateless; safe from any thread.
class DefaultsCodec
{
public:
    // The values of a suite file's text; nothing when it is not a JSON object.
    [[nodiscard]] static std::optional<QVariantMap> parse(const QByteArray &bytes);
    static QJsonValue toJson(const QVariant &value);
    static QVariant fromJson(const QJsonValue &value);
    // `value` as one of the stored types: an int or uint is an integer, a float a double, a string list
    // an array, a hash a dictionary, JSON its stored form; anything else its text.
    static QVariant normalized(const QVariant &value);
};

} // namespace tessel
