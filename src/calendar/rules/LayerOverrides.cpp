/*
 * Reads and edits one dictionary in the user defaults that pairs ids with attendance layers.
 * Reading turns each stored text into a layer and leaves out those it cannot; writing loads the
 * whole record, changes one entry and stores the whole again.
 */
#include "calendar/rules/LayerOverrides.h"

#include "platform/Defaults.h"

namespace tessel::calendar::LayerOverrides {

namespace {
// The record as text to text; empty when absent or when any key or value is not a text.
QHash<QString, QString> overridesStored()
{
    const auto dict = Defaults::standard().dictionaryValue(QString::fromLatin1(key));
    if (!dict) return {};
    QHash<QString, QString> out;
    for (auto it = dict->cbegin(); it != dict->cend(); ++it) {
        if (it.value().typeId() != QMetaType::QString) return {};
        out.insert(it.key(), it.value().toString());
    }
    return out;
}
} // namespace

QHash<QString, AttendanceLayer> all()
{
    QHash<QString, AttendanceLayer> out;
    const QHash<QString, QString> stored = overridesStored();
    for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
        if (const auto layer = attendanceLayerFromText(it.value())) out.insert(it.key(), *layer);
    }
    return out;
}

void set(std::optional<AttendanceLayer> layer, const QString &id)
{
    if (id.isEmpty()) return;
    // The stored texts are edited here, not the result of `all`: an entry whose layer is unknown
    // would otherwise be lost at the next write.
    QHash<QString, QString> stored = overridesStored();
    if (layer)
        stored.insert(id, text(*layer));
    else
        stored.remove(id);
    QVariantMap dict;
    for (auto it = stored.cbegin(); it != stored.cend(); ++it)
        dict.insert(it.key(), it.value());
    Defaults::standard().setValue(QString::fromLatin1(key), dict);
}

} // namespace tessel::calendar::LayerOverrides
