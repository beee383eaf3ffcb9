#pragma once

#include <QColor>
#include <QList>
#include <QMap>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace tessel::calendar {

struct CalendarRef;

// The colour of each calendar as a 0xRRGGBB number: the user's own colour when one was chosen,
// else the calendar's database colour, else one fixed blue. Stateless; the overrides are read from
// the user defaults at every call, so any thread sees the latest choice.
namespace CalendarColors {
inline constexpr const char *key = "calendars.colorOverride";
inline constexpr quint32 fallback = 0x0A64D8;

struct PaletteColor
{
    QString name;
    quint32 hex = 0;
    bool operator==(const PaletteColor &) const = default;
};
// The twelve preset colours offered for calendars, in order.
[[nodiscard]] const QList<PaletteColor> &palette();

// The overrides as stored; empty when absent, not a dictionary, or when any value is not an integer.
[[nodiscard]] QMap<QString, qint64> overrides();
// Sets or (with no number) removes a calendar's override and writes the whole record back.
void set(const QString &calendarId, std::optional<quint32> hex);
// The colour of a calendar, or the fallback when there is none. An override outside 0...0xFFFFFF
// (a hand-edited record) is passed over, and the calendar keeps its database colour.
[[nodiscard]] quint32 hex(const CalendarRef *calendar);
// A colour already at hand as 0xRRGGBB (sRGB, alpha dropped); the fallback when it is invalid.
[[nodiscard]] quint32 hex(const QColor &color);
} // namespace CalendarColors

// The text, or none when it is empty (a text of spaces is kept).
[[nodiscard]] std::optional<QString> nilIfEmpty(const QString &text);

} // namespace tessel::calendar
