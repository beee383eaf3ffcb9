#pragma once

#include "platform/DefaultsCodec.h"

#include <QHash>
#include <QMutex>
#include <QObject>
#include <QVariant>

#include <optional>

class QTimer;

namespace tessel {

class PathWatch;

// The typed user-defaults store. One instance per suite, each a JSON object in
// $XDG_CONFIG_HOME/tessel-calendar/<suite>.json ("defaults.json" for the standard suite).
//
// Values keep their type exactly, in the file's form `DefaultsCodec` gives.
//
// Shared instances live for the process and are safe to read and write from any thread. A write
// changes memory at once and reaches the file on the owning thread's next event-loop turn (or at
// once when no event loop runs yet), through `FileSave`, so a crash or a full disk mid-write leaves
// the previous file whole; files are the owner's alone (0600).
//
// The file is shared: another running copy of the program, or a person with an editor, may change it
// while this process runs. So a write is a change, not a copy of memory: under a lock on the folder
// the file lives in (one copy's read and write never interleave with another's), the
// file is read again, the keys this process changed since its last write are set or removed in it, and
// every other key stays as the file has it; memory then takes the file's values for those other keys.
// Editors take no lock, so the new file takes the old one's place only while it is still the file
// that was read (`FileSave::replaceSeen`); one saved meanwhile is read again and the change made
// again in it, a few times, before the write waits for a later try. A file that has gone missing is
// written whole from memory. While an event loop runs, the folder is watched, and a change made
// outside (a hand edit, another copy's write) is taken into memory for every key not changed here
// since the last write. Each key whose value changes, by a write here or from outside, emits
// `changed` once.
//
// The lock may be held by a process that does not let go (a copy stopped in a debugger, a backup
// tool): the application's thread only tries it and never waits. Its changes then stay in memory,
// pending, and are tried again shortly on that thread's loop until the lock is free. Other threads
// wait for it `patientLockMs` at most. The process's end (a patient sync of its quit or its crash,
// with no later turn to try again, and the flush when the process ends) waits for it once: the first
// of them that waits starts `patientLockMs` on the monotonic clock, and each after it waits only for
// what is left, so a quit waits that long in all however busy the machine is. What the end could
// not write is named in the system log.
//
// A write that fails keeps the changes in memory for the run and is tried again now and then (so
// room made on a full disk saves them with nothing more done; the next change and the exit try too);
// one system-log line gives its sentence ("The disk is full: defaults.json was not saved."), once per
// run of failures with the same cause. `writeFailed` tells the person's sentence ("The disk is full:
// your settings were not saved.") at the run's first failure (a run that began before the application
// object existed is told at the first failure after), and again at each failed write that carries a
// change no failed write had carried: each change made while the file cannot be written is told once
// with its key, a retry of the same changes never. A file that no longer reads as settings when a write
// comes (a hand edit half done, a link to a device) is not written over: the write fails and is tried
// again in the same way, and at once when the folder's watch sees the file change, until the file
// reads again.
//
class Defaults : public QObject
{
    Q_OBJECT
public:
    static Defaults &standard();
    static Defaults &suite(const QString &name);
    // Flushes every open suite and reads each again from the current XDG folders (tests move HOME); the
    // end's one wait for the lock is the new folders' own again.
    static void reopenAll();
    // Writes every open suite's pending changes as the process ends (within the end's one wait for
    // another process's lock on their folder); what could not be written is named in the system log.
    // The statics' teardown does it too: this is for an end that skips it.
    static void flushAllAtEnd();

    [[nodiscard]] QString suiteName() const { return m_suite; }
    [[nodiscard]] QString filePath() const;

    [[nodiscard]] bool contains(const QString &key) const;
    [[nodiscard]] QVariant value(const QString &key) const; // invalid when absent
    [[nodiscard]] QStringList keys() const;

    // Typed reads: present only when the stored value has exactly that type.
    [[nodiscard]] std::optional<bool> boolValue(const QString &key) const;
    [[nodiscard]] std::optional<qint64> intValue(const QString &key) const;
    // An integer reads as a double too (the Mac's number reading); a boolean does not.
    [[nodiscard]] std::optional<double> doubleValue(const QString &key) const;
    [[nodiscard]] std::optional<QString> stringValue(const QString &key) const;
    [[nodiscard]] std::optional<QByteArray> dataValue(const QString &key) const;
    [[nodiscard]] std::optional<QVariantList> arrayValue(const QString &key) const;
    // An array whose every element is a text; none when anything else is stored.
    [[nodiscard]] std::optional<QStringList> stringArrayValue(const QString &key) const;
    [[nodiscard]] std::optional<QVariantMap> dictionaryValue(const QString &key) const;

    [[nodiscard]] bool boolOr(const QString &key, bool fallback) const
    {
        return boolValue(key).value_or(fallback);
    }
    [[nodiscard]] qint64 intOr(const QString &key, qint64 fallback) const
    {
        return intValue(key).value_or(fallback);
    }
    [[nodiscard]] double doubleOr(const QString &key, double fallback) const
    {
        return doubleValue(key).value_or(fallback);
    }
    [[nodiscard]] QString stringOr(const QString &key, const QString &fallback) const
    {
        return stringValue(key).value_or(fallback);
    }

    // Stores any of the types above. An int or uint is stored as an integer, a float as a double.
    // An invalid QVariant removes the key.
    void setValue(const QString &key, const QVariant &value);
    void remove(const QString &key);
    // Writes pending changes now. Answers false when they are not in the file yet: the write failed
    // (`lastWriteError` says why), or another process holds the folder's lock (they follow when it
    // lets go). On the application's thread it never waits for that lock; on other threads, and
    // before the application object exists, it waits `patientLockMs` at most.
    bool sync();
    // Writes pending changes now, waiting for another process's lock on the folder on any thread, the
    // application's too, for what is left of the end's one wait (see above): for a process's last
    // moments (its quit, a crash), after which no turn of the loop tries again. A wait is named in the
    // system log as it begins. Answers as `sync` does.
    bool syncPatiently();
    // True while changes made here are not in the file yet.
    [[nodiscard]] bool hasUnsavedChanges() const;
    // True while a change made here to `key` is not in the file yet.
    [[nodiscard]] bool hasUnsavedChange(const QString &key) const;

    // True while the suite keeps its settings in memory only (its file could not be read or moved).
    [[nodiscard]] bool inMemoryOnly() const;
    // The sentence of the last write that failed, or why a suite in memory only is not written; empty
    // once a write went through.
    [[nodiscard]] QString lastWriteError() const;
    // The person's sentence for a write that failed with `error` (an errno; 0 for a file that does not
    // read as settings).
    [[nodiscard]] static QString settingsNotSaved(int error);

    // The values of a suite file's text; nothing when it is not a JSON object.
    [[nodiscard]] static std::optional<QVariantMap> parse(const QByteArray &bytes)
    {
        return DefaultsCodec::parse(bytes);
    }
    // Conversions used by the file format; public so tests can prove the round trip.
    static QJsonValue toJson(const QVariant &value) { return DefaultsCodec::toJson(value); }
    static QVariant fromJson(const QJsonValue &value) { return DefaultsCodec::fromJson(value); }

    // How long a write off the owning thread, or the process's end in all, waits for another process's
    // lock on the folder.
    static constexpr int patientLockMs = 3000;
    // While the lock is held elsewhere, pending changes are tried again this often.
    static constexpr int lockRetryMs = 250;
    // After a write that failed (a full disk), pending changes are tried again this often.
    static constexpr int failedRetryMs = 3000;

signals:
    void changed(const QString &key);
    // Changes made here reached the file. Emitted on the thread that wrote, the flush when the process
    // ends included (the application object is gone by then: a connection whose context went with it is
    // not called).
    void saved();
    // A write failed that is news: `runBegan` when a run of failed writes began (a new cause), or one
    // that began before the application object existed failed again; `keys` are the keys of the changes
    // it carried that no earlier failure was told with (empty at a retry that only began the run's
    // telling). `sentence` is for the person (`settingsNotSaved`). Emitted on the thread that wrote.
    void writeFailed(const QString &sentence, const QStringList &keys, bool runBegan);

private:
    enum class Outcome { written, busy, failed };
    // How long a write waits for the folder's lock: not at all (one try), `patientLockMs` of its own,
    // or what is left of the process's end's one wait.
    enum class LockWait { none, patient, end };

    explicit Defaults(const QString &suite);
    ~Defaults() override;
    void load();
    // Writes pending changes, waiting for the folder's lock as `wait` says; with `sayWait`, a lock found
    // busy at the first try is named in the system log before the wait.
    Outcome write(LockWait wait, bool sayWait = false);
    // The flush when the process ends: what could not be written is named in the system log.
    void flushAtEnd();
    // Tries the pending changes again in `ms`, on the owning thread's loop.
    void retryIn(int ms);
    void scheduleWrite();
    void noteChange(const QString &key);
    // Takes the file's values for the keys not changed here; answers the keys whose value changed.
    // Under `m_mutex`.
    QStringList adoptLocked(const QVariantMap &file);
    // Watches the file and its folder from the owning thread (once an application object exists).
    void keepWatching();
    void scheduleReread();
    void reread();

    QString m_suite;
    mutable QMutex m_mutex;
    // Held across a write (taken after the folder's lock and before `m_mutex`), so writes land in the
    // order their values were taken while readers do not wait on the disk.
    QMutex m_writeMutex;
    QVariantMap m_values;
    // The keys changed here since the last write, each with the revision of its latest change.
    QHash<QString, quint64> m_touched;
    QString m_path;
    QString m_lastWriteError;
    quint64 m_revision = 0; // counts changes, so a write knows whether a newer one came meanwhile
    bool m_dirty = false;
    bool m_writeScheduled = false;
    bool m_memoryOnly = false;
    bool m_waitingForFile = false; // the last write found the file not reading as settings
    bool m_rereadScheduled = false;
    bool m_failureTold = false;   // `writeFailed` was emitted for the current run of failures
    quint64 m_toldRevision = 0;   // the latest change a `writeFailed` was told with
    PathWatch *m_watch = nullptr; // owning thread only
    QTimer *m_retry = nullptr;    // owning thread only
};

} // namespace tessel
