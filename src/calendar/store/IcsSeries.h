#pragma once

#include "calendar/model/EventRecord.h"
#include "calendar/store/IcsReader.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMutex>
#include <QString>
#include <QTimeZone>

#include <atomic>
#include <memory>
#include <optional>

namespace tessel::calendar {

class IcsZone;

// A time as an iCalendar file writes it: a date, a floating wall-clock time, a UTC instant or a
// wall-clock time in a named zone. Recurrence runs on the wall clock; `instant()` places it. A TZID
// that names neither a zone the system knows nor one of the file's VTIMEZONEs reads as floating and
// keeps its TZID for writing back.
struct IcsTime
{
    enum class Kind { date, floating, utc, zoned };
    Kind kind = Kind::floating;
    QDate date;
    QTime time;
    QTimeZone zone; // for `zoned`: the zone; with `own`, the system's zone of that name where the two
                    // agree, else the own zone's offset at this time
    std::shared_ptr<const IcsZone> own; // for `zoned`: the file's VTIMEZONE, when the system has none
    QString tzid;                       // the TZID as written

    [[nodiscard]] bool isValid() const { return date.isValid(); }
    [[nodiscard]] QDateTime instant() const;
    // The same kind of time, zone and all, at another wall clock.
    [[nodiscard]] IcsTime withWallClock(const QDate &d, const QTime &t) const;
    // Where a length from this time ends: `days` nominal days (this wall clock that many days later,
    // whatever a change of offset did in between), then `secs` exact seconds.
    [[nodiscard]] QDateTime instantAfter(qint64 days, qint64 secs) const;
};

// One parsed series: the master VEVENT of one UID (when there is one) and its overrides, as plain
// values safe to share between threads. A file usually holds one series; a calendar export holds
// many, each its own `IcsSeries`. Parsing and expansion work on libical values owned by the call, so
// files parse and expand on many threads at once.
class IcsSeries
{
public:
    // How long one file's expansion may run, shared by the file's series within one call. Past it
    // the expansion stops and the caller skips the file for that call.
    class Budget
    {
    public:
        explicit Budget(qint64 limitMs = defaultBudgetMs);
        // True once the time is spent; cheap enough for every iteration step.
        [[nodiscard]] bool spent();
        [[nodiscard]] bool exceeded() const { return m_exceeded; }

    private:
        qint64 m_deadlineNs;
        int m_steps = 0;
        bool m_exceeded = false;
    };

    // A series is bounded in rules: the first RRULE lines of a VEVENT count, more are ignored.
    static constexpr int maxRules = 8;
    // Likewise RDATE lines.
    static constexpr int maxRdates = 1000;
    // At most this many starts of one rule inside the asked window.
    static constexpr int startCap = 100000;
    // One file's expansion budget in one call.
    static constexpr qint64 defaultBudgetMs = 250;

    // One file's series, in the order their UIDs first appear.
    struct FileParse
    {
        QList<IcsSeries> series;
        QByteArray digest;    // of the whole text: what a write checks against
        int ignoredLines = 0; // RRULE/RDATE lines past the bounds
        // Why the read stopped before the end (then no series is kept).
        IcsReader::Stop stop = IcsReader::Stop::none;
    };

    struct Component
    {
        EventRecord base; // every field but the instance's start, end and occurrence date
        IcsTime start;
        // The length each instance has from its start (see `IcsCodec::Length`): exact seconds, and
        // the whole days of an all-day event or the nominal days of a DURATION.
        qint64 durationSecs = 0;
        qint64 durationDays = 0;
        std::optional<IcsTime> recurrenceId;
        QStringList rrules;
        QList<IcsTime> rdates;
        QList<IcsTime> exdates;
    };

    // Held by every edit of a file's text (the editor's libical documents), so two writers never
    // interleave; reads do not take it.
    static QMutex &libicalLock();

    // Parses the text of one .ics file: each UID is a series, overrides (RECURRENCE-ID) stay with
    // the master of their UID. A file with one series names its events "<calendar>:<file>"; a file
    // with several adds "/<UID>" to each. The current user is the participant whose address is one
    // of `myAddresses` (lower-case). A set `cancel` stops the read between two lines.
    [[nodiscard]] static FileParse parseFile(const QByteArray &text, const CalendarRef &calendar,
                                             const QString &fileName, const QStringList &myAddresses,
                                             const std::atomic<bool> *cancel = nullptr);

    [[nodiscard]] const std::optional<Component> &master() const { return m_master; }
    [[nodiscard]] const QList<Component> &overrides() const { return m_overrides; }
    [[nodiscard]] QByteArray digest() const { return m_digest; }
    [[nodiscard]] QString uid() const { return m_uid; }

    // The instances that overlap [from, to): start < to and end > from (an instant event at `from`
    // counts), RRULE and RDATE expanded, EXDATE removed, overrides in place of their instances.
    // Expansion starts near `from`, not at the series' start; with a spent `budget` the answer is
    // partial and `budget->exceeded()` says so.
    [[nodiscard]] QList<EventRecord> instances(const QDateTime &from, const QDateTime &to,
                                               Budget *budget = nullptr) const;
    // Whether an instance lies in [fromMs, toMs) (milliseconds since the epoch) as `instances` reads it.
    [[nodiscard]] static bool overlaps(const EventRecord &record, qint64 fromMs, qint64 toMs);
    // The instance the series scheduled for `occurrenceDate` (override or plain); none when the
    // series has no such instance.
    [[nodiscard]] std::optional<EventRecord> instanceAt(const QDateTime &occurrenceDate) const;
    // Which starts a caller reads: those the calendar shows (EXDATE removes its dates, and a series
    // that repeats more often than hourly is thinned: `IcsRuleWalk`), or every start the
    // rules schedule, excluded ones too (what a rule's COUNT counts).
    enum class Reading { shown, counted };
    // The instance starts of the master's rules from `from` (an invalid `from`: the series' start)
    // and before `limit`, in order, at most `startCap` per rule counted from `from`.
    [[nodiscard]] QList<IcsTime> scheduledStarts(const QDateTime &from, const QDateTime &limit,
                                                 Reading reading = Reading::shown,
                                                 Budget *budget = nullptr) const;
    // How far before a window an instance may start and still overlap it.
    [[nodiscard]] qint64 reachSecs() const;

private:
    [[nodiscard]] EventRecord materialize(const Component &c, const IcsTime &scheduled, bool detached) const;

    std::optional<Component> m_master;
    QList<Component> m_overrides;
    QByteArray m_digest;
    QString m_uid;
    qint64 m_reachSecs = 0;
};

} // namespace tessel::calendar
