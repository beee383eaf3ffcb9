#pragma once

#include "calendar/model/CalendarRef.h"

#include <QString>
#include <QStringList>

namespace tessel::calendar {

// What a calendar folder holds on disk, read without libical: its "*.ics" files and each file's
// stamp (size, times, inode: a changed stamp means a changed file), the folder's name and colour
// files, its read-only and subscription markers, and the id its path gives it. Any thread.
class CalendarFolderDisk
{
public:
    struct Stamp
    {
        qint64 size = -1;
        qint64 mtimeNs = 0;
        qint64 ctimeNs = 0;
        quint64 inode = 0;
        friend bool operator==(const Stamp &, const Stamp &) = default;
    };

    // The folder's own files, whose change changes its calendar's facts.
    static constexpr const char *displayNameFile = "displayname";
    static constexpr const char *colorFile = "color";
    static constexpr const char *readOnlyMarker = ".read-only";
    static constexpr const char *subscriptionMarker = ".subscription";
    [[nodiscard]] static bool isFolderFact(const QString &name);

    // The stamp of a regular file at `path`; false for anything else or nothing.
    [[nodiscard]] static bool stamp(const QString &path, Stamp *stamp);
    // The names a folder listing shows for "*.ics" (any case), hidden files and the old file of a move
    // under way (see `MoveMarker`) left out, in name order.
    [[nodiscard]] static QStringList calendarFiles(const QString &folder);
    // The calendar's title (its name file, else the folder's name), colour, read-only and
    // subscription flags, into `info`.
    static void readFacts(const QString &folder, CalendarRef &info);
    // A calendar's id from its folder's path.
    [[nodiscard]] static QString calendarId(const QString &folder);
};

} // namespace tessel::calendar
