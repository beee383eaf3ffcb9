/*
 * Records feature uses as a list of id and time in a JSON file, and tallies them on request. A
 * call to record notes the id on the calling thread, then queues the work that loads the list,
 * appends the event and rewrites the file. The list is cached after the first good load; while
 * loading fails, events collect in a held list that the next good load lets through. The cache and
 * the held list belong to the queue, so code outside it must go through async or sync to reach
 * them.
 */
#include "kits/diagnostics/Usage.h"

#include "platform/Clock.h"
#include "platform/FileSave.h"
#include "platform/Guarded.h"
#include "platform/Paths.h"
#include "platform/Platform.h"
#include "platform/SerialQueue.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace tessel::Usage {

namespace {
// Seconds from 1970-01-01 to 2001-01-01, the file's reference date.
constexpr double usageReferenceOffset = 978307200.0;

// The raw text is what the file stores. Changing one cuts off events already recorded under the
// old text, as counts skips ids that are not in the table.
struct UsageEntry
{
    Feature feature;
    const char *raw;
    const char *sentence; // null: the raw value shows as it is
};

// Rows must stand in the order of the Feature enum, because text uses the enum value as the row
// index. Raw texts must differ, or the lookup by raw text would keep just the later row.
const UsageEntry usageTable[] = {
    {Feature::appOpen, "app.open", "Opened the app"},
    {Feature::accessAsked, "access.asked", "Answered the calendar question"},
    {Feature::today, "agenda.today", "Went to today"},
    {Feature::gridToggle, "grid.toggle", "Opened or folded the month"},
    {Feature::gridDay, "grid.day", "Picked a day"},
    {Feature::gridMonth, "grid.month", "Changed month"},
    {Feature::eventOpen, "event.open", "Opened an event"},
    {Feature::openInCalendar, "event.calendar", "Opened an event in Calendar"},
    {Feature::searchOpen, "search.open", "Searched"},
    {Feature::searchResult, "search.result", "Opened a search result"},
    {Feature::searchScope, "search.scope", "Changed what search reads"},
    {Feature::weatherOn, "weather.on", "Turned on weather"},
    {Feature::weatherSheet, "weather.sheet", "Opened the forecast"},
    {Feature::calendarsOpen, "calendars.open", "Chose calendars"},
    {Feature::calendarToggle, "calendars.toggle", "Showed or hid a calendar"},
    {Feature::settingsOpen, "settings.open", "Opened Settings"},
    {Feature::diagnosticsCopy, "diagnostics.copy", "Copied diagnostics"},
    {Feature::accessPreview, "access.preview", "Previewed an access screen"},
    {Feature::appearance, "settings.appearance", "Changed the look"},
    {Feature::alertsOn, "alerts.on", "Turned meeting alerts on"},
    {Feature::alertsOff, "alerts.off", "Turned meeting alerts off"},
    {Feature::alertRules, "alerts.rules", "Changed an alert rule"},
    {Feature::alertTest, "alerts.test", "Sent a test alert"},
    {Feature::alertJoin, "alerts.join", "Joined a call from an alert"},
    {Feature::alertHandled, "alerts.handled", "Handled a meeting alert"},
    {Feature::viewMenu, "view.menu", "Opened the view menu"},
    {Feature::viewDuzEradez, "view.duzeradez", "Switched to DuzEradez"},
    {Feature::viewAgenda, "view.agenda", "Switched to Agenda"},
    {Feature::viewYear, "view.year", "Switched to Year"},
    {Feature::signInCard, "signin.card", "Opened sign-in errors from the card"},
    {Feature::landscape, "view.landscape", "Turned to landscape"},
    {Feature::setApply, "sets.apply", "Switched calendar set"},
    {Feature::setSave, "sets.save", "Saved a calendar set"},
    {Feature::add, "event.add", "Added an event"},
    {Feature::inboxOpen, "inbox.open", "Opened Notifications"},
    {Feature::rsvp, "rsvp.answer", "Answered an invitation"},
    {Feature::rsvpAll, "rsvp.all", "Answered all invitations"},
    {Feature::reschedule, "event.reschedule", "Rescheduled an event"},
    {Feature::duplicate, "event.duplicate", "Duplicated an event"},
    {Feature::share, "event.share", "Shared an event"},
    {Feature::edit, "event.edit", nullptr},
    {Feature::hide, "event.hide", nullptr}, // built at each call from the device word
    {Feature::unhide, "event.unhide", "Showed a hidden event again"},
    {Feature::zones, "event.zones", "Changed the time zones on events"},
    {Feature::template_, "event.template", "Saved an event as a template"},
    {Feature::addressSuggest, "event.address", nullptr},
    {Feature::addressUse, "event.address.use", nullptr},
    {Feature::addressAuto, "event.address.auto", nullptr},
    {Feature::typed, "entry.typed", "Added an event by typing it"},
    {Feature::draft, "entry.draft", "Saved a typed event as a draft"},
    {Feature::refresh, "agenda.refresh", nullptr},
    {Feature::undo, "write.undo", nullptr},
    {Feature::ask, "ask.ai", nullptr},
    {Feature::askAction, "ask.action", nullptr},
    {Feature::reconnect, "accounts.reconnect", nullptr},
    {Feature::dupeMerge, "dupe.merge", nullptr},
    {Feature::dupeKeep, "dupe.keep", nullptr},
    {Feature::skin, "settings.skin", nullptr},
    {Feature::optionalAdd, "optional.add", nullptr},
    {Feature::optionalPass, "optional.pass", nullptr},
};

// Built once on first use and only read afterwards, so calling threads and the queue can share it
// without a lock.
const QHash<QString, int> &usageIndexByRaw()
{
    static const QHash<QString, int> index = [] {
        QHash<QString, int> map;
        for (int i = 0; i < int(std::size(usageTable)); ++i)
            map.insert(QString::fromLatin1(usageTable[i].raw), i);
        return map;
    }();
    return index;
}

// Never deleted, so no static destructor ends the queue at exit while work may still be on it.
SerialQueue &usageQueue()
{
    static SerialQueue *queue = new SerialQueue(QStringLiteral("tessel.calendar.usage"));
    return *queue;
}

// Owned by the queue.
struct UsageState
{
    // No value means not loaded yet or not loadable; an empty list means the record is known to be
    // empty.
    std::optional<QList<Event>> cache;
    // Events that are not in the cache or the file yet, in order of arrival.
    QList<Event> held;
};
UsageState &usageState()
{
    static UsageState *s = new UsageState;
    return *s;
}

// Guarded rather than kept on the queue, because record adds to it on the calling thread.
Guarded<QStringList> &usageRecordedCalls()
{
    static Guarded<QStringList> list;
    return list;
}

void usageNoteCall(const QString &call)
{
    usageRecordedCalls().with([&call](QStringList &list) {
        list.append(call);
        // Each call adds one entry, so removing one is enough to hold the limit.
        if (list.size() > 1000) list.removeFirst();
    });
}

// Drops from the front, so 5003 events lose the first 3. Age here is order of arrival, not the
// event's own time.
void usageTrim(QList<Event> &events)
{
    if (events.size() > keptEvents) events.remove(0, events.size() - keptEvents);
}

// Times are stored relative to the reference date: one minute after it is 60.0.
double usageSecondsOf(const QDateTime &at)
{
    return double(at.toMSecsSinceEpoch()) / 1000.0 - usageReferenceOffset;
}
QDateTime usageTimeOf(double seconds)
{
    // Rounds to the nearest millisecond, since a stored fraction may come back as a double
    // slightly below its true value and truncating would lose a millisecond.
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround((seconds + usageReferenceOffset) * 1000.0)),
                                          Qt::UTC);
}

// All or nothing: one element without a text id and a numeric time rejects the whole list. An
// empty array is valid and gives an empty list, which is not the same as no value.
std::optional<QList<Event>> usageDecode(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray()) return std::nullopt;
    QList<Event> events;
    for (const QJsonValue &value : document.array()) {
        const QJsonObject object = value.toObject();
        const QJsonValue id = object.value(QStringLiteral("id"));
        const QJsonValue at = object.value(QStringLiteral("at"));
        if (!value.isObject() || !id.isString() || !at.isDouble()) return std::nullopt;
        events.append(Event{id.toString(), usageTimeOf(at.toDouble())});
    }
    return events;
}

// On the queue: the file's events, or none while it cannot be read.
std::optional<QList<Event>> usageLoad()
{
    UsageState &s = usageState();
    // Once cached, the file is not read again, so changes made to it from elsewhere go unnoticed
    // by this process.
    if (s.cache) return s.cache;
    const QString path = filePath();
    if (!QFileInfo::exists(path)) {
        s.cache = QList<Event>();
        return s.cache;
    }
    QFile file(path);
    // Failures are not cached, so the next call tries the file again.
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) return std::nullopt;
    if (auto events = usageDecode(bytes)) {
        s.cache = *events;
        return s.cache;
    }
    // Readable but not ours to understand: keep it beside, start afresh.
    const QString aside = path + QStringLiteral(".unreadable-") + QString::number(Clock::nowMs() / 1000);
    // If the move fails, nothing is cached and no value is returned, which keeps record from
    // replacing the file still at that path.
    if (!QFile::rename(path, aside)) return std::nullopt;
    s.cache = QList<Event>();
    return s.cache;
}

// Writes the full list each time. The result of the save is dropped, but the events stay in the
// cache and go out again with the next record.
void usageWrite(const QList<Event> &events)
{
    QJsonArray array;
    for (const Event &event : events)
        array.append(
            QJsonObject{{QStringLiteral("id"), event.id}, {QStringLiteral("at"), usageSecondsOf(event.at)}});
    (void)FileSave::replace(filePath(), QJsonDocument(array).toJson(QJsonDocument::Compact));
}
} // namespace

const QList<Feature> &allCases()
{
    static const QList<Feature> cases = [] {
        QList<Feature> list;
        for (const UsageEntry &entry : usageTable)
            list.append(entry.feature);
        return list;
    }();
    return cases;
}

QString text(Feature feature)
{
    return QString::fromLatin1(usageTable[int(feature)].raw);
}

// The match is exact, including case.
std::optional<Feature> featureFromText(const QString &raw)
{
    const auto found = usageIndexByRaw().constFind(raw);
    if (found == usageIndexByRaw().cend()) return std::nullopt;
    return usageTable[*found].feature;
}

QString title(const QString &raw)
{
    const auto found = usageIndexByRaw().constFind(raw);
    if (found == usageIndexByRaw().cend()) return raw;
    const UsageEntry &entry = usageTable[*found];
    // Tested before the sentence, because this row has a null one and would otherwise show its raw
    // value.
    if (entry.feature == Feature::hide)
        return QStringLiteral("Hid an event on this ") + QLatin1String(Platform::deviceWord);
    return entry.sentence ? QString::fromUtf8(entry.sentence) : raw;
}

QString filePath()
{
    return Paths::dataDir() + QStringLiteral("/usage.json");
}

void record(Feature feature)
{
    record(feature, Clock::now().toUTC());
}

void record(Feature feature, const QDateTime &at)
{
    const Event event{text(feature), at};
    usageNoteCall(event.id);
    // The event is captured by value, as the caller has usually moved on by the time this runs.
    usageQueue().async([event] {
        UsageState &s = usageState();
        std::optional<QList<Event>> events = usageLoad();
        if (!events) {
            // The file is left alone here; the held list has the same limit as the record itself.
            s.held.append(event);
            usageTrim(s.held);
            return;
        }
        // Held events go in first to keep the order of arrival: held A and B, then C, are stored
        // as A, B, C. Clearing them afterwards stops the next call from adding them twice.
        events->append(s.held);
        s.held.clear();
        events->append(event);
        usageTrim(*events);
        s.cache = *events;
        usageWrite(*events);
    });
}

void record(const QString &feature)
{
    if (const auto known = featureFromText(feature)) {
        record(*known);
        return;
    }
    // An unknown text still shows up in recorded, but no event is stored for it.
    usageNoteCall(feature);
}

QList<QPair<QString, int>> counts(const QDateTime &since)
{
    QHash<QString, int> tally;
    const double from = usageSecondsOf(since);
    // The lambda may use the locals by reference because sync returns only after it has run.
    usageQueue().sync([&] {
        QList<Event> events = usageLoad().value_or(QList<Event>());
        // Held events can still be waiting after a good load, since only record moves them into
        // the list. If the load fails, they are all that gets counted.
        events.append(usageState().held);
        for (const Event &event : events)
            if (usageSecondsOf(event.at) >= from && usageIndexByRaw().contains(event.id))
                tally[event.id] += 1;
    });
    QList<QPair<QString, int>> result;
    for (auto it = tally.cbegin(); it != tally.cend(); ++it)
        result.append({it.key(), it.value()});
    // The hash has no fixed order, so the tie rule is what makes the result repeatable: a = 2, b =
    // 5, c = 2 comes out as b, a, c.
    std::sort(result.begin(), result.end(), [](const auto &a, const auto &b) {
        return a.second != b.second ? a.second > b.second : a.first < b.first;
    });
    return result;
}

// Runs in queue order, so uses recorded just before the call are forgotten too. The list behind
// recorded is not touched.
void clear()
{
    usageQueue().async([] {
        // An empty list rather than no value, so later calls do not go back to the file.
        usageState().cache = QList<Event>();
        usageState().held.clear();
        QFile::remove(filePath());
    });
}

int heldCount()
{
    int count = 0;
    usageQueue().sync([&count] { count = int(usageState().held.size()); });
    return count;
}

void waitForQueue()
{
    // An empty job is enough: on a serial queue its turn comes after the work queued before it.
    usageQueue().sync([] {});
}

void _resetForTests()
{
    // Unlike clear, this leaves the cache without a value and the file in place, so the next load
    // reads whatever filePath then names.
    usageQueue().sync([] { usageState() = UsageState{}; });
}

QStringList recorded()
{
    // Does not wait for the queue, so it can list uses whose events are not written yet.
    return usageRecordedCalls().get();
}

} // namespace tessel::Usage
