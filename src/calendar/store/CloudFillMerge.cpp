/*
 * Finds the shown calendars that miss events of the account feed and puts the feed's rows in place
 * of their local events. `run` assigns each row to a local calendar through `calendar`, compares
 * rows with local events inside the time span that load and feed share, and counts unmatched rows
 * per account. The counts become `pending`, and accounts that have lagged long enough become
 * `behind`. `m_firstSeenBehind` carries the start of each lag from one `run` to the next, so
 * successive loads must use the same object. The overrides for the user's name and the test switch
 * are shared by the whole process.
 */
#include "calendar/store/CloudFillMerge.h"

#include "calendar/look/CalendarColors.h"
#include "calendar/understanding/Duplicates.h"
#include "platform/Guarded.h"

#include <QCoreApplication>
#include <QMap>

#include <algorithm>
#include <cmath>
#include <pwd.h>
#include <unistd.h>

namespace tessel::calendar {

namespace {

// Spaces inside the text stay as they are; only case and outer spaces are ignored.
QString cloudNormalised(const QString &text)
{
    return text.toLower().trimmed();
}

// Events that merely touch the span are outside it. With a span of 100 to 200, an event from 50 to
// 100 is out and one from 100 to 150 is in.
bool cloudOverlaps(const QDateTime &start, const QDateTime &end, double lo, double hi)
{
    return lo < dateT(end) && dateT(start) < hi;
}

Guarded<std::optional<QString>> &cloudFullNameOverride()
{
    static Guarded<std::optional<QString>> name;
    return name;
}

Guarded<std::optional<bool>> &cloudBehindOverride()
{
    static Guarded<std::optional<bool>> on;
    return on;
}

// Accounts and counts sorted by account in code-point order of the canonical forms.
CloudFill::AccountList cloudSorted(const QHash<QString, qint64> &counts)
{
    CloudFill::AccountList out;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        out.append({it.key(), it.value()});
    // A QHash has no fixed iteration order, so without the sort equal counts could come out as
    // differently ordered lists.
    std::sort(out.begin(), out.end(),
              [](const auto &a, const auto &b) { return ordinalCompare(a.account, b.account) < 0; });
    return out;
}

} // namespace

QString CloudFillMerge::fullUserName()
{
    if (const auto name = cloudFullNameOverride().get()) return *name;
    const passwd *pw = getpwuid(getuid());
    // A missing user entry gives an empty name. The field is a comma-separated list with the name
    // first: "Full Name,Room 5" gives "Full Name".
    if (!pw || !pw->pw_gecos) return {};
    return QString::fromLocal8Bit(pw->pw_gecos).section(QLatin1Char(','), 0, 0);
}

void CloudFillMerge::setFullUserNameForTesting(const std::optional<QString> &name)
{
    cloudFullNameOverride().set(name);
}

bool CloudFillMerge::fixtureCloudBehind()
{
    if (const auto on = cloudBehindOverride().get()) return *on;
    // Read once, at the first call that finds no override, and kept from then on. The application
    // object must exist by then, since Qt takes the arguments from it.
    static const bool launched =
        QCoreApplication::arguments().contains(QStringLiteral("-fixtureCloudBehind"));
    return launched;
}

void CloudFillMerge::overrideFixtureCloudBehind(std::optional<bool> on)
{
    cloudBehindOverride().set(on);
}

std::optional<CalendarRef> CloudFillMerge::calendar(const CloudFill::Row &row,
                                                    const QList<CalendarRef> &calendars)
{
    const QString account = cloudNormalised(row.calendarId);
    const QString name = cloudNormalised(row.calendarName);
    // Ids with "group." or "import." skip the account search and are matched by calendar name
    // alone, further down.
    if (account.contains(QLatin1Char('@')) && !account.contains(QStringLiteral("group.")) &&
        !account.contains(QStringLiteral("import."))) {
        QList<CalendarRef> own;
        for (const CalendarRef &c : calendars) {
            if (cloudNormalised(c.sourceTitle) == account) own.append(c);
        }
        for (const CalendarRef &c : own) {
            if (cloudNormalised(c.title) == name) return c;
        }
        // The order of these loops is the priority: the feed's calendar name, then the user's full
        // name, then any writable calendar of the account that is not titled with the account
        // itself. Within a loop the first in list order wins.
        const QString fullName = cloudNormalised(fullUserName());
        for (const CalendarRef &c : own) {
            if (cloudNormalised(c.title) == fullName) return c;
        }
        for (const CalendarRef &c : own) {
            if (!c.readOnly && cloudNormalised(c.title) != account) return c;
        }
    }
    // Account rows also get here when nothing above fitted, and the search then spans every
    // source. The guard keeps a nameless row from matching an untitled calendar.
    if (!name.isEmpty()) {
        for (const CalendarRef &c : calendars) {
            if (cloudNormalised(c.title) == name) return c;
        }
    }
    return std::nullopt;
}

Occurrence CloudFillMerge::occurrence(const CloudFill::Row &row, const CalendarRef &calendar)
{
    Occurrence o;
    // The start is part of the id, so rows that share an id but start at different times stay
    // distinct on one calendar.
    o.id = QStringLiteral("cloud|") + calendar.id + QLatin1Char('/') + row.id + QLatin1Char('@') +
           QString::number(wholeT(row.start));
    o.title = row.title.isEmpty() ? QStringLiteral("New Event") : row.title;
    o.start = row.start;
    o.end = row.end;
    o.isAllDay = row.allDay;
    o.calendarID = calendar.id;
    o.calendarTitle = calendar.title;
    o.colorHex = CalendarColors::hex(&calendar);
    o.location = row.location;
    o.hasAttendees = !row.attendees.isEmpty();
    // One more than the attendee list when there is one: 3 attendees give 4, none give 0.
    o.guests = row.attendees.isEmpty() ? 0 : row.attendees.size() + 1;
    for (const QString &a : row.attendees)
        o.people.append(a.toLower());
    o.declined = row.selfResponse == QStringLiteral("declined");
    o.tentative = row.selfResponse == QStringLiteral("tentative");
    o.pending = row.selfResponse == QStringLiteral("needsAction");
    // Built from `o.title`, not the row's title, so an untitled event can be found by "New Event".
    // Lower case throughout, so a search text must be lower-cased too.
    o.haystack = QStringList{o.title, row.location.value_or(QString()), calendar.title,
                             row.notes.value_or(QString()), row.attendees.join(QLatin1Char(' '))}
                     .join(QLatin1Char(' '))
                     .toLower();
    return o;
}

CloudFillMerge::Outcome CloudFillMerge::run(const QList<CloudFill::Row> &rows, const CloudFill::Range &range,
                                            const QList<Occurrence> &occurrences,
                                            const QList<CalendarRef> &calendars, const QSet<QString> &shown,
                                            const QDateTime &from, const QDateTime &to, const QDateTime &now,
                                            const std::optional<QList<Occurrence>> &unfiltered)
{
    using Row = CloudFill::Row;
    Outcome outcome;

    // Rows by the local calendar that holds them, in row order.
    QMap<QString, QList<const Row *>> groups;
    QHash<QString, CalendarRef> calendarOf;
    for (const Row &r : rows) {
        const auto c = calendar(r, calendars);
        // Rows that no local calendar holds end here and are never counted as missing.
        if (!c) continue;
        groups[c->id].append(&r);
        calendarOf.insert(c->id, *c);
    }

    // The span that both sides know about. A load of 0 to 100 and a feed of 50 to 200 are compared
    // over 50 to 100 only; outside it, absence on one side proves nothing.
    const double lo = std::max(dateT(from), dateT(range.first));
    const double hi = std::min(dateT(to), dateT(range.second));
    if (!(lo < hi)) {
        outcome.windowsMeet = false;
        outcome.occurrences = occurrences;
        return outcome;
    }

    const QList<Occurrence> &matchPool = unfiltered ? *unfiltered : occurrences;
    QSet<QString> keptIDs;
    if (unfiltered) {
        for (const Occurrence &o : occurrences)
            keptIDs.insert(o.id);
    }
    // Rows that match a local event the fetch dropped (hidden, a marker, a folded copy): never shown.
    QSet<const Row *> droppedRows;
    QSet<QString> lagging;
    QHash<QString, qint64> counts;
    for (auto g = groups.cbegin(); g != groups.cend(); ++g) {
        // Hidden calendars are neither counted nor filled in. An account with no other lagging
        // calendar therefore also loses its first-seen time below.
        if (!shown.contains(g.key())) continue;
        QList<const Occurrence *> local;
        for (const Occurrence &o : matchPool) {
            if (o.calendarID == g.key() && cloudOverlaps(o.start, o.end, lo, hi)) local.append(&o);
        }
        qint64 missing = 0;
        for (const Row *r : g.value()) {
            if (!cloudOverlaps(r->start, r->end, lo, hi)) continue;
            const QString squashed = Duplicates::squash(r->title);
            bool matched = false;
            for (const Occurrence *o : local) {
                // Starts may differ by less than 90 s: 89 matches, 90 does not.
                if (std::abs(dateT(o->start) - dateT(r->start)) < 90 &&
                    Duplicates::squash(o->title) == squashed) {
                    matched = true;
                    if (unfiltered && !keptIDs.contains(o->id)) droppedRows.insert(r);
                }
            }
            if (!matched) ++missing;
        }
        if (missing == 0) continue;
        lagging.insert(g.key());
        const CalendarRef &c = calendarOf[g.key()];
        // Calendars of one source add up: 2 missing rows on one and 3 on another count as 5. A
        // calendar without a source title counts under its own id.
        counts[c.sourceTitle.isEmpty() ? c.id : c.sourceTitle] += missing;
    }

    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        // Only the first sighting is stored; overwriting it on later runs would restart the wait
        // each time.
        if (!m_firstSeenBehind.contains(it.key())) {
            m_firstSeenBehind.insert(it.key(), now);
            outcome.newAccount = true;
        }
    }
    outcome.pending = cloudSorted(counts);
    // An account that has caught up is forgotten, so a later lag starts a fresh wait.
    for (auto it = m_firstSeenBehind.begin(); it != m_firstSeenBehind.end();) {
        if (!counts.contains(it.key()))
            it = m_firstSeenBehind.erase(it);
        else
            ++it;
    }
    QHash<QString, qint64> late;
    const bool allAtOnce = fixtureCloudBehind();
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        // First seen at 1000, an account is not late at 1899 but is at 1900. The test switch skips
        // the wait.
        if (allAtOnce ||
            dateT(now) - dateT(m_firstSeenBehind.value(it.key())) >= CloudFill::behindAfterSeconds)
            late.insert(it.key(), it.value());
    }
    outcome.behind = cloudSorted(late);

    if (lagging.isEmpty()) {
        outcome.occurrences = occurrences;
        return outcome;
    }

    QList<Occurrence> &out = outcome.occurrences;
    // Within the span, a lagging calendar's local events all give way, even matched ones, because
    // their rows would otherwise stand beside them. Events outside the span stay.
    for (const Occurrence &o : occurrences) {
        if (!(lagging.contains(o.calendarID) && cloudOverlaps(o.start, o.end, lo, hi))) out.append(o);
    }
    for (const QString &id : lagging) {
        const CalendarRef &c = calendarOf[id];
        for (const Row *r : groups.value(id)) {
            if (cloudOverlaps(r->start, r->end, lo, hi) && !droppedRows.contains(r))
                out.append(occurrence(*r, c));
        }
    }
    // Feed rows were appended at the end, in the set's arbitrary calendar order, so the list must
    // be sorted again. Being stable, the sort leaves remaining local events ahead of feed rows
    // with equal start and title.
    std::stable_sort(out.begin(), out.end(), [](const Occurrence &a, const Occurrence &b) {
        const double ta = dateT(a.start), tb = dateT(b.start);
        if (ta != tb) return ta < tb;
        return ordinalCompare(a.title, b.title) < 0;
    });
    return outcome;
}

} // namespace tessel::calendar
