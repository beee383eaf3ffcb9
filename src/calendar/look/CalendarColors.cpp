/*
 * Finds the colour of a calendar and stores the user's own choices. Reading and writing both start
 * from `overrides()`, which fetches the whole record from the defaults each time. `set` changes
 * one entry in that copy and writes the full map back, while `hex` prefers an override in range to
 * the calendar's own colour.
 */
#include "calendar/look/CalendarColors.h"

#include "calendar/model/CalendarSource.h"
#include "platform/Defaults.h"

#include <cmath>

namespace tessel::calendar {

namespace CalendarColors {

const QList<PaletteColor> &palette()
{
    // clang-format off
    static const QList<PaletteColor> colors{
        {QStringLiteral("Red"), 0xE0463A},    {QStringLiteral("Orange"), 0xF08A24},
        {QStringLiteral("Yellow"), 0xE3B505}, {QStringLiteral("Green"), 0x46A758},
        {QStringLiteral("Teal"), 0x1FA5A0},   {QStringLiteral("Blue"), 0x2F7FD8},
        {QStringLiteral("Indigo"), 0x5B5BD6}, {QStringLiteral("Purple"), 0x9A4FC9},
        {QStringLiteral("Pink"), 0xD6458F},   {QStringLiteral("Brown"), 0x9A6B3E},
        {QStringLiteral("Graphite"), 0x6E7681}, {QStringLiteral("Gold"), 0xB8902F},
    };
    // clang-format on
    return colors;
}

QMap<QString, qint64> overrides()
{
    QMap<QString, qint64> result;
    const std::optional<QVariantMap> stored = Defaults::standard().dictionaryValue(QString::fromLatin1(key));
    if (!stored) return result;
    for (auto it = stored->cbegin(); it != stored->cend(); ++it) {
        // One value of another type empties the whole result, including entries already read, so
        // callers get a complete record or none.
        if (it.value().typeId() != QMetaType::LongLong && it.value().typeId() != QMetaType::Int) return {};
        result.insert(it.key(), it.value().toLongLong());
    }
    return result;
}

void set(const QString &calendarId, std::optional<quint32> hex)
{
    QMap<QString, qint64> record = overrides();
    if (hex)
        record.insert(calendarId, qint64(*hex));
    else
        record.remove(calendarId);
    QVariantMap stored;
    for (auto it = record.cbegin(); it != record.cend(); ++it)
        stored.insert(it.key(), it.value());
    Defaults::standard().setValue(QString::fromLatin1(key), stored);
}

quint32 hex(const QColor &color)
{
    if (!color.isValid()) return fallback;
    const QColor rgb = color.toRgb();
    if (!rgb.isValid()) return fallback;
    // Rounds to the nearest step, so 0.5 becomes 127.5 and then 128. The bounds keep a component
    // outside 0 to 1 from spilling into the neighbouring channel's bits.
    const auto channel = [](float component) {
        return quint32(qBound(0.0, std::round(double(component) * 255.0), 255.0));
    };
    return (channel(rgb.redF()) << 16) | (channel(rgb.greenF()) << 8) | channel(rgb.blueF());
}

quint32 hex(const CalendarRef *calendar)
{
    if (!calendar) return fallback;
    const QMap<QString, qint64> record = overrides();
    const auto found = record.constFind(calendar->id);
    // The range is checked on the 64-bit number before narrowing, since a stored -1 would
    // otherwise turn into 0xFFFFFFFF.
    if (found != record.cend() && found.value() >= 0 && found.value() <= 0xFFFFFF)
        return quint32(found.value());
    return hex(calendar->color);
}

} // namespace CalendarColors

std::optional<QString> nilIfEmpty(const QString &text)
{
    if (text.isEmpty()) return std::nullopt;
    return text;
}

} // namespace tessel::calendar
