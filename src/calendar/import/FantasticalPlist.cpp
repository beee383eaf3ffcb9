/*
 * Turns the bytes of a property list into the import's plain values through libplist, which is
 * loaded on demand. The bytes become a node tree, small typed readers copy values out of it, and
 * the tree is freed on return, so no node outlives the call. A reader gives nothing for a missing
 * node or one of another type, so a single odd value does not spoil the rest. The map of calendar
 * keys to names and the default calendar's key travel beside the parsed value, because parse()
 * resolves them later.
 */
#include "calendar/import/FantasticalPlist.h"

#include "platform/OnDemandLibrary.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <plist/plist.h>

namespace tessel::calendar {

namespace {
// The libplist functions the reading needs, resolved from the library at its first use; each member
// carries the library function's own name and type.
#define TESSEL_FANTASTICAL_PLIST_FUNCTIONS(X)                                                                \
    X(plist_free)                                                                                            \
    X(plist_get_node_type)                                                                                   \
    X(plist_get_string_val)                                                                                  \
    X(plist_get_uint_val)                                                                                    \
    X(plist_get_bool_val)                                                                                    \
    X(plist_get_real_val)                                                                                    \
    X(plist_dict_get_item)                                                                                   \
    X(plist_array_get_size)                                                                                  \
    X(plist_array_get_item)                                                                                  \
    X(plist_dict_new_iter)                                                                                   \
    X(plist_dict_next_item)                                                                                  \
    X(plist_from_memory)

// The function list above is expanded twice, here to declare the pointers and below to fill them,
// so a further library function needs just one new line there. The types come from the library's
// header through decltype, which makes no call.
struct FantasticalPlistApi
{
#define TESSEL_FANTASTICAL_PLIST_MEMBER(fn) decltype(&::fn) fn = nullptr;
    TESSEL_FANTASTICAL_PLIST_FUNCTIONS(TESSEL_FANTASTICAL_PLIST_MEMBER)
#undef TESSEL_FANTASTICAL_PLIST_MEMBER
    QString error;
};

// Resolves the whole list anew at each call. The error text is taken after the last lookup, and
// read() uses none of the pointers unless that text is empty.
FantasticalPlistApi fantasticalPlistApi()
{
    OnDemandLibrary library(OnDemandLibrary::Name::plist);
    FantasticalPlistApi api;
#define TESSEL_FANTASTICAL_PLIST_RESOLVE(fn) api.fn = TESSEL_LIBRARY_FUNCTION(library, fn);
    TESSEL_FANTASTICAL_PLIST_FUNCTIONS(TESSEL_FANTASTICAL_PLIST_RESOLVE)
#undef TESSEL_FANTASTICAL_PLIST_RESOLVE
    api.error = library.error();
    return api;
}

// The property-list tree, freed with its owner.
using FantasticalTree = std::unique_ptr<std::remove_pointer_t<plist_t>, decltype(&::plist_free)>;

// The library hands out its own allocated copy of the text, which has to be freed here once it is
// converted. An empty text is still a value; only a missing or other node gives none.
std::optional<QString> fantasticalText(const FantasticalPlistApi &p, plist_t node)
{
    if (!node || p.plist_get_node_type(node) != PLIST_STRING) return std::nullopt;
    char *raw = nullptr;
    p.plist_get_string_val(node, &raw);
    if (!raw) return std::nullopt;
    const QString text = QString::fromUtf8(raw);
    std::free(raw);
    return text;
}

// A whole number: the list's integer (stored as 64 bits, negative numbers in two's complement).
std::optional<qint64> fantasticalWhole(const FantasticalPlistApi &p, plist_t node)
{
    if (!node || p.plist_get_node_type(node) != PLIST_UINT) return std::nullopt;
    uint64_t value = 0;
    p.plist_get_uint_val(node, &value);
    // The conversion keeps the bit pattern, so a stored value with all 64 bits set comes out as
    // -1.
    return qint64(value);
}

// Keeps an absent flag apart from a false one: run() writes a false setting but skips an absent
// one.
std::optional<bool> fantasticalBool(const FantasticalPlistApi &p, plist_t node)
{
    if (!node || p.plist_get_node_type(node) != PLIST_BOOLEAN) return std::nullopt;
    uint8_t value = 0;
    p.plist_get_bool_val(node, &value);
    return value != 0;
}

// An integer or a real.
std::optional<double> fantasticalNumber(const FantasticalPlistApi &p, plist_t node)
{
    if (!node) return std::nullopt;
    if (p.plist_get_node_type(node) == PLIST_REAL) {
        double value = 0;
        p.plist_get_real_val(node, &value);
        return value;
    }
    if (const auto whole = fantasticalWhole(p, node)) return double(*whole);
    return std::nullopt;
}

// Accepts a null or non-dictionary node and answers null, so lookups can be nested without a test
// at each level. The node returned still belongs to the tree and must not be freed.
plist_t fantasticalItem(const FantasticalPlistApi &p, plist_t dict, const char *key)
{
    if (!dict || p.plist_get_node_type(dict) != PLIST_DICT) return nullptr;
    return p.plist_dict_get_item(dict, key);
}

// The default event length in minutes: seconds over 60, truncated, only for a positive, finite
// number that fits.
std::optional<qint64> fantasticalMinutes(const FantasticalPlistApi &p, plist_t node)
{
    const std::optional<double> seconds = fantasticalNumber(p, node);
    if (!seconds || !std::isfinite(*seconds) || *seconds <= 0) return std::nullopt;
    // 5400 seconds give 90 minutes and 90 seconds give 1. Anything under 60 gives 0, which run()
    // then refuses because it asks for at least 1.
    const double minutes = std::trunc(*seconds / 60);
    // As a double the largest qint64 rounds up to 2^63, which no longer fits, so the limit itself
    // has to be refused too.
    if (minutes >= double(std::numeric_limits<qint64>::max())) return std::nullopt;
    return qint64(minutes);
}

// The second time zone: the first of "AdditionalTimeZoneIdentifiers" while "TwoTimeZonesEnabled" is
// true, and only when that array holds texts alone.
std::optional<QString> fantasticalSecondZone(const FantasticalPlistApi &p, plist_t root)
{
    // Comparing the optional with true turns away an absent flag as well as a false one.
    if (fantasticalBool(p, fantasticalItem(p, root, "TwoTimeZonesEnabled")) != true) return std::nullopt;
    plist_t zones = fantasticalItem(p, root, "AdditionalTimeZoneIdentifiers");
    if (!zones || p.plist_get_node_type(zones) != PLIST_ARRAY) return std::nullopt;
    const uint32_t count = p.plist_array_get_size(zones);
    std::optional<QString> first;
    // The loop runs to the end although only the first zone is kept, since a later element that is
    // not a text discards them all. An empty array leaves `first` unset.
    for (uint32_t i = 0; i < count; ++i) {
        const std::optional<QString> zone = fantasticalText(p, p.plist_array_get_item(zones, i));
        if (!zone) return std::nullopt;
        if (i == 0) first = zone;
    }
    return first;
}

// The calendar sets, each calendar's key mapped to its name on the way (a later set wins a key).
QList<FantasticalImport::ParsedSet> fantasticalSets(const FantasticalPlistApi &p, plist_t root,
                                                    QHash<QString, QString> &names)
{
    QList<FantasticalImport::ParsedSet> sets;
    plist_t array = fantasticalItem(p, root, "CalendarSets");
    if (!array || p.plist_get_node_type(array) != PLIST_ARRAY) return sets;
    const uint32_t count = p.plist_array_get_size(array);
    // An array with anything but dictionaries counts as empty.
    for (uint32_t i = 0; i < count; ++i)
        if (p.plist_get_node_type(p.plist_array_get_item(array, i)) != PLIST_DICT) return sets;
    for (uint32_t i = 0; i < count; ++i) {
        plist_t element = p.plist_array_get_item(array, i);
        const std::optional<QString> name = fantasticalText(p, fantasticalItem(p, element, "name"));
        const std::optional<QString> id = fantasticalText(p, fantasticalItem(p, element, "identifier"));
        // A set lacking its name or identifier is skipped before its calendars are read, so they
        // add nothing to `names` either.
        if (!name || !id) continue;
        FantasticalImport::ParsedSet set{*name, *id, {}};
        plist_t calendars = fantasticalItem(p, element, "calendars");
        // A set without a calendar dictionary is still kept, with an empty list.
        if (calendars && p.plist_get_node_type(calendars) == PLIST_DICT) {
            plist_dict_iter iter = nullptr;
            p.plist_dict_new_iter(calendars, &iter);
            for (;;) {
                char *key = nullptr;
                plist_t value = nullptr;
                p.plist_dict_next_item(calendars, iter, &key, &value);
                // A null key marks the end of the dictionary. Each key handed out is an allocated
                // copy to be freed here, while the value remains part of the tree.
                if (!key) break;
                const QString calendarKey = QString::fromUtf8(key);
                std::free(key);
                // The name sits two dictionaries deep, under "fallbackIdentifier" and then
                // "string". If either level is missing the calendar is left out of both the set
                // and the map.
                const std::optional<QString> calendar = fantasticalText(
                    p, fantasticalItem(p, fantasticalItem(p, value, "fallbackIdentifier"), "string"));
                if (!calendar) continue;
                names.insert(calendarKey, *calendar);
                set.calendars.append(*calendar);
            }
            // The iterator is allocated by the library apart from the tree, so freeing the tree
            // would not release it.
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
    // The library takes the length as 32 bits, so a longer input would be cut by the cast below.
    if (bytes.isEmpty() || bytes.size() > std::numeric_limits<uint32_t>::max()) return std::nullopt;
    const FantasticalPlistApi p = fantasticalPlistApi();
    if (!p.error.isEmpty()) return std::nullopt;
    plist_t raw = nullptr;
    p.plist_from_memory(bytes.constData(), uint32_t(bytes.size()), &raw);
    // Holds the tree from here on, so the early exit below frees it too. If parsing gave no tree
    // the pointer is null and the deleter is not called.
    const FantasticalTree root(raw, p.plist_free);
    if (!root || p.plist_get_node_type(root.get()) != PLIST_DICT) return std::nullopt;
    plist_t dict = root.get();

    Read read;
    FantasticalImport::Parsed &parsed = read.parsed;
    // Fills `read.names` as it goes; parse() needs that map for the templates and the default
    // calendar.
    parsed.sets = fantasticalSets(p, dict, read.names);
    parsed.selectedSet = fantasticalText(p, fantasticalItem(p, dict, "SelectedCalendarSet"));
    parsed.combineIdentical = fantasticalBool(p, fantasticalItem(p, dict, "CombineIdenticalItems"));
    parsed.firstWeekday = fantasticalWhole(p, fantasticalItem(p, dict, "FirstWeekday"));
    parsed.dayStarts = fantasticalWhole(p, fantasticalItem(p, dict, "DayStarts"));
    parsed.dayEnds = fantasticalWhole(p, fantasticalItem(p, dict, "DayEnds"));
    parsed.hoursToShow = fantasticalWhole(p, fantasticalItem(p, dict, "HoursToShow"));
    parsed.defaultMinutes = fantasticalMinutes(p, fantasticalItem(p, dict, "DefaultEventDuration"));
    parsed.secondZone = fantasticalSecondZone(p, dict);
    // Kept as a key and not turned into a name yet, because the templates, read later, may be what
    // names it.
    read.defaultKey = fantasticalText(p, fantasticalItem(p, dict, "DefaultCalendarID"));
    return read;
}

QString FantasticalPlist::libraryError()
{
    // Loads the library again just to ask for its error, so it can be called without a read()
    // before it. An empty answer means the failure lay in the file or its content.
    return fantasticalPlistApi().error;
}

} // namespace tessel::calendar
