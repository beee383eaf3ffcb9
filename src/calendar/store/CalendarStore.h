#pragma once

#include "calendar/model/CalendarSource.h"
#include "calendar/model/EventRecord.h"
#include "calendar/model/Occurrence.h"
#include "calendar/model/OccurrenceList.h"
#include "calendar/rules/Agenda.h"
#include "calendar/rules/AttendanceLayers.h"
#include "calendar/store/CalendarLoader.h"
#include "calendar/store/DaySpans.h"
#include "calendar/store/EventIndex.h"
#include "calendar/store/LoadingWindow.h"
#include "calendar/store/OccurrenceCache.h"
#include "calendar/store/StoreFacts.h"
#include "calendar/store/StorePrefs.h"

#include <QDateTime>
#include <QHash>
#include <QPointer>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace tessel {
class NetworkPath;
}

namespace tessel::calendar {

class CloudFill;
class EventStore;

// The calendar window's model of the user's calendars. It reads the calendar permission, loads the
// occurrences of the visible calendars for a moving window of days (`windowStart` to `windowEnd`)
// and for the days shown views hold beside it (`spans`: the window's stretch and, apart from it,
// today's days while the pages are far away) on the worker thread "tessel.calendar.eventkit", gives
// each its attendance layer, drops hidden events and folds identical copies there, puts the account
// feed's events in place of calendars that lag behind it, and publishes the list whole (every span's
// occurrences as one list) on the main thread; a superseded load never publishes. It stays current
// on event-store change notices (debounced 0.35 s) and on setting changes, and answers grid marks,
// search, range queries, event look-up and the calendar for new events.
//
// This is the face: the reads on the worker are `CalendarLoader`'s, the mapping of records to
// occurrences `OccurrenceMapping`'s, the per-calendar cache `OccurrenceCache`'s and the settings
// that shape the list `StorePrefs`'. Time is the shared clock's.
//
// Owned by the calendar window's shell (or a short-lived job); used on the main thread only.
// Loads still running when it goes are dropped. Under "-fixtureCalendar" it serves the fixture
// calendar synchronously instead of the event store.
class CalendarStore : public CalendarSource
{
    Q_OBJECT
    Q_PROPERTY(Access access READ access NOTIFY accessChanged)
    Q_PROPERTY(tessel::calendar::OccurrenceList occurrences READ occurrences NOTIFY occurrencesChanged)
    Q_PROPERTY(QDateTime windowStart READ windowStart NOTIFY windowStartChanged)
    Q_PROPERTY(QDateTime windowEnd READ windowEnd NOTIFY windowEndChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY loadedChanged)
    Q_PROPERTY(qint64 loadCount READ loadCount NOTIFY loadCountChanged)
    Q_PROPERTY(qint64 syncCount READ syncCount NOTIFY syncCountChanged)
    Q_PROPERTY(bool offline READ offline NOTIFY offlineChanged)
    Q_PROPERTY(bool showDeclined READ showDeclined WRITE setShowDeclined NOTIFY showDeclinedChanged)

public:
    enum class Access { notDetermined, denied, restricted, writeOnly, full };
    Q_ENUM(Access)
    using Range = std::pair<QDateTime, QDateTime>;
    using Dots = QHash<QString, Agenda::Dots>;

    static constexpr const char *hiddenKey = StorePrefs::hiddenKey;
    static constexpr const char *declinedKey = StorePrefs::declinedKey;
    static constexpr int debounceMs = 350;
    // How long after a published load the heap's free pages go back to the system.
    static constexpr int heapReleaseMs = 2000;

    // What the store works with; anything left empty is made by the store (its own event store,
    // the system's network path, the shared cloud fill).
    struct Setup
    {
        EventStore *events = nullptr;
        NetworkPath *network = nullptr;
        CloudFill *cloud = nullptr;
        // The first loading window; by default 14 days before to 75 days after today's start.
        std::optional<Range> window;
    };

    explicit CalendarStore(QObject *parent = nullptr);
    explicit CalendarStore(const Setup &setup, QObject *parent = nullptr);
    ~CalendarStore() override;

    [[nodiscard]] static QString text(Access access);
    [[nodiscard]] static std::optional<Access> accessFromText(const QString &raw);

    // Every calendar of the event store in calendar order (fixture mode: the three fixture
    // calendars), and those not hidden.
    [[nodiscard]] QList<CalendarRef> calendars() const override { return m_calendars; }
    [[nodiscard]] QList<CalendarRef> visibleCalendars() const override;
    [[nodiscard]] QSet<QString> hidden() const override { return m_hidden; }
    // Saves the set, shows the change at once from the cache and reloads; every time, also when
    // the set is unchanged.
    void setHidden(const QSet<QString> &ids) override;

    [[nodiscard]] Access access() const { return m_access; }
    [[nodiscard]] const OccurrenceList &occurrences() const { return m_occurrences; }
    [[nodiscard]] QDateTime windowStart() const { return m_windowStart; }
    [[nodiscard]] QDateTime windowEnd() const { return m_windowEnd; }
    [[nodiscard]] bool loaded() const { return m_loaded; }
    // The span of the last published load that holds its window.
    [[nodiscard]] std::optional<Range> loadedRange() const { return m_loadedRange; }
    // The days the store loads now: the window and the days views hold, each stretch apart from the
    // others a span of its own (see `LoadingWindow::spans`).
    [[nodiscard]] const DaySpans &spans() const { return m_spans; }
    // The spans of the last published load: the published list holds the occurrences of these days.
    [[nodiscard]] const DaySpans &loadedSpans() const { return m_loadedSpans; }
    [[nodiscard]] qint64 loadCount() const { return m_loadCount; }
    [[nodiscard]] std::optional<QString> lastError() const { return m_lastError; }
    [[nodiscard]] std::optional<QDateTime> lastSync() const { return m_lastSync; }
    [[nodiscard]] qint64 syncCount() const { return m_syncCount; }
    [[nodiscard]] bool offline() const { return m_offline; }
    [[nodiscard]] const Dots &dots() const { return m_dots; }
    // The range `loadGrid` was last asked for.
    [[nodiscard]] std::optional<Range> gridRange() const { return m_gridRange; }
    [[nodiscard]] bool showDeclined() const { return m_showDeclined; }
    void setShowDeclined(bool on);
    [[nodiscard]] EventStore &eventStore() const { return *m_events; }
    [[nodiscard]] const CalendarLoader &loader() const { return *m_loader; }
    // The calendar files the last published load could not show whole: unreadable ones, and those
    // holding a repeating event past the starts the calendar works out (see `EventIndex::leftOut`).
    using LeftOut = EventIndex::LeftOut;
    [[nodiscard]] const QList<LeftOut> &leftOutFiles() const { return m_leftOutFiles; }
    // What the support readout tells of the store, taken now.
    [[nodiscard]] StoreFacts diagnosticsFacts() const;

    // Re-reads the permission and brings the loaded state in line with it.
    void readAccess();
    // Asks for access (creating the calendar folder), counts "access.asked", re-reads access; answers
    // the sentence of a failure (also kept as the last error).
    std::optional<QString> requestAccess();
    // Re-reads the settings that shape the list; reloads for each that changed.
    void syncPrefs();

    // Moves or widens the window to cover `date` with margin, and lets go of days far from it that
    // nothing holds; reloads when it changed.
    void ensureWindow(const QDateTime &date);
    // Keeps the days from `from` to `to` loaded for `holder` (a view showing them, the sidebar today
    // and the days after it), in place of what it held before, until `release` or the holder's end:
    // inside the window's span, or as a span of their own when they lie apart from it. Reloads now
    // when they are not loaded yet; no later move of the window drops them. A release lets its days go
    // with the next load.
    void hold(const QObject *holder, const QDateTime &from, const QDateTime &to);
    void release(const QObject *holder);
    // From the first held day to the end of the last; none while nothing is held.
    [[nodiscard]] std::optional<Range> held() const { return m_window.held(); }
    // Starts a load of the window (with full access); returns at once.
    void reload(bool refreshSources = false);
    // Reloads and calls `done` on the main thread once that load has published or been dropped.
    void refresh(std::function<void()> done = {});
    // Records the range and computes its day marks into `dots`.
    void loadGrid(const QDateTime &from, const QDateTime &to);

    // Every occurrence of the visible calendars a year around today.
    void searchCorpus(std::function<void(OccurrenceList)> done);
    // The occurrences of the visible calendars in [from, to). With `wanted`, asked on the worker as the
    // read comes up (any thread), a read no longer wanted is skipped and `done` gets nothing.
    void items(const QDateTime &from, const QDateTime &to, std::function<void(OccurrenceList)> done,
               std::function<bool()> wanted = {});
    // As `items`, with the event behind each occurrence by `CalendarLoader::eventKey` of its event id and
    // start (none under fixtures), gathered with them on the worker.
    void itemsWithEvents(const QDateTime &from, const QDateTime &to,
                         std::function<void(QList<Occurrence>, CalendarLoader::Events)> done);
    // The event behind an occurrence, or none (fixtures, gone, a moved instance of a series). Read
    // from the occurrence's own file, never waiting for a load running on the worker.
    [[nodiscard]] std::optional<EventRecord> event(const Occurrence &occurrence) const;
    // The date the series scheduled an occurrence for, as its id gives it; none for a one-off event.
    [[nodiscard]] static std::optional<QDateTime> scheduledDate(const Occurrence &occurrence);
    // The calendar for a new event: the chosen one, the event store's default, or the first
    // writable visible calendar; none when no visible calendar takes events.
    [[nodiscard]] std::optional<CalendarRef> preferredNewEventCalendar() const;

    // The mapping of event-store records to occurrences (any thread, no state).
    [[nodiscard]] static Occurrence occurrence(const EventRecord &event);
    [[nodiscard]] static QList<Occurrence> layered(const QList<EventRecord> &events);
    [[nodiscard]] static AttendanceLayers::Owner layerOwner(const QList<EventRecord> &events);
    [[nodiscard]] static AttendanceLayers::Input layerInput(const EventRecord &event,
                                                            const Occurrence &occurrence);
    // Points the mapping at the calendar colours, the classifier and the user's layer overrides.
    static void installMappingSeam();

    // One fetch's result: the list to publish and the list before hidden events, markers and
    // identical copies were dropped (what the cloud fill matches against).
    using Fetched = CalendarLoader::Fetched;
    // The fetch work itself, run on the worker thread (benchmarks call it directly).
    [[nodiscard]] static Fetched fetchNow(const EventStore &events, const QStringList &calendarIDs,
                                          const QDateTime &from, const QDateTime &to);

signals:
    void accessChanged();
    void occurrencesChanged();
    void windowStartChanged();
    void windowEndChanged();
    void loadedChanged();
    void loadedRangeChanged();
    void loadedSpansChanged();
    void loadCountChanged();
    void lastErrorChanged();
    void lastSyncChanged();
    void syncCountChanged();
    void offlineChanged();
    void dotsChanged();
    void showDeclinedChanged();
    void leftOutFilesChanged();
    // A load of this generation published or was dropped.
    void loadFinished(qint64 generation, bool published);

private:
    void storeChanged();
    void quickApply();
    void finishLoad(qint64 generation, const Fetched &fetched, const QList<CalendarRef> &visible,
                    const DaySpans &spans, const Range &window);
    [[nodiscard]] QList<Occurrence> fixtureVisible() const;

    void setAccess(Access access);
    void setCalendarList(const QList<CalendarRef> &calendars);
    void setOccurrences(const OccurrenceList &occurrences);
    void setLeftOutFiles(const QList<LeftOut> &files);
    // Publishes a fetched list named by `generation` (see `CalendarLoader::Fetched`): a list of the
    // generation published last is not published again, and a new one is without comparing lists.
    void publish(const OccurrenceList &occurrences, quint64 generation);
    void setWindow(const QDateTime &start, const QDateTime &end);
    // Makes `window` the loading window and reloads, when it or the days to load differ.
    void moveWindow(const Range &window);
    // The window's span among `spans`.
    [[nodiscard]] static Range windowSpan(const DaySpans &spans, const Range &window);
    void setLoaded(bool loaded);
    void setLoadedRange(const std::optional<Range> &range);
    void setLoadedSpans(const DaySpans &spans);
    void bumpLoadCount();
    void setDots(const Dots &dots);
    void setOffline(bool offline);

    std::shared_ptr<EventStore> m_events;
    std::unique_ptr<CalendarLoader> m_loader;
    CloudFill *m_cloud = nullptr;
    NetworkPath *m_network = nullptr;

    Access m_access = Access::notDetermined;
    QList<LeftOut> m_leftOutFiles;
    QList<CalendarRef> m_calendars;
    OccurrenceList m_occurrences;
    quint64 m_publishedGeneration = 0; // of `m_occurrences`; 0 when it is no fetched list
    QDateTime m_windowStart;
    QDateTime m_windowEnd;
    LoadingWindow m_window; // the window's moves and what views hold
    DaySpans m_spans;       // the days the latest load reads
    DaySpans m_loadedSpans;
    QHash<const QObject *, QMetaObject::Connection> m_holders;
    bool m_loaded = false;
    std::optional<Range> m_loadedRange;
    qint64 m_loadCount = 0;
    std::optional<QString> m_lastError;
    std::optional<QDateTime> m_lastSync;
    qint64 m_syncCount = 0;
    bool m_offline = false;
    Dots m_dots;
    QSet<QString> m_hidden;
    bool m_showDeclined = false;
    StorePrefs m_prefs;
    OccurrenceCache m_cache;
    QTimer m_pending;
    QTimer m_heapRelease;
    qint64 m_generation = 0;
    qint64 m_finishedGeneration = 0;
    qint64 m_gridGeneration = 0;
    // The newest load and grid generations, as the loader's worker reads them to skip a fetch a newer
    // one has already made useless.
    std::shared_ptr<std::atomic<qint64>> m_newestLoad = std::make_shared<std::atomic<qint64>>(0);
    std::shared_ptr<std::atomic<qint64>> m_newestGrid = std::make_shared<std::atomic<qint64>>(0);
    std::optional<Range> m_gridRange;
    QMultiHash<qint64, std::function<void()>> m_refreshWaiters;
    // The list whose coming events were last handed to the kind store, and when.
    OccurrenceList m_resolvedList;
    double m_resolvedAt = 0;
};

} // namespace tessel::calendar
