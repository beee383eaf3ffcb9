#include "calendar/import/FantasticalPlist.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <plist/plist.h>

namespace tessel::calendar {

namespace {
// The property-list tree, freed with its owner.
using FantasticalTree = std::unique_ptr<std::remove_pointer_t<plist_t>, decltype(&plist_free)>;

std::optional<QString> fantasticalText(plist_t node)
{
    if (!node || plist_get_node_type(node) != PLIST_STRING) return std::nullopt;
    char *raw = nullptr;
    plist_get_string_val(node, &raw);
    if (!raw) return std::nullopt;
    const QString text = QString::fromUtf8(raw);
    std::free(raw);
    return text;
}

// A whole number: the list's integer (stored as 64 bits, negative numbers in two's complement).
std::optional<qint64> fantasticalWhole(plist_t node)
{
    if (!node || plist_get_node_type(node) != PLIST_UINT) return std::nullopt;
    uint64_t value = 0;
    plist_get_uint_val(node, &value);
    return qint64(value);
}

std::optional<bool> fantasticalBool(plist_t node)
{
    if (!node || plist_get_node_type(node) != PLIST_BOOLEAN) return std::nullopt;
    uint8_t value = 0;
    plist_get_bool_val(node, &value);
    return value != 0;
}

// An integer or a real.
std::optional<double> fantasticalNumber(plist_t node)
{
    if (!node) return std::nullopt;
    if (plist_get_node_type(node) == PLIST_REAL) {
        double value = 0;
        plist_get_real_val(node, &value);
        return value;
    }
    if (const auto whole = fantasticalWhole(node)) return double(*whole);
    return std::nullopt;
}

plist_t fantasticalItem(plist_t dict, const char *key)
{
    if (!dict || plist_get_node_type(dict) != PLIST_DICT) return nullptr;
    return plist_dict_get_item(dict, key);
}

// The default event length in minutes: seconds over 60, truncated, only for a positive, finite
// number that fits.
std::optional<qint64> fantasticalMinutes(plist_t node)
{
    const std::optional<double> seconds = fantasticalNumber(node);
    if (!seconds || !std::isfinite(*seconds) || *seconds <= 0) return std::nullopt;
    const double minutes = std::trunc(*seconds / 60);
    if (minutes >= double(std::numeric_limits<qint64>::max())) return std::nullopt;
    return qint64(minutes);
}

// The second time zone: the first of "AdditionalTimeZoneIdentifiers" while "TwoTimeZonesEnabled" is
// true, and only when that array holds texts alone.
std::optional<QString> fantasticalSecondZone(plist_t root)
{
    if (fantasticalBool(fantasticalItem(root, "TwoTimeZonesEnabled")) != true) return std::nullopt;
    plist_t zones = fantasticalItem(root, "AdditionalTimeZoneIdentifiers");
    if (!zones || plist_get_node_type(zones) != PLIST_ARRAY) return std::nullopt;
    const uint32_t count = plist_array_get_size(zones);
    std::optional<QString> first;
    for (uint32_t i = 0; i < count; ++i) {
        const std::optional<QString> zone = fantasticalText(plist_array_get_item(zones, i));
        if (!zone) return std::nullopt;
        if (i == 0) first = zone;
    }
    return first;
}

// The calendar sets, each calendar's key mapped to its name on the way (a later set wins a key).
QList<FantasticalImport::ParsedSet> fantasticalSets(plist_t root, QHash<QString, QString> &names)
{
    QList<FantasticalImport::ParsedSet> sets;
    plist_t array = fantasticalItem(root, "CalendarSets");
    if (!array || plist_get_node_type(array) != PLIST_ARRAY) return sets;
    const uint32_t count = plist_array_get_size(array);
    // An array with anything but dictionaries counts as empty.
    for (uint32_t i = 0; i < count; ++i)
        if (plist_get_node_type(plist_array_get_item(array, i)) != PLIST_DICT) return sets;
    for (uint32_t i = 0; i < count; ++i) {
        plist_t element = plist_array_get_item(array, i);
        const std::optional<QString> name = fantasticalText(fantasticalItem(element, "name"));
        const std::optional<QString> id = fantasticalText(fantasticalItem(element, "identifier"));
        if (!name || !id) continue;
        FantasticalImport::ParsedSet set{*name, *id, {}};
        plist_t calendars = fantasticalItem(element, "calendars");
        if (calendars && plist_get_node_type(calendars) == PLIST_DICT) {
            plist_dict_iter iter = nullptr;
            plist_dict_new_iter(calendars, &iter);
            for (;;) {
                char *key = nullptr;
                plist_t value = nullptr;
                plist_dict_next_item(calendars, iter, &key, &value);
                if (!key) break;
                const QString calendarKey = QString::fromUtf8(key);
                std::free(key);
                const std::optional<QString> calendar =
                    fantasticalText(fantasticalItem(fantasticalItem(value, "fallbackIdentifier"), "string"));
                if (!calendar) continue;
                names.insert(calendarKey, *calendar);
                set.calendars.append(*calendar);
            }
            std::free(iter);
        }
        // Plain character order, case-sensitive.
        std::sort(set.calendars.begin(), set.calendars.end());
        sets.append(set);
    }
    return sets;
}
} // namespace

std::optional<FantasticalPlist::Read> FantasticalPlist::read(const QByteArray &bytes)
{
    if (bytes.isEmpty() || bytes.size() > std::numeric_limits<uint32_t>::max()) return std::nullopt;
    plist_t raw = nullptr;
    plist_from_memory(bytes.constData(), uint32_t(bytes.size()), &raw);
    const FantasticalTree root(raw, &plist_free);
    if (!root || plist_get_node_type(root.get()) != PLIST_DICT) return std::nullopt;
    plist_t dict = root.get();

    Read read;
    FantasticalImport::Parsed &parsed = read.parsed;
    parsed.sets = fantasticalSets(dict, read.names);
    parsed.selectedSet = fantasticalText(fantasticalItem(dict, "SelectedCalendarSet"));
    parsed.combineIdentical = fantasticalBool(fantasticalItem(dict, "CombineIdenticalItems"));
    parsed.firstWeekday = fantasticalWhole(fantasticalItem(dict, "FirstWeekday"));
    parsed.dayStarts = fantasticalWhole(fantasticalItem(dict, "DayStarts"));
    parsed.dayEnds = fantasticalWhole(fantasticalItem(dict, "DayEnds"));
    parsed.hoursToShow = fantasticalWhole(fantasticalItem(dict, "HoursToShow"));
    parsed.defaultMinutes = fantasticalMinutes(fantasticalItem(dict, "DefaultEventDuration"));
    parsed.secondZone = fantasticalSecondZone(dict);
    read.defaultKey = fantasticalText(fantasticalItem(dict, "DefaultCalendarID"));
    return read;
}

} // namespace tessel::calendar
