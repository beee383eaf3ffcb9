/*
 * Keeps unsent reports as files in one folder, so that they outlast the process. `save` writes a
 * body under a new name, `remove` deletes it once it is delivered, and `pending` lists what is
 * left while clearing out expired files. None of them switches to `queue()` by itself: callers
 * must already be running there.
 */
#include "kits/feedback/FeedbackOutbox.h"

#include "platform/FileSave.h"
#include "platform/Guarded.h"
#include "platform/Paths.h"
#include "platform/SerialQueue.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <algorithm>

namespace tessel::FeedbackOutbox {

namespace {
// Guarded because the folder may be set on one thread while work on the queue reads it.
Guarded<QString> &feedbackOutboxDirectoryOverride()
{
    static Guarded<QString> directory;
    return directory;
}
} // namespace

QString directory()
{
    QString folder = feedbackOutboxDirectoryOverride().get();
    if (folder.isEmpty()) folder = Paths::dataDir() + QStringLiteral("/FeedbackOutbox");
    if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    return folder;
}

void setDirectory(const QString &folder)
{
    feedbackOutboxDirectoryOverride().set(folder);
}

SerialQueue &queue()
{
    static SerialQueue outboxQueue(QStringLiteral("kestrano.fb.outbox"));
    return outboxQueue;
}

std::optional<QString> save(const QByteArray &body)
{
    const QString folder = directory();
    const QString path =
        folder + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".json");
    if (!FileSave::replace(path, body).ok()) return std::nullopt;
    return path;
}

void remove(const std::optional<QString> &path)
{
    if (path) QFile::remove(*path);
}

QStringList pending(const QDateTime &now)
{
    const QDir folder(directory());
    if (!folder.exists()) return {};
    QStringList kept;
    const QFileInfoList entries = folder.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QFileInfo &entry : entries) {
        if (entry.suffix() != QLatin1String("json")) continue;
        QDateTime modified = entry.fileTime(QFileDevice::FileModificationTime);
        // A file without a readable time counts as modified now, so it is kept instead of
        // expiring.
        if (!modified.isValid()) modified = now;
        // Exactly 604800 seconds old is still kept; one millisecond more and the file is deleted.
        if (modified.msecsTo(now) > maxAgeSeconds * 1000) {
            QFile::remove(entry.filePath());
            continue;
        }
        kept.append(entry.filePath());
    }
    // The names are random UUIDs, so this order is stable between calls but says nothing about
    // age.
    std::sort(kept.begin(), kept.end(), [](const QString &a, const QString &b) {
        return QFileInfo(a).fileName() < QFileInfo(b).fileName();
    });
    return kept;
}

} // namespace tessel::FeedbackOutbox
