#include "calendar/store/EventIndex.h"

#include "calendar/rules/Agenda.h"
#include "calendar/store/CalendarFolderDisk.h"
#include "calendar/store/EventStoreWatcher.h"
#include "calendar/store/IcsReader.h"
#include "calendar/store/LateFileReads.h"
#include "platform/Defaults.h"
#include "platform/RegularFile.h"
#include "platform/SystemLog.h"

#include <QDir>
#include <QFile>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <numeric>

namespace tessel::calendar {

namespace {
const QString indexExtraRootsKey = QStringLiteral("calendar.extraRoots");
const QString indexMyAddressesKey = QStringLiteral("calendar.myAddresses");
// Changed files an answer names to its caller; past that it counts as made afresh.
constexpr qsizetype indexPatchedFilesMax = 64;
// Answers for parts of a window remembered at once (each only its generation and changed files).
constexpr qsizetype indexPartsKept = 32;

QThreadPool &indexPool()
{
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setObjectName(QStringLiteral("tessel.calendar.index"));
        return p;
    }();
    return *pool;
}

// The late expansions' key of `path`'s instances in the window [from, to).
QString indexLateKey(const QString &path, const QDateTime &from, const QDateTime &to)
{
    return path + QLatin1Char('|') + QString::number(from.toMSecsSinceEpoch()) + QLatin1Char('|') +
           QString::number(to.toMSecsSinceEpoch());
}

// Runs `work(i)` for i in [0, count) on the pool (or here with one thread); returns when all ran.
void indexForEach(int threads, qsizetype count, const std::function<void(qsizetype)> &work)
{
    if (threads == 1 || count < 2) {
        for (qsizetype i = 0; i < count; ++i)
            work(i);
        return;
    }
    std::vector<qsizetype> items(static_cast<size_t>(count));
    std::iota(items.begin(), items.end(), 0);
    QThreadPool &pool = indexPool();
    if (threads > 1) pool.setMaxThreadCount(threads);
    QtConcurrent::blockingMap(&pool, items, [&](qsizetype i) { work(i); });
}
} // namespace

EventIndex::EventIndex(QString mainRoot, EventStoreWatcher *watcher, std::function<bool()> readable)
    : m_mainRoot(std::move(mainRoot)), m_watcher(watcher), m_readable(std::move(readable))
{
}

EventIndex::~EventIndex() = default;

void EventIndex::setLateReady(std::function<void()> ready)
{
    m_lateExpansions.setReady(ready);
    m_late.setReady(std::move(ready));
}

void EventIndex::takeLateExpansionsLocked()
{
    const QHash<QString, LateFileReads::Result> done = m_lateExpansions.take();
    QSet<QString> paths;
    for (auto it = done.cbegin(); it != done.cend(); ++it) {
        // The path may hold the separator; the window's two numbers do not.
        const qsizetype toAt = it.key().lastIndexOf(QLatin1Char('|'));
        const qsizetype fromAt = toAt > 0 ? it.key().lastIndexOf(QLatin1Char('|'), toAt - 1) : -1;
        if (fromAt < 0) continue;
        const QString path = it.key().left(fromAt);
        const auto made = std::static_pointer_cast<const FileExpansion>(it.value());
        const auto entry = m_index.constFind(path);
        // Kept only for the window it was made for, over the file as it still stands.
        if (entry == m_index.cend() || (*entry)->parsed != made->source || !made->keepable()) continue;
        for (Window &w : m_windows.all()) {
            if (indexLateKey(path, w.from, w.to) != it.key()) continue;
            w.byPath.insert(path, made);
            if (!paths.contains(path)) m_leftOut.note(path, (*entry)->stamp.mtimeNs, *made);
            paths.insert(path);
        }
    }
    if (paths.isEmpty()) return;
    ++m_generation;
    noteChangesLocked(&paths);
    refreshLeftOutLocked();
}

void EventIndex::takeLateLocked()
{
    takeLateExpansionsLocked();
    const QHash<QString, LateFileReads::Result> done = m_late.take();
    std::vector<ParseJob> jobs;
    QSet<QString> paths;
    for (auto it = done.cbegin(); it != done.cend(); ++it) {
        const QString &path = it.key();
        const auto entry = std::static_pointer_cast<const Indexed>(it.value());
        const auto at = m_folderAt.constFind(path.left(path.lastIndexOf(QLatin1Char('/'))));
        Stamp now;
        // A file that changed or went while it was read, or whose folder's addresses changed
        // meanwhile, is read again when asked for.
        if (at == m_folderAt.cend() || !CalendarFolderDisk::stamp(path, &now) || now != entry->stamp ||
            entry->addressesKey != m_folders[*at].cal.myAddresses.join(QLatin1Char(',')))
            continue;
        ParseJob job;
        job.path = path;
        job.result = entry;
        jobs.push_back(std::move(job));
        paths.insert(path);
    }
    if (jobs.empty()) return;
    ++m_generation;
    storeParsedLocked(jobs, m_generation);
    noteChangesLocked(&paths);
}

QStringList EventIndex::extraRoots()
{
    QStringList out;
    for (const QVariant &v : Defaults::standard().arrayValue(indexExtraRootsKey).value_or(QVariantList{})) {
        if (v.typeId() == QMetaType::QString && !v.toString().isEmpty())
            out.append(QDir::cleanPath(v.toString()));
    }
    return out;
}

int EventIndex::parseCount() const
{
    QMutexLocker lock(&m_lock);
    return m_parseCount;
}

int EventIndex::expandCount() const
{
    QMutexLocker lock(&m_lock);
    return m_expandCount;
}

qint64 EventIndex::expandedInstanceCount() const
{
    QMutexLocker lock(&m_lock);
    return m_expandedInstances;
}

int EventIndex::unreadableCount() const
{
    return m_unreadable.load();
}

void EventIndex::setThreads(int threads)
{
    QMutexLocker lock(&m_lock);
    m_threads = threads;
}

void EventIndex::invalidate()
{
    QMutexLocker lock(&m_lock);
    m_ready = false;
}

QString EventIndex::settingsKey() const
{
    QStringList parts{m_readable() ? QStringLiteral("1") : QStringLiteral("0")};
    for (const QVariant &v : Defaults::standard().arrayValue(indexMyAddressesKey).value_or(QVariantList{}))
        if (v.typeId() == QMetaType::QString) parts.append(v.toString().trimmed().toLower());
    parts.append(QStringLiteral("|"));
    parts.append(extraRoots());
    return parts.join(QChar(0x1F));
}

void EventIndex::readFolderLocked(Folder &f) const
{
    CalendarFolderDisk::readFacts(f.cal.folder, f.cal.info);
}

void EventIndex::rebuildFoldersLocked()
{
    m_folders.clear();
    m_folderAt.clear();
    // What was read stays as a suspect: reused without a parse while its stamp holds.
    for (auto it = m_index.cbegin(); it != m_index.cend(); ++it)
        m_suspects.insert(it.key(), it.value());
    m_index.clear();
    m_unreadable = 0;
    m_settingsKey = settingsKey();
    m_ready = true;
    ++m_generation;
    if (!m_readable()) return;
    QStringList configured;
    for (const QVariant &v : Defaults::standard().arrayValue(indexMyAddressesKey).value_or(QVariantList{})) {
        if (v.typeId() == QMetaType::QString) configured.append(v.toString().trimmed().toLower());
    }
    const auto readAccount = [&](const QString &accountPath) {
        const QString account = QFileInfo(accountPath).fileName();
        QStringList addresses = configured;
        if (account.contains(QLatin1Char('@'))) addresses.append(account.toLower());
        const QDir dir(accountPath);
        for (const QFileInfo &cal : dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
            if (cal.fileName().startsWith(QLatin1Char('.'))) continue;
            Folder f;
            f.cal.folder = cal.absoluteFilePath();
            f.cal.info.id = CalendarFolderDisk::calendarId(f.cal.folder);
            f.cal.info.sourceTitle = account;
            f.cal.myAddresses = addresses;
            readFolderLocked(f);
            m_folders.append(f);
        }
    };
    const QDir root(m_mainRoot);
    for (const QFileInfo &account : root.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        if (!account.fileName().startsWith(QLatin1Char('.'))) readAccount(account.absoluteFilePath());
    }
    for (const QString &extra : extraRoots()) {
        if (QFileInfo(extra).isDir()) readAccount(extra);
    }
    sortInCalendarOrder(
        m_folders, [](const Folder &f) { return f.cal.info.sourceTitle; },
        [](const Folder &f) { return f.cal.info.title; });
    for (qsizetype i = 0; i < m_folders.size(); ++i)
        m_folderAt.insert(m_folders[i].cal.folder, i);
    // Files of folders that went are not looked at again; those of a folder still here are sorted
    // out when the folder is listed.
    m_suspects.removeIf([&](const auto &it) {
        return !m_folderAt.contains(it.key().left(it.key().lastIndexOf(QLatin1Char('/'))));
    });
}

// A folder's files are listed when a read first needs them, not with its name and colour: asking for
// the calendars (at launch, say) reads a few small files per calendar, not every folder listing.
void EventIndex::listLocked(Folder &f)
{
    if (f.listed) return;
    f.listed = true;
    f.files = CalendarFolderDisk::calendarFiles(f.cal.folder);
    f.paths.clear();
    f.paths.reserve(f.files.size());
    for (const QString &name : std::as_const(f.files))
        f.paths.append(f.cal.folder + QLatin1Char('/') + name);
    if (m_suspects.isEmpty()) return;
    const QString prefix = f.cal.folder + QLatin1Char('/');
    const QSet<QString> listed(f.paths.cbegin(), f.paths.cend());
    m_suspects.removeIf([&](const auto &it) {
        const QString &path = it.key();
        return path.startsWith(prefix) && path.indexOf(QLatin1Char('/'), prefix.size()) < 0 &&
               !listed.contains(path);
    });
}

void EventIndex::applyFileChangeLocked(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString folderPath = path.left(slash);
    const QString name = path.mid(slash + 1);
    const auto at = m_folderAt.constFind(folderPath);
    if (at == m_folderAt.cend()) return; // not a calendar folder: an account folder's own files
    Folder &f = m_folders[*at];
    if (CalendarFolderDisk::isFolderFact(name)) {
        const CalendarFolder was = f.cal;
        readFolderLocked(f);
        if (f.cal.info != was.info) {
            // Titles and colours ride on every record: the calendars must be put in order again.
            sortInCalendarOrder(
                m_folders, [](const Folder &g) { return g.cal.info.sourceTitle; },
                [](const Folder &g) { return g.cal.info.title; });
            m_folderAt.clear();
            for (qsizetype i = 0; i < m_folders.size(); ++i)
                m_folderAt.insert(m_folders[i].cal.folder, i);
        }
        return;
    }
    if (name.startsWith(QLatin1Char('.')) || !name.endsWith(QStringLiteral(".ics"), Qt::CaseInsensitive))
        return;
    if (const auto old = m_index.take(path); old && old->unreadable) --m_unreadable;
    m_suspects.remove(path);
    if (!f.listed) return; // its listing, when made, will show the file as it is then
    Stamp stamp;
    const bool present = CalendarFolderDisk::stamp(path, &stamp) ||
                         (QFileInfo::exists(path) && !QFileInfo(path).isDir()); // unreadable, say
    const auto pos = std::lower_bound(f.files.begin(), f.files.end(), name);
    const bool listed = pos != f.files.end() && *pos == name;
    const qsizetype index = pos - f.files.begin();
    if (present && !listed) {
        f.files.insert(index, name);
        f.paths.insert(index, path);
    }
    if (!present && listed) {
        f.files.removeAt(index);
        f.paths.removeAt(index);
    }
}

void EventIndex::syncLocked()
{
    EventStoreWatcher::Changes changes;
    if (m_watcher)
        changes = m_watcher->takeChanges();
    else
        changes.folders = true;
    if (!m_ready || changes.folders || settingsKey() != m_settingsKey) {
        rebuildFoldersLocked();
        noteChangesLocked(nullptr);
        takeLateLocked();
        return;
    }
    if (changes.files.isEmpty()) {
        takeLateLocked();
        return;
    }
    ++m_generation;
    bool folderFacts = false;
    for (const QString &path : std::as_const(changes.files)) {
        const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
        folderFacts = folderFacts || CalendarFolderDisk::isFolderFact(name);
        applyFileChangeLocked(path);
    }
    // A calendar's title, colour or access rides on each of its records: answers are made afresh.
    noteChangesLocked(folderFacts ? nullptr : &changes.files);
    takeLateLocked();
}

void EventIndex::noteChangesLocked(const QSet<QString> *files)
{
    for (Window &w : m_windows.all()) {
        for (Answer &a : w.answers) {
            if (!files || !a.changed) {
                a.changed.reset();
                continue;
            }
            a.changed->unite(*files);
            if (a.changed->size() > indexPatchedFilesMax) a.changed.reset();
        }
    }
}

QList<EventIndex::CalendarFolder> EventIndex::folders()
{
    QMutexLocker lock(&m_lock);
    syncLocked();
    QList<CalendarFolder> out;
    out.reserve(m_folders.size());
    for (const Folder &f : std::as_const(m_folders))
        out.append(f.cal);
    return out;
}

std::shared_ptr<const EventIndex::Indexed> EventIndex::currentLocked(const Folder &folder, qsizetype file,
                                                                     std::vector<ParseJob> *jobs)
{
    const QString &path = folder.paths[file];
    if (const auto it = m_index.constFind(path); it != m_index.cend()) return *it;
    ParseJob job;
    if (const auto suspect = m_suspects.constFind(path); suspect != m_suspects.cend()) {
        Stamp stamp;
        const bool found = CalendarFolderDisk::stamp(path, &stamp);
        if (found && (*suspect)->stamp == stamp && !(*suspect)->unreadable &&
            (*suspect)->addressesKey == folder.cal.myAddresses.join(QLatin1Char(','))) {
            const std::shared_ptr<const Indexed> kept = *suspect;
            m_suspects.erase(suspect);
            m_index.insert(path, kept);
            return kept;
        }
        m_suspects.erase(suspect);
        job.stamp = found ? stamp : Stamp{};
    }
    job.path = path;
    job.folder = folder.cal;
    job.fileName = folder.files[file];
    jobs->push_back(std::move(job));
    return nullptr;
}

std::shared_ptr<const EventIndex::Indexed> EventIndex::parseOne(const ParseJob &job, qint64 stepLimit,
                                                                const std::atomic<bool> *cancel)
{
    auto entry = std::make_shared<Indexed>();
    if (job.stamp)
        entry->stamp = *job.stamp;
    else if (!CalendarFolderDisk::stamp(job.path, &entry->stamp))
        entry->stamp = Stamp{};
    entry->addressesKey = job.folder.myAddresses.join(QLatin1Char(','));
    // Listed in its folder but not read: no permission, a broken link, a link loop, a pipe or a
    // device, a file too large. Nothing here waits on such a file.
    RegularFile::Read read = RegularFile::read(job.path, maxFileBytes);
    if (!read.ok()) {
        entry->unreadable = true;
        entry->why = read.why(maxFileBytes);
        return entry;
    }
    std::shared_ptr<IcsSeries::FileParse> parsed;
    try {
        const QByteArray text = std::move(read.bytes);
        parsed = std::make_shared<IcsSeries::FileParse>(IcsSeries::parseFile(
            text, job.folder.info, job.fileName, job.folder.myAddresses, cancel, stepLimit));
    } catch (const std::bad_alloc &) {
        entry->unreadable = true;
        entry->why = RegularFile::Read{RegularFile::Problem::noMemory, 0, {}, {}}.why(maxFileBytes);
        return entry;
    }
    // Stopped on the way: nothing of the file is kept, and it is read again when asked for.
    if (parsed->stop == IcsReader::Stop::cancelled) return nullptr;
    if (parsed->deferred) {
        entry->deferred = true;
        return entry;
    }
    if (parsed->stop == IcsReader::Stop::longLine) {
        entry->unreadable = true;
        entry->why = QStringLiteral("a line longer than %1 MB").arg(IcsReader::maxLineBytes >> 20);
        return entry;
    }
    if (parsed->damage != IcsReader::Damage::none)
        entry->damaged = LeftOutFiles::damaged(parsed->damage, !parsed->series.isEmpty());
    if (parsed->ignoredLines > 0)
        SystemLog::write(QStringLiteral("EventStore: %1 RRULE/RDATE lines past the first %2/%3 of a VEVENT "
                                        "ignored in %4")
                             .arg(parsed->ignoredLines)
                             .arg(IcsSeries::maxRules)
                             .arg(IcsSeries::maxRdates)
                             .arg(job.path));
    if (!parsed->series.isEmpty()) entry->parsed = std::move(parsed);
    return entry;
}

void EventIndex::runParses(std::vector<ParseJob> &jobs, qint64 stepLimit)
{
    indexForEach(m_threads, qsizetype(jobs.size()), [&](qsizetype i) {
        jobs[size_t(i)].result = parseOne(jobs[size_t(i)], stepLimit, &LateFileReads::stopping());
    });
}

void EventIndex::storeParsedLocked(std::vector<ParseJob> &jobs, quint64 generation)
{
    for (ParseJob &job : jobs) {
        if (!job.result) continue;
        ++m_parseCount;
        // A change noticed while this file was read: what was read may be older than the change.
        if (generation != m_generation) continue;
        const QString &problem = job.result->unreadable ? job.result->why : job.result->damaged;
        if (problem.isEmpty()) {
            m_problemLogged.remove(job.path);
        } else if (m_problemLogged.value(job.path) != problem) {
            m_problemLogged.insert(job.path, problem);
            SystemLog::write(job.result->unreadable
                                 ? QStringLiteral("EventStore: cannot read the calendar file %1: %2")
                                       .arg(job.path, problem)
                                 : QStringLiteral("EventStore: %1: %2").arg(job.path, problem));
        }
        if (const auto old = m_index.value(job.path); old && old->unreadable) --m_unreadable;
        if (job.result->unreadable) ++m_unreadable;
        m_index.insert(job.path, job.result);
    }
}

quint64 EventIndex::currentAnswer(const QDateTime &from, const QDateTime &to, const QStringList &calendarIDs)
{
    QMutexLocker lock(&m_lock);
    syncLocked();
    const Window *w = m_windows.find(from, to);
    if (!w) return 0;
    const auto answer = w->answers.constFind(KeptWindows::answerKey(*w, from, to, calendarIDs));
    return answer != w->answers.cend() && answer->generation == m_generation ? m_generation : 0;
}

std::shared_ptr<const IcsSeries::FileParse> EventIndex::file(const CalendarFolder &folder,
                                                             const QString &fileName)
{
    // One file is read here without taking a turn: a look-up for one event never waits for a read of
    // every calendar that another thread is running. Should that read parse the same file meanwhile,
    // the later of the two equal parses stays.
    std::vector<ParseJob> jobs;
    quint64 generation = 0;
    {
        QMutexLocker lock(&m_lock);
        syncLocked();
        const auto at = m_folderAt.constFind(folder.folder);
        if (at == m_folderAt.cend()) return nullptr;
        Folder &f = m_folders[*at];
        listLocked(f);
        const auto pos = std::lower_bound(f.files.cbegin(), f.files.cend(), fileName);
        if (pos == f.files.cend() || *pos != fileName) return nullptr;
        if (const std::shared_ptr<const Indexed> entry = currentLocked(f, pos - f.files.cbegin(), &jobs))
            return entry->parsed;
        generation = m_generation;
    }
    runParses(jobs);
    QMutexLocker lock(&m_lock);
    storeParsedLocked(jobs, generation);
    return jobs.front().result ? jobs.front().result->parsed : nullptr;
}

QList<EventRecord> EventIndex::events(const QDateTime &from, const QDateTime &to,
                                      const QStringList &calendarIDs, quint64 *answerGeneration, Delta *delta)
{
    return instances(from, to, calendarIDs, answerGeneration, delta).toList();
}

RecordList EventIndex::instances(const QDateTime &from, const QDateTime &to, const QStringList &calendarIDs,
                                 quint64 *answerGeneration, Delta *delta)
{
    if (answerGeneration) *answerGeneration = 0;
    if (delta) *delta = Delta{};
    QMutexLocker read(&m_readLock);
    QMutexLocker lock(&m_lock);
    syncLocked();
    const quint64 generation = m_generation;
    // Instances are expanded for the kept window that holds this one; a part of it is picked out.
    QDateTime spanFrom;
    QDateTime spanTo;
    QString answerKey;
    {
        const Window &w = m_windows.take(from, to);
        spanFrom = w.from;
        spanTo = w.to;
        answerKey = KeptWindows::answerKey(w, from, to, calendarIDs);
    }
    // How this answer stands to the last one given for the same question: the same, the same but for
    // a few files (named for the caller, which then redoes only their part), or made afresh.
    const bool part = spanFrom != from || spanTo != to;
    Delta made;
    {
        const Answer &last = m_windows.take(from, to).answers[answerKey];
        if (last.generation == generation) {
            made.since = generation;
        } else if (last.generation != 0 && last.changed) {
            made.since = last.generation;
            for (const QString &path : std::as_const(*last.changed)) {
                const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
                const auto at = m_folderAt.constFind(path.left(slash));
                if (at == m_folderAt.cend()) continue; // not in a calendar folder
                const QString &id = m_folders[*at].cal.info.id;
                if (!calendarIDs.isEmpty() && !calendarIDs.contains(id)) continue;
                made.files.append(id + QLatin1Char(':') + path.mid(slash + 1));
            }
        }
    }

    // The files asked for, in folder and name order; those not read yet are read together.
    struct Slot
    {
        qsizetype folder;
        qsizetype file;
        std::shared_ptr<const Indexed> entry;
        std::shared_ptr<const Expansion> expansion;
    };
    std::vector<Slot> picked;
    std::vector<ParseJob> jobs;
    std::vector<size_t> jobSlot;
    QList<CalendarRef> calendars;
    QList<QStringList> paths;
    qsizetype total = 0;
    for (Folder &f : m_folders) {
        if (!calendarIDs.isEmpty() && !calendarIDs.contains(f.cal.info.id)) continue;
        listLocked(f);
        total += f.files.size();
    }
    picked.reserve(size_t(total));
    for (const Folder &f : std::as_const(m_folders)) {
        if (!calendarIDs.isEmpty() && !calendarIDs.contains(f.cal.info.id)) continue;
        calendars.append(f.cal.info);
        paths.append(f.paths);
        for (qsizetype i = 0; i < f.files.size(); ++i) {
            Slot slot{calendars.size() - 1, i, currentLocked(f, i, &jobs), nullptr};
            if (!slot.entry) jobSlot.push_back(picked.size());
            picked.push_back(std::move(slot));
        }
    }
    lock.unlock();
    // Large files are read beside this read: one file never holds up the others' events.
    std::vector<ParseJob> now;
    std::vector<size_t> nowSlot;
    for (size_t j = 0; j < jobs.size(); ++j) {
        ParseJob &job = jobs[j];
        // A file read beside the reads is read by none of them until that read is taken.
        if (m_late.pending(job.path)) continue;
        if (Stamp stamp; !job.stamp)
            job.stamp = CalendarFolderDisk::stamp(job.path, &stamp) ? stamp : Stamp{};
        if (job.stamp->size > lateFileBytes && job.stamp->size <= maxFileBytes) {
            const QString path = job.path;
            m_late.start(path, [job = std::move(job)](const std::atomic<bool> *cancel) {
                return LateFileReads::Result(parseOne(job, 0, cancel));
            });
            continue;
        }
        now.push_back(std::move(job));
        nowSlot.push_back(jobSlot[j]);
    }
    runParses(now, lateParseSteps);
    // So are files whose events take more steps to read than a read gives one.
    int deferred = 0;
    for (ParseJob &job : now) {
        if (!job.result || !job.result->deferred) continue;
        m_late.start(job.path, [job](const std::atomic<bool> *cancel) {
            return LateFileReads::Result(parseOne(job, 0, cancel));
        });
        job.result = nullptr;
        ++deferred;
    }
    lock.relock();
    m_parseCount += deferred;
    storeParsedLocked(now, generation);
    for (size_t j = 0; j < now.size(); ++j)
        picked[nowSlot[j]].entry = now[j].result;

    // Expansions still valid for the window are kept; the rest are made on the pool, taking over
    // the instances of the days shared with the window it started from.
    std::vector<size_t> toExpand;
    std::vector<std::shared_ptr<const Expansion>> seeds;
    QDateTime seedFromUtc;
    QDateTime seedToUtc;
    {
        const Window &w = m_windows.take(from, to);
        seedFromUtc = w.seedFrom.toUTC();
        seedToUtc = w.seedTo.toUTC();
        for (size_t i = 0; i < picked.size(); ++i) {
            Slot &s = picked[i];
            if (!s.entry || !s.entry->parsed) continue;
            const QString &path = paths[s.folder][s.file];
            const auto kept = w.byPath.constFind(path);
            if (kept != w.byPath.cend() && (*kept)->source == s.entry->parsed &&
                (*kept)->calendar == calendars[s.folder]) {
                s.expansion = *kept;
                continue;
            }
            // Worked out beside the reads for this window: by none of them until that is taken.
            if (m_lateExpansions.pending(indexLateKey(path, w.from, w.to))) continue;
            toExpand.push_back(i);
            std::shared_ptr<const Expansion> seed = w.seed.value(path);
            // A seed that left instances out in its own window would leave them out in this one.
            if (seed && (seed->source != s.entry->parsed || seed->calendar != calendars[s.folder] ||
                         seed->cutSeries > 0 || !seed->keepable()))
                seed.reset();
            seeds.push_back(std::move(seed));
        }
    }
    lock.unlock();
    // The window as UTC instants: a local-time bound costs a time-zone conversion (under a
    // process-wide lock) at each use, on every pool thread.
    const QDateTime fromUtc = spanFrom.toUTC();
    const QDateTime toUtc = spanTo.toUTC();
    indexForEach(m_threads, qsizetype(toExpand.size()), [&](qsizetype k) {
        Slot &s = picked[toExpand[size_t(k)]];
        if (const std::shared_ptr<const Expansion> &seed = seeds[size_t(k)])
            s.expansion =
                FileExpansion::widened(seed, seedFromUtc, seedToUtc, fromUtc, toUtc, lateExpandSteps);
        else
            s.expansion =
                FileExpansion::of(s.entry->parsed, calendars[s.folder], fromUtc, toUtc, lateExpandSteps);
    });
    // A file whose series take longer than a read gives one is worked out beside it, and joins the
    // window once made.
    for (const size_t i : toExpand) {
        Slot &s = picked[i];
        if (!s.expansion->deferred) continue;
        m_lateExpansions.start(indexLateKey(paths[s.folder][s.file], spanFrom, spanTo),
                               [parsed = s.entry->parsed, calendar = calendars[s.folder], fromUtc,
                                toUtc](const std::atomic<bool> *) {
                                   return LateFileReads::Result(
                                       FileExpansion::of(parsed, calendar, fromUtc, toUtc));
                               });
    }
    seeds.clear();
    lock.relock();
    m_expandCount += int(toExpand.size());
    for (const size_t i : toExpand)
        m_expandedInstances += picked[i].expansion->made;
    Window &w = m_windows.take(from, to);
    if (w.from == spanFrom && w.to == spanTo) {
        for (const size_t i : toExpand) {
            const Slot &s = picked[i];
            const QString &path = paths[s.folder][s.file];
            // One left to be made beside the read names what it leaves out once made.
            if (!s.expansion->deferred) m_leftOut.note(path, s.entry->stamp.mtimeNs, *s.expansion);
            // Short of memory, or stopped by the application's end: made again when next asked for.
            if (s.expansion->keepable())
                w.byPath.insert(path, s.expansion);
            else
                w.byPath.remove(path);
        }
        // The files read here are the window's own now; the widened window's instances of them go.
        if (!w.seed.isEmpty()) {
            for (const Slot &s : picked)
                w.seed.remove(paths[s.folder][s.file]);
        }
    }
    // Changed files no longer listed leave the window's expansions.
    if (const std::optional<QSet<QString>> &changed = w.answers[answerKey].changed) {
        for (const QString &path : *changed) {
            const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
            const auto at = m_folderAt.constFind(path.left(slash));
            if (at == m_folderAt.cend() ||
                !std::binary_search(m_folders[*at].files.cbegin(), m_folders[*at].files.cend(),
                                    path.mid(slash + 1)))
                w.byPath.remove(path);
        }
    }

    refreshLeftOutLocked();

    // Merge: start, then event id; ties keep folder, file and instance order.
    const qint64 fromMs = from.toMSecsSinceEpoch();
    const qint64 toMs = to.toMSecsSinceEpoch();
    // The answer holds the instances where the windows keep them (and the expansions, should a window
    // let them go): its reader makes the records it needs, one at a time.
    std::vector<RecordList::Ref> order;
    std::vector<std::shared_ptr<const Expansion>> held;
    for (const Slot &s : picked) {
        if (!s.expansion) continue;
        held.push_back(s.expansion);
        for (qsizetype i = 0; i < s.expansion->size(); ++i) {
            if (part && !s.expansion->overlaps(i, fromMs, toMs)) continue;
            order.push_back({s.expansion.get(), i});
        }
    }
    std::stable_sort(order.begin(), order.end(), [](const RecordList::Ref &a, const RecordList::Ref &b) {
        const qint64 aMs = a.expansion->startMs[size_t(a.index)];
        const qint64 bMs = b.expansion->startMs[size_t(b.index)];
        if (aMs != bMs) return aMs < bMs;
        return a.expansion->eventID(a.index) < b.expansion->eventID(b.index);
    });
    RecordList out(std::move(held), std::move(order));
    // Noted only while nothing changed meanwhile; a later read answers the change.
    if (generation == m_generation) {
        Answer &answer = w.answers[answerKey];
        answer = Answer{generation, QSet<QString>()};
        // The parts asked for while paging come and go: past a few, those not asked for now go.
        if (part && w.answers.size() > indexPartsKept)
            w.answers.removeIf([&answerKey](const auto &it) {
                return it.key() != answerKey && it.key().contains(QLatin1Char('|'));
            });
        if (answerGeneration) *answerGeneration = generation;
        if (delta) *delta = made;
    }
    return out;
}

QList<EventIndex::LeftOut> EventIndex::leftOut() const
{
    return m_leftOut.files();
}

void EventIndex::refreshLeftOutLocked()
{
    QList<LeftOut> read;
    for (auto it = m_index.cbegin(); it != m_index.cend(); ++it) {
        const Indexed &entry = **it;
        if (entry.unreadable)
            read.append({it.key(), entry.why, true});
        else if (!entry.damaged.isEmpty())
            read.append({it.key(), entry.damaged, !entry.parsed});
    }
    m_leftOut.publish(read, [this](const QString &path) { return m_index.contains(path); });
}

} // namespace tessel::calendar
