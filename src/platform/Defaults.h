#pragma once

#include <QHash>
#include <QMutex>
#include <QObject>
#include <QVariant>

#include <optional>

namespace tessel {

// The typed user-defaults store. One instance per suite, each a JSON object in
// $XDG_CONFIG_HOME/tessel-calendar/<suite>.json ("defaults.json" for the standard suite).
//
// Values keep their type exactly: a boolean, an integer (qint64), a double, a text, an array, a
// dictionary, data (QByteArray) or a date-time. Doubles, data and dates are written as tagged objects
// ({"$real": 1.0}, {"$data": "<base64>"}, {"$date": <ms since 1970>}) so that 1, 1.0, true and "1"
// all read back as they were stored.
//
// Shared instances live for the process and are safe to read and write from any thread. A write
// changes memory at once and reaches the file on the owning thread's next event-loop turn (or at
// once when no event loop runs yet), through `FileSave`, so a crash or a full disk mid-write leaves
// the previous file whole; files are the owner's alone (0600). A write that fails keeps the changes
// in memory for the run (the next change or the exit tries again), and one system-log line gives its
// sentence ("The disk is full: defaults.json was not saved."). Each change emits `changed` once.
//
// A file that reads but does not parse as a JSON object (empty, cut short, not UTF-8, an array) is
// moved aside as "<suite>.json.unreadable-<seconds>" and a fresh file starts; one system-log line says
// so. A file that cannot be read, or cannot be moved aside, is never written over: that suite's
// settings live in memory for the run, and the log says that too.
class Defaults : public QObject
{
    Q_OBJECT
public:
    static Defaults &standard();
    static Defaults &suite(const QString &name);
    // Flushes every open suite and reads each again from the current XDG folders (tests move HOME).
    static void reopenAll();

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
    // Writes pending changes now. Answers false when the file could not be written.
    bool sync();

    // True while the suite keeps its settings in memory only (its file could not be read or moved).
    [[nodiscard]] bool inMemoryOnly() const;
    // The sentence of the last write that failed, or why a suite in memory only is not written; empty
    // once a write went through.
    [[nodiscard]] QString lastWriteError() const;

    // The values of a suite file's text; nothing when it is not a JSON object.
    [[nodiscard]] static std::optional<QVariantMap> parse(const QByteArray &bytes);
    // Conversions used by the file format; public so tests can prove the round trip.
    static QJsonValue toJson(const QVariant &value);
    static QVariant fromJson(const QJsonValue &value);

signals:
    void changed(const QString &key);

private:
    explicit Defaults(const QString &suite);
    ~Defaults() override;
    void load();
    void scheduleWrite();
    static QVariant normalized(const QVariant &value);

    QString m_suite;
    mutable QMutex m_mutex;
    // Held across a write (taken before `m_mutex`), so writes land in the order their values were
    // taken while readers do not wait on the disk.
    QMutex m_writeMutex;
    QVariantMap m_values;
    QString m_path;
    QString m_lastWriteError;
    quint64 m_revision = 0; // counts changes, so a write knows whether a newer one came meanwhile
    bool m_dirty = false;
    bool m_writeScheduled = false;
    bool m_memoryOnly = false;
};

} // namespace tessel
