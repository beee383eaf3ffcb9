#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace tessel {

class SerialQueue;

// The folder of reports not yet known to have reached the feedback service: one file per report,
// named by a fresh upper-case UUID and ".json", holding exactly the body that was or will be posted.
// A file lives until the service answers it as sent or it is older than `maxAgeSeconds`.
// The file operations are synchronous and block on disk: the hub runs them on `queue()`, never on the
// main thread. Names are unique, so no lock is taken.
namespace FeedbackOutbox {
inline constexpr qint64 maxAgeSeconds = 604800;

// Paths::dataDir() + "/FeedbackOutbox/" unless set; ends with "/".
[[nodiscard]] QString directory();
// Empty brings back the default folder.
void setDirectory(const QString &directory);

// The serial queue every outbox write, read and removal of the hub runs on.
[[nodiscard]] SerialQueue &queue();

// Creates the folder (a failure is ignored) and writes the body through a temporary file and a rename;
// the new file's path, or none when the write failed.
[[nodiscard]] std::optional<QString> save(const QByteArray &body);
// Deletes the file; nothing for none, and a failure is ignored.
void remove(const std::optional<QString> &path);
// The stored reports still to send, sorted by file name; files whose content was last modified more
// than `maxAgeSeconds` before `now` are deleted on the way. Only ".json" files are looked at; a
// folder that cannot be listed gives none.
[[nodiscard]] QStringList pending(const QDateTime &now);
} // namespace FeedbackOutbox

} // namespace tessel
