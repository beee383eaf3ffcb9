#pragma once

#include "calendar/model/EventRecord.h"
#include "calendar/store/IcsReader.h"
#include "calendar/store/IcsRule.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMutex>
#include <QString>
#include <QTimeZone>

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

namespace tessel::calendar {

class IcsSteps;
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
    // A series is bounded in rules: the first RRULE lines of a VEVENT count, more are ignored.
    static constexpr int maxRules = 8;
    // Likewise RDATE lines.
    static constexpr int maxRdates = 1000;
    // A day shows every start of a series that has at most this many that day (one each quarter of an
    // hour); a busier day shows the first start of each `busyDayHours` of its wall clock and says how
    // many more the series holds.
    static constexpr qint64 dayShownMax = 96;
    static constexpr int busyDayHours = 4;
    // The work one series may do over one window, and to find where a rule's COUNT ends, in steps
    // (`IcsSteps`): an everyday series takes a few hundred, one that repeats every minute for years a
    // few tens of thousands.
    static constexpr qint64 windowSteps = 4'000'000;
    static constexpr qint64 settleSteps = 8'000'000;

    // One file's series, in the order their UIDs first appear.
    struct FileParse
    {
        QList<IcsSeries> series;
        QByteArray digest;    // of the whole text: what a write checks against
        int ignoredLines = 0; // RRULE/RDATE lines past the bounds
        // Series whose rules ran past their steps before their COUNT ended: each shows the starts it
        // reached (see `IcsSeries::cut`).
        int cutSeries = 0;
        // Why the read stopped before the end (then no series is kept).
        IcsReader::Stop stop = IcsReader::Stop::none;
        // The read passed the steps it was given (then no series is kept): a file to read apart.
        bool deferred = false;
        // Zones past the file's bound on their work (`IcsZones`): each keeps the changes it reached.
        int cutZones = 0;
        // What the reader found damaged; the events it read whole are kept.
        IcsReader::Damage damage = IcsReader::Damage::none;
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
        QList<IcsTime> exdates; // read into `excludedMs` once the series is settled, then let go
        // The rules read for walking (`rrules` in order; none for one that cannot be walked) and, for
        // a rule on another calendar scale, its index in `rrules` to walk through libical.
        QList<std::optional<IcsRule>> rules;
        // The instants EXDATE removes, in milliseconds, in order (a date: its local midnight).
        std::vector<qint64> excludedMs;
    };

    // A start the calendar shows, with how many more the series holds that day past the ones shown.
    struct Start
    {
        IcsTime at;
        qint64 ms = 0;
        qint64 unshown = 0;
    };

    // One instance as a window keeps it: what `record` makes its event record from. Every other
    // field of the record is its component's, shared by the series' every instance.
    struct Placed
    {
        qint32 component = -1; // the master's (-1), else the override's at this index
        qint64 unshown = 0;    // as `EventRecord::unshownStarts`
        QDateTime start;
        QDateTime end;
        QDateTime occurrenceDate;
    };

    // Held by every edit of a file's text (the editor's libical documents), so two writers never
    // interleave; reads do not take it.
    static QMutex &libicalLock();

    // Parses the text of one .ics file: each UID is a series, overrides (RECURRENCE-ID) stay with
    // the master of their UID (the first of several for one instance). A file with one series names
    // its events "<calendar>:<file>"; a file with several adds "/<UID>" to each. The current user is
    // the participant whose address is one of `myAddresses` (lower-case). A set `cancel` stops the
    // read between two lines, and a rule's walk to its COUNT's end at its next step. With a
    // `stepLimit`, a file whose events and rules take more steps than that is left (`deferred`).
    [[nodiscard]] static FileParse parseFile(const QByteArray &text, const CalendarRef &calendar,
                                             const QString &fileName, const QStringList &myAddresses,
                                             const std::atomic<bool> *cancel = nullptr, qint64 stepLimit = 0);

    [[nodiscard]] const std::optional<Component> &master() const { return m_master; }
    [[nodiscard]] const QList<Component> &overrides() const { return m_overrides; }
    [[nodiscard]] QByteArray digest() const { return m_digest; }
    [[nodiscard]] QString uid() const { return m_uid; }
    // Whether a rule of the series ran past its steps before its COUNT ended: it shows the starts it
    // reached and none after.
    [[nodiscard]] bool cut() const { return m_cut; }

    // The instances that overlap [from, to): start < to and end > from (an instant event at `from`
    // counts), RRULE and RDATE expanded, EXDATE removed, overrides in place of their instances, a day
    // past `dayShownMax` starts thinned (each of its instances says how many it leaves out).
    // Expansion starts near `from`, not at the series' start. With `steps` spent on the way the answer
    // holds what was reached (`steps.overLimit()` says so).
    [[nodiscard]] QList<EventRecord> instances(const QDateTime &from, const QDateTime &to,
                                               IcsSteps &steps) const;
    // The same instances as `instances`, as placements: a window keeps these, not records.
    [[nodiscard]] std::vector<Placed> placed(const QDateTime &from, const QDateTime &to,
                                             IcsSteps &steps) const;
    // The event record of an instance `placed` made.
    [[nodiscard]] EventRecord record(const Placed &at) const;
    // The component an instance `placed` made is of.
    [[nodiscard]] const Component &component(const Placed &at) const;
    // Whether an instance lies in [fromMs, toMs) (milliseconds since the epoch) as `instances` reads it.
    [[nodiscard]] static bool overlaps(const EventRecord &record, qint64 fromMs, qint64 toMs);
    [[nodiscard]] bool overlaps(const Placed &at, qint64 fromMs, qint64 toMs) const;
    // The instance the series scheduled for `occurrenceDate` (override or plain); none when the
    // series has no such instance shown.
    [[nodiscard]] std::optional<EventRecord> instanceAt(const QDateTime &occurrenceDate) const;
    // The starts the calendar shows from `from` (an invalid `from`: the series' start) and before
    // `limit`, in order: RRULE, RDATE and the series' start, EXDATE removed, busy days thinned.
    [[nodiscard]] QList<Start> shownStarts(const QDateTime &from, const QDateTime &limit,
                                           IcsSteps &steps) const;
    // Where an RRULE of the master stands at `instant`, for a series split there: how many starts it
    // schedules before it, excluded ones too (what its COUNT counts), or, where its starts could not
    // all be counted (it ran out of steps), the wall clock of the last start it shows, on the start's
    // clock. Neither for a rule that shows no start at all.
    struct RuleSplit
    {
        std::optional<qint64> used;
        std::optional<IcsTime> lastShown;
    };
    [[nodiscard]] RuleSplit ruleSplit(const QString &ruleText, const QDateTime &instant) const;
    // How far before a window an instance may start and still overlap it.
    [[nodiscard]] qint64 reachSecs() const;

private:
    // Where the instance of component `index` (the master's: -1) scheduled at `scheduled` lies.
    [[nodiscard]] Placed place(qint32 index, const IcsTime &scheduled) const;
    // Settles what the series walks on once it is read: the rules, where each COUNT ends, the excluded
    // instants and the overridden ones. Answers the steps it took.
    qint64 settle(const std::atomic<bool> *cancel);

    std::optional<Component> m_master;
    QList<Component> m_overrides;
    // The instants the overrides replace, in milliseconds, in order.
    std::vector<qint64> m_overriddenMs;
    QByteArray m_digest;
    QString m_uid;
    qint64 m_reachSecs = 0;
    bool m_cut = false;
};

} // namespace tessel::calendar
