#include "calendar/store/EventStore.h"

#include "calendar/rules/Agenda.h"
#include "calendar/store/EventStoreWatcher.h"
#include "calendar/store/IcsEditor.h"
#include "calendar/store/IcsFileText.h"
#include "calendar/store/IcsReader.h"
#include "calendar/store/IcsSeries.h"
#include "calendar/store/MoveMarker.h"
#include "platform/Defaults.h"
#include "platform/FileSave.h"
#include "platform/FolderLock.h"
#include "platform/Guarded.h"
#include "platform/Paths.h"
#include "platform/RegularFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTimeZone>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace tessel::calendar {

namespace {
const QString extraRootsKey = QStringLiteral("calendar.extraRoots");
const QString myAddressesKey = QStringLiteral("calendar.myAddresses");

Guarded<std::optional<EventStore::Access>> &storeAccessOverride()
{
    static Guarded<std::optional<EventStore::Access>> access;
    return access;
}

// Names the event in a write's failure: "The disk is full: the event “Standup” was not saved."
QString storeEventWhat(const QString &title)
{
    const QString shown = title.trimmed();
    return shown.isEmpty() ? QStringLiteral("the event") : QStringLiteral("the event “%1”").arg(shown);
}

constexpr const char *storeStaleText = "The event changed in another program since it was read.";

EventStore::Result storeStale()
{
    return {EventStore::ErrorKind::changedOnDisk, QString::fromUtf8(storeStaleText), {}};
}

// A calendar file's bytes, never waiting on a pipe or a device; none when it is not a readable
// regular file within the loader's bound.
std::optional<QByteArray> storeReadFile(const QString &path)
{
    RegularFile::Read read = RegularFile::read(path, EventIndex::maxFileBytes);
    if (!read.ok()) return std::nullopt;
    return std::move(read.bytes);
}

// Writes one calendar file whole, in the place of the text the edit was made from (`read`; none: a new
// file) and of nothing else; a failure leaves the old file as it was and answers its sentence, a file
// another program saved meanwhile (found at the look before the rename, or in the file the rename
// took out, which goes back) answers as a stale save.
EventStore::Result storeWrite(const QString &path, const QByteArray &text, const QString &title,
                              const std::optional<QByteArray> &read)
{
    const FileSave::Result written = FileSave::replaceRead(path, text, read, storeEventWhat(title));
    if (written.refused()) return storeStale();
    if (!written.ok()) return {EventStore::ErrorKind::io, written.sentence, {}};
    return {};
}

// Removes an event's file, unless it no longer holds `expected` (another program's save that came
// in meanwhile stays, and answers as a stale save).
EventStore::Result storeRemoveFile(const QString &path, const QByteArray &expected)
{
    const FileSave::Result removed = FileSave::removeRead(path, expected);
    if (removed.refused() || removed.error == ENOENT) return storeStale();
    if (!removed.ok())
        return {EventStore::ErrorKind::io, QStringLiteral("The event's file could not be removed."), {}};
    return {};
}

EventStore::Result storeReadOnly(const QString &calendarTitle)
{
    return {EventStore::ErrorKind::readOnly,
            QStringLiteral("The calendar “%1” is read-only.").arg(calendarTitle),
            {}};
}

// Another save of the same calendar held its folder for longer than a save may wait.
EventStore::Result storeBusy(const QString &calendarTitle)
{
    return {EventStore::ErrorKind::io,
            QStringLiteral("The calendar “%1” is busy with another save. Try again in a moment.")
                .arg(calendarTitle),
            {}};
}

// A file the person took the write permission from is theirs to keep as it is, whatever the folder
// allows (and whoever runs the program: a file no one may write is read-only for root too).
bool storeFileReadOnly(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat info
    {
    };
    if (::stat(name.constData(), &info) != 0) return false;
    return (info.st_mode & 0222) == 0 || ::access(name.constData(), W_OK) != 0;
}

EventStore::Result storeFileIsReadOnly()
{
    return {EventStore::ErrorKind::readOnly, QString::fromUtf8(EventStore::readOnlyFileText), {}};
}

// A file whose text is damaged (cut short by a write, say) is never written over: what lies past the
// damage would go with it.
bool storeFileDamaged(const QByteArray &text)
{
    return IcsReader(text, IcsSeries::maxRules, IcsSeries::maxRdates, nullptr).damage() !=
           IcsReader::Damage::none;
}

EventStore::Result storeFileIsDamaged()
{
    return {EventStore::ErrorKind::invalid,
            QStringLiteral("The event's file ends part way through, as a file whose writing was cut short "
                           "does, so it is left as it is."),
            {}};
}
} // namespace

EventStore::EventStore(QObject *parent) : QObject(parent), m_watcher(new EventStoreWatcher(this))
{
    m_index = std::make_unique<EventIndex>(mainRoot(), m_watcher,
                                           [this] { return authorizationStatus() == Access::fullAccess; });
    connect(m_watcher, &EventStoreWatcher::changed, this, &EventStore::changed);
    // A large file read beside a read is there at the next read: the store is read again.
    m_index->setLateReady(
        [this] { QMetaObject::invokeMethod(this, &EventStore::changed, Qt::QueuedConnection); });
    connect(&Defaults::standard(), &Defaults::changed, this, [this](const QString &key) {
        if (key == extraRootsKey) rescanRoots();
        if (key == myAddressesKey) m_index->invalidate();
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
    return EventIndex::extraRoots();
}

void EventStore::rescanRoots()
{
    m_watcher->setRoots(QStringList{mainRoot()} + extraRoots());
    m_index->invalidate();
}

void EventStore::setMainWindows(const QList<std::pair<QDateTime, QDateTime>> &ranges)
{
    m_index->setMainWindows(ranges);
}

void EventStore::setThreads(int threads)
{
    m_index->setThreads(threads);
}

int EventStore::unreadableCount() const
{
    return m_index->unreadableCount();
}

QList<EventIndex::LeftOut> EventStore::leftOut() const
{
    return m_index->leftOut();
}

void EventStore::setDebounceMs(int ms)
{
    m_watcher->setDebounceMs(ms);
}

void EventStore::setPollMs(int ms)
{
    m_watcher->setPollMs(ms);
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
        errno = 0;
        if (!QDir().mkpath(mainRoot())) {
            if (errno == ENOSPC || errno == EDQUOT)
                return QStringLiteral("The disk is full: the calendar folder %1 could not be made.")
                    .arg(mainRoot());
            return QStringLiteral("The calendar folder %1 could not be made.").arg(mainRoot());
        }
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
    return m_index->folders();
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
    return m_index->parseCount();
}

int EventStore::expandCount() const
{
    return m_index->expandCount();
}

qint64 EventStore::expandedInstanceCount() const
{
    return m_index->expandedInstanceCount();
}

std::optional<IcsSeries> EventStore::series(const CalendarFolder &folder, const QString &eventID) const
{
    EventRecord named;
    named.eventID = eventID;
    const std::shared_ptr<const IcsSeries::FileParse> file = m_index->file(folder, named.fileName());
    if (!file) return std::nullopt;
    const QString uid = named.uidInFile();
    if (uid.isEmpty()) return file->series.size() == 1 ? std::optional(file->series.first()) : std::nullopt;
    for (const IcsSeries &s : file->series)
        if (s.uid() == uid) return s;
    return std::nullopt;
}

QList<EventRecord> EventStore::events(const QDateTime &from, const QDateTime &to,
                                      const QStringList &calendarIDs) const
{
    return m_index->events(from, to, calendarIDs);
}

QList<EventRecord> EventStore::events(const QDateTime &from, const QDateTime &to,
                                      const QStringList &calendarIDs, quint64 *generation,
                                      EventIndex::Delta *delta) const
{
    return m_index->events(from, to, calendarIDs, generation, delta);
}

RecordList EventStore::instances(const QDateTime &from, const QDateTime &to, const QStringList &calendarIDs,
                                 quint64 *generation, EventIndex::Delta *delta) const
{
    return m_index->instances(from, to, calendarIDs, generation, delta);
}

quint64 EventStore::currentAnswer(const QDateTime &from, const QDateTime &to,
                                  const QStringList &calendarIDs) const
{
    return m_index->currentAnswer(from, to, calendarIDs);
}

std::optional<EventRecord> EventStore::event(const QString &eventID,
                                             const std::optional<QDateTime> &occurrenceDate) const
{
    const qsizetype colon = eventID.indexOf(QLatin1Char(':'));
    if (colon <= 0) return std::nullopt;
    const auto folder = folderFor(eventID.left(colon));
    if (!folder) return std::nullopt;
    const std::optional<IcsSeries> s = series(*folder, eventID);
    if (!s) return std::nullopt;
    std::optional<EventRecord> r;
    if (occurrenceDate) r = s->instanceAt(*occurrenceDate);
    if (!r && s->master()) r = s->instanceAt(s->master()->start.instant());
    if (!r && !s->overrides().isEmpty()) r = s->instanceAt(s->overrides().first().recurrenceId->instant());
    if (r) r->calendar = folder->info;
    // A file the person made read-only reads as a read-only calendar would: shown, not edited.
    if (r && storeFileReadOnly(folder->folder + QLatin1Char('/') + r->fileName()))
        r->calendar.readOnly = true;
    return r;
}

EventStore::Result
EventStore::writeChecked(const CalendarFolder &folder, const EventRecord &event, bool isNewFile,
                         const std::function<Result(const IcsFileText &file, const IcsSeries *series)> &edit)
{
    if (folder.info.readOnly) return storeReadOnly(folder.info.title);
    // Held until the edit's last file has landed: another save of ours reads the file only after it.
    const FolderLock lock(folder.folder);
    if (!lock.mayWrite()) return storeBusy(folder.info.title);
    if (isNewFile) return edit(IcsFileText({}, {}), nullptr);
    const QString path = folder.folder + QLatin1Char('/') + event.fileName();
    const std::optional<QByteArray> read = storeReadFile(path);
    if (!read) return {ErrorKind::notFound, QStringLiteral("The event is no longer in its calendar."), {}};
    if (storeFileReadOnly(path)) return storeFileIsReadOnly();
    const QByteArray &current = *read;
    if (!event.fileDigest.isEmpty() &&
        QCryptographicHash::hash(current, QCryptographicHash::Sha1) != event.fileDigest)
        return storeStale();
    if (storeFileDamaged(current)) return storeFileIsDamaged();
    const std::optional<IcsSeries> s = series(folder, event.eventID);
    return edit(IcsFileText(current, event.uidInFile()), s ? &*s : nullptr);
}

EventStore::Result EventStore::save(const EventRecord &saved, Span span, const QString &zoneSourceID)
{
    if (saved.calendar.id.isEmpty()) return {ErrorKind::invalid, QString::fromUtf8(noCalendarText), {}};
    const auto folder = folderFor(saved.calendar.id);
    if (!folder) return {ErrorKind::notFound, QStringLiteral("The event's calendar is gone."), {}};
    if (!saved.start.isValid()) return {ErrorKind::invalid, QStringLiteral("The event has no start."), {}};
    const bool isNew = saved.isNew();
    if (!isNew && !saved.eventID.startsWith(folder->info.id + QLatin1Char(':'))) {
        // A series moves whole: one day of it cannot live in another calendar.
        if ((saved.hasRecurrence || saved.isDetached) && span == Span::thisEvent)
            return {ErrorKind::invalid, QString::fromUtf8(seriesMoveText), {}};
        return moveToCalendar(*folder, saved);
    }
    EventRecord event = saved;
    // A new timed event is where the person is: the system zone, never floating.
    if (isNew && !event.isAllDay && !event.timeZoneID) {
        const QString zone = QString::fromUtf8(QTimeZone::systemTimeZoneId());
        event.timeZoneID = zone.isEmpty() ? QStringLiteral("UTC") : zone;
    }
    // Without inotify the watcher hears of the store's own writes from the store, when they are done.
    QStringList touched;
    const auto tell = qScopeGuard([&] { m_watcher->noteWritten(touched); });
    return writeChecked(*folder, event, isNew, [&](const IcsFileText &file, const IcsSeries *s) -> Result {
        if (isNew) {
            const QString uid = event.seriesID.isEmpty() ? QUuid::createUuid().toString(QUuid::WithoutBraces)
                                                         : event.seriesID;
            QString name = QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".ics");
            const QByteArray zoneSource =
                zoneSourceID.isEmpty() ? QByteArray() : fileText(zoneSourceID).value_or(QByteArray());
            const QString path = folder->folder + QLatin1Char('/') + name;
            touched.append(path);
            if (Result written =
                    storeWrite(path, IcsEditor::create(event, uid, zoneSource), event.title, std::nullopt);
                !written.ok())
                return written;
            return {ErrorKind::none, {}, folder->info.id + QLatin1Char(':') + name};
        }
        IcsEditor::Outcome out;
        if (span == Span::futureEvents && event.hasRecurrence && s)
            out = IcsEditor::saveFutureEvents(file.part(), *s, event,
                                              QUuid::createUuid().toString(QUuid::WithoutBraces));
        else
            out = IcsEditor::saveThisEvent(file.part(), event);
        if (!out.ok) return {ErrorKind::invalid, out.error, {}};
        QString savedID = event.eventID;
        const QString newSeriesPath = folder->folder + QLatin1Char('/') + out.newSeriesFile;
        if (!out.newSeriesText.isEmpty()) {
            touched.append(newSeriesPath);
            if (Result written = storeWrite(newSeriesPath, out.newSeriesText, event.title, std::nullopt);
                !written.ok())
                return written;
            savedID = folder->info.id + QLatin1Char(':') + out.newSeriesFile;
        }
        const QString path = folder->folder + QLatin1Char('/') + event.fileName();
        touched.append(path);
        if (Result written = storeWrite(path, file.merged(out.text), event.title, file.whole());
            !written.ok()) {
            // The old series keeps its future: the new series written for it goes again.
            if (!out.newSeriesText.isEmpty()) QFile::remove(newSeriesPath);
            return written;
        }
        return {ErrorKind::none, {}, savedID};
    });
}

std::function<bool(int step)> &EventStore::moveStepForTests()
{
    static std::function<bool(int step)> seam;
    return seam;
}

// A saved event whose calendar changed: its series (the whole file, or its part of an export) moves
// over with this edit. The copy is written before the old file goes, and a marker beside the old file
// names the copy meanwhile: readers pass a marked file by once its copy is there, and the next start
// finishes a move a kill cut short (see `MoveMarker`), so there is never a second copy in view.
EventStore::Result EventStore::moveToCalendar(const CalendarFolder &target, const EventRecord &event)
{
    if (target.info.readOnly) return storeReadOnly(target.info.title);
    const auto source = folderFor(event.eventID.left(event.eventID.indexOf(QLatin1Char(':'))));
    if (!source) return {ErrorKind::notFound, QStringLiteral("The event's calendar is gone."), {}};
    EventRecord inSource = event;
    inSource.calendar = source->info;
    QStringList touched;
    const auto tell = qScopeGuard([&] { m_watcher->noteWritten(touched); });
    return writeChecked(*source, inSource, false, [&](const IcsFileText &file, const IcsSeries *) -> Result {
        const IcsEditor::Outcome out = IcsEditor::saveThisEvent(file.part(), event);
        if (!out.ok) return {ErrorKind::invalid, out.error, {}};
        const FolderLock targetLock(target.folder);
        if (!targetLock.mayWrite()) return storeBusy(target.info.title);
        QString name = event.fileName();
        if (file.othersRemain() || QFileInfo::exists(target.folder + QLatin1Char('/') + name))
            name = QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".ics");
        const QString copyPath = target.folder + QLatin1Char('/') + name;
        const QString sourcePath = source->folder + QLatin1Char('/') + event.fileName();
        touched = {copyPath, sourcePath};
        const auto stop = [](int step) { return moveStepForTests() && !moveStepForTests()(step); };
        const auto stopped = [] { return Result{ErrorKind::io, QStringLiteral("Stopped for a test."), {}}; };

        QString error;
        if (!MoveMarker::write(source->folder, event.fileName(), copyPath,
                               file.othersRemain() ? event.uidInFile() : QString(), file.part(), out.text,
                               storeEventWhat(event.title), &error))
            return {ErrorKind::io, error, {}};
        if (stop(1)) return stopped();
        if (Result copied = storeWrite(copyPath, out.text, event.title, std::nullopt); !copied.ok()) {
            MoveMarker::clear(source->folder, event.fileName());
            return copied;
        }
        if (stop(2)) return stopped();
        const Result gone = file.othersRemain()
                                ? storeWrite(sourcePath, file.merged({}), event.title, file.whole())
                                : storeRemoveFile(sourcePath, file.whole());
        if (!gone.ok()) {
            // Still where it was: the copy goes again, so the event is not shown twice.
            QFile::remove(copyPath);
            MoveMarker::clear(source->folder, event.fileName());
            return gone;
        }
        if (stop(3)) return stopped();
        MoveMarker::clear(source->folder, event.fileName());
        return {ErrorKind::none, {}, target.info.id + QLatin1Char(':') + name};
    });
}

EventStore::Result EventStore::remove(const EventRecord &event, Span span)
{
    if (event.isNew()) return {ErrorKind::notFound, QStringLiteral("The event was never saved."), {}};
    const auto folder = folderFor(event.calendar.id);
    if (!folder) return {ErrorKind::notFound, QStringLiteral("The event's calendar is gone."), {}};
    QStringList touched;
    const auto tell = qScopeGuard([&] { m_watcher->noteWritten(touched); });
    return writeChecked(*folder, event, false, [&](const IcsFileText &file, const IcsSeries *) -> Result {
        const IcsEditor::Outcome out = span == Span::futureEvents
                                           ? IcsEditor::removeFutureEvents(file.part(), event)
                                           : IcsEditor::removeThisEvent(file.part(), event);
        if (!out.ok) return {ErrorKind::invalid, out.error, {}};
        const QString path = folder->folder + QLatin1Char('/') + event.fileName();
        touched.append(path);
        Result done = out.removeFile && !file.othersRemain()
                          ? storeRemoveFile(path, file.whole())
                          : storeWrite(path, file.merged(out.removeFile ? QByteArray() : out.text),
                                       event.title, file.whole());
        if (done.ok()) done.eventID = event.eventID;
        return done;
    });
}

std::optional<QByteArray> EventStore::fileText(const QString &eventID) const
{
    EventRecord named;
    named.eventID = eventID;
    const auto folder = folderFor(eventID.left(eventID.indexOf(QLatin1Char(':'))));
    if (!folder || named.fileName().isEmpty()) return std::nullopt;
    return storeReadFile(folder->folder + QLatin1Char('/') + named.fileName());
}

EventStore::Result EventStore::restoreFile(const QString &eventID, const std::optional<QByteArray> &expected,
                                           const std::optional<QByteArray> &text)
{
    EventRecord named;
    named.eventID = eventID;
    const auto folder = folderFor(eventID.left(eventID.indexOf(QLatin1Char(':'))));
    if (!folder || named.fileName().isEmpty())
        return {ErrorKind::notFound, QStringLiteral("The event's calendar is gone."), {}};
    if (folder->info.readOnly) return storeReadOnly(folder->info.title);
    const FolderLock lock(folder->folder);
    if (!lock.mayWrite()) return storeBusy(folder->info.title);
    const QString path = folder->folder + QLatin1Char('/') + named.fileName();
    if (fileText(eventID) != expected) return storeStale();
    if (expected && storeFileReadOnly(path)) return storeFileIsReadOnly();
    const auto tell = qScopeGuard([&] { m_watcher->noteWritten({path}); });
    if (!text) {
        if (!expected) return {ErrorKind::none, {}, eventID};
        if (Result gone = storeRemoveFile(path, *expected); !gone.ok()) return gone;
        return {ErrorKind::none, {}, eventID};
    }
    if (Result written = storeWrite(path, *text, {}, expected); !written.ok()) return written;
    return {ErrorKind::none, {}, eventID};
}

} // namespace tessel::calendar
