#pragma once

#include <QHash>
#include <QList>
#include <QMutex>
#include <QSet>
#include <QString>

#include <functional>

namespace tessel::calendar {

struct FileExpansion;

// The calendar files the event index does not show whole: those it cannot read, those whose events
// did not fit in memory and those holding a repeating event past its bound, each with why, logged once
// per version of the file. What the window names to the person.
//
// Owned by an `EventIndex`: `note` and `publish` run under the index's lock; `files` from any thread,
// never waiting on a read.
class LeftOutFiles
{
public:
    struct File
    {
        QString path;
        QString why;
        bool unreadable = false;
        friend bool operator==(const File &, const File &) = default;
    };

    // Notes what the expansion of `path` (modified at `mtimeNs`) left out, if anything.
    void note(const QString &path, qint64 mtimeNs, const FileExpansion &expansion);
    // Makes the list `files` answers: the `unreadable` files (path and why) and the noted ones still
    // in the index (`indexed`), by path.
    void publish(const QHash<QString, QString> &unreadable,
                 const std::function<bool(const QString &)> &indexed);
    [[nodiscard]] QList<File> files() const;

private:
    QHash<QString, QString> m_partial;
    QSet<QString> m_logged; // path, modification time and why
    mutable QMutex m_lock;
    QList<File> m_files;
};

} // namespace tessel::calendar
