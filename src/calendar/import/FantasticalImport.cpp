#include "calendar/import/FantasticalImport.h"

#include "calendar/entry/EntryStore.h"
#include "calendar/entry/FantasticalImportMatch.h"
#include "calendar/import/FantasticalPlist.h"
#include "calendar/import/FantasticalTemplates.h"
#include "calendar/model/CalendarSets.h"
#include "calendar/model/ReferenceDate.h"
#include "calendar/model/WindowKeys.h"
#include "calendar/rules/CombineIdentical.h"
#include "calendar/store/CalendarStore.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/FileSave.h"
#include "platform/Paths.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <algorithm>
#include <pwd.h>
#include <unistd.h>

namespace tessel::calendar {

namespace {
// The two sources are optionals within optionals. An empty outer one means the disk is read; a
// filled outer one with an empty inner one plays the case where no readable source exists.
struct FantasticalStandIn
{
    // Set by tests: stands in for the files, the user's name and the address opener.
    std::optional<std::optional<FantasticalImport::Source>> live;
    std::optional<std::optional<FantasticalImport::Source>> seed;
    std::optional<QList<FantasticalImport::Subscription>> subscriptions;
    std::optional<QString> fullName;
    std::function<void(const QUrl &)> opener;
};
// One instance for the whole process, built at the first call, so a value set here stays in force
// until it is reset or replaced.
FantasticalStandIn &fantasticalStandIn()
{
    static FantasticalStandIn standIn;
    return standIn;
}
// A folder at this path counts as unreadable, as does a file the user has no right to read.
bool fantasticalReadable(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isReadable();
}

// Gives the report's word for a weekday number. Only 1 and 2 have names; 7 reads "weekday 7", and
// the 0 that run() passes for an absent value reads "weekday 0".
QString importWeekWord(qint64 day)
{
    if (day == 1) return QStringLiteral("Sunday");
    if (day == 2) return QStringLiteral("Monday");
    return QStringLiteral("weekday ") + QString::number(day);
}

// Fantastical's sets first, by the first of each name; the others after them by name.
void importSortSets(QList<CalendarSet> &saved, const QList<FantasticalImport::ParsedSet> &sets)
{
    // The position of the first imported set with exactly this name, or -1 for a set that was not
    // imported.
    const auto rank = [&sets](const CalendarSet &set) -> qsizetype {
        for (qsizetype i = 0; i < sets.size(); ++i)
            if (sets.at(i).name == set.name) return i;
        return -1;
    };
    // With "Work" and "Home" imported in that order, a saved list of "Alpha", "Home", "Work"
    // becomes "Work", "Home", "Alpha". Sets that compare equal keep their present order because
    // the sort is stable.
    std::stable_sort(saved.begin(), saved.end(), [&rank](const CalendarSet &a, const CalendarSet &b) {
        const qsizetype ra = rank(a);
        const qsizetype rb = rank(b);
        if (ra >= 0 || rb >= 0) {
            // A set without a rank never goes before one that has a rank. These two tests must
            // come before the comparison of ranks, where -1 would otherwise sort first.
            if (ra < 0) return false;
            if (rb < 0) return true;
            return ra < rb;
        }
        return a.name < b.name;
    });
}

// Puts the imported templates first, dropping saved ones of the same normalised title.
void importMergeTemplates(const QList<EventTemplate> &imported)
{
    // The titles are compared by the same key that matches calendar names. Saved templates that
    // stay keep their order behind the imported ones, and repeated titles within the imported list
    // are all kept.
    QSet<QString> titles;
    for (const EventTemplate &t : imported)
        titles.insert(FantasticalImportMatch::key(t.title));
    QList<EventTemplate> merged = imported;
    for (const EventTemplate &t : EntryStore::templates())
        if (!titles.contains(FantasticalImportMatch::key(t.title))) merged.append(t);
    EntryStore::setTemplates(merged);
}

// The result of the write is dropped on purpose: run() has already stored the same text in the
// defaults, so a failed write does not fail the import.
void importWriteReport(const QString &report)
{
    (void)FileSave::replace(FantasticalImport::seedFolder() + QLatin1Char('/') +
                                QLatin1String(FantasticalImport::reportFile),
                            (report + QLatin1Char('\n')).toUtf8());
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

// Both branches fill in the templates path without looking at the disk. source() relies on that
// when it dereferences the path, so a new branch must fill it too.
FantasticalImport::Source FantasticalImport::paths(bool live)
{
    if (live)
        return {liveFolder() +
                    QStringLiteral("/Library/Preferences/85C27NK92C.com.flexibits.fantastical2.mac.plist"),
                liveFolder() + QStringLiteral("/Database/Templates.json")};
    return {seedFolder() + QStringLiteral("/prefs.plist"), seedFolder() + QStringLiteral("/Templates.json")};
}

// The preference list is required and the templates are optional: without the first there is no
// source, without the second the source is returned with its templates path cleared.
std::optional<FantasticalImport::Source> FantasticalImport::source(bool live)
{
    const auto &set = live ? fantasticalStandIn().live : fantasticalStandIn().seed;
    // This tests the outer optional; the value returned may itself be empty, which callers see as
    // no source.
    if (set) return *set;
    Source found = paths(live);
    if (!fantasticalReadable(found.preferences)) return std::nullopt;
    if (!fantasticalReadable(*found.templates)) found.templates.reset();
    return found;
}

// Passing an empty source does not bring the disk back: it is stored as "no source here". Only
// clearSourcesForTests() empties the outer optionals.
void FantasticalImport::setSourceForTests(bool live, const std::optional<Source> &source)
{
    (live ? fantasticalStandIn().live : fantasticalStandIn().seed) = source;
}

void FantasticalImport::clearSourcesForTests()
{
    fantasticalStandIn().live.reset();
    fantasticalStandIn().seed.reset();
}

// The preference list is read first because the templates need the key-to-name map it yields. A
// missing templates path just leaves the template list empty, while an unreadable preference list
// ends the whole parse.
std::optional<FantasticalImport::Parsed> FantasticalImport::parse(const Source &source)
{
    QFile file(source.preferences);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    std::optional<FantasticalPlist::Read> read = FantasticalPlist::read(file.readAll());
    if (!read) return std::nullopt;
    // Only `parsed` is moved out; `names` and `defaultKey` stay in `read` and are still used
    // below.
    Parsed parsed = std::move(read->parsed);
    if (source.templates) parsed.templates = FantasticalTemplates::read(*source.templates, read->names);
    // After both: the sets and the templates may each name the default calendar's key.
    if (read->defaultKey && read->names.contains(*read->defaultKey))
        parsed.defaultCalendar = read->names.value(*read->defaultKey);
    return parsed;
}

std::optional<EventTemplate> FantasticalImport::templateFromICS(const QString &text)
{
    return FantasticalTemplates::fromICS(text);
}

std::optional<CalendarRef> FantasticalImport::match(const QString &name, const QList<CalendarRef> &calendars)
{
    // Equal titles are looked for through the whole list before anything looser is tried, so an
    // exact match late in the list beats a partial one near its start.
    const QString target = FantasticalImportMatch::key(name);
    for (const CalendarRef &calendar : calendars)
        if (FantasticalImportMatch::key(calendar.title) == target) return calendar;
    if (!target.contains(QLatin1Char('@'))) {
        // Only subscriptions match by containment: their names often differ by a word.
        for (const CalendarRef &calendar : calendars) {
            if (!calendar.subscription) continue;
            const QString title = FantasticalImportMatch::key(calendar.title);
            // Containment works both ways: the key "school holidays" finds a subscription keyed
            // "holidays", and the other way round.
            if (target.contains(title) || title.contains(target)) return calendar;
        }
        return std::nullopt;
    }
    // An account address: that account's calendar named after the user. A calendar without an
    // account is never a candidate.
    const QString me = FantasticalImportMatch::key(fullUserName());
    // Without a user name there is nothing to look for, and an empty key would equal that of an
    // untitled calendar.
    if (me.isEmpty()) return std::nullopt;
    for (const CalendarRef &calendar : calendars) {
        // Both the account and the title have to fit, since other calendars of the same account
        // share its source title.
        if (calendar.sourceTitle.isEmpty() || FantasticalImportMatch::key(calendar.sourceTitle) != target)
            continue;
        if (FantasticalImportMatch::key(calendar.title) == me) return calendar;
    }
    return std::nullopt;
}

QString FantasticalImport::fullUserName()
{
    if (fantasticalStandIn().fullName) return *fantasticalStandIn().fullName;
    // The entry lives in storage owned by the C library that a later lookup may overwrite, so the
    // name is copied into a QString before returning.
    const passwd *entry = ::getpwuid(::getuid());
    if (!entry || !entry->pw_gecos) return {};
    // A field such as "Name,Room,Phone" gives "Name"; one without a comma is returned whole.
    return QString::fromLocal8Bit(entry->pw_gecos).section(QLatin1Char(','), 0, 0);
}

void FantasticalImport::setFullUserNameForTests(const std::optional<QString> &name)
{
    fantasticalStandIn().fullName = name;
}

// Compares the seed file's modification time with the time of the last successful run, and imports
// only when the file is newer.
void FantasticalImport::importSeedIfNew(CalendarStore &store)
{
    // With an empty store no name could match, yet run() would still record a successful import
    // and the seed would not be tried again. Leaving here keeps it for a later call.
    if (store.calendars().isEmpty()) return;
    const std::optional<Source> seed = source(false);
    if (!seed) return;
    const QDateTime changed = QFileInfo(seed->preferences).lastModified();
    // A date that cannot be read is the distant past: nothing is imported.
    if (!changed.isValid()) return;
    // A missing timestamp counts as 0, the start of 2001, so a seed changed after that is imported
    // the first time.
    const double imported = Defaults::standard().doubleValue(QLatin1String(importedKey)).value_or(0);
    // A failed run stores no timestamp, so the same seed is tried again at the next call.
    if (imported < ReferenceDate::t(changed)) run(*seed, store);
}

// Applies a source in one pass and collects the report's lines on the way. The failure exit comes
// before any setting, set or template is touched.
QString FantasticalImport::run(const Source &source, CalendarStore &store)
{
    Defaults &defaults = Defaults::standard();
    const std::optional<Parsed> parsed = parse(source);
    if (!parsed) {
        QString failure = QStringLiteral("Could not read Fantastical's settings at ") + source.preferences +
                          QLatin1Char('.');
        // Empty unless the property-list library itself could not be used, so the sentence names
        // that cause only when it applies.
        if (const QString why = FantasticalPlist::libraryError(); !why.isEmpty())
            failure += QLatin1Char(' ') + why;
        defaults.setValue(QLatin1String(reportKey), failure);
        return failure;
    }

    // One snapshot of the calendars serves every match below, so sets, default calendar and
    // subscriptions are all judged against the same list.
    const QList<CalendarRef> calendars = store.calendars();
    QSet<QString> unmatched;
    QStringList lines;
    QList<CalendarSet> saved = CalendarSets::saved();
    std::optional<CalendarSet> selected;
    for (const ParsedSet &set : parsed->sets) {
        QStringList shown;
        for (const QString &name : set.calendars) {
            if (const std::optional<CalendarRef> calendar = match(name, calendars)) {
                // Two names may lead to the same calendar, whose id is kept once; the report line
                // for such a set then reads "1 of 2 calendars matched".
                if (!shown.contains(calendar->id)) shown.append(calendar->id);
            } else {
                unmatched.insert(name);
            }
        }
        // Dropping the old set of this name first makes a repeated import replace it and not add a
        // second. As `saved` already holds the sets made in earlier rounds, a later set of the
        // same name replaces those as well.
        saved.removeIf(
            [&set](const CalendarSet &old) { return old.name.compare(set.name, Qt::CaseInsensitive) == 0; });
        const CalendarSet made{set.id, set.name, shown};
        saved.append(made);
        // A copy, so the sorting and saving below do not affect it. It stays empty when the list
        // selects no set or one that was not parsed.
        if (parsed->selectedSet == set.id) selected = made;
        lines.append(set.name + QStringLiteral(": ") + QString::number(shown.size()) +
                     QStringLiteral(" of ") + QString::number(set.calendars.size()) +
                     QStringLiteral(" calendars matched"));
    }
    importSortSets(saved, parsed->sets);
    CalendarSets::setSaved(saved);
    // A set none of whose calendars is here would hide every calendar: the hidden ones stay.
    if (selected && !selected->shown.isEmpty()) CalendarSets::apply(&*selected, store);

    // An empty template list leaves the saved templates as they are.
    if (!parsed->templates.isEmpty()) {
        importMergeTemplates(parsed->templates);
        lines.append(QStringLiteral("Templates: ") + QString::number(parsed->templates.size()) +
                     QStringLiteral(" imported"));
    }

    // An absent value fails the test like one out of range. Each setting is checked on its own, so
    // one refused value keeps what was stored before while the others are still written.
    const auto within = [](const std::optional<qint64> &value, qint64 low, qint64 high) {
        return value && *value >= low && *value <= high;
    };
    if (within(parsed->firstWeekday, 1, 7))
        defaults.setValue(QLatin1String(WindowKeys::weekStart), *parsed->firstWeekday);
    if (within(parsed->dayStarts, 0, 23))
        defaults.setValue(QLatin1String(WindowKeys::dayStarts), *parsed->dayStarts);
    if (within(parsed->dayEnds, 1, 24))
        defaults.setValue(QLatin1String(WindowKeys::dayEnds), *parsed->dayEnds);
    if (parsed->hoursToShow && *parsed->hoursToShow >= 1)
        defaults.setValue(QLatin1String(WindowKeys::hoursToShow), *parsed->hoursToShow);
    if (parsed->defaultMinutes && *parsed->defaultMinutes >= 1)
        defaults.setValue(QLatin1String(WindowKeys::defaultMinutes), *parsed->defaultMinutes);

    if (parsed->defaultCalendar) {
        // The parsed value is a name, but the setting holds an id, so it is written only when a
        // calendar here matches.
        if (const std::optional<CalendarRef> calendar = match(*parsed->defaultCalendar, calendars)) {
            defaults.setValue(QLatin1String(WindowKeys::defaultCalendar), calendar->id);
            lines.append(QStringLiteral("Default calendar: ") + *parsed->defaultCalendar);
        } else {
            unmatched.insert(*parsed->defaultCalendar);
            lines.append(QStringLiteral("Default calendar ") + *parsed->defaultCalendar +
                         QStringLiteral(": not on this computer"));
        }
    }
    if (parsed->combineIdentical) defaults.setValue(CombineIdentical::key(), *parsed->combineIdentical);
    // An absent second zone removes the stored one, so a zone switched off in the other
    // application goes away here too. The settings above keep their stored value when theirs is
    // absent.
    if (parsed->secondZone)
        defaults.setValue(QLatin1String(WindowKeys::secondZone), *parsed->secondZone);
    else
        defaults.remove(QLatin1String(WindowKeys::secondZone));

    // The fallback figures only fill this sentence where a value is absent; no setting is written
    // from them.
    lines.append(QStringLiteral("Week starts: ") + importWeekWord(parsed->firstWeekday.value_or(0)) +
                 QStringLiteral("; day ") + QString::number(parsed->dayStarts.value_or(8)) +
                 QStringLiteral(" to ") + QString::number(parsed->dayEnds.value_or(18)) +
                 QStringLiteral(", ") + QString::number(parsed->hoursToShow.value_or(10)) +
                 QStringLiteral(" hours on screen; new events ") +
                 QString::number(parsed->defaultMinutes.value_or(60)) + QStringLiteral(" minutes"));

    const QList<Subscription> missing = missingSubscriptions(calendars);
    if (!missing.isEmpty()) {
        QStringList titles;
        for (const Subscription &subscription : missing)
            titles.append(subscription.title);
        lines.append(QStringLiteral("Subscriptions only Fantastical has: ") +
                     titles.join(QStringLiteral(", ")) +
                     QStringLiteral(" (add them from the calendar-set menu)"));
    }
    if (!unmatched.isEmpty()) {
        // A QSet has no fixed order, so the names are sorted to give the same report for the same
        // input.
        QStringList names(unmatched.begin(), unmatched.end());
        std::sort(names.begin(), names.end());
        lines.append(
            QStringLiteral("Not on this computer (Fantastical-only subscriptions or renamed calendars): ") +
            names.join(QStringLiteral(", ")));
    }

    const QString report = lines.join(QLatin1Char('\n'));
    defaults.setValue(QLatin1String(reportKey), report);
    // Written only on this path, after the settings are stored; importSeedIfNew() reads it as the
    // mark of a completed import.
    defaults.setValue(QLatin1String(importedKey), ReferenceDate::t(Clock::now()));
    importWriteReport(report);
    store.reload(false);
    return report;
}

QList<FantasticalImport::Subscription> FantasticalImport::subscriptions()
{
    if (fantasticalStandIn().subscriptions) return *fantasticalStandIn().subscriptions;
    QFile file(seedFolder() + QStringLiteral("/subscriptions.json"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!document.isArray()) return {};
    QList<Subscription> list;
    for (const QJsonValue &element : document.array()) {
        // toObject() gives an empty object for an element of another kind, so both lookups then
        // yield undefined values and the test below turns the list down.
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

// Uses the full matching rules, so a subscription whose title only partly agrees with a subscribed
// calendar does not count as missing.
QList<FantasticalImport::Subscription>
FantasticalImport::missingSubscriptions(const QList<CalendarRef> &calendars)
{
    QList<Subscription> missing;
    for (const Subscription &subscription : subscriptions())
        if (!match(subscription.title, calendars)) missing.append(subscription);
    return missing;
}

// Rewrites a web address to the webcal scheme, checks the result and hands it to the opener. A
// refused address ends silently, with no sign to the caller.
void FantasticalImport::subscribe(const Subscription &subscription)
{
    QString address = subscription.url;
    if (address.startsWith(QLatin1String("https://")))
        address = QStringLiteral("webcal://") + address.mid(8);
    else if (address.startsWith(QLatin1String("http://")))
        address = QStringLiteral("webcal://") + address.mid(7);
    // Strict mode makes a malformed address invalid, where the default mode would try to repair
    // it.
    const QUrl url(address, QUrl::StrictMode);
    // Only a subscription address is handed on.
    if (!url.isValid() || url.scheme() != QLatin1String("webcal") || url.host().isEmpty()) return;
    if (fantasticalStandIn().opener)
        fantasticalStandIn().opener(url);
    else
        QDesktopServices::openUrl(url);
}

void FantasticalImport::setOpenerForTests(std::function<void(const QUrl &)> opener)
{
    fantasticalStandIn().opener = std::move(opener);
}

} // namespace tessel::calendar
