#include "calendar/store/EventStore.h"

#include "calendar/rules/Agenda.h"
#include "calendar/store/EventStoreWatcher.h"
#include "calendar/store/IcsEditor.h"
#include "calendar/store/IcsSeries.h"
#include "platform/Defaults.h"
#include "platform/Guarded.h"
#include "platform/Paths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUuid>

#include <algorithm>

namespace tessel::calendar {

namespace {
const QString extraRootsKey = QStringLiteral("calendar.extraRoots");
const QString myAddressesKey = QStringLiteral("calendar.myAddresses");
const QString readOnlyMarker = QStringLiteral(".read-only");

Guarded<std::optional<EventStore::Access>> &storeAccessOverride()
{
    static Guarded<std::optional<EventStore::Access>> access;
    return access;
}

std::optional<quint32> storeParseColor(QString text)
{
    text = text.trimmed();
    if (!text.startsWith(QLatin1Char('#')) || (text.size() != 7 && text.size() != 9)) return std::nullopt;
    bool ok = false;
    const quint32 rgb = text.mid(1, 6).toUInt(&ok, 16);
    return ok ? std::optional<quint32>(rgb) : std::nullopt;
}

QString storeReadSmallFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.read(4096)).trimmed();
}

QString storeCalendarId(const QString &folder)
{
    return QStringLiteral("c") +
           QString::fromLatin1(QCryptographicHash::hash(QFile::encodeName(folder), QCryptographicHash::Sha1)
                                   .toHex()
                                   .left(16));
}

bool storeWriteFile(const QString &path, const QByteArray &text, QString *error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}
} // namespace

struct EventStore::Cached
{
    qint64 mtime = 0;
    qint64 size = -1;
    QString addressesKey;
    std::shared_ptr<const IcsSeries> series;
    // The instances of the last window asked for: a reload of the same window expands only what
    // changed. Guarded by the cache lock.
    QDateTime windowFrom;
    QDateTime windowTo;
    std::shared_ptr<const QList<EventRecord>> window;
};

EventStore::EventStore(QObject *parent) : QObject(parent), m_watcher(new EventStoreWatcher(this))
{
    connect(m_watcher, &EventStoreWatcher::changed, this, &EventStore::changed);
    connect(&Defaults::standard(), &Defaults::changed, this, [this](const QString &key) {
        if (key == extraRootsKey) rescanRoots();
    });
    rescanRoots();
}

EventStore::~EventStore() = default;

QString EventStore::mainRoot()
{
    return Paths::dataHome() + QStringLiteral("/tessel-calendar/calendars");
}

QStringList EventStore::extraRoots() const
{
    QStringList out;
    for (const QVariant &v : Defaults::standard().arrayValue(extraRootsKey).value_or(QVariantList{})) {
        if (v.typeId() == QMetaType::QString && !v.toString().isEmpty())
            out.append(QDir::cleanPath(v.toString()));
    }
    return out;
}

void EventStore::rescanRoots()
{
    m_watcher->setRoots(QStringList{mainRoot()} + extraRoots());
}

void EventStore::setDebounceMs(int ms)
{
    m_watcher->setDebounceMs(ms);
}

void EventStore::setAccessOverride(std::optional<Access> access)
{
    storeAccessOverride().set(access);
}

EventStore::Access EventStore::authorizationStatus() const
{
    if (const auto access = storeAccessOverride().get()) return *access;
    const QFileInfo root(mainRoot());
    if (!root.exists() && !root.isSymLink()) return Access::notDetermined;
    if (!root.isDir() || !root.isReadable() || !root.isExecutable()) return Access::denied;
    return Access::fullAccess;
}

std::optional<QString> EventStore::requestAccess()
{
    switch (authorizationStatus()) {
    case Access::notDetermined:
        if (!QDir().mkpath(mainRoot()))
            return QStringLiteral("The calendar folder %1 could not be made.").arg(mainRoot());
        rescanRoots();
        return std::nullopt;
    case Access::denied:
    case Access::restricted:
        return QStringLiteral("The calendar folder %1 cannot be read.").arg(mainRoot());
    case Access::fullAccess:
    case Access::writeOnly:
        return std::nullopt;
    }
    return std::nullopt;
}

QList<EventStore::CalendarFolder> EventStore::folders() const
{
    QList<CalendarFolder> out;
    if (authorizationStatus() != Access::fullAccess) return out;
    QStringList configured;
    for (const QVariant &v : Defaults::standard().arrayValue(myAddressesKey).value_or(QVariantList{})) {
        if (v.typeId() == QMetaType::QString) configured.append(v.toString().trimmed().toLower());
    }
    const auto readAccount = [&](const QString &accountPath) {
        const QString account = QFileInfo(accountPath).fileName();
        QStringList addresses = configured;
        if (account.contains(QLatin1Char('@'))) addresses.append(account.toLower());
        const QDir dir(accountPath);
        for (const QFileInfo &cal : dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
            if (cal.fileName().startsWith(QLatin1Char('.'))) continue;
            CalendarFolder f;
            f.folder = cal.absoluteFilePath();
            f.info.id = storeCalendarId(f.folder);
            const QString name = storeReadSmallFile(f.folder + QStringLiteral("/displayname"));
            f.info.title = name.isEmpty() ? cal.fileName() : name;
            if (const auto rgb = storeParseColor(storeReadSmallFile(f.folder + QStringLiteral("/color"))))
                f.info.color = QColor::fromRgb(QRgb(*rgb));
            f.info.sourceTitle = account;
            f.info.readOnly =
                !cal.isWritable() || QFileInfo::exists(f.folder + QLatin1Char('/') + readOnlyMarker);
            f.myAddresses = addresses;
            out.append(f);
        }
    };
    const QDir root(mainRoot());
    for (const QFileInfo &account : root.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        if (!account.fileName().startsWith(QLatin1Char('.'))) readAccount(account.absoluteFilePath());
    }
    for (const QString &extra : extraRoots()) {
        if (QFileInfo(extra).isDir()) readAccount(extra);
    }
    sortInCalendarOrder(
        out, [](const CalendarFolder &f) { return f.info.sourceTitle; },
        [](const CalendarFolder &f) { return f.info.title; });
    return out;
}

QList<CalendarRef> EventStore::calendars() const
{
    QList<CalendarRef> out;
    for (const CalendarFolder &f : folders())
        out.append(f.info);
    return out;
}

std::optional<EventStore::CalendarFolder> EventStore::folderFor(const QString &calendarID) const
{
    for (const CalendarFolder &f : folders()) {
        if (f.info.id == calendarID) return f;
    }
    return std::nullopt;
}

std::optional<CalendarRef> EventStore::calendar(const QString &calendarID) const
{
    if (const auto f = folderFor(calendarID)) return f->info;
    return std::nullopt;
}

QString EventStore::folderOf(const QString &calendarID) const
{
    const auto f = folderFor(calendarID);
    return f ? f->folder : QString();
}

std::optional<CalendarRef> EventStore::defaultCalendarForNewEvents() const
{
    for (const CalendarFolder &f : folders()) {
        if (!f.info.readOnly) return f.info;
    }
    return std::nullopt;
}

int EventStore::parseCount() const
{
    QMutexLocker lock(&m_cacheLock);
    return m_parseCount;
}

std::shared_ptr<const IcsSeries> EventStore::series(const CalendarFolder &folder,
                                                    const QString &fileName) const
{
    const std::shared_ptr<Cached> e = entry(folder, fileName);
    return e ? e->series : nullptr;
}

std::shared_ptr<EventStore::Cached> EventStore::entry(const CalendarFolder &folder,
                                                      const QString &fileName) const
{
    const QString path = folder.folder + QLatin1Char('/') + fileName;
    const QFileInfo fi(path);
    if (!fi.isFile()) return nullptr;
    const qint64 mtime = fi.lastModified().toMSecsSinceEpoch();
    const qint64 size = fi.size();
    const QString addressesKey = folder.myAddresses.join(QLatin1Char(','));
    {
        QMutexLocker lock(&m_cacheLock);
        const auto it = m_cache.constFind(path);
        if (it != m_cache.cend() && (*it)->mtime == mtime && (*it)->size == size &&
            (*it)->addressesKey == addressesKey)
            return *it;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return nullptr;
    const QByteArray text = file.readAll();
    std::optional<IcsSeries> parsed = IcsSeries::parse(text, folder.info, fileName, folder.myAddresses);
    auto fresh = std::make_shared<Cached>();
    fresh->mtime = mtime;
    fresh->size = size;
    fresh->addressesKey = addressesKey;
    if (parsed) fresh->series = std::make_shared<const IcsSeries>(std::move(*parsed));
    QMutexLocker lock(&m_cacheLock);
    ++m_parseCount;
    m_cache.insert(path, fresh);
    return fresh;
}

QList<EventRecord> EventStore::events(const QDateTime &from, const QDateTime &to,
                                      const QStringList &calendarIDs) const
{
    QList<EventRecord> out;
    for (const CalendarFolder &f : folders()) {
        if (!calendarIDs.isEmpty() && !calendarIDs.contains(f.info.id)) continue;
        const QDir dir(f.folder);
        for (const QString &name : dir.entryList({QStringLiteral("*.ics")}, QDir::Files, QDir::Name)) {
            const std::shared_ptr<Cached> e = entry(f, name);
            if (!e || !e->series) continue;
            std::shared_ptr<const QList<EventRecord>> window;
            {
                QMutexLocker lock(&m_cacheLock);
                if (e->window && e->windowFrom == from && e->windowTo == to) window = e->window;
            }
            if (!window) {
                window = std::make_shared<const QList<EventRecord>>(e->series->instances(from, to));
                QMutexLocker lock(&m_cacheLock);
                e->windowFrom = from;
                e->windowTo = to;
                e->window = window;
            }
            for (EventRecord r : *window) {
                r.calendar = f.info; // the folder's title or colour may be newer than the parse
                out.append(std::move(r));
            }
        }
    }
    std::stable_sort(out.begin(), out.end(), [](const EventRecord &a, const EventRecord &b) {
        if (a.start != b.start) return a.start < b.start;
        return a.eventID < b.eventID;
    });
    return out;
}

std::optional<EventRecord> EventStore::event(const QString &eventID,
                                             const std::optional<QDateTime> &occurrenceDate) const
{
    const qsizetype colon = eventID.indexOf(QLatin1Char(':'));
    if (colon <= 0) return std::nullopt;
    const auto folder = folderFor(eventID.left(colon));
    if (!folder) return std::nullopt;
    const std::shared_ptr<const IcsSeries> s = series(*folder, eventID.mid(colon + 1));
    if (!s) return std::nullopt;
    std::optional<EventRecord> r;
    if (occurrenceDate) r = s->instanceAt(*occurrenceDate);
    if (!r && s->master()) r = s->instanceAt(s->master()->start.instant());
    if (!r && !s->overrides().isEmpty()) r = s->instanceAt(s->overrides().first().recurrenceId->instant());
    if (r) r->calendar = folder->info;
    return r;
}

EventStore::Result EventStore::writeChecked(
    const CalendarFolder &folder, const EventRecord &event, bool isNewFile,
    const std::function<Result(const QByteArray &current, const IcsSeries *series)> &edit)
{
    if (folder.info.readOnly)
        return {ErrorKind::readOnly,
                QStringLiteral("The calendar “%1” is read-only.").arg(folder.info.title),
                {}};
    if (isNewFile) return edit({}, nullptr);
    const QString path = folder.folder + QLatin1Char('/') + event.fileName();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {ErrorKind::notFound, QStringLiteral("The event is no longer in its calendar."), {}};
    const QByteArray current = file.readAll();
    file.close();
    if (!event.fileDigest.isEmpty() &&
        QCryptographicHash::hash(current, QCryptographicHash::Sha1) != event.fileDigest)
        return {ErrorKind::changedOnDisk,
                QStringLiteral("The event changed in another program since it was read."),
                {}};
    const std::shared_ptr<const IcsSeries> s = series(folder, event.fileName());
    return edit(current, s.get());
}

EventStore::Result EventStore::save(const EventRecord &event, Span span)
{
    const auto folder = folderFor(event.calendar.id);
    if (!folder) return {ErrorKind::notFound, QStringLiteral("The event's calendar is gone."), {}};
    if (!event.start.isValid()) return {ErrorKind::invalid, QStringLiteral("The event has no start."), {}};
    const bool isNew = event.isNew();
    if (!isNew && !event.eventID.startsWith(folder->info.id + QLatin1Char(':')))
        return moveToCalendar(*folder, event);
    return writeChecked(*folder, event, isNew, [&](const QByteArray &current, const IcsSeries *s) -> Result {
        QString error;
        if (isNew) {
            const QString uid = event.seriesID.isEmpty() ? QUuid::createUuid().toString(QUuid::WithoutBraces)
                                                         : event.seriesID;
            QString name = QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".ics");
            if (!storeWriteFile(folder->folder + QLatin1Char('/') + name, IcsEditor::create(event, uid),
                                &error))
                return {ErrorKind::io, error, {}};
            return {ErrorKind::none, {}, folder->info.id + QLatin1Char(':') + name};
        }
        IcsEditor::Outcome out;
        if (span == Span::futureEvents && event.hasRecurrence && s)
            out = IcsEditor::saveFutureEvents(current, *s, event,
                                              QUuid::createUuid().toString(QUuid::WithoutBraces));
        else
            out = IcsEditor::saveThisEvent(current, event);
        if (!out.ok) return {ErrorKind::invalid, out.error, {}};
        QString savedID = event.eventID;
        if (!out.newSeriesText.isEmpty()) {
            if (!storeWriteFile(folder->folder + QLatin1Char('/') + out.newSeriesFile, out.newSeriesText,
                                &error))
                return {ErrorKind::io, error, {}};
            savedID = folder->info.id + QLatin1Char(':') + out.newSeriesFile;
        }
        if (!storeWriteFile(folder->folder + QLatin1Char('/') + event.fileName(), out.text, &error))
            return {ErrorKind::io, error, {}};
        return {ErrorKind::none, {}, savedID};
    });
}

// A saved event whose calendar changed: its whole file (the series, with this edit) moves over.
EventStore::Result EventStore::moveToCalendar(const CalendarFolder &target, const EventRecord &event)
{
    if (target.info.readOnly)
        return {ErrorKind::readOnly,
                QStringLiteral("The calendar “%1” is read-only.").arg(target.info.title),
                {}};
    const auto source = folderFor(event.eventID.left(event.eventID.indexOf(QLatin1Char(':'))));
    if (!source) return {ErrorKind::notFound, QStringLiteral("The event's calendar is gone."), {}};
    EventRecord inSource = event;
    inSource.calendar = source->info;
    return writeChecked(
        *source, inSource, false, [&](const QByteArray &current, const IcsSeries *) -> Result {
            const IcsEditor::Outcome out = IcsEditor::saveThisEvent(current, event);
            if (!out.ok) return {ErrorKind::invalid, out.error, {}};
            QString name = event.fileName();
            if (QFileInfo::exists(target.folder + QLatin1Char('/') + name))
                name = QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".ics");
            QString error;
            if (!storeWriteFile(target.folder + QLatin1Char('/') + name, out.text, &error))
                return {ErrorKind::io, error, {}};
            if (!QFile::remove(source->folder + QLatin1Char('/') + event.fileName()))
                return {ErrorKind::io,
                        QStringLiteral("The event was copied but its old file could not be removed."),
                        {}};
            return {ErrorKind::none, {}, target.info.id + QLatin1Char(':') + name};
        });
}

EventStore::Result EventStore::remove(const EventRecord &event, Span span)
{
    if (event.isNew()) return {ErrorKind::notFound, QStringLiteral("The event was never saved."), {}};
    const auto folder = folderFor(event.calendar.id);
    if (!folder) return {ErrorKind::notFound, QStringLiteral("The event's calendar is gone."), {}};
    return writeChecked(*folder, event, false, [&](const QByteArray &current, const IcsSeries *) -> Result {
        const IcsEditor::Outcome out = span == Span::futureEvents
                                           ? IcsEditor::removeFutureEvents(current, event)
                                           : IcsEditor::removeThisEvent(current, event);
        if (!out.ok) return {ErrorKind::invalid, out.error, {}};
        const QString path = folder->folder + QLatin1Char('/') + event.fileName();
        if (out.removeFile) {
            if (!QFile::remove(path))
                return {ErrorKind::io, QStringLiteral("The event's file could not be removed."), {}};
            return {ErrorKind::none, {}, event.eventID};
        }
        QString error;
        if (!storeWriteFile(path, out.text, &error)) return {ErrorKind::io, error, {}};
        return {ErrorKind::none, {}, event.eventID};
    });
}

} // namespace tessel::calendar
