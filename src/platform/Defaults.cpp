#include "platform/Defaults.h"

#include "platform/Clock.h"
#include "platform/FileSave.h"
#include "platform/Paths.h"
#include "platform/RegularFile.h"
#include "platform/SystemLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QMutexLocker>
#include <QThread>

#include <map>
#include <memory>

namespace tessel {

namespace {
constexpr const char *standardSuite = "defaults";
constexpr const char *realTag = "$real";
constexpr const char *dataTag = "$data";
constexpr const char *dateTag = "$date";
// Far past any settings file; a larger one is not read (and so never written over).
constexpr qint64 suiteMaxBytes = 64 * 1024 * 1024;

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
        ~FlushAtExit()
        {
            QMutexLocker lock(&registryMutex());
            for (auto &entry : registry())
                entry.second->sync();
        }
    } flushAtExit;
    return *created;
}

void Defaults::reopenAll()
{
    QMutexLocker lock(&registryMutex());
    for (auto &entry : registry()) {
        entry.second->sync();
        entry.second->load();
    }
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
        m_dirty = startFresh;
        m_lastWriteError = unwritable;
        ++m_revision;
    }
    if (startFresh) sync();
}

std::optional<QVariantMap> Defaults::parse(const QByteArray &bytes)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    QVariantMap values;
    const QJsonObject object = doc.object();
    for (auto it = object.begin(); it != object.end(); ++it)
        values.insert(it.key(), fromJson(it.value()));
    return values;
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

QVariant Defaults::normalized(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::LongLong:
    case QMetaType::Double:
    case QMetaType::QString:
    case QMetaType::QByteArray:
    case QMetaType::QDateTime:
        return value;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::Short:
    case QMetaType::ULongLong:
        return QVariant::fromValue<qint64>(value.toLongLong());
    case QMetaType::Float:
        return QVariant::fromValue<double>(value.toDouble());
    case QMetaType::QStringList: {
        QVariantList list;
        for (const QString &s : value.toStringList())
            list.append(s);
        return list;
    }
    case QMetaType::QVariantList: {
        QVariantList list;
        for (const QVariant &item : value.toList())
            list.append(normalized(item));
        return list;
    }
    case QMetaType::QVariantMap: {
        QVariantMap map;
        const QVariantMap in = value.toMap();
        for (auto it = in.begin(); it != in.end(); ++it)
            map.insert(it.key(), normalized(it.value()));
        return map;
    }
    case QMetaType::QVariantHash: {
        QVariantMap map;
        const QVariantHash in = value.toHash();
        for (auto it = in.begin(); it != in.end(); ++it)
            map.insert(it.key(), normalized(it.value()));
        return map;
    }
    case QMetaType::QJsonObject:
    case QMetaType::QJsonArray:
    case QMetaType::QJsonValue:
        return fromJson(value.toJsonValue());
    default:
        return value.toString();
    }
}

void Defaults::setValue(const QString &key, const QVariant &value)
{
    if (!value.isValid()) {
        remove(key);
        return;
    }
    const QVariant stored = normalized(value);
    {
        QMutexLocker lock(&m_mutex);
        auto found = m_values.constFind(key);
        if (found != m_values.constEnd() && variantsEqual(*found, stored)) return;
        m_values.insert(key, stored);
        m_dirty = true;
        ++m_revision;
    }
    scheduleWrite();
    emit changed(key);
}

void Defaults::remove(const QString &key)
{
    {
        QMutexLocker lock(&m_mutex);
        if (!m_values.remove(key)) return;
        m_dirty = true;
        ++m_revision;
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

bool Defaults::sync()
{
    QMutexLocker writing(&m_writeMutex);
    QString path;
    QByteArray bytes;
    quint64 revision = 0;
    {
        QMutexLocker lock(&m_mutex);
        m_writeScheduled = false;
        if (!m_dirty) return true;
        if (m_memoryOnly) return false;
        QJsonObject object;
        for (auto it = m_values.constBegin(); it != m_values.constEnd(); ++it)
            object.insert(it.key(), toJson(it.value()));
        bytes = QJsonDocument(object).toJson(QJsonDocument::Indented);
        path = m_path;
        revision = m_revision;
    }
    // Settings hold account addresses and crash records: the owner's alone.
    const FileSave::Result written = FileSave::replace(path, bytes, {}, FileSave::privateMode);
    QMutexLocker lock(&m_mutex);
    if (path != m_path) return written.ok(); // moved to another home meanwhile (tests)
    if (written.ok()) {
        if (m_revision == revision) m_dirty = false;
        m_lastWriteError.clear();
        return true;
    }
    // The values stay in memory and dirty: the next change, or the exit, tries again. One line per
    // run of failures, not one per change.
    if (m_lastWriteError != written.sentence) {
        m_lastWriteError = written.sentence;
        SystemLog::write(
            QStringLiteral("settings: %1 Its changes stay in memory for this run.").arg(written.sentence));
    }
    return false;
}

QJsonValue Defaults::toJson(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::LongLong:
    case QMetaType::Int:
        return QJsonValue(value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return QJsonObject{{QLatin1String(realTag), value.toDouble()}};
    case QMetaType::QString:
        return value.toString();
    case QMetaType::QByteArray:
        return QJsonObject{{QLatin1String(dataTag), QString::fromLatin1(value.toByteArray().toBase64())}};
    case QMetaType::QDateTime:
        return QJsonObject{{QLatin1String(dateTag), QJsonValue(value.toDateTime().toMSecsSinceEpoch())}};
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        QJsonArray array;
        for (const QVariant &item : value.toList())
            array.append(toJson(item));
        return array;
    }
    case QMetaType::QVariantMap: {
        QJsonObject object;
        const QVariantMap map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it)
            object.insert(it.key(), toJson(it.value()));
        return object;
    }
    default:
        return toJson(normalized(value));
    }
}

QVariant Defaults::fromJson(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        return value.toBool();
    case QJsonValue::Double: {
        // Plain numbers are integers in our own files; a number with a fraction written by a
        // person reads as a double.
        const double d = value.toDouble();
        const qint64 i = value.toInteger(std::numeric_limits<qint64>::min());
        if (i != std::numeric_limits<qint64>::min() || d == double(std::numeric_limits<qint64>::min()))
            return QVariant::fromValue<qint64>(i);
        return d;
    }
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Array: {
        QVariantList list;
        for (const QJsonValue &item : value.toArray())
            list.append(fromJson(item));
        return list;
    }
    case QJsonValue::Object: {
        const QJsonObject object = value.toObject();
        if (object.size() == 1) {
            if (object.contains(QLatin1String(realTag)))
                return object.value(QLatin1String(realTag)).toDouble();
            if (object.contains(QLatin1String(dataTag)))
                return QByteArray::fromBase64(object.value(QLatin1String(dataTag)).toString().toLatin1());
            if (object.contains(QLatin1String(dateTag)))
                return QDateTime::fromMSecsSinceEpoch(object.value(QLatin1String(dateTag)).toInteger(),
                                                      Qt::UTC);
        }
        QVariantMap map;
        for (auto it = object.begin(); it != object.end(); ++it)
            map.insert(it.key(), fromJson(it.value()));
        return map;
    }
    default:
        return {};
    }
}

} // namespace tessel
