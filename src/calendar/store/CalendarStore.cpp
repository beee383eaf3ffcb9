#include "calendar/store/CalendarStore.h"

#include "calendar/assistant/AddressSuggest.h"
#include "calendar/assistant/AddressSuggestStore.h"
#include "calendar/rules/HiddenEvents.h"
#include "calendar/store/AddressFillWiring.h"
#include "calendar/store/CloudFill.h"
#include "calendar/store/EventStore.h"
#include "calendar/store/FixtureCalendar.h"
#include "calendar/store/OccurrenceMapping.h"
#include "calendar/understanding/EventKindStore.h"
#include "kits/diagnostics/Usage.h"
#include "kits/feedback/CalendarRecords.h"
#include "kits/feedback/Feedback.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/NetworkPath.h"

#include <algorithm>
#include <cmath>

namespace tessel::calendar {

namespace {

CalendarStore::Access storeAccessFrom(EventStore::Access a)
{
    switch (a) {
    case EventStore::Access::notDetermined:
        return CalendarStore::Access::notDetermined;
    case EventStore::Access::restricted:
        return CalendarStore::Access::restricted;
    case EventStore::Access::fullAccess:
        return CalendarStore::Access::full;
    case EventStore::Access::writeOnly:
        return CalendarStore::Access::writeOnly;
    case EventStore::Access::denied:
        return CalendarStore::Access::denied;
    }
    return CalendarStore::Access::denied;
}

QStringList storeIDs(const QList<CalendarRef> &calendars)
{
    QStringList out;
    for (const CalendarRef &c : calendars)
        out.append(c.id);
    return out;
}

// The span the account feed's rows are matched over: the one sharing the most time with the feed's
// window (today's, as a rule), else `fallback`. Days between spans are not loaded, so no row is
// matched against them.
CalendarStore::Range storeCloudSpan(const DaySpans &spans, const std::optional<CloudFill::Range> &feed,
                                    const CalendarStore::Range &fallback)
{
    if (!feed) return fallback;
    CalendarStore::Range best = fallback;
    qint64 most = 0;
    for (const CalendarStore::Range &span : spans.ranges()) {
        const QDateTime from = std::max(span.first, feed->first);
        const QDateTime to = std::min(span.second, feed->second);
        if (!(from < to) || from.msecsTo(to) <= most) continue;
        most = from.msecsTo(to);
        best = span;
    }
    return best;
}

} // namespace

void CalendarStore::installMappingSeam()
{
    OccurrenceMapping::installSeam();
}

Occurrence CalendarStore::occurrence(const EventRecord &event)
{
    return OccurrenceMapping::occurrence(event);
}

QList<Occurrence> CalendarStore::layered(const QList<EventRecord> &events)
{
    return OccurrenceMapping::layered(events);
}

AttendanceLayers::Owner CalendarStore::layerOwner(const QList<EventRecord> &events)
{
    return OccurrenceMapping::layerOwner(events);
}

AttendanceLayers::Input CalendarStore::layerInput(const EventRecord &event, const Occurrence &occurrence)
{
    return OccurrenceMapping::layerInput(event, occurrence);
}

CalendarStore::Fetched CalendarStore::fetchNow(const EventStore &events, const QStringList &calendarIDs,
                                               const QDateTime &from, const QDateTime &to)
{
    return CalendarLoader::fetchNow(events, calendarIDs, from, to);
}

CalendarStore::CalendarStore(QObject *parent) : CalendarStore(Setup{}, parent) {}

CalendarStore::CalendarStore(const Setup &setup, QObject *parent) : CalendarSource(parent)
{
    installMappingSeam();
    AddressFillWiring::install();
    if (setup.events)
        m_events = std::shared_ptr<EventStore>(setup.events, [](EventStore *) {});
    else
        // Fetches still running on the worker hold it; it goes on the main thread after the last.
        m_events = std::shared_ptr<EventStore>(new EventStore, [](EventStore *e) { e->deleteLater(); });
    m_loader = std::make_unique<CalendarLoader>(m_events);
    m_cloud = setup.cloud ? setup.cloud : &CloudFill::shared();

    const QDate today = Clock::now().toLocalTime().date();
    m_windowStart = today.addDays(-14).startOfDay();
    m_windowEnd = today.addDays(75).startOfDay();
    if (setup.window) {
        m_windowStart = setup.window->first;
        m_windowEnd = setup.window->second;
    }
    m_spans = m_window.spans(Range{m_windowStart, m_windowEnd});
    m_events->setMainWindows(m_spans.ranges());

    m_hidden = StorePrefs::storedHidden();
    m_showDeclined = StorePrefs::storedDeclined();

    m_pending.setSingleShot(true);
    m_pending.setTimerType(Qt::PreciseTimer);
    m_pending.setInterval(debounceMs);
    connect(&m_pending, &QTimer::timeout, this, [this] {
        ++m_syncCount;
        emit syncCountChanged();
        reload(false);
    });
    connect(m_events.get(), &EventStore::changed, this, &CalendarStore::storeChanged);
    // Each new list leaves the last one's memory free in the heap (on this thread and the workers'):
    // once the views have moved over to it and nothing more came, the free pages go back.
    m_heapRelease.setSingleShot(true);
    m_heapRelease.setInterval(heapReleaseMs);
    connect(&m_heapRelease, &QTimer::timeout, this, [this] { m_loader->releaseHeap(); });

    m_network = setup.network ? setup.network : NetworkPath::system(this);
    setOffline(!m_network->satisfied());
    connect(m_network, &NetworkPath::satisfiedChanged, this,
            [this](bool satisfied) { setOffline(!satisfied); });

    readAccess();
}

CalendarStore::~CalendarStore() = default;

QString CalendarStore::text(Access access)
{
    switch (access) {
    case Access::notDetermined:
        return QStringLiteral("notDetermined");
    case Access::denied:
        return QStringLiteral("denied");
    case Access::restricted:
        return QStringLiteral("restricted");
    case Access::writeOnly:
        return QStringLiteral("writeOnly");
    case Access::full:
        return QStringLiteral("full");
    }
    return {};
}

std::optional<CalendarStore::Access> CalendarStore::accessFromText(const QString &raw)
{
    for (Access a :
         {Access::notDetermined, Access::denied, Access::restricted, Access::writeOnly, Access::full})
        if (text(a) == raw) return a;
    return std::nullopt;
}

QList<CalendarRef> CalendarStore::visibleCalendars() const
{
    QList<CalendarRef> out;
    for (const CalendarRef &c : m_calendars)
        if (!m_hidden.contains(c.id)) out.append(c);
    return out;
}

StoreFacts CalendarStore::diagnosticsFacts() const
{
    StoreFacts facts;
    facts.access = text(m_access);
    QSet<QString> accounts;
    for (const CalendarRef &c : m_calendars)
        if (!c.sourceTitle.isEmpty()) accounts.insert(c.sourceTitle);
    facts.accounts = int(accounts.size());
    facts.calendars = int(m_calendars.size());
    facts.hidden = int(m_hidden.size());
    facts.occurrences = int(m_occurrences.size());
    facts.unreadableFiles = FixtureCalendar::on() ? 0 : m_events->unreadableCount();
    facts.windowStart = m_windowStart;
    facts.windowEnd = m_windowEnd;
    facts.syncCount = int(m_syncCount);
    facts.lastSync = m_lastSync;
    facts.offline = m_offline;
    facts.lastError = m_lastError;
    return facts;
}

void CalendarStore::setAccess(Access access)
{
    if (m_access == access) return;
    m_access = access;
    emit accessChanged();
}

void CalendarStore::setCalendarList(const QList<CalendarRef> &calendars)
{
    if (m_calendars == calendars) return;
    m_calendars = calendars;
    emit calendarsChanged();
}

void CalendarStore::setLeftOutFiles(const QList<LeftOut> &files)
{
    if (m_leftOutFiles == files) return;
    m_leftOutFiles = files;
    emit leftOutFilesChanged();
}

void CalendarStore::setOccurrences(const OccurrenceList &occurrences)
{
    if (m_occurrences == occurrences) return;
    m_occurrences = occurrences;
    m_publishedGeneration = 0;
    emit occurrencesChanged();
}

void CalendarStore::publish(const OccurrenceList &occurrences, quint64 generation)
{
    if (generation == 0) {
        setOccurrences(occurrences);
        return;
    }
    if (generation == m_publishedGeneration) return;
    m_occurrences = occurrences;
    m_publishedGeneration = generation;
    emit occurrencesChanged();
    m_heapRelease.start();
}

void CalendarStore::setWindow(const QDateTime &start, const QDateTime &end)
{
    if (m_windowStart != start) {
        m_windowStart = start;
        emit windowStartChanged();
    }
    if (m_windowEnd != end) {
        m_windowEnd = end;
        emit windowEndChanged();
    }
}

void CalendarStore::setLoaded(bool loaded)
{
    if (m_loaded == loaded) return;
    m_loaded = loaded;
    emit loadedChanged();
}

void CalendarStore::setLoadedRange(const std::optional<Range> &range)
{
    if (m_loadedRange == range) return;
    m_loadedRange = range;
    emit loadedRangeChanged();
}

void CalendarStore::setLoadedSpans(const DaySpans &spans)
{
    if (m_loadedSpans == spans) return;
    m_loadedSpans = spans;
    emit loadedSpansChanged();
}

CalendarStore::Range CalendarStore::windowSpan(const DaySpans &spans, const Range &window)
{
    return spans.spanAt(window.first).value_or(window);
}

void CalendarStore::bumpLoadCount()
{
    ++m_loadCount;
    emit loadCountChanged();
}

void CalendarStore::setDots(const Dots &dots)
{
    if (m_dots == dots) return;
    m_dots = dots;
    emit dotsChanged();
}

void CalendarStore::setOffline(bool offline)
{
    if (m_offline == offline) return;
    m_offline = offline;
    emit offlineChanged();
}

void CalendarStore::readAccess()
{
    if (FixtureCalendar::on()) {
        const bool wasLoaded = m_loaded;
        setAccess(Access::full);
        if (m_calendars.isEmpty()) setCalendarList(FixtureCalendar::calendars());
        if (!wasLoaded) reload(false);
        return;
    }
    const Access old = m_access;
    setAccess(storeAccessFrom(m_events->authorizationStatus()));
    if (m_access != old) {
        if (m_access == Access::denied)
            CalendarRecords::accessRefused(QStringLiteral("calendar_denied"));
        else if (m_access == Access::restricted)
            CalendarRecords::accessRefused(QStringLiteral("calendar_restricted"));
        else if (m_access == Access::writeOnly)
            CalendarRecords::accessRefused(QStringLiteral("calendar_write_only"));
    }
    if (m_access == Access::full) {
        if (old == Access::full && m_loaded) return;
        reload(true);
        return;
    }
    setCalendarList({});
    setOccurrences({});
    setDots({});
    setLoaded(false);
    setLoadedRange(std::nullopt);
    setLoadedSpans({});
}

std::optional<QString> CalendarStore::requestAccess()
{
    const std::optional<QString> error = m_events->requestAccess();
    if (error) {
        m_lastError = *error;
        emit lastErrorChanged();
        Feedback::failed(recordFeatureText(RecordFeature::permission), std::nullopt,
                         Feedback::Error{QStringLiteral("EventStore"), 1, *error},
                         QStringLiteral("permission_denied"));
    }
    Usage::record(Usage::Feature::accessAsked);
    readAccess();
    return error;
}

void CalendarStore::storeChanged()
{
    // Restarting the single-shot timer is the cancel-and-rearm of a burst: one reload, 0.35 s after
    // the last notice.
    m_pending.start();
}

void CalendarStore::setHidden(const QSet<QString> &ids)
{
    const bool changed = m_hidden != ids;
    m_hidden = ids;
    if (changed) emit hiddenChanged();
    StorePrefs::storeHidden(ids);
    quickApply();
    reload(false);
}

void CalendarStore::setShowDeclined(bool on)
{
    if (m_showDeclined != on) {
        m_showDeclined = on;
        emit showDeclinedChanged();
    }
    StorePrefs::storeDeclined(on);
    reload(false);
}

void CalendarStore::syncPrefs()
{
    if (const bool d = StorePrefs::storedDeclined(); d != m_showDeclined) setShowDeclined(d);
    if (const QSet<QString> h = StorePrefs::storedHidden(); h != m_hidden) setHidden(h);
    // One reload for each watched setting that changed, as when each changes on its own.
    for (int changes = m_prefs.takeWatchedChanges(); changes > 0; --changes)
        reload(false);
}

void CalendarStore::ensureWindow(const QDateTime &date)
{
    moveWindow(LoadingWindow::toward(Range{m_windowStart, m_windowEnd}, date));
}

void CalendarStore::hold(const QObject *holder, const QDateTime &from, const QDateTime &to)
{
    if (!holder || !from.isValid() || !to.isValid()) return;
    if (!m_holders.contains(holder))
        m_holders.insert(holder,
                         connect(holder, &QObject::destroyed, this, [this, holder] { release(holder); }));
    m_window.hold(holder, Range{from, to});
    if (m_window.spans(Range{m_windowStart, m_windowEnd}) != m_spans) reload(false);
}

void CalendarStore::release(const QObject *holder)
{
    m_window.release(holder);
    if (const auto watch = m_holders.find(holder); watch != m_holders.end()) {
        disconnect(*watch);
        m_holders.erase(watch);
    }
}

void CalendarStore::moveWindow(const Range &window)
{
    // Days a view let go since the last load go with this one, also when the window stays.
    if (window.first == m_windowStart && window.second == m_windowEnd && m_window.spans(window) == m_spans)
        return;
    setWindow(window.first, window.second);
    reload(false);
}

QList<Occurrence> CalendarStore::fixtureVisible() const
{
    const QStringList visible = storeIDs(visibleCalendars());
    const QSet<QString> ids(visible.cbegin(), visible.cend());
    QList<Occurrence> out;
    for (const Occurrence &o : HiddenEvents::drop(
             FixtureCalendar::occurrences(m_calendars, Clock::now(), QTimeZone::systemTimeZone())))
        if (ids.contains(o.calendarID)) out.append(o);
    return out;
}

void CalendarStore::reload(bool refreshSources)
{
    if (m_access != Access::full) return;
    const Range window{m_windowStart, m_windowEnd};
    m_spans = m_window.spans(window);
    if (FixtureCalendar::on()) {
        QList<Occurrence> list;
        for (const Occurrence &o : fixtureVisible())
            if (m_spans.meets(o.start, o.end)) list.append(o);
        setOccurrences(list);
        setLoadedSpans(m_spans);
        setLoadedRange(windowSpan(m_spans, window));
        bumpLoadCount();
        setLoaded(true);
        m_lastSync = Clock::now();
        emit lastSyncChanged();
        if (m_gridRange) loadGrid(m_gridRange->first, m_gridRange->second);
        return;
    }
    setCalendarList(m_events->calendars());
    const QList<CalendarRef> visible = visibleCalendars();
    const DaySpans spans = m_spans;
    // The event store keeps each span expanded as a window of its own, and lets go of the days of
    // spans no longer loaded.
    m_events->setMainWindows(spans.ranges());
    const qint64 g = ++m_generation;
    m_newestLoad->store(g);
    // The event store's sources are local folders that its watcher keeps current: refreshing them
    // is nothing to do, so the flag changes nothing here.
    Q_UNUSED(refreshSources);
    // Pages turned in a burst ask for a window each; only the last one's is read, the others come
    // back empty and unpublished.
    m_loader->fetchRanges(
        this, storeIDs(visible), spans.ranges(),
        [this, g, visible, spans, window](const Fetched &fetched) {
            finishLoad(g, fetched, visible, spans, window);
        },
        [newest = m_newestLoad, g] { return newest->load() == g; });
}

void CalendarStore::finishLoad(qint64 g, const Fetched &fetched, const QList<CalendarRef> &visible,
                               const DaySpans &spans, const Range &window)
{
    m_finishedGeneration = std::max(m_finishedGeneration, g);
    const auto waiters = m_refreshWaiters.values(g);
    m_refreshWaiters.remove(g);
    const auto notify = [&](bool published) {
        emit loadFinished(g, published);
        for (const auto &done : waiters)
            if (done) done();
    };
    if (g != m_generation) {
        notify(false);
        return;
    }
    const QStringList ids = storeIDs(visible);
    // The list published until now goes on the worker, not here: freeing ten thousand occurrences
    // is no part of showing the new ones.
    OccurrenceList previous = m_occurrences;
    m_cache.remember(fetched.list, ids, spans);

    if (m_cache.firstWarmingOf(spans)) {
        QStringList others;
        for (const CalendarRef &c : m_calendars)
            if (!ids.contains(c.id)) others.append(c.id);
        if (!others.isEmpty()) {
            m_loader->fetchRanges(this, others, spans.ranges(), [this, others, spans](const Fetched &warm) {
                if (m_cache.holds(spans)) m_cache.remember(warm.list, others, spans);
            });
        }
    }

    const QSet<QString> shown(ids.cbegin(), ids.cend());
    const Range cloudDays = storeCloudSpan(spans, m_cloud->range(), windowSpan(spans, window));
    const OccurrenceList merged = m_cloud->merge(fetched.list, m_calendars, shown, cloudDays.first,
                                                 cloudDays.second, Clock::now(), fetched.unfiltered);
    // The fetch dropped hidden events already; only rows the feed put in need it again.
    if (merged.sameAs(fetched.list)) {
        publish(fetched.list, fetched.generation);
    } else {
        const HiddenEvents::Filter kept = HiddenEvents::filter();
        setOccurrences(merged.filtered([&kept](const Occurrence &o) { return kept.keeps(o); }));
    }
    setLoadedSpans(spans);
    setLoadedRange(windowSpan(spans, window));
    setLeftOutFiles(FixtureCalendar::on() ? QList<LeftOut>() : m_events->leftOut());
    bumpLoadCount();
    setLoaded(true);
    m_lastSync = Clock::now();
    emit lastSyncChanged();
    if (m_gridRange) loadGrid(m_gridRange->first, m_gridRange->second);

    const QPointer<CalendarStore> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (self) AddressSuggestStore::shared().autoFill(*self);
        },
        Qt::QueuedConnection);
    const double t = dateT(Clock::now());
    // The same published list within the same minute has had its coming events resolved.
    const bool resolved = m_resolvedList.sameAs(m_occurrences) && std::abs(t - m_resolvedAt) < 60;
    if (!resolved) {
        m_resolvedList = m_occurrences;
        m_resolvedAt = t;
        QList<Occurrence> soon;
        constexpr double soonBefore = 3600, soonAfter = 129600;
        if (m_publishedGeneration != 0) {
            // A fetched list is in start order: only the stretch around now is looked at, not every
            // start converted.
            auto it =
                std::partition_point(m_occurrences.cbegin(), m_occurrences.cend(),
                                     [t](const Occurrence &o) { return dateT(o.start) <= t - soonBefore; });
            for (; it != m_occurrences.cend() && dateT(it->start) < t + soonAfter; ++it)
                soon.append(*it);
        } else {
            for (const Occurrence &o : std::as_const(m_occurrences)) {
                const double st = dateT(o.start);
                if (st > t - soonBefore && st < t + soonAfter) soon.append(o);
            }
        }
        QMetaObject::invokeMethod(
            this, [soon] { EventKindStore::shared().resolve(soon, AddressSuggest::client()); },
            Qt::QueuedConnection);
    }
    m_loader->release(std::move(previous));
    notify(true);
}

void CalendarStore::refresh(std::function<void()> done)
{
    if (m_access != Access::full) {
        if (done) done();
        return;
    }
    reload(false);
    if (FixtureCalendar::on() || m_finishedGeneration >= m_generation) {
        if (done) done();
        return;
    }
    m_refreshWaiters.insert(m_generation, std::move(done));
}

void CalendarStore::quickApply()
{
    if (!m_cache.holds(m_spans)) return;
    const QStringList ids = storeIDs(visibleCalendars());
    const std::optional<QList<Occurrence>> cached = m_cache.of(ids);
    if (!cached) {
        QList<Occurrence> kept;
        for (const Occurrence &o : m_occurrences)
            if (ids.contains(o.calendarID)) kept.append(o);
        setOccurrences(kept);
        bumpLoadCount();
        return;
    }
    setOccurrences(HiddenEvents::drop(*cached));
    bumpLoadCount();
}

void CalendarStore::loadGrid(const QDateTime &from, const QDateTime &to)
{
    m_gridRange = Range{from, to};
    if (m_access != Access::full) return;
    const QTimeZone zone = QTimeZone::systemTimeZone();
    if (FixtureCalendar::on()) {
        setDots(Agenda::density(fixtureVisible(), from, to, zone, m_showDeclined));
        return;
    }
    const bool declined = m_showDeclined;
    const qint64 gg = ++m_gridGeneration;
    m_newestGrid->store(gg);
    // The marks are counted on the worker with the fetch: the main thread only takes them.
    m_loader->fetchDots(
        this, storeIDs(visibleCalendars()), from, to, zone, declined,
        [this, gg](const Dots &dots) {
            if (gg == m_gridGeneration) setDots(dots);
        },
        [newest = m_newestGrid, gg] { return newest->load() == gg; });
}

void CalendarStore::searchCorpus(std::function<void(OccurrenceList)> done)
{
    if (m_access != Access::full) {
        done({});
        return;
    }
    if (FixtureCalendar::on()) {
        done(fixtureVisible());
        return;
    }
    const QDate today = Clock::now().toLocalTime().date();
    m_loader->fetch(this, storeIDs(visibleCalendars()), today.addYears(-1).startOfDay(),
                    today.addYears(1).startOfDay(),
                    [done = std::move(done)](const Fetched &fetched) { done(fetched.list); });
}

void CalendarStore::items(const QDateTime &from, const QDateTime &to,
                          std::function<void(OccurrenceList)> done, std::function<bool()> wanted)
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
    m_loader->fetch(
        this, storeIDs(visibleCalendars()), from, to,
        [done = std::move(done)](const Fetched &fetched) { done(fetched.list); }, std::move(wanted));
}

void CalendarStore::itemsWithEvents(const QDateTime &from, const QDateTime &to,
                                    std::function<void(QList<Occurrence>, CalendarLoader::Events)> done)
{
    if (m_access != Access::full || FixtureCalendar::on()) {
        items(from, to, [done = std::move(done)](const OccurrenceList &list) { done(list.toList(), {}); });
        return;
    }
    m_loader->fetchWithEvents(
        this, storeIDs(visibleCalendars()), from, to,
        [done = std::move(done)](const Fetched &fetched, CalendarLoader::Events events) {
            done(fetched.list.toList(), std::move(events));
        });
}

std::optional<EventRecord> CalendarStore::event(const Occurrence &occurrence) const
{
    if (FixtureCalendar::on()) return std::nullopt;
    const bool known =
        std::any_of(m_calendars.cbegin(), m_calendars.cend(),
                    [&occurrence](const CalendarRef &c) { return c.id == occurrence.calendarID; });
    // The instance comes from its own file, which the event store holds parsed: no window of the
    // calendar is read for it. Without its calendar nothing is looked for there.
    if (known) {
        const std::optional<QDateTime> scheduled = scheduledDate(occurrence);
        const std::optional<EventRecord> found =
            m_events->event(occurrence.eventID, scheduled ? *scheduled : occurrence.start);
        if (found && dateT(found->start) == dateT(occurrence.start)) return found;
    }
    const auto found = m_events->event(occurrence.eventID);
    if (found && found->hasRecurrence) return std::nullopt;
    return found;
}

std::optional<QDateTime> CalendarStore::scheduledDate(const Occurrence &occurrence)
{
    // "evt|<calendar>/<event>@<seconds since 2001>" for an instance of a series; the event id itself
    // may hold "@".
    const QString base =
        QStringLiteral("evt|") + occurrence.calendarID + QLatin1Char('/') + occurrence.eventID;
    if (!occurrence.id.startsWith(base) || occurrence.id.size() <= base.size() + 1 ||
        occurrence.id.at(base.size()) != QLatin1Char('@'))
        return std::nullopt;
    bool ok = false;
    const qint64 t = QStringView(occurrence.id).mid(base.size() + 1).toLongLong(&ok);
    if (!ok) return std::nullopt;
    return dateFromT(double(t));
}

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
