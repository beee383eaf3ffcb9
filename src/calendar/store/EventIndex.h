#pragma once

#include "calendar/model/CalendarRef.h"
#include "calendar/model/EventRecord.h"
#include "calendar/store/CalendarFolderDisk.h"
#include "calendar/store/FileExpansion.h"
#include "calendar/store/IcsSeries.h"
#include "calendar/store/KeptWindows.h"
#include "calendar/store/LateFileReads.h"
#include "calendar/store/LeftOutFiles.h"
#include "calendar/store/RecordList.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QSet>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tessel::calendar {

class EventStoreWatcher;

// The event store's memory of its vdir trees: the calendar folders with their names, colours and
// file lists, every parsed file by path (with the size, modification time and inode it was parsed
// at), and the expanded instances of the last few windows asked for (a range inside a kept window
// is answered from that window's instances). The watcher's changes tell it what to look at again: with
// nothing changed a read answers from memory, one changed file is read, parsed and expanded alone, and a
// folder's metadata is read again only when something in it changed. Without a working watcher every read
// checks every file's stamp instead.
//
// Owned by an `EventStore`; every call may come from any thread. The state sits behind a lock held
// only for bookkeeping, so neither `folders` nor `file` waits on a load; reads of a window take turns
// (one at a time) and spread their parse and expansion over a pool of threads, merging in a fixed order.
class EventIndex
{
public:
    struct CalendarFolder
    {
        CalendarRef info;
        QString folder; // absolute path of the calendar folder
        QStringList myAddresses;
    };

    // How an answer was made: the answer of generation `since` with the records of `files` ("<calendar
    // id>:<file name>", as event ids begin) taken out and the files' records now put in. `since` 0:
    // made afresh; `since` the answer's own generation and no files: the same answer again.
    struct Delta
    {
        quint64 since = 0;
        QStringList files;
    };

    // `readable` says whether the calendar folders may be read at all (the store's access).
    EventIndex(QString mainRoot, EventStoreWatcher *watcher, std::function<bool()> readable);
    ~EventIndex();
    EventIndex(const EventIndex &) = delete;
    EventIndex &operator=(const EventIndex &) = delete;

    // The largest calendar file read: far past real exports (a year of a busy calendar is a few MB),
    // well short of what would hold the loader up. Larger files are skipped like unreadable ones.
    static constexpr qint64 maxFileBytes = 64 * 1024 * 1024;
    // A file larger than this is read beside a read of a window, not in it: the read answers without
    // the file's events, and they follow with `setLateReady`'s call once the file is read. Past a
    // year of a busy calendar, so the files of everyday calendars are read in the read itself.
    static constexpr qint64 lateFileBytes = 4 * 1024 * 1024;
    // Likewise a file whose events and rules take more steps to read than this (`IcsSteps`), and one
    // whose series take more to work out over a window: far past a big subscription's (a few hundred
    // thousand steps to read, a few million over two years), so an everyday file is never one.
    static constexpr qint64 lateParseSteps = 4'000'000;
    static constexpr qint64 lateExpandSteps = 40'000'000;

    // The paths of "calendar.extraRoots", cleaned.
    [[nodiscard]] static QStringList extraRoots();

    // Calendars in calendar order: by account, then title.
    [[nodiscard]] QList<CalendarFolder> folders();
    // As `EventStore::events`.
    [[nodiscard]] QList<EventRecord> events(const QDateTime &from, const QDateTime &to,
                                            const QStringList &calendarIDs, quint64 *generation = nullptr,
                                            Delta *delta = nullptr);
    // The same answer with each record made only when read (see `RecordList`).
    [[nodiscard]] RecordList instances(const QDateTime &from, const QDateTime &to,
                                       const QStringList &calendarIDs, quint64 *generation = nullptr,
                                       Delta *delta = nullptr);
    // The generation `events` would name its answer with now, without making the answer; 0 when it
    // would make one afresh or patched (something changed, or the question is new).
    [[nodiscard]] quint64 currentAnswer(const QDateTime &from, const QDateTime &to,
                                        const QStringList &calendarIDs);
    // The parsed file `fileName` of `folder`, read now (on the calling thread, without waiting for a
    // window's read) if it changed; null when it is missing, unreadable or holds no event.
    [[nodiscard]] std::shared_ptr<const IcsSeries::FileParse> file(const CalendarFolder &folder,
                                                                   const QString &fileName);

    // Files parsed since the index was made, those left to be read beside a read among them.
    [[nodiscard]] int parseCount() const;
    // File expansions made since the index was made: a read of a range inside a window read before
    // makes none.
    [[nodiscard]] int expandCount() const;
    // Instances those expansions made: a window widened around one read before makes only those of
    // its new days.
    [[nodiscard]] qint64 expandedInstanceCount() const;
    // Calendar files that exist but cannot be read, as of the last read (a pipe, a device, a file past
    // `maxFileBytes` or one that did not fit in memory among them); never waits on one.
    [[nodiscard]] int unreadableCount() const;
    // A calendar file the calendar does not show whole: one that cannot be read (`unreadable`), one
    // whose text is damaged (cut short, say), or one whose events did not fit in memory or that holds
    // a series or a time zone past its bound.
    using LeftOut = LeftOutFiles::File;
    // Every such file, as of the last read, by path; never waits on a read.
    [[nodiscard]] QList<LeftOut> leftOut() const;
    // The ranges the calendar reads as its own windows (the calendar store's loaded spans): each is
    // kept as a window of its own, never answered as a part of a wider one, and in place of the
    // windows named before, so a span that narrows or goes lets the days it left go (once a named one
    // is read next). Other ranges share the windows kept for them with at most `otherWindowsKept`
    // others.
    using Range = KeptWindows::Range;
    void setMainWindows(const QList<Range> &ranges) { m_windows.setMains(ranges); }
    void setMainWindow(const QDateTime &from, const QDateTime &to) { setMainWindows({Range{from, to}}); }
    static constexpr int otherWindowsKept = KeptWindows::otherKept;
    // How many threads parse and expand at once (1: the calling thread alone).
    void setThreads(int threads);
    // Looks at every folder and file again at the next read (the roots changed).
    void invalidate();
    // Called on a worker once a file read beside a read (see `lateFileBytes`) is done: the next
    // read answers with its events. The owner posts a change from it; never called after the index
    // went.
    void setLateReady(std::function<void()> ready);

private:
    using Stamp = CalendarFolderDisk::Stamp;
    // One file as last read; immutable once in the index.
    struct Indexed
    {
        Stamp stamp;
        QString addressesKey;
        bool unreadable = false;
        bool deferred = false; // past the steps of a read: read apart, beside it
        QString why;           // why it was not read, for the log
        QString damaged;       // why its text is damaged (its events read whole are kept); empty when sound
        std::shared_ptr<const IcsSeries::FileParse> parsed;
    };
    struct Folder
    {
        CalendarFolder cal;
        QStringList files; // "*.ics" names in name order, once `listed`
        QStringList paths; // the same files' full paths, made once
        bool listed = false;
    };
    using Expansion = FileExpansion;
    using Answer = KeptWindows::Answer;
    using Window = KeptWindows::Window;
    struct ParseJob
    {
        QString path;
        CalendarFolder folder;
        QString fileName;
        std::optional<Stamp> stamp; // taken by the job when not known yet
        std::shared_ptr<const Indexed> result;
    };

    void syncLocked();
    // Tells every kept answer what changed: `files` it may patch, or nothing it can (null).
    void noteChangesLocked(const QSet<QString> *files);
    void rebuildFoldersLocked();
    void readFolderLocked(Folder &folder) const;
    void listLocked(Folder &folder);
    void applyFileChangeLocked(const QString &path);
    [[nodiscard]] std::shared_ptr<const Indexed> currentLocked(const Folder &folder, qsizetype file,
                                                               std::vector<ParseJob> *jobs);
    // Parses the jobs on the pool; with a `stepLimit`, a file past it answers `deferred`.
    void runParses(std::vector<ParseJob> &jobs, qint64 stepLimit = 0);
    void storeParsedLocked(std::vector<ParseJob> &jobs, quint64 generation);
    [[nodiscard]] static std::shared_ptr<const Indexed> parseOne(const ParseJob &job, qint64 stepLimit,
                                                                 const std::atomic<bool> *cancel);
    // Puts the files read beside the reads since the last call into the index, and the expansions
    // made beside them into their windows.
    void takeLateLocked();
    void takeLateExpansionsLocked();
    // Makes the list `leftOut` answers from the index as it stands.
    void refreshLeftOutLocked();
    [[nodiscard]] QString settingsKey() const;

    const QString m_mainRoot;
    EventStoreWatcher *m_watcher;
    std::function<bool()> m_readable;
    mutable QMutex m_lock;
    // Held by a read across its parse and expansion work (never with `m_lock` waiting on it).
    QMutex m_readLock;
    bool m_ready = false;
    QString m_settingsKey;
    QList<Folder> m_folders;
    QHash<QString, qsizetype> m_folderAt; // calendar folder path -> index in m_folders
    QHash<QString, std::shared_ptr<const Indexed>> m_index;
    // Entries kept from before a full rescan: reused when their stamp still holds.
    QHash<QString, std::shared_ptr<const Indexed>> m_suspects;
    // Under `m_lock`, but for the naming of main windows.
    KeptWindows m_windows;
    quint64 m_generation = 1;
    int m_parseCount = 0;
    int m_expandCount = 0;
    qint64 m_expandedInstances = 0;
    int m_threads = 0;
    // The files logged as unreadable or damaged, with why.
    QHash<QString, QString> m_problemLogged;
    // Entries of `m_index` marked unreadable; read without the lock.
    std::atomic<int> m_unreadable = 0;
    LeftOutFiles m_leftOut;
    LateFileReads m_late;
    // Expansions of a window left to be made beside the reads, by "<path>|<from ms>|<to ms>".
    LateFileReads m_lateExpansions;
};

} // namespace tessel::calendar
