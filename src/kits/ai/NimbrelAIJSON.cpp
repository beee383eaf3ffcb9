/*
 * Converts between Qt's JSON values and a value type of its own that can be copied cheaply and
 * compared. The factories set a kind and the one field that belongs to it, leaving the others at
 * their defaults. read() and write() walk nested arrays and objects by calling themselves, and a
 * failure at any depth gives up the whole conversion.
 */
#include "kits/ai/NimbrelAIJSON.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cmath>

namespace tessel {

NimbrelAIJSON NimbrelAIJSON::boolean(bool value)
{
    NimbrelAIJSON json;
    json.m_kind = Kind::boolean;
    json.m_bool = value;
    return json;
}

NimbrelAIJSON NimbrelAIJSON::number(double value)
{
    NimbrelAIJSON json;
    json.m_kind = Kind::number;
    json.m_number = value;
    return json;
}

NimbrelAIJSON NimbrelAIJSON::string(const QString &value)
{
    NimbrelAIJSON json;
    json.m_kind = Kind::string;
    json.m_string = value;
    return json;
}

NimbrelAIJSON NimbrelAIJSON::array(Array values)
{
    NimbrelAIJSON json;
    json.m_kind = Kind::array;
    // Copies share this block, which stays const so that no copy can change another.
    json.m_array = std::make_shared<const Array>(std::move(values));
    return json;
}

NimbrelAIJSON NimbrelAIJSON::object(Object values)
{
    NimbrelAIJSON json;
    json.m_kind = Kind::object;
    json.m_object = std::make_shared<const Object>(std::move(values));
    return json;
}

const NimbrelAIJSON::Array &NimbrelAIJSON::arrayValue() const
{
    // Stands in for the other kinds, so a caller may loop over the result without checking the
    // kind first.
    static const Array none;
    return m_array ? *m_array : none;
}

const NimbrelAIJSON::Object &NimbrelAIJSON::objectValue() const
{
    static const Object none;
    return m_object ? *m_object : none;
}

std::optional<NimbrelAIJSON> NimbrelAIJSON::read(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null:
        return null();
    case QJsonValue::Bool:
        return boolean(value.toBool());
    case QJsonValue::Double:
        // Whole numbers beyond 2^53 may lose their last digits here: 9007199254740993 becomes
        // 9007199254740992.
        return number(value.toDouble());
    case QJsonValue::String:
        return string(value.toString());
    case QJsonValue::Array: {
        Array values;
        for (const QJsonValue &element : value.toArray()) {
            // The class name is needed: the new variable read already hides the method in its own
            // initialiser.
            auto read = NimbrelAIJSON::read(element);
            if (!read) return std::nullopt;
            values.push_back(std::move(*read));
        }
        return array(std::move(values));
    }
    case QJsonValue::Object: {
        Object values;
        // Kept in a local so that begin() and end() come from the same object.
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            auto read = NimbrelAIJSON::read(it.value());
            if (!read) return std::nullopt;
            values.emplace(it.key(), std::move(*read));
        }
        // Qualified because the local object hides the factory.
        return NimbrelAIJSON::object(std::move(values));
    }
    case QJsonValue::Undefined:
        break;
    }
    return std::nullopt;
}

std::optional<QJsonValue> NimbrelAIJSON::write() const
{
    switch (m_kind) {
    case Kind::boolean:
        return QJsonValue(m_bool);
    case Kind::number:
        // Qt would write a number that is not finite as null, which reads back as something else.
        if (!std::isfinite(m_number)) return std::nullopt;
        return QJsonValue(m_number);
    case Kind::string:
        return QJsonValue(m_string);
    case Kind::array: {
        QJsonArray out;
        for (const NimbrelAIJSON &element : arrayValue()) {
            const auto written = element.write();
            if (!written) return std::nullopt;
            out.append(*written);
        }
        return QJsonValue(out);
    }
    case Kind::object: {
        QJsonObject out;
        for (const auto &[key, element] : objectValue()) {
            const auto written = element.write();
            if (!written) return std::nullopt;
            out.insert(key, *written);
        }
        return QJsonValue(out);
    }
    case Kind::null:
        break;
    }
    // Null has no field to read and leaves the switch by its break.
    return QJsonValue(QJsonValue::Null);
}

// Kinds must match first, so number(1) never equals boolean(true). Arrays and objects compare
// element by element through this same operator; array order counts, while the key order of an
// object does not, as the map sorts its keys. A NaN makes a value unequal even to itself.
bool operator==(const NimbrelAIJSON &a, const NimbrelAIJSON &b)
{
    if (a.m_kind != b.m_kind) return false;
    switch (a.m_kind) {
    case NimbrelAIJSON::Kind::boolean:
        return a.m_bool == b.m_bool;
    case NimbrelAIJSON::Kind::number:
        return a.m_number == b.m_number;
    case NimbrelAIJSON::Kind::string:
        return a.m_string == b.m_string;
    case NimbrelAIJSON::Kind::array:
        return a.arrayValue() == b.arrayValue();
    case NimbrelAIJSON::Kind::object:
        return a.objectValue() == b.objectValue();
    case NimbrelAIJSON::Kind::null:
        return true;
    }
    return false;
}

} // namespace tessel
