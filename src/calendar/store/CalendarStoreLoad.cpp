// The loading half of CalendarStore: the window, reloads on the worker thread, the per-calendar
// cache, grid marks and the queries.
#include "calendar/store/CalendarStore.h"

#include "calendar/assistant/AddressSuggestStore.h"
#include "calendar/store/CloudFill.h"
#include "calendar/rules/CombineIdentical.h"
#include "calendar/store/EventStore.h"
#include "calendar/store/FixtureCalendar.h"
#include "calendar/rules/HiddenEvents.h"
#include "calendar/understanding/EventKindStore.h"
#include "platform/Defaults.h"
#include "platform/SerialQueue.h"

#include <QCoreApplication>

namespace tessel::calendar {

namespace {

// The one serial worker of every calendar store: reads run one at a time, in the order asked.
// Lives for the process.
SerialQueue &storeQueue()
{
    // Allocated once and not deleted, so no static destructor takes the queue down at exit while a
    // read may still be running on it.
    static SerialQueue *queue = new SerialQueue(QStringLiteral("tessel.calendar.eventkit"));
    return *queue;
}

QStringList storeIDs(const QList<CalendarRef> &calendars)
{
    QStringList out;
    for (const CalendarRef &c : calendars)
        out.append(c.id);
    return out;
}

// Steps by calendar days, not by 86400 seconds, so a clock change between the two dates cannot
// move the result off the start of a local day. 31 May 15:30 with -30 gives the start of 1 May.
QDateTime storeDayPlus(const QDateTime &date, int days)
{
    return date.toLocalTime().date().addDays(days).startOfDay();
}

} // namespace

// Static work for the worker thread: everything it needs comes in as arguments and it touches no
// store member. The result carries both the full layered list and the one without hidden events
// and duplicates, because the cloud merge in finishLoad takes both.
CalendarStore::Fetched CalendarStore::fetchNow(const EventStore &events, const QStringList &calendarIDs,
                                               const QDateTime &from, const QDateTime &to)
{
    // An empty ID list would make the event store read every calendar, so no calendars has to end
    // here as no events.
    if (calendarIDs.isEmpty()) return {};
    Fetched out;
    out.unfiltered = layered(events.events(from, to, calendarIDs));
    out.list = CombineIdentical::apply(HiddenEvents::drop(out.unfiltered));
    return out;
}

// With no calendars, done runs before fetch returns; otherwise it runs later from the event loop.
// Callers must therefore have their state, such as a raised generation, in place before they call.
void CalendarStore::fetch(const QStringList &ids, const QDateTime &from, const QDateTime &to,
                          std::function<void(Fetched)> done)
{
    if (ids.isEmpty()) {
        done({});
        return;
    }
    const QPointer<CalendarStore> self(this);
    // The worker holds its own share of the event store, so a CalendarStore destroyed during the
    // read does not pull it away.
    std::shared_ptr<EventStore> events = m_events;
    storeQueue().async([self, events, ids, from, to, done = std::move(done)]() mutable {
        Fetched result = fetchNow(*events, ids, from, to);
        events.reset();
        // Back on the main thread, in the order of the fetches; a store that went meanwhile gets
        // nothing.
        if (QCoreApplication *app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app,
                [self, result = std::move(result), done = std::move(done)] {
                    if (self) done(result);
                },
                Qt::QueuedConnection);
    });
}

// Keeps a margin of loaded days around the date. More than 90 days outside the window, the window
// is replaced by 30 days before to 75 after. Otherwise only the near edge moves: with 1 May to 14
// August loaded, 5 August lies within 14 days of the end, so the end becomes 19 October and the
// start stays. The margin at the start is 7 days.
void CalendarStore::ensureWindow(const QDateTime &date)
{
    const double t = dateT(date);
    constexpr double farSeconds = 7776000;
    if (t < dateT(m_windowStart) - farSeconds || t > dateT(m_windowEnd) + farSeconds) {
        setWindow(storeDayPlus(date, -30), storeDayPlus(date, 75));
        reload(false);
        return;
    }
    QDateTime start = m_windowStart, end = m_windowEnd;
    if (t < dateT(m_windowStart) + 604800) start = storeDayPlus(date, -45);
    if (t > dateT(m_windowEnd) - 1209600) end = storeDayPlus(date, 75);
    if (start == m_windowStart && end == m_windowEnd) return;
    setWindow(start, end);
    reload(false);
}

QList<Occurrence> CalendarStore::fixtureVisible() const
{
    // Kept in a named list because both iterators of the set below must come from the same object.
    const QStringList visible = storeIDs(visibleCalendars());
    const QSet<QString> ids(visible.cbegin(), visible.cend());
    QList<Occurrence> out;
    for (const Occurrence &o :
         HiddenEvents::drop(FixtureCalendar::occurrences(m_calendars, now(), QTimeZone::systemTimeZone())))
        if (ids.contains(o.calendarID)) out.append(o);
    return out;
}

// Fixture data is published before this returns. Real data is read on the worker and published by
// finishLoad, unless a later reload has overtaken it by then.
void CalendarStore::reload(bool refreshSources)
{
    if (m_access != Access::full) return;
    if (FixtureCalendar::on()) {
        QList<Occurrence> list;
        // Overlap, not containment: an event running across an edge stays, while one that ends
        // exactly at the window start or starts exactly at its end is left out.
        for (const Occurrence &o : fixtureVisible())
            if (o.end > m_windowStart && o.start < m_windowEnd) list.append(o);
        setOccurrences(list);
        setLoadedRange(Range{m_windowStart, m_windowEnd});
        bumpLoadCount();
        setLoaded(true);
        m_lastSync = now();
        emit lastSyncChanged();
        if (m_gridRange) loadGrid(m_gridRange->first, m_gridRange->second);
        return;
    }
    setCalendarList(m_events->calendars());
    const QList<CalendarRef> visible = visibleCalendars();
    const QDateTime s = m_windowStart, e = m_windowEnd;
    // Raised before the fetch, since with no visible calendars finishLoad runs inside that call
    // and compares against this number.
    const qint64 g = ++m_generation;
    // The event store's sources are local folders that its watcher keeps current: refreshing them
    // is nothing to do, so the flag changes nothing here.
    Q_UNUSED(refreshSources);
    // The calendars and range are captured as they were asked for, so the result is filed under
    // them even if the user changes either meanwhile. Using this is fine here because fetch drops
    // the callback once the store is gone.
    fetch(storeIDs(visible), s, e,
          [this, g, visible, s, e](const Fetched &fetched) { finishLoad(g, fetched, visible, s, e); });
}

void CalendarStore::finishLoad(qint64 g, const Fetched &fetched, const QList<CalendarRef> &visible,
                               const QDateTime &s, const QDateTime &e)
{
    // Recorded for overtaken loads too, and before any callback, because refresh reads it to tell
    // whether its load has already ended.
    m_finishedGeneration = std::max(m_finishedGeneration, g);
    const auto waiters = m_refreshWaiters.values(g);
    m_refreshWaiters.remove(g);
    const auto notify = [&](bool published) {
        emit loadFinished(g, published);
        for (const auto &done : waiters)
            if (done) done();
    };
    // A newer reload is on its way, so this result is neither cached nor shown. With generation 5
    // asked for, the arrival of 4 only emits loadFinished(4, false) and releases the waiters of 4.
    if (g != m_generation) {
        notify(false);
        return;
    }
    const QStringList ids = storeIDs(visible);
    remember(fetched.list, ids, s, e);

    // Once per window the calendars not shown are read into the cache as well, so quickApply can
    // show one of them without a new read. The range is noted first, so further reloads of the
    // same window do not repeat this.
    if (m_warmedRange != Range{s, e}) {
        m_warmedRange = Range{s, e};
        QStringList others;
        for (const CalendarRef &c : m_calendars)
            if (!ids.contains(c.id)) others.append(c.id);
        if (!others.isEmpty()) {
            fetch(others, s, e, [this, others, s, e](const Fetched &warm) {
                // The window may have moved while this read waited. Remembering an old range would
                // clear the cache already filled for the new one.
                if (m_cacheRange == Range{s, e}) remember(warm.list, others, s, e);
            });
        }
    }

    const QSet<QString> shown(ids.cbegin(), ids.cend());
    const QList<Occurrence> merged =
        m_cloud->merge(fetched.list, m_calendars, shown, s, e, now(), fetched.unfiltered);
    // The merge is also given the unfiltered list, so its result goes through the hidden filter
    // again.
    setOccurrences(HiddenEvents::drop(merged));
    setLoadedRange(Range{s, e});
    bumpLoadCount();
    setLoaded(true);
    m_lastSync = now();
    emit lastSyncChanged();
    if (m_gridRange) loadGrid(m_gridRange->first, m_gridRange->second);

    // Both follow-ups are queued, so they start only after this load has been published and its
    // waiters told.
    const QPointer<CalendarStore> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (self) AddressSuggestStore::shared().autoFill(*self);
        },
        Qt::QueuedConnection);
    const double t = dateT(now());
    QList<Occurrence> soon;
    for (const Occurrence &o : m_occurrences) {
        const double st = dateT(o.start);
        // From one hour back to 36 hours ahead: on Monday at 10:00 this takes starts after Monday
        // 09:00 and before Tuesday 22:00.
        if (st > t - 3600 && st < t + 129600) soon.append(o);
    }
    QMetaObject::invokeMethod(
        this, [soon] { EventKindStore::shared().resolve(soon); }, Qt::QueuedConnection);
    notify(true);
}

void CalendarStore::refresh(std::function<void()> done)
{
    if (m_access != Access::full) {
        if (done) done();
        return;
    }
    reload(false);
    // The reload may already have ended inside the call, with fixtures or with no visible
    // calendars. A waiter added after that would not be called, as its generation has been
    // handled.
    if (FixtureCalendar::on() || m_finishedGeneration >= m_generation) {
        if (done) done();
        return;
    }
    m_refreshWaiters.insert(m_generation, std::move(done));
}

void CalendarStore::remember(const QList<Occurrence> &list, const QStringList &ids, const QDateTime &from,
                             const QDateTime &to)
{
    // The cache holds one range at a time; lists of different windows must not mix, or quickApply
    // would show gaps.
    if (m_cacheRange != Range{from, to}) {
        m_cache.clear();
        m_cacheRange = Range{from, to};
    }
    QHash<QString, QList<Occurrence>> groups;
    for (const Occurrence &o : list)
        groups[o.calendarID].append(o);
    // Goes by the IDs asked for, not by the groups found, so a calendar without events gets an
    // empty list. That lets quickApply tell "read and empty" from "not read yet".
    for (const QString &id : ids)
        m_cache.insert(id, groups.value(id));
}

// Shows a change of visible calendars from memory, without reading the event store. It does
// nothing if the cache belongs to another window.
void CalendarStore::quickApply()
{
    if (m_cacheRange != Range{m_windowStart, m_windowEnd}) return;
    const QStringList ids = storeIDs(visibleCalendars());
    bool allCached = true;
    for (const QString &id : ids)
        allCached = allCached && m_cache.contains(id);
    // A shown calendar has not been read yet, so only the removal of hidden calendars can be
    // applied now; the missing events need a reload.
    if (!allCached) {
        QList<Occurrence> kept;
        for (const Occurrence &o : m_occurrences)
            if (ids.contains(o.calendarID)) kept.append(o);
        setOccurrences(kept);
        bumpLoadCount();
        return;
    }
    QList<Occurrence> list;
    for (const QString &id : ids)
        list += m_cache.value(id);
    // The lists were joined calendar by calendar, which breaks the order across calendars.
    sortInOccurrenceOrder(list);
    setOccurrences(HiddenEvents::drop(list));
    bumpLoadCount();
}

void CalendarStore::loadGrid(const QDateTime &from, const QDateTime &to)
{
    // Noted even without access, so that a later reload can load the marks for this range.
    m_gridRange = Range{from, to};
    if (m_access != Access::full) return;
    const QTimeZone zone = QTimeZone::systemTimeZone();
    if (FixtureCalendar::on()) {
        setDots(Agenda::density(fixtureVisible(), from, to, zone, m_showDeclined));
        return;
    }
    const bool declined = m_showDeclined;
    // Counted apart from m_generation: paging the grid must not make a running window load stale.
    // Only the last range asked for sets the dots.
    const qint64 gg = ++m_gridGeneration;
    fetch(storeIDs(visibleCalendars()), from, to,
          [this, gg, from, to, zone, declined](const Fetched &fetched) {
              if (gg != m_gridGeneration) return;
              setDots(Agenda::density(fetched.list, from, to, zone, declined));
          });
}

// Covers one year either side of today. The fixture branch hands over its whole list, without that
// limit.
void CalendarStore::searchCorpus(std::function<void(QList<Occurrence>)> done)
{
    if (m_access != Access::full) {
        done({});
        return;
    }
    if (FixtureCalendar::on()) {
        done(fixtureVisible());
        return;
    }
    const QDate today = now().toLocalTime().date();
    fetch(storeIDs(visibleCalendars()), today.addYears(-1).startOfDay(), today.addYears(1).startOfDay(),
          [done = std::move(done)](const Fetched &fetched) { done(fetched.list); });
}

void CalendarStore::items(const QDateTime &from, const QDateTime &to,
                          std::function<void(QList<Occurrence>)> done)
{
    if (m_access != Access::full) {
        done({});
        return;
    }
    if (FixtureCalendar::on()) {
        QList<Occurrence> out;
        for (const Occurrence &o : fixtureVisible())
            if (o.end > from && o.start < to) out.append(o);
        done(out);
        return;
    }
    fetch(storeIDs(visibleCalendars()), from, to,
          [done = std::move(done)](const Fetched &fetched) { done(fetched.list); });
}

// Reads on the calling thread, unlike the fetches. Occurrences of a repeating event can share an
// ID, so the record must match in both ID and start; the extra second on each side only keeps the
// edges inside the range read.
std::optional<EventRecord> CalendarStore::event(const Occurrence &occurrence) const
{
    if (FixtureCalendar::on()) return std::nullopt;
    QStringList ids;
    for (const CalendarRef &c : m_calendars)
        if (c.id == occurrence.calendarID) ids.append(c.id);
    // Without its calendar the search finds nothing (an empty list would read every calendar).
    if (!ids.isEmpty()) {
        const double t = dateT(occurrence.start);
        for (const EventRecord &e :
             m_events->events(occurrence.start.addSecs(-1), occurrence.end.addSecs(1), ids))
            if (e.eventID == occurrence.eventID && dateT(e.start) == t) return e;
    }
    // The event may have been moved, so its ID alone is tried. For a repeating event that would
    // not say which occurrence is meant, so nothing is returned.
    const auto found = m_events->event(occurrence.eventID);
    if (found && found->hasRecurrence) return std::nullopt;
    return found;
}

// Tries the calendar chosen in the settings, then the system default, then the first in the list.
// The first two count only if visible and writable; a hidden or read-only choice falls through to
// the next step.
std::optional<CalendarRef> CalendarStore::preferredNewEventCalendar() const
{
    QList<CalendarRef> writable;
    for (const CalendarRef &c : visibleCalendars())
        if (!c.readOnly) writable.append(c);
    const QString chosen = Defaults::standard().stringOr(QStringLiteral("entry.defaultCalendar"), QString());
    if (!chosen.isEmpty())
        for (const CalendarRef &c : writable)
            if (c.id == chosen) return c;
    if (const auto system = m_events->defaultCalendarForNewEvents())
        for (const CalendarRef &c : writable)
            if (c.id == system->id) return c;
    if (writable.isEmpty()) return std::nullopt;
    return writable.first();
}

} // namespace tessel::calendar
