#pragma once

#include <QJsonValue>
#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace tessel {

// Free-form JSON that travels through the AI gateway untouched: a request's schema, an answer's JSON.
// A plain value, shared freely between copies; every number is kept as a double. Reading never fails
// on a JSON value; writing refuses a number that is not finite (JSON has no way to say it).
class NimbrelAIJSON
{
public:
    enum class Kind { boolean, number, string, array, object, null };
    using Array = std::vector<NimbrelAIJSON>;
    using Object = std::map<QString, NimbrelAIJSON>;

    NimbrelAIJSON() = default; // null

    [[nodiscard]] static NimbrelAIJSON boolean(bool value);
    [[nodiscard]] static NimbrelAIJSON number(double value);
    [[nodiscard]] static NimbrelAIJSON string(const QString &value);
    [[nodiscard]] static NimbrelAIJSON array(Array values);
    [[nodiscard]] static NimbrelAIJSON object(Object values);
    [[nodiscard]] static NimbrelAIJSON null() { return {}; }

    [[nodiscard]] Kind kind() const { return m_kind; }
    [[nodiscard]] bool boolValue() const { return m_bool; }
    [[nodiscard]] double numberValue() const { return m_number; }
    [[nodiscard]] const QString &stringValue() const { return m_string; }
    [[nodiscard]] const Array &arrayValue() const;
    [[nodiscard]] const Object &objectValue() const;

    // Null, boolean, number, string, array, object: the first that fits. A boolean never reads as a
    // number, nor a number as a boolean. Absent (undefined) reads as nothing.
    [[nodiscard]] static std::optional<NimbrelAIJSON> read(const QJsonValue &value);
    // The JSON value of this case; nothing when a number anywhere inside is not finite.
    [[nodiscard]] std::optional<QJsonValue> write() const;

    friend bool operator==(const NimbrelAIJSON &a, const NimbrelAIJSON &b);

private:
    Kind m_kind = Kind::null;
    bool m_bool = false;
    double m_number = 0;
    QString m_string;
    std::shared_ptr<const Array> m_array;
    std::shared_ptr<const Object> m_object;
};

} // namespace tessel
