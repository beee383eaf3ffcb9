/*
 * Looks up addresses for vague event places, remembers the answers and fills sure ones into
 * events. `load` searches once per normalised place, tries the name rules, then the model, and
 * `finish` stores the result in memory and in Defaults before telling anyone. `suggestion` only
 * reads that cache. `autoFill` goes through the coming events one by one, using an address from
 * the event's own text first and `load` second. Dismissed and already filled events are kept in
 * two more saved collections, which the pass checks before it does any work.
 */
#include "calendar/assistant/AddressSuggestStore.h"

#include "calendar/assistant/AddressSuggest.h"
#include "calendar/understanding/TravelMode.h"
#include "kits/ai/NimbrelAI.h"
#include "kits/diagnostics/Usage.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QVariantMap>

namespace tessel::calendar {

using AddressSuggest::Suggestion;

namespace {
// One set of calendar functions serves every store object. Until `setCalendar` has supplied
// `fullAccess`, `autoFill` ends at once.
AddressSuggestStore::Calendar &addressCalendar()
{
    static AddressSuggestStore::Calendar calendar;
    return calendar;
}
} // namespace

// One auto-fill pass's place in its list.
struct AddressSuggestStore::Pass
{
    // A plain pointer that may be used only while `alive` is not null.
    CalendarStore *store = nullptr;
    QPointer<QObject> alive;
    QList<Occurrence> occurrences;
    std::function<std::optional<EventRecord>(const Occurrence &)> events;
    // Index of the next occurrence; it survives the wait for a lookup, so `step` can go on where
    // it stopped.
    qsizetype next = 0;
    int written = 0;
    // Counts only lookups that ran and stored a result; cached answers cost nothing against
    // `passLookups`.
    int lookups = 0;
    std::function<void()> done;
};

bool AddressSuggestStore::autoOn()
{
    return Defaults::standard().boolOr(QLatin1String(autoKey), true);
}

void AddressSuggestStore::setCalendar(Calendar calendar)
{
    addressCalendar() = std::move(calendar);
}

AddressSuggestStore &AddressSuggestStore::shared()
{
    static AddressSuggestStore *store = new AddressSuggestStore;
    return *store;
}

AddressSuggestStore::AddressSuggestStore(QObject *parent) : QObject(parent)
{
    reload();
}

// Replaces everything in memory with what is saved. Resetting `m_lastAutoPass` also lets the next
// `autoFill` run without waiting out the interval.
void AddressSuggestStore::reload()
{
    m_byPlace.clear();
    m_dismissed.clear();
    m_dismissedOrder.clear();
    m_applied.clear();
    m_inFlight.clear();
    m_lastAutoPass = 0;
    const Defaults &defaults = Defaults::standard();
    if (const std::optional<QByteArray> data = defaults.dataValue(QLatin1String(cacheKey))) {
        const QJsonDocument document = QJsonDocument::fromJson(*data);
        const QJsonObject object = document.object();
        QHash<QString, Suggestion> read;
        // The cache is taken whole or not at all: one unreadable entry leaves `m_byPlace` empty,
        // and places are then searched again as needed.
        bool whole = document.isObject();
        for (auto it = object.begin(); whole && it != object.end(); ++it) {
            const std::optional<Suggestion> one = Suggestion::fromJson(it.value());
            if (!one)
                whole = false;
            else
                read.insert(it.key(), *one);
        }
        if (whole) m_byPlace = read;
    }
    if (const std::optional<QStringList> keys = defaults.stringArrayValue(QLatin1String(dismissedKey))) {
        for (const QString &key : *keys) {
            // The list keeps the order of dismissal for trimming and the set answers lookups, so a
            // key must enter both or neither.
            if (m_dismissed.contains(key)) continue;
            m_dismissed.insert(key);
            m_dismissedOrder.append(key);
        }
    }
    if (const std::optional<QVariantMap> map = defaults.dictionaryValue(QLatin1String(appliedKey))) {
        QHash<QString, QString> read;
        bool whole = true;
        for (auto it = map->cbegin(); it != map->cend(); ++it) {
            // As with the cache, a single value that is not a string discards the whole saved map.
            if (it.value().typeId() != QMetaType::QString) {
                whole = false;
                break;
            }
            read.insert(it.key(), it.value().toString());
        }
        if (whole) m_applied = read;
    }
}

// The place is part of the key, so a dismissal no longer applies once the event's location is
// changed to a different text.
QString AddressSuggestStore::dismissalKey(const Occurrence &occurrence)
{
    return occurrence.eventID + QLatin1Char('|') +
           AddressSuggest::norm(occurrence.location.value_or(QString()));
}

double AddressSuggestStore::now()
{
    return dateT(Clock::now());
}

std::optional<GeoLocation> AddressSuggestStore::here() const
{
    // When `m_here` is set its answer is final, even if it gives no position.
    if (m_here) return m_here();
    return TravelMode::shared().here();
}

// Never starts a search; a place has nothing to show until `load` has finished for it. Stored
// "nothing found" entries are filtered out here.
std::optional<Suggestion> AddressSuggestStore::suggestion(const Occurrence &occurrence) const
{
    if (!occurrence.location || !AddressSuggest::isVague(*occurrence.location)) return std::nullopt;
    if (m_dismissed.contains(dismissalKey(occurrence))) return std::nullopt;
    const auto it = m_byPlace.constFind(AddressSuggest::norm(*occurrence.location));
    if (it == m_byPlace.cend() || !it->found()) return std::nullopt;
    return *it;
}

// Reports true only when a lookup ran and its result was stored. Places that are not vague, usable
// cached answers, searches already under way and failed searches report false, often before this
// call returns.
void AddressSuggestStore::load(const Occurrence &occurrence, std::function<void(bool)> done)
{
    if (!done) done = [](bool) {};
    if (!occurrence.location || !AddressSuggest::isVague(*occurrence.location)) {
        done(false);
        return;
    }
    const QString place = *occurrence.location;
    const QString key = AddressSuggest::norm(place);
    const double at = now();
    if (const auto it = m_byPlace.constFind(key); it != m_byPlace.cend()) {
        // Found answers with a source other than "map" are kept. A "map" answer is looked up again
        // only if it has at least 0.95 and predates `primaryFixAt`: an old 0.96 is redone, an old
        // 0.9 stays. An entry without an address lasts until `retryAfter` has passed, and is
        // redone at once if older than `pickFixAt`.
        bool keep = false;
        if (it->found() && it->source != QLatin1String("map"))
            keep = true;
        else if (it->found())
            keep = !(it->confidence >= 0.95 && it->at < primaryFixAt);
        else
            keep = at - it->at < retryAfter && it->at >= pickFixAt;
        if (keep) {
            done(false);
            return;
        }
    }
    // A second caller is not queued; it is told false and can read the result after `changed()`.
    if (m_inFlight.contains(key)) {
        done(false);
        return;
    }
    m_inFlight.insert(key);
    // Taken once, so the search region and the later distance check use the same position even if
    // the user moves meanwhile.
    const std::optional<GeoLocation> location = here();
    const QString title = occurrence.title;
    AddressSuggest::candidates(
        place, location, this,
        [this, place, key, at, location, title, done](std::optional<QList<AddressSuggest::Candidate>> found) {
            // A failed search is not stored, so the next call may try again without waiting for
            // `retryAfter`.
            if (!found) {
                m_inFlight.remove(key);
                done(false);
                return;
            }
            const QList<AddressSuggest::Candidate> candidates = *found;
            if (const std::optional<AddressSuggest::Candidate> pick =
                    AddressSuggest::rulesPick(place, candidates)) {
                const double confidence =
                    AddressSuggest::rulesConfidence(place, *pick, candidates.size(), location);
                Suggestion result{pick->name, pick->address, confidence, QStringLiteral("map"),
                                  pick->lat,  pick->lon,     at};
                // Only a lone candidate with exactly the typed name goes on to the worldwide test,
                // the one step that can raise a search result to `primaryConfidence`.
                if (candidates.size() == 1 && AddressSuggest::norm(pick->name) == key) {
                    AddressSuggest::uniqueWorldwide(
                        place, *pick, this, [this, key, result, done](std::optional<bool> unique) mutable {
                            // A failed worldwide search counts as not unique: the result is still
                            // stored, with source "map" and its rule confidence.
                            if (unique.value_or(false)) {
                                result.source = QStringLiteral("map-unique");
                                result.confidence = AddressSuggest::primaryConfidence;
                            }
                            finish(key, result, done);
                        });
                    return;
                }
                finish(key, result, done);
                return;
            }
            const NimbrelAI &ai = m_client ? *m_client : AddressSuggest::client();
            AddressSuggest::modelPick(
                title, place, candidates, ai, this,
                [this, place, key, at, location, done](std::optional<AddressSuggest::ModelChoice> choice) {
                    // Remembering that there was no answer keeps the same place from going to the
                    // model each time it is shown.
                    if (!choice) {
                        finish(key, Suggestion::none(at), done);
                        return;
                    }
                    const AddressSuggest::Candidate &c = choice->candidate;
                    finish(key,
                           Suggestion{c.name, c.address,
                                      AddressSuggest::modelConfidence(choice->confidence, place, c, location),
                                      choice->source, c.lat, c.lon, at},
                           done);
                });
        });
}

// The result goes in before `done`, because `step` reads it from `m_byPlace` in its callback. The
// in-flight mark stays until after `changed()`, so a slot that calls `load` for this place starts
// no second search.
void AddressSuggestStore::finish(const QString &key, const Suggestion &result, std::function<void(bool)> done)
{
    m_byPlace.insert(key, result);
    saveByPlace();
    emit changed();
    if (result.found()) Usage::record(Usage::Feature::addressSuggest);
    m_inFlight.remove(key);
    done(true);
}

void AddressSuggestStore::autoFill(CalendarStore &store, std::function<void()> done)
{
    ++m_autoFillCalls;
    if (!done) done = [] {};
    const Calendar &calendar = addressCalendar();
    if (!autoOn() || !calendar.fullAccess || !calendar.fullAccess(store)) {
        done();
        return;
    }
    const double t = now();
    // The interval is checked after access, so a call refused for lack of access does not use it
    // up. The time is noted before the items arrive, which also turns away calls made while they
    // are being fetched.
    if (t - m_lastAutoPass <= passEvery) {
        done();
        return;
    }
    m_lastAutoPass = t;
    auto pass = std::make_shared<Pass>();
    pass->store = &store;
    pass->alive = calendar.object(store);
    pass->done = std::move(done);
    QPointer<AddressSuggestStore> self(this);
    calendar.items(store, dateFromT(t), dateFromT(t + passAhead), [self, pass](Items items) {
        if (!self) return;
        pass->occurrences = std::move(items.occurrences);
        pass->events = std::move(items.events);
        self->step(pass);
    });
}

// Runs until a lookup has to be waited for, then returns; the callback calls it again. Lookups of
// one pass therefore go one after another, and a cached answer simply continues in a nested call.
void AddressSuggestStore::step(const std::shared_ptr<Pass> &pass)
{
    while (pass->alive && pass->next < pass->occurrences.size()) {
        const Occurrence o = pass->occurrences.at(pass->next++);
        if (!o.location || !AddressSuggest::isVague(*o.location)) continue;
        // An event that was filled once is left alone until `clearApplied`, even if its location
        // is vague again.
        if (m_applied.contains(o.eventID)) continue;
        if (m_dismissed.contains(dismissalKey(o))) continue;
        if (pass->lookups >= passLookups) break;
        // The full record is fetched only after the cheap tests have passed. Recurring events are
        // not filled automatically.
        const std::optional<EventRecord> event = pass->events ? pass->events(o) : std::nullopt;
        if (!event || event->hasRecurrence || !AddressSuggest::canWrite(event)) continue;
        const QString own = event->notes + QLatin1Char('\n') + event->url;
        if (const std::optional<QString> written = AddressSuggest::addressFromInvite(own)) {
            // An address in the event's own text needs no search and does not count as a lookup.
            // The zero coordinates are placeholders that `write` leaves out.
            write(pass, o, event,
                  Suggestion{*o.location, *written, AddressSuggest::primaryConfidence,
                             QStringLiteral("invite"), 0, 0, now()});
            continue;
        }
        QPointer<AddressSuggestStore> self(this);
        load(o, [self, pass, o, event](bool ran) {
            if (!self) return;
            if (ran) ++pass->lookups;
            const auto it = self->m_byPlace.constFind(AddressSuggest::norm(*o.location));
            // Cached results are offered as well; `write` drops those not sure enough to be
            // written unasked.
            if (it != self->m_byPlace.cend() && pass->alive) self->write(pass, o, event, *it);
            self->step(pass);
        });
        return;
    }
    // Usage is recorded once per pass, however many events were filled.
    if (pass->written > 0) Usage::record(Usage::Feature::addressAuto);
    pass->done();
}

void AddressSuggestStore::write(const std::shared_ptr<Pass> &pass, const Occurrence &occurrence,
                                const std::optional<EventRecord> &event, const Suggestion &result)
{
    if (!AddressSuggest::writesItself(result)) return;
    const bool invite = result.source == QLatin1String("invite");
    // An invite address has no known position, so none is passed on; otherwise the event would be
    // placed at latitude 0, longitude 0.
    const std::optional<double> lat = invite ? std::nullopt : std::optional<double>(result.lat);
    const std::optional<double> lon = invite ? std::nullopt : std::optional<double>(result.lon);
    const Calendar &calendar = addressCalendar();
    // A refused write is not marked as applied, so a later pass can try the event again.
    if (!calendar.write(*pass->store, occurrence, event, result.full(), lat, lon)) return;
    markApplied(occurrence.eventID, occurrence.location.value_or(QString()));
    ++pass->written;
}

// Keeps the location text from before the write, by event id.
void AddressSuggestStore::markApplied(const QString &eventID, const QString &original)
{
    m_applied.insert(eventID, original);
    saveApplied();
    emit changed();
}

void AddressSuggestStore::dismiss(const Occurrence &occurrence)
{
    if (!occurrence.location) return;
    const QString key = dismissalKey(occurrence);
    if (!m_dismissed.contains(key)) {
        m_dismissed.insert(key);
        m_dismissedOrder.append(key);
    }
    saveDismissed();
    emit changed();
}

// Forgetting the entry makes the event open to automatic filling again, unless its place was
// dismissed.
void AddressSuggestStore::clearApplied(const QString &eventID)
{
    m_applied.remove(eventID);
    saveApplied();
    emit changed();
}

void AddressSuggestStore::saveByPlace() const
{
    QJsonObject object;
    for (auto it = m_byPlace.cbegin(); it != m_byPlace.cend(); ++it)
        object.insert(it.key(), it->toJson());
    Defaults::standard().setValue(QLatin1String(cacheKey),
                                  QJsonDocument(object).toJson(QJsonDocument::Compact));
}

void AddressSuggestStore::saveDismissed() const
{
    // Above the limit, the newest are kept.
    Defaults::standard().setValue(
        QLatin1String(dismissedKey),
        m_dismissedOrder.mid(std::max<qsizetype>(0, m_dismissedOrder.size() - dismissedLimit)));
}

// Values are stored as plain strings, the only type `reload` accepts.
void AddressSuggestStore::saveApplied() const
{
    QVariantMap map;
    for (auto it = m_applied.cbegin(); it != m_applied.cend(); ++it)
        map.insert(it.key(), it.value());
    Defaults::standard().setValue(QLatin1String(appliedKey), map);
}

} // namespace tessel::calendar
