#pragma once

#include "calendar/store/FileExpansion.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>

namespace tessel::calendar {

// The windows the event index keeps expanded: for each range read, its files' instances and the
// answers last given over it. The ranges the calendar names as its own (main windows) stay while
// they are named; other ranges share at most `otherKept` windows beside them, or a few when no main
// window is named, the least used making room.
//
// Not locked but for the naming of main windows: its owner holds its own lock around the rest.
class KeptWindows
{
public:
    using Range = std::pair<QDateTime, QDateTime>;
    // What was last answered for one range and set of calendar ids: when, and what changed since.
    // The records themselves are not kept: each read merges them from the window's expansions, and
    // its caller keeps what it makes of them.
    struct Answer
    {
        quint64 generation = 0; // the index generation last answered at; 0: none yet
        // The calendar files changed since, while few enough for a caller to redo only their part;
        // none when the next answer counts as made afresh (folders or settings changed, too many files).
        std::optional<QSet<QString>> changed;
    };
    struct Window
    {
        QDateTime from;
        QDateTime to;
        quint64 lastUse = 0;
        bool main = false; // made for a main window
        QHash<QString, std::shared_ptr<const FileExpansion>> byPath;
        // By the calendar ids asked, sorted and joined (and the range, for a part of the window).
        QHash<QString, Answer> answers;
        // The expansions of the kept window that shares the most days with this one, until its files
        // are expanded here, and the days shared: a file's instances there are taken over, and only
        // the days outside them are expanded.
        QDateTime seedFrom;
        QDateTime seedTo;
        QHash<QString, std::shared_ptr<const FileExpansion>> seed;
    };

    static constexpr int otherKept = 1;

    // Names the main windows, from any thread, without waiting for a read that holds the owner's lock.
    void setMains(const QList<Range> &ranges);
    // The kept window for [from, to): the same range, else (not for a main window) the narrowest
    // kept one around it, else a new one (in place of the kept windows it covers, and of the last
    // main window or the least used other window).
    [[nodiscard]] Window &take(const QDateTime &from, const QDateTime &to);
    // The window itself, else the narrowest kept window around it; none when no kept one holds it.
    [[nodiscard]] Window *find(const QDateTime &from, const QDateTime &to);
    [[nodiscard]] QList<Window> &all() { return m_windows; }
    // The key of an answer over [from, to) for the calendar ids, in window `w`.
    [[nodiscard]] static QString answerKey(const Window &w, const QDateTime &from, const QDateTime &to,
                                           const QStringList &calendarIDs);

private:
    [[nodiscard]] QList<Range> mains() const;

    QList<Window> m_windows;
    quint64 m_useCount = 0;
    mutable QMutex m_mainLock;
    QList<Range> m_mains;
};

} // namespace tessel::calendar
