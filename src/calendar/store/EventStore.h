#pragma once

#include "calendar/model/CalendarRef.h"
#include "calendar/model/EventRecord.h"
#include "calendar/store/EventIndex.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace tessel::calendar {

class EventStoreWatcher;
class IcsFileText;
class IcsSeries;

// The calendar database on Linux: vdir trees of iCalendar files. The main root is
// $XDG_DATA_HOME/tessel-calendar/calendars/<account>/<calendar>/; each path in the setting
// "calendar.extraRoots" is read as one more account folder (a vdirsyncer storage, say).
//
// Created on the main thread, where its watcher runs and `changed` is emitted. Reads (`calendars`,
// `events`, `event`) may run on any thread and answer from `EventIndex`, which the watcher keeps
// current. Writes refuse read-only calendars, files without write permission (`event` reads such an
// event as on a read-only calendar) and files changed on disk since the record was read, so a sync
// never loses another program's edit: each write holds its calendar folder's `FolderLock` from the
// check to the rename, and lands only over the very text it was made from (`FileSave::replaceRead`):
// another program takes no lock of ours, and its save, even one made between the last look and the
// rename, stays in place while the write answers `changedOnDisk`. A file with several
// series (a calendar export) is written back whole, the other series as they were.
class EventStore : public QObject
{
    Q_OBJECT
public:
    enum class Access { notDetermined, restricted, denied, fullAccess, writeOnly };
    enum class Span { thisEvent, futureEvents };
    enum class ErrorKind { none, readOnly, changedOnDisk, notFound, invalid, io, noAccess };

    // The outcome of a write: `eventID` names the saved event (new ones get theirs here).
    struct Result
    {
        ErrorKind error = ErrorKind::none;
        QString message;
        QString eventID;
        [[nodiscard]] bool ok() const { return error == ErrorKind::none; }
    };

    explicit EventStore(QObject *parent = nullptr);
    ~EventStore() override;

    // $XDG_DATA_HOME/tessel-calendar/calendars
    [[nodiscard]] static QString mainRoot();
    // Folders holding account folders (the main root) and single account folders (extra roots).
    [[nodiscard]] QStringList extraRoots() const;

    [[nodiscard]] Access authorizationStatus() const;
    // Creates the main root when missing; answers the error text when that fails (saying so when the
    // disk is full).
    std::optional<QString> requestAccess();
    // Tests stand in "restricted" and "write only", which a folder cannot show.
    static void setAccessOverride(std::optional<Access> access);

    // Calendars in calendar order: by account, then title.
    [[nodiscard]] QList<CalendarRef> calendars() const;
    [[nodiscard]] std::optional<CalendarRef> calendar(const QString &calendarID) const;
    // The folder that holds a calendar's files; empty for an unknown id.
    [[nodiscard]] QString folderOf(const QString &calendarID) const;
    // The first writable calendar in calendar order.
    [[nodiscard]] std::optional<CalendarRef> defaultCalendarForNewEvents() const;

    // Instances overlapping [from, to) with repeats expanded, sorted by start then event id.
    // An empty `calendarIDs` reads every calendar. An unchanged store answers from the instances it
    // expanded before, without reading or expanding a file again.
    [[nodiscard]] QList<EventRecord> events(const QDateTime &from, const QDateTime &to,
                                            const QStringList &calendarIDs = {}) const;
    // As above; `generation` names the answer: the same non-zero value for a later call with the
    // same arguments means the same answer (nothing changed in between). Zero names nothing.
    // `delta`, when given, tells how the answer was made from an earlier one.
    [[nodiscard]] QList<EventRecord> events(const QDateTime &from, const QDateTime &to,
                                            const QStringList &calendarIDs, quint64 *generation,
                                            EventIndex::Delta *delta = nullptr) const;
    // As above, with each record made only when read (see `RecordList`).
    [[nodiscard]] RecordList instances(const QDateTime &from, const QDateTime &to,
                                       const QStringList &calendarIDs = {}, quint64 *generation = nullptr,
                                       EventIndex::Delta *delta = nullptr) const;
    // The generation `events` would name its answer with now, without making it; 0 when the answer
    // would not be the one named before (see `EventIndex::currentAnswer`).
    [[nodiscard]] quint64 currentAnswer(const QDateTime &from, const QDateTime &to,
                                        const QStringList &calendarIDs) const;
    // The event with that id; for a series the instance scheduled for `occurrenceDate` (else the
    // first instance).
    [[nodiscard]] std::optional<EventRecord> event(const QString &eventID,
                                                   const std::optional<QDateTime> &occurrenceDate = {}) const;

    static constexpr const char *noCalendarText = "The event has no calendar. Choose one and try again.";
    static constexpr const char *readOnlyFileText =
        "The event's file is read-only, so the event cannot be changed.";
    static constexpr const char *seriesMoveText =
        "A repeating event moves to another calendar only as a whole series, not one day of it.";

    // A new event gets its own file (a timed one in the system zone when it names none); a changed
    // calendar moves the event's file (its whole series; the span of one day of a series is refused).
    // A record without a calendar is refused.
    // `zoneSourceID`, for a new event, names the event it is copied from: a zone that file names its
    // own way (a TZID and VTIMEZONE Qt does not know) is carried over, so the copy keeps its zone.
    Result save(const EventRecord &event, Span span, const QString &zoneSourceID = {});
    Result remove(const EventRecord &event, Span span);
    // The bytes of the file an event id names; none when the file is gone or cannot be read.
    [[nodiscard]] std::optional<QByteArray> fileText(const QString &eventID) const;
    // Puts an event's file back as it was (an undo): only when the file holds `expected` now (none:
    // the file is absent) does it become `text` (none: the file is removed). Refuses a read-only or
    // unknown calendar and a file changed since.
    Result restoreFile(const QString &eventID, const std::optional<QByteArray> &expected,
                       const std::optional<QByteArray> &text);

    // Runs after each step of a move between calendars (1: the old file marked, 2: the copy written,
    // 3: the old file gone); false ends the move right there, as a kill would (tests).
    static std::function<bool(int step)> &moveStepForTests();

    // Files parsed since the store was made: a reload after one change parses one.
    [[nodiscard]] int parseCount() const;
    // Files expanded into instances since the store was made: a read of days inside a window read
    // before expands none.
    [[nodiscard]] int expandCount() const;
    // Instances those expansions made: a window widened around one read before makes only those of
    // its new days.
    [[nodiscard]] qint64 expandedInstanceCount() const;
    // Calendar files that exist but cannot be read (each logged once).
    [[nodiscard]] int unreadableCount() const;
    // The calendar files not shown whole, as of the last read (see `EventIndex::leftOut`); never waits
    // on a read.
    [[nodiscard]] QList<EventIndex::LeftOut> leftOut() const;
    // Names the ranges read as the calendar's own windows (see `EventIndex::setMainWindows`): each kept
    // whole in place of those named before, while other ranges keep at most one window besides.
    void setMainWindows(const QList<std::pair<QDateTime, QDateTime>> &ranges);
    void setMainWindow(const QDateTime &from, const QDateTime &to) { setMainWindows({{from, to}}); }
    // How many threads read and expand files at once; 1 keeps it on the calling thread, 0 (the
    // default) uses one per core.
    void setThreads(int threads);
    void setDebounceMs(int ms);
    // How often the folders' stamps are looked at when inotify refuses to watch them (tests shorten it).
    void setPollMs(int ms);
    // Re-reads the roots (after "calendar.extraRoots" changes) and re-arms the watcher.
    void rescanRoots();

signals:
    void changed();

private:
    using CalendarFolder = EventIndex::CalendarFolder;
    [[nodiscard]] QList<CalendarFolder> folders() const;
    // The series an event id names (its file's only series, or the one of its UID); null when gone.
    [[nodiscard]] std::optional<IcsSeries> series(const CalendarFolder &folder, const QString &eventID) const;
    [[nodiscard]] std::optional<CalendarFolder> folderFor(const QString &calendarID) const;
    Result moveToCalendar(const CalendarFolder &target, const EventRecord &event);
    // Reads the event's file, checks it is the one the event was read from, and hands `edit` the
    // event's part of it (see `IcsFileText`) with its series.
    Result writeChecked(const CalendarFolder &folder, const EventRecord &event, bool isNewFile,
                        const std::function<Result(const IcsFileText &file, const IcsSeries *series)> &edit);

    EventStoreWatcher *m_watcher = nullptr;
    std::unique_ptr<EventIndex> m_index;
};

} // namespace tessel::calendar
