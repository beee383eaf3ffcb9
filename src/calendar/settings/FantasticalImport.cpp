#include "calendar/settings/FantasticalImport.h"

#include "calendar/store/CalendarStore.h"
#include "platform/Defaults.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <plist/plist.h>
#include <pwd.h>
#include <unistd.h>

namespace tessel::calendar {

namespace {
// Overrides and the operation log, shared by the whole process. An override stays in force until
// it is cleared, so a test that leaves one behind affects the next.
struct FantasticalStandIn
{
    // Set by tests: stands in for the files.
    std::optional<std::optional<FantasticalImport::Source>> live;
    // Two levels of optional tell two cases apart: an unset outer value means look at the files,
    // while an outer value holding nothing means act as if there were no source.
    std::optional<std::optional<FantasticalImport::Source>> seed;
    std::optional<QList<FantasticalImport::Subscription>> subscriptions;
    std::optional<QString> fullName;
    QStringList operations;
};
FantasticalStandIn &fantasticalStandIn()
{
    static FantasticalStandIn standIn;
    return standIn;
}
// isFile() rules out a folder of the same name, which could pass the readability check alone.
bool fantasticalReadable(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isReadable();
}

// The property-list tree, freed with its owner.
using FantasticalPlist = std::unique_ptr<std::remove_pointer_t<plist_t>, decltype(&plist_free)>;

// plist_get_string_val() hands over a copy that the caller must free, so the text is converted
// first and the copy released before returning.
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

// Only a real boolean node counts: an integer 1 gives nothing, which callers can tell from a
// stored false.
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

// The node returned still belongs to the tree and must not be freed. Null or a non-dictionary
// gives null, so lookups can be nested without a check at each level.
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
    // 5400 seconds gives 90, and 5430 gives 90.5, cut to 90.
    const double minutes = std::trunc(*seconds / 60);
    // The largest qint64 rounds up to 2^63 as a double, so the test needs >= to keep that value
    // out of the cast below, where it would not fit.
    if (minutes >= double(std::numeric_limits<qint64>::max())) return std::nullopt;
    return qint64(minutes);
}

// The second time zone: the first of "AdditionalTimeZoneIdentifiers" while "TwoTimeZonesEnabled" is
// true, and only when that array holds texts alone.
std::optional<QString> fantasticalSecondZone(plist_t root)
{
    // Comparing the optional with true covers both cases: a missing or non-boolean flag ends here
    // just as false does.
    if (fantasticalBool(fantasticalItem(root, "TwoTimeZonesEnabled")) != true) return std::nullopt;
    plist_t zones = fantasticalItem(root, "AdditionalTimeZoneIdentifiers");
    if (!zones || plist_get_node_type(zones) != PLIST_ARRAY) return std::nullopt;
    const uint32_t count = plist_array_get_size(zones);
    std::optional<QString> first;
    for (uint32_t i = 0; i < count; ++i) {
        const std::optional<QString> zone = fantasticalText(plist_array_get_item(zones, i));
        // The loop runs on after the first zone because a single non-text entry voids the whole
        // array: a zone name followed by a number gives nothing.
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
    // This second pass starts only once the first has found dictionaries throughout, so a rejected
    // array leaves the names map untouched.
    for (uint32_t i = 0; i < count; ++i) {
        plist_t element = plist_array_get_item(array, i);
        const std::optional<QString> name = fantasticalText(fantasticalItem(element, "name"));
        const std::optional<QString> id = fantasticalText(fantasticalItem(element, "identifier"));
        // A set without both texts is skipped whole, and its calendars do not reach the names map.
        // A set without calendars is kept with an empty list.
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
                // A null key is how the iterator reports its end. Each key is a copy to free,
                // while the value stays owned by the tree.
                if (!key) break;
                const QString calendarKey = QString::fromUtf8(key);
                // Freed before the check that may skip the entry, so that a skipped entry does not
                // leak its key.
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

QString FantasticalImport::liveFolder()
{
    return QDir::homePath() +
           QStringLiteral("/Library/Group Containers/85C27NK92C.com.flexibits.fantastical2.mac");
}

QString FantasticalImport::seedFolder()
{
    return Paths::dataDir() + QStringLiteral("/Fantastical");
}

// Only builds the two paths. Both are filled in whether or not the files exist, which source()
// relies on when it dereferences the templates path.
FantasticalImport::Source FantasticalImport::paths(bool live)
{
    if (live)
        return {liveFolder() +
                    QStringLiteral("/Library/Preferences/85C27NK92C.com.flexibits.fantastical2.mac.plist"),
                liveFolder() + QStringLiteral("/Database/Templates.json")};
    return {seedFolder() + QStringLiteral("/prefs.plist"), seedFolder() + QStringLiteral("/Templates.json")};
}

// The preferences file is required, and without it there is no source. The templates file is
// optional: when it is unreadable, only its path is dropped.
std::optional<FantasticalImport::Source> FantasticalImport::source(bool live)
{
    const auto &set = live ? fantasticalStandIn().live : fantasticalStandIn().seed;
    if (set) return *set;
    Source found = paths(live);
    if (!fantasticalReadable(found.preferences)) return std::nullopt;
    if (!fantasticalReadable(*found.templates)) found.templates.reset();
    return found;
}

void FantasticalImport::setSourceForTests(bool live, const std::optional<Source> &source)
{
    (live ? fantasticalStandIn().live : fantasticalStandIn().seed) = source;
}

void FantasticalImport::clearSourcesForTests()
{
    fantasticalStandIn().live.reset();
    fantasticalStandIn().seed.reset();
}

std::optional<FantasticalImport::Parsed> FantasticalImport::parse(const Source &source)
{
    QFile file(source.preferences);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray bytes = file.readAll();
    // plist_from_memory() takes a 32-bit length, so a larger file is refused rather than cut short
    // by the cast.
    if (bytes.isEmpty() || bytes.size() > std::numeric_limits<uint32_t>::max()) return std::nullopt;
    plist_t raw = nullptr;
    plist_from_memory(bytes.constData(), uint32_t(bytes.size()), &raw);
    // Takes ownership at once, so each return below frees the tree. If parsing failed, raw is
    // still null, and the next check catches it.
    const FantasticalPlist root(raw, &plist_free);
    if (!root || plist_get_node_type(root.get()) != PLIST_DICT) return std::nullopt;
    plist_t dict = root.get();

    Parsed parsed;
    QHash<QString, QString> names;
    // Must come before the default calendar is looked up below, as it fills the names map used
    // there.
    parsed.sets = fantasticalSets(dict, names);
    parsed.selectedSet = fantasticalText(fantasticalItem(dict, "SelectedCalendarSet"));
    parsed.combineIdentical = fantasticalBool(fantasticalItem(dict, "CombineIdenticalItems"));
    parsed.firstWeekday = fantasticalWhole(fantasticalItem(dict, "FirstWeekday"));
    parsed.dayStarts = fantasticalWhole(fantasticalItem(dict, "DayStarts"));
    parsed.dayEnds = fantasticalWhole(fantasticalItem(dict, "DayEnds"));
    parsed.hoursToShow = fantasticalWhole(fantasticalItem(dict, "HoursToShow"));
    parsed.defaultMinutes = fantasticalMinutes(fantasticalItem(dict, "DefaultEventDuration"));
    parsed.secondZone = fantasticalSecondZone(dict);
    // The preferences hold the default calendar as a key, but calendars are matched by name. A key
    // that appears in none of the sets read above has no name, so no default is set.
    if (const std::optional<QString> key = fantasticalText(fantasticalItem(dict, "DefaultCalendarID"));
        key && names.contains(*key))
        parsed.defaultCalendar = names.value(*key);
    return parsed;
}

// Tries the strictest rule first and returns the first hit in list order. An equal title wins over
// a partial one even when it comes later in the list, since the first loop covers all calendars
// before the next starts.
std::optional<CalendarRef> FantasticalImport::match(const QString &name, const QList<CalendarRef> &calendars)
{
    const QString target = normalized(name);
    for (const CalendarRef &calendar : calendars)
        if (normalized(calendar.title) == target) return calendar;
    if (!target.contains(QLatin1Char('@'))) {
        // Only subscriptions match by containment: their names often differ by a word.
        for (const CalendarRef &calendar : calendars) {
            if (!calendar.subscription) continue;
            const QString title = normalized(calendar.title);
            // Works both ways: "Holidays" finds a subscription titled "Public Holidays", and
            // "Public Holidays" finds one titled "Holidays".
            if (target.contains(title) || title.contains(target)) return calendar;
        }
        return std::nullopt;
    }
    // An account address: that account's calendar named after the user. A calendar without an
    // account is never a candidate.
    const QString me = normalized(fullUserName());
    // Without a user name the title test below would accept an untitled calendar, because both
    // sides would be empty.
    if (me.isEmpty()) return std::nullopt;
    for (const CalendarRef &calendar : calendars) {
        if (calendar.sourceTitle.isEmpty() || normalized(calendar.sourceTitle) != target) continue;
        if (normalized(calendar.title) == me) return calendar;
    }
    return std::nullopt;
}

QString FantasticalImport::fullUserName()
{
    if (fantasticalStandIn().fullName) return *fantasticalStandIn().fullName;
    const passwd *entry = ::getpwuid(::getuid());
    if (!entry || !entry->pw_gecos) return {};
    // The field may carry more after commas, such as "Full Name,Room 4", of which only "Full Name"
    // is kept. The text is copied here because getpwuid() reuses its storage on later calls.
    return QString::fromLocal8Bit(entry->pw_gecos).section(QLatin1Char(','), 0, 0);
}

void FantasticalImport::setFullUserNameForTests(const std::optional<QString> &name)
{
    fantasticalStandIn().fullName = name;
}

// Both sides of a comparison must pass through here. The C locale keeps lower-casing the same
// whatever language the user has set, and a typographic apostrophe becomes a plain one. Only outer
// spaces go; inner ones still count.
QString FantasticalImport::normalized(const QString &name)
{
    QString text = QLocale::c().toLower(name);
    text.replace(QChar(0x2019), QLatin1Char('\''));
    return text.trimmed();
}

void FantasticalImport::importSeedIfNew(CalendarStore &store)
{
    fantasticalStandIn().operations.append(QStringLiteral("importSeedIfNew calendars=") +
                                           QString::number(store.calendars().size()));
}

QString FantasticalImport::run(const Source &source, CalendarStore &store)
{
    fantasticalStandIn().operations.append(QStringLiteral("run ") + source.preferences);
    const QString report = QStringLiteral("Imported settings from ") + source.preferences + QLatin1Char('.');
    Defaults::standard().setValue(QLatin1String(reportKey), report);
    store.reload(false);
    return report;
}

// A missing file, broken JSON and a top level that is not an array all give an empty list, so
// callers cannot tell them from a list with no entries.
QList<FantasticalImport::Subscription> FantasticalImport::subscriptions()
{
    if (fantasticalStandIn().subscriptions) return *fantasticalStandIn().subscriptions;
    QFile file(seedFolder() + QStringLiteral("/subscriptions.json"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!document.isArray()) return {};
    QList<Subscription> list;
    for (const QJsonValue &element : document.array()) {
        // For an element that is not an object, toObject() gives an empty one and both values come
        // out undefined, so reading them before the check is harmless.
        const QJsonValue title = element.toObject().value(QStringLiteral("title"));
        const QJsonValue url = element.toObject().value(QStringLiteral("url"));
        // One bad element spoils the whole list.
        if (!element.isObject() || !title.isString() || !url.isString()) return {};
        list.append({title.toString(), url.toString()});
    }
    return list;
}

void FantasticalImport::setSubscriptionsForTests(const QList<Subscription> &subscriptions)
{
    fantasticalStandIn().subscriptions = subscriptions;
}

void FantasticalImport::clearSubscriptionsForTests()
{
    fantasticalStandIn().subscriptions.reset();
}

// Compares titles exactly, case included, without the normalizing that match() does. A calendar of
// any kind with the same title counts as present, and the result keeps the order of the
// subscription list.
QList<FantasticalImport::Subscription>
FantasticalImport::missingSubscriptions(const QList<CalendarRef> &calendars)
{
    QList<Subscription> missing;
    for (const Subscription &subscription : subscriptions()) {
        const bool found = std::any_of(calendars.begin(), calendars.end(),
                                       [&](const CalendarRef &c) { return c.title == subscription.title; });
        if (!found) missing.append(subscription);
    }
    return missing;
}

void FantasticalImport::subscribe(const Subscription &subscription)
{
    fantasticalStandIn().operations.append(QStringLiteral("subscribe ") + subscription.title);
}

// Returns the entries in the order they were logged, as a copy that later operations do not
// change.
QStringList FantasticalImport::operations()
{
    return fantasticalStandIn().operations;
}

// Empties only the log; overrides set for tests stay in force and have their own ways to be
// cleared.
void FantasticalImport::clearOperations()
{
    fantasticalStandIn().operations.clear();
}

} // namespace tessel::calendar
