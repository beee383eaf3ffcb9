/*
 * Keeps model answers per event id and merges them with the rules' verdicts on each lookup.
 * `resolve` starts a walk over its own copy of the list, and `step` skips forward to the next
 * event worth asking about, asks and returns; the reply calls `step` again. Walks that overlap
 * share `m_asked`, so neither repeats the other's question. Answers are written out by `save` when
 * a walk reaches its end, and until then they live only in memory.
 */
#include "calendar/understanding/EventKindStore.h"

#include "calendar/understanding/EventKinds.h"
#include "platform/Defaults.h"

#include <QVariantMap>

#include <memory>

namespace tessel::calendar {

// One `resolve` call's place in its list.
struct EventKindStore::Walk
{
    QList<Occurrence> occurrences;
    // Not owned: it must outlive the walk, which uses it again after each reply.
    const NimbrelAI *ai = nullptr;
    qsizetype next = 0;
};

EventKindStore &EventKindStore::shared()
{
    static EventKindStore *store = [] {
        auto *made = new EventKindStore;
        made->reload();
        return made;
    }();
    return *store;
}

void EventKindStore::reload()
{
    m_byEvent.clear();
    m_order.clear();
    m_asked.clear();
    const QVariant stored = Defaults::standard().value(QLatin1String(cacheKey));
    if (stored.typeId() != QMetaType::QVariantMap) return;
    const QVariantMap map = stored.toMap();
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        // One value that is not text discards the whole map, while a text that names no kind loses
        // just its own entry.
        if (it.value().typeId() != QMetaType::QString) {
            m_byEvent.clear();
            m_order.clear();
            return;
        }
        if (const std::optional<EventKind> kind = eventKindFromRaw(it.value().toString())) {
            m_byEvent.insert(it.key(), *kind);
            m_order.append(it.key());
        }
    }
}

EventKind EventKindStore::kind(const Occurrence &occurrence) const
{
    if (m_kindForTesting) return *m_kindForTesting;
    const EventKinds::Verdict verdict = EventKinds::classify(occurrence);
    // A sure verdict wins even over a stored answer, so an event that gains guests turns into a
    // meeting at once.
    if (verdict.sure) return verdict.kind;
    return m_byEvent.value(occurrence.eventID, verdict.kind);
}

void EventKindStore::resolve(const QList<Occurrence> &occurrences, const NimbrelAI &ai)
{
    ++m_resolveCalls;
    auto walk = std::make_shared<Walk>();
    walk->occurrences = occurrences;
    walk->ai = &ai;
    step(walk);
}

void EventKindStore::step(const std::shared_ptr<Walk> &walk)
{
    while (walk->next < walk->occurrences.size()) {
        const Occurrence &o = walk->occurrences.at(walk->next++);
        const QString id = o.eventID;
        if (m_asked.contains(id)) continue;
        if (EventKinds::classify(o).sure) continue;
        if (m_byEvent.contains(id)) continue;
        // Marked before the reply, so a refused answer is not asked for again until `reload`.
        m_asked.insert(id);
        const bool hasPlace = o.location && !o.location->isEmpty();
        EventKinds::modelKind(o.title, EventKinds::minutes(o), hasPlace, *walk->ai, this,
                              [this, walk, id](std::optional<EventKind> kind) {
                                  if (kind) {
                                      if (!m_byEvent.contains(id)) m_order.append(id);
                                      m_byEvent.insert(id, *kind);
                                      emit kindsChanged();
                                  }
                                  step(walk);
                              });
        return;
    }
    save();
}

void EventKindStore::save() const
{
    QVariantMap stored;
    // With 450 ids this starts at 50 and writes the last 400; the hash in memory keeps them all.
    const qsizetype from = std::max<qsizetype>(0, m_order.size() - storedLimit);
    for (qsizetype i = from; i < m_order.size(); ++i)
        stored.insert(m_order.at(i), rawValue(m_byEvent.value(m_order.at(i))));
    Defaults::standard().setValue(QLatin1String(cacheKey), stored);
}

} // namespace tessel::calendar
