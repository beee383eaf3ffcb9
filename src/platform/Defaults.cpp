#include "platform/Defaults.h"

#include "platform/Clock.h"
#include "platform/DefaultsCodec.h"
#include "platform/FileSave.h"
#include "platform/FolderLock.h"
#include "platform/Guarded.h"
#include "platform/PathWatch.h"
#include "platform/Paths.h"
#include "platform/RegularFile.h"
#include "platform/SystemLog.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace tessel {

namespace {
constexpr const char *standardSuite = "defaults";
// Far past any settings file; a larger one is not read (and so never written over).
constexpr qint64 suiteMaxBytes = 64 * 1024 * 1024;
// Editors saving at every try of one write: the write waits for the next retry.
constexpr int lastLookTries = 8;

QMutex &registryMutex()
{
    static QMutex mutex;
    return mutex;
}

std::map<QString, Defaults *> &registry()
{
    static std::map<QString, Defaults *> suites;
    return suites;
}

bool variantsEqual(const QVariant &a, const QVariant &b)
{
    return a.metaType() == b.metaType() && a == b;
}

// The suite file as it is on disk now.
struct SuiteRead
{
    enum class State { ok, missing, unreadable, unparsable };
    State state = State::ok;
    QVariantMap values;
    RegularFile::Stamp stamp; // of the file read, when `ok`
};

SuiteRead readSuite(const QString &path)
{
    const RegularFile::Read read = RegularFile::read(path, suiteMaxBytes);
    if (read.problem == RegularFile::Problem::missing) return {SuiteRead::State::missing, {}, {}};
    if (!read.ok()) return {SuiteRead::State::unreadable, {}, {}};
    if (std::optional<QVariantMap> parsed = DefaultsCodec::parse(read.bytes))
        return {SuiteRead::State::ok, std::move(*parsed), read.stamp};
    return {SuiteRead::State::unparsable, {}, {}};
}

// The thread whose loop retries a write: the lock is only tried there, never waited for.
bool onApplicationThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// The process's end waits for the settings folder's lock once: the first write of the end that waits
// starts the deadline, which every write of the end after it shares.
Guarded<std::optional<QDeadlineTimer>> &suiteEndWait()
{
    static Guarded<std::optional<QDeadlineTimer>> deadline;
    return deadline;
}

// The deadline of the end's one wait, started now when no write of the end has waited yet (`started`).
QDeadlineTimer suiteEndWaitDeadline(bool *started)
{
    return suiteEndWait().with([started](std::optional<QDeadlineTimer> &deadline) {
        *started = !deadline;
        if (!deadline) deadline = QDeadlineTimer(Defaults::patientLockMs, Qt::PreciseTimer);
        return *deadline;
    });
}

QByteArray suiteBytes(const QVariantMap &values)
{
    QJsonObject object;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        object.insert(it.key(), DefaultsCodec::toJson(it.value()));
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}
} // namespace

Defaults &Defaults::standard()
{
    return suite(QString::fromLatin1(standardSuite));
}

Defaults &Defaults::suite(const QString &name)
{
    QMutexLocker lock(&registryMutex());
    auto &suites = registry();
    auto found = suites.find(name);
    if (found != suites.end()) return *found->second;
    // Suites are never torn down: callers keep references for the life of the process. Pending
    // writes are flushed at exit by the guard below.
    auto *created = new Defaults(name);
    suites.emplace(name, created);
    static const struct FlushAtExit
    {
        ~FlushAtExit() { Defaults::flushAllAtEnd(); }
    } flushAtExit;
    return *created;
}

void Defaults::flushAllAtEnd()
{
    QMutexLocker lock(&registryMutex());
    for (auto &entry : registry())
        entry.second->flushAtEnd();
}

void Defaults::reopenAll()
{
    // Not under the registry's lock: a write tells `changed`, and whoever hears it may open a suite.
    std::vector<Defaults *> suites;
    {
        QMutexLocker lock(&registryMutex());
        for (auto &entry : registry())
            suites.push_back(entry.second);
    }
    for (Defaults *suite : suites) {
        suite->sync();
        suite->load();
    }
    suiteEndWait().set(std::nullopt);
}

Defaults::Defaults(const QString &suite) : m_suite(suite)
{
    if (auto *app = QCoreApplication::instance()) moveToThread(app->thread());
    load();
}

Defaults::~Defaults()
{
    sync();
}

QString Defaults::filePath() const
{
    QMutexLocker lock(&m_mutex);
    return m_path;
}

void Defaults::load()
{
    const QString path = Paths::configHome() + QLatin1Char('/') + QLatin1String(Paths::appFolderName) +
                         QLatin1Char('/') + m_suite + QStringLiteral(".json");
    QVariantMap values;
    bool memoryOnly = false;
    bool startFresh = false;
    // Why a suite in memory only cannot be written: what `sync` answers with its false.
    QString unwritable;
    const RegularFile::Read read = RegularFile::read(path, suiteMaxBytes);
    if (read.problem != RegularFile::Problem::missing) {
        const QByteArray &bytes = read.bytes;
        if (!read.ok()) {
            memoryOnly = true;
            unwritable = QStringLiteral("The settings file %1 was not saved: it cannot be read (%2), so it "
                                        "is left as it is and the changes stay in memory for this run.")
                             .arg(path, read.why(suiteMaxBytes));
            SystemLog::write(QStringLiteral("settings: cannot read %1 (%2); its settings stay in memory "
                                            "for this run and the file is left as it is")
                                 .arg(path, read.why(suiteMaxBytes)));
        } else if (const std::optional<QVariantMap> parsed = parse(bytes)) {
            values = *parsed;
        } else {
            const QString aside =
                path + QStringLiteral(".unreadable-") + QString::number(Clock::nowMs() / 1000);
            if (QFile::rename(path, aside)) {
                startFresh = true;
                SystemLog::write(QStringLiteral("settings: %1 did not parse; moved aside as %2 and started "
                                                "afresh")
                                     .arg(path, aside));
            } else {
                memoryOnly = true;
                unwritable = QStringLiteral("The settings file %1 was not saved: it does not parse and "
                                            "could not be moved aside, so it is left as it is and the "
                                            "changes stay in memory for this run.")
                                 .arg(path);
                SystemLog::write(QStringLiteral("settings: %1 did not parse and could not be moved aside; "
                                                "its settings stay in memory for this run and the file is "
                                                "left as it is")
                                     .arg(path));
            }
        }
    }
    {
        QMutexLocker lock(&m_mutex);
        m_path = path;
        m_values = values;
        m_memoryOnly = memoryOnly;
        m_touched.clear();
        m_waitingForFile = false;
        m_dirty = startFresh;
        m_lastWriteError = unwritable;
        m_failureTold = false;
        ++m_revision;
    }
    if (startFresh) sync();
    keepWatching();
}

bool Defaults::inMemoryOnly() const
{
    QMutexLocker lock(&m_mutex);
    return m_memoryOnly;
}

QString Defaults::lastWriteError() const
{
    QMutexLocker lock(&m_mutex);
    return m_lastWriteError;
}

QString Defaults::settingsNotSaved(int error)
{
    if (error == ENOSPC || error == EDQUOT)
        return QStringLiteral("The disk is full: your settings were not saved.");
    if (error == EROFS) return QStringLiteral("The disk is read-only: your settings were not saved.");
    if (error == 0)
        return QStringLiteral("Your settings were not saved: their file does not read as settings now.");
    return QStringLiteral("Your settings were not saved: %1.")
        .arg(QString::fromLocal8Bit(std::strerror(error)));
}

bool Defaults::contains(const QString &key) const
{
    QMutexLocker lock(&m_mutex);
    return m_values.contains(key);
}

QVariant Defaults::value(const QString &key) const
{
    QMutexLocker lock(&m_mutex);
    return m_values.value(key);
}

QStringList Defaults::keys() const
{
    QMutexLocker lock(&m_mutex);
    return m_values.keys();
}

std::optional<bool> Defaults::boolValue(const QString &key) const
{
    const QVariant v = value(key);
    if (v.typeId() == QMetaType::Bool) return v.toBool();
    return std::nullopt;
}

std::optional<qint64> Defaults::intValue(const QString &key) const
{
    const QVariant v = value(key);
    if (v.typeId() == QMetaType::LongLong) return v.toLongLong();
    return std::nullopt;
}

std::optional<double> Defaults::doubleValue(const QString &key) const
{
    const QVariant v = value(key);
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::LongLong) return v.toDouble();
    return std::nullopt;
}

std::optional<QString> Defaults::stringValue(const QString &key) const
{
    const QVariant v = value(key);
    if (v.typeId() == QMetaType::QString) return v.toString();
    return std::nullopt;
}

std::optional<QByteArray> Defaults::dataValue(const QString &key) const
{
    const QVariant v = value(key);
    if (v.typeId() == QMetaType::QByteArray) return v.toByteArray();
    return std::nullopt;
}

std::optional<QVariantList> Defaults::arrayValue(const QString &key) const
{
    const QVariant v = value(key);
    if (v.typeId() == QMetaType::QVariantList) return v.toList();
    return std::nullopt;
}

std::optional<QStringList> Defaults::stringArrayValue(const QString &key) const
{
    const std::optional<QVariantList> stored = arrayValue(key);
    if (!stored) return std::nullopt;
    QStringList out;
    for (const QVariant &v : *stored) {
        if (v.typeId() != QMetaType::QString) return std::nullopt;
        out.append(v.toString());
    }
    return out;
}

std::optional<QVariantMap> Defaults::dictionaryValue(const QString &key) const
{
    const QVariant v = value(key);
    if (v.typeId() == QMetaType::QVariantMap) return v.toMap();
    return std::nullopt;
}

void Defaults::setValue(const QString &key, const QVariant &value)
{
    if (!value.isValid()) {
        remove(key);
        return;
    }
    const QVariant stored = DefaultsCodec::normalized(value);
    {
        QMutexLocker lock(&m_mutex);
        auto found = m_values.constFind(key);
        if (found != m_values.constEnd() && variantsEqual(*found, stored)) return;
        m_values.insert(key, stored);
        noteChange(key);
    }
    scheduleWrite();
    emit changed(key);
}

void Defaults::remove(const QString &key)
{
    {
        QMutexLocker lock(&m_mutex);
        if (!m_values.remove(key)) return;
        noteChange(key);
    }
    scheduleWrite();
    emit changed(key);
}

void Defaults::scheduleWrite()
{
    auto *app = QCoreApplication::instance();
    if (!app) {
        sync();
        return;
    }
    {
        QMutexLocker lock(&m_mutex);
        if (m_writeScheduled) return;
        m_writeScheduled = true;
    }
    QMetaObject::invokeMethod(
        this, [this] { sync(); }, Qt::QueuedConnection);
}

void Defaults::noteChange(const QString &key)
{
    ++m_revision;
    m_touched.insert(key, m_revision);
    m_dirty = true;
}

bool Defaults::sync()
{
    return write(onApplicationThread() ? LockWait::none : LockWait::patient) == Outcome::written;
}

bool Defaults::syncPatiently()
{
    return write(LockWait::end, true) == Outcome::written;
}

bool Defaults::hasUnsavedChanges() const
{
    QMutexLocker lock(&m_mutex);
    return m_dirty;
}

bool Defaults::hasUnsavedChange(const QString &key) const
{
    QMutexLocker lock(&m_mutex);
    return m_touched.contains(key);
}

Defaults::Outcome Defaults::write(LockWait wait, bool sayWait)
{
    QString path;
    {
        QMutexLocker lock(&m_mutex);
        m_writeScheduled = false;
        if (!m_dirty) return Outcome::written;
        if (m_memoryOnly) return Outcome::failed;
        path = m_path;
    }
    const QString folder = QFileInfo(path).absolutePath();
    QDir().mkpath(folder);
    // Another process may hold the folder for as long as it likes: the loop's thread only tries it.
    // (On a file system without locks, or a folder we cannot open, the write goes on without it.)
    std::optional<FolderLock> folderLock(std::in_place, folder, QDeadlineTimer(0));
    // Where this write's waits end, set at its first wait: its own, or the end's one deadline.
    std::optional<QDeadlineTimer> waitEnds;
    bool endBegins = false;
    const auto deadline = [&] {
        if (!waitEnds)
            waitEnds = wait == LockWait::end       ? suiteEndWaitDeadline(&endBegins)
                       : wait == LockWait::patient ? QDeadlineTimer(patientLockMs, Qt::PreciseTimer)
                                                   : QDeadlineTimer(0);
        return *waitEnds;
    };
    if (!folderLock->mayWrite() && wait != LockWait::none && !deadline().hasExpired()) {
        // Seconds of a quit or a crash go by here: the log says what they waited for.
        if (sayWait) {
            const qint64 leftMs = endBegins ? patientLockMs : deadline().remainingTime();
            SystemLog::write(QStringLiteral("settings: another process holds the folder of %1; waiting up to "
                                            "%2 s to save it")
                                 .arg(QFileInfo(path).fileName())
                                 .arg((leftMs + 999) / 1000));
        }
        folderLock.emplace(folder, deadline());
    }
    // Another thread of ours writing holds the folder's lock too, but for its write alone. A wait for
    // it is bounded as well: a crash inside a write of this thread's must still end.
    std::unique_lock<QMutex> writing(m_writeMutex, std::defer_lock);
    if (folderLock->mayWrite() && !writing.try_lock() && wait != LockWait::none)
        (void)writing.try_lock_for(
            std::chrono::milliseconds(std::max<qint64>(0, deadline().remainingTime())));
    if (!writing.owns_lock()) {
        retryIn(lockRetryMs);
        return Outcome::busy;
    }
    QVariantMap values;
    QHash<QString, quint64> touched;
    {
        QMutexLocker lock(&m_mutex);
        if (path != m_path) return Outcome::written; // moved to another home meanwhile (tests)
        values = m_values;
        touched = m_touched;
    }
    QVariantMap merged;
    QString failure;
    int error = 0;
    bool landed = false;
    for (int tries = 0; tries < lastLookTries && !landed && failure.isEmpty(); ++tries) {
        const SuiteRead onDisk = readSuite(path);
        std::optional<RegularFile::Stamp> seen;
        if (onDisk.state == SuiteRead::State::unreadable || onDisk.state == SuiteRead::State::unparsable) {
            // Someone is half way through an edit, or the file was spoilt: it is never written over.
            failure = QStringLiteral("%1 no longer reads as settings, so it was left as it is.")
                          .arg(QFileInfo(path).fileName());
            break;
        }
        if (onDisk.state == SuiteRead::State::missing) {
            merged = values;
        } else {
            merged = onDisk.values;
            seen = onDisk.stamp;
            for (auto it = touched.constBegin(); it != touched.constEnd(); ++it) {
                const auto ours = values.constFind(it.key());
                if (ours != values.constEnd())
                    merged.insert(it.key(), *ours);
                else
                    merged.remove(it.key());
            }
        }
        // Settings hold account addresses and crash records: the owner's alone.
        const FileSave::Result written =
            FileSave::replaceSeen(path, suiteBytes(merged), seen, {}, FileSave::privateMode);
        // Refused: an editor saved since the read; its file is read again and the change made in it.
        if (written.refused()) continue;
        failure = written.sentence;
        error = written.error;
        landed = written.ok();
    }
    if (!landed && failure.isEmpty()) {
        // Saved over at every try: the next try comes when the saving may have stopped.
        writing.unlock();
        folderLock.reset();
        retryIn(lockRetryMs);
        return Outcome::busy;
    }
    QStringList adopted;
    QStringList untold;
    bool tell = false;
    bool fresh = false;
    {
        QMutexLocker lock(&m_mutex);
        if (path != m_path) return landed ? Outcome::written : Outcome::failed; // another home (tests)
        if (landed) {
            // A key changed again while the file was written stays to be written.
            for (auto it = touched.constBegin(); it != touched.constEnd(); ++it) {
                if (m_touched.value(it.key()) == it.value()) m_touched.remove(it.key());
            }
            m_dirty = !m_touched.isEmpty();
            m_lastWriteError.clear();
            m_waitingForFile = false;
            m_failureTold = false;
            adopted = adoptLocked(merged);
        } else {
            // The values stay in memory and dirty, and are tried again. One line and one word to the
            // person per run of failures, not one per change or try.
            fresh = m_lastWriteError != failure;
            m_lastWriteError = failure;
            m_waitingForFile = error == 0;
            if (fresh) m_failureTold = false;
            tell = !m_failureTold && QCoreApplication::instance() != nullptr;
            if (tell) m_failureTold = true;
            // Each change is told once, with its key, at the first failure that carried it: the person
            // hears of every change that could not be saved, and of no retry.
            if (QCoreApplication::instance()) {
                quint64 latest = m_toldRevision;
                for (auto it = touched.constBegin(); it != touched.constEnd(); ++it) {
                    if (it.value() > m_toldRevision) untold.append(it.key());
                    latest = std::max(latest, it.value());
                }
                m_toldRevision = latest;
                untold.sort();
            }
        }
    }
    // Whoever hears of the outcome may write again.
    writing.unlock();
    folderLock.reset();
    // At exit (no application object left) nobody follows a change, and what listened may be gone.
    if (QCoreApplication::instance()) {
        for (const QString &key : std::as_const(adopted))
            emit changed(key);
    }
    if (landed) {
        keepWatching();
        // The flush at the process's end tells it too: what waits for a save to land (a crash report to
        // remove) waits for this one as much as any, and a connection tied to the application object
        // went with it.
        emit saved();
        return Outcome::written;
    }
    if (fresh)
        SystemLog::write(
            QStringLiteral("settings: %1 Its changes stay in memory for this run.").arg(failure));
    if (tell || !untold.isEmpty()) emit writeFailed(settingsNotSaved(error), untold, tell);
    // Tried again now and then, as after a full disk, a file that did not read as settings too: the
    // folder's watch tells at once of an edit that makes it read again, but a file that is no longer
    // there (a link to a device removed) has nothing to read, and is then written whole from memory.
    retryIn(failedRetryMs);
    return Outcome::failed;
}

void Defaults::flushAtEnd()
{
    const Outcome outcome = write(LockWait::end);
    if (outcome == Outcome::written) return;
    QStringList keys;
    QString why;
    QString file;
    {
        QMutexLocker lock(&m_mutex);
        keys = m_touched.keys();
        why = m_lastWriteError;
        file = QFileInfo(m_path).fileName();
    }
    if (keys.isEmpty()) return;
    keys.sort();
    if (outcome == Outcome::busy)
        why = QStringLiteral("another process held its folder through the %1 s the quit waits")
                  .arg(patientLockMs / 1000);
    SystemLog::write(QStringLiteral("settings: %1 was not saved at quit (%2); these changes are lost: %3")
                         .arg(file, why, keys.join(QLatin1String(", "))));
}

void Defaults::retryIn(int ms)
{
    if (!QCoreApplication::instance()) return; // the end of the process: nothing comes back
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(
            this, [this, ms] { retryIn(ms); }, Qt::QueuedConnection);
        return;
    }
    if (!m_retry) {
        m_retry = new QTimer(this);
        m_retry->setSingleShot(true);
        connect(m_retry, &QTimer::timeout, this, [this] { sync(); });
    }
    if (!m_retry->isActive() || m_retry->remainingTime() > ms) m_retry->start(ms);
}

QStringList Defaults::adoptLocked(const QVariantMap &file)
{
    QStringList adopted;
    for (auto it = file.constBegin(); it != file.constEnd(); ++it) {
        if (m_touched.contains(it.key())) continue;
        const auto mine = m_values.constFind(it.key());
        if (mine != m_values.constEnd() && variantsEqual(*mine, it.value())) continue;
        m_values.insert(it.key(), it.value());
        adopted.append(it.key());
    }
    for (auto it = m_values.begin(); it != m_values.end();) {
        if (!file.contains(it.key()) && !m_touched.contains(it.key())) {
            adopted.append(it.key());
            it = m_values.erase(it);
        } else {
            ++it;
        }
    }
    return adopted;
}

void Defaults::keepWatching()
{
    auto *app = QCoreApplication::instance();
    if (!app) return;
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(
            this, [this] { keepWatching(); }, Qt::QueuedConnection);
        return;
    }
    QString path;
    {
        QMutexLocker lock(&m_mutex);
        if (m_memoryOnly) {
            delete m_watch;
            m_watch = nullptr;
            return;
        }
        path = m_path;
    }
    const QString folder = QFileInfo(path).absolutePath();
    if (!m_watch) {
        m_watch = new PathWatch(this);
        // A write by rename shows in the folder; an editor that writes in place, on the file.
        connect(m_watch, &PathWatch::directoryChanged, this, &Defaults::scheduleReread);
        connect(m_watch, &PathWatch::fileChanged, this, &Defaults::scheduleReread);
    }
    QStringList stale = m_watch->files() + m_watch->directories();
    stale.removeAll(path);
    stale.removeAll(folder);
    if (!stale.isEmpty()) m_watch->removePaths(stale);
    if (!m_watch->directories().contains(folder) && QFileInfo(folder).isDir()) m_watch->addPath(folder);
    // A file replaced by a rename is a new file: it is watched afresh.
    if (!m_watch->files().contains(path) && QFileInfo::exists(path)) m_watch->addPath(path);
}

void Defaults::scheduleReread()
{
    if (m_rereadScheduled) return;
    m_rereadScheduled = true;
    // One read for a burst of notices (an editor's save is several).
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_rereadScheduled = false;
            reread();
        },
        Qt::QueuedConnection);
}

void Defaults::reread()
{
    QStringList adopted;
    bool pending = false;
    {
        // Not while a write of ours runs: its values would be taken back to the file's older ones. That
        // write reads the file itself, and its rename brings another notice.
        std::unique_lock<QMutex> writing(m_writeMutex, std::try_to_lock);
        if (!writing.owns_lock()) return;
        QString path;
        {
            QMutexLocker lock(&m_mutex);
            if (m_memoryOnly) return;
            path = m_path;
        }
        const SuiteRead onDisk = readSuite(path);
        // A file gone, or half written by an editor, has nothing to take yet; its next change does.
        if (onDisk.state == SuiteRead::State::ok) {
            QMutexLocker lock(&m_mutex);
            if (path != m_path) return;
            adopted = adoptLocked(onDisk.values);
            pending = m_dirty && m_waitingForFile;
        }
    }
    keepWatching();
    for (const QString &key : std::as_const(adopted))
        emit changed(key);
    // Changes that waited for the file to read again go now.
    if (pending) scheduleWrite();
}

} // namespace tessel
