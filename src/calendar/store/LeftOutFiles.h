#pragma once

#include "calendar/store/IcsReader.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QSet>
#include <QString>

#include <functional>

namespace tessel::calendar {

struct FileExpansion;

// The calendar files the event index does not show whole: those it cannot read, those whose text is
// damaged, those whose events did not fit in memory and those holding a repeating event or a time zone
// past its bound, each with why, logged once per version of the file. What the window names to the
// person.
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
        bool unreadable = false; // none of it is shown
        friend bool operator==(const File &, const File &) = default;
    };

    // Notes what the expansion of `path` (modified at `mtimeNs`) left out, if anything.
    void note(const QString &path, qint64 mtimeNs, const FileExpansion &expansion);
    // Makes the list `files` answers: the files the index could not read or found damaged (`read`)
    // and the noted ones still in the index (`indexed`), by path; a file both read damaged and noted
    // is one entry with both whys.
    void publish(const QList<File> &read, const std::function<bool(const QString &)> &indexed);
    [[nodiscard]] QList<File> files() const;

    // Why a file whose text is damaged in this way is not shown whole; `shown`: some of its events are.
    [[nodiscard]] static QString damaged(IcsReader::Damage damage, bool shown);

private:
    QHash<QString, QString> m_partial;
    QSet<QString> m_logged; // path, modification time and why
    mutable QMutex m_lock;
    QList<File> m_files;
};

} // namespace tessel::calendar
