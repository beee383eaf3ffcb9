/*
 * Turns the account feed's JSON objects into event rows and holds the latest rows with the time
 * window they cover. `set` stores both and raises the generation. `merge` hands the rows and the
 * fetched occurrences to the `CloudFillMerge` object it owns, publishes the `pending` and `behind`
 * lists that come back, and returns the occurrences to show. When a merge reports a newly lagging
 * account, a timer raises the generation later, so that a listener can merge again. Parsing
 * touches none of this state: a missing start or calendar id drops the row, while other unusable
 * fields get a default or stay unset.
 */
#include "calendar/store/CloudFill.h"

#include "calendar/store/CloudFillMerge.h"
#include "engine/IsoDate.h"

#include <QJsonArray>
#include <QPointer>
#include <QRegularExpression>
#include <QTextBoundaryFinder>
#include <QTimer>
#include <QUuid>

#include <algorithm>
#include <cmath>

namespace tessel::calendar {

namespace {

// A string value trimmed; none when not a string or empty after trimming.
std::optional<QString> cloudTrimmed(const QJsonValue &value)
{
    if (!value.isString()) return std::nullopt;
    const QString text = value.toString().trimmed();
    if (text.isEmpty()) return std::nullopt;
    return text;
}

// Counts user-perceived characters, so a letter with a combining accent is one although it takes
// two code units. The finder starts at 0 and reports each later boundary, the end included: "abc"
// gives 1, 2 and 3, a count of 3.
int cloudGraphemeCount(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

// A web address: scheme written exactly "https" or "http", and a host.
std::optional<QUrl> cloudWebLink(const QString &text)
{
    // The scheme is read from the raw text because QUrl lower-cases it while parsing, which would
    // let "HTTPS:" through. No colon (-1) and an empty scheme (0) are both refused.
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    if (colon <= 0) return std::nullopt;
    const QString scheme = text.left(colon);
    if (scheme != QStringLiteral("https") && scheme != QStringLiteral("http")) return std::nullopt;
    // Strict mode makes malformed text invalid where the default mode would try to repair it. A
    // valid address can still lack a host, as in "https:path", hence the second test.
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) return std::nullopt;
    return url;
}

// Makes titles comparable whatever their case and spacing: "  Team   Sync " becomes "team sync".
// The Unicode option lets the pattern match spaces such as the no-break space too.
QString cloudWordsJoined(const QString &text)
{
    static const QRegularExpression space(QStringLiteral(R"(\s+)"),
                                          QRegularExpression::UseUnicodePropertiesOption);
    return text.toLower().split(space, Qt::SkipEmptyParts).join(QLatin1Char(' '));
}

} // namespace

CloudFill::CloudFill(QObject *parent) : QObject(parent), m_merge(std::make_unique<CloudFillMerge>()) {}

// Defined here, where `CloudFillMerge` is a complete type: the header only forward-declares it,
// and a `unique_ptr` cannot delete an incomplete type.
CloudFill::~CloudFill() = default;

CloudFill &CloudFill::shared()
{
    static CloudFill *fill = new CloudFill; // lives for the process
    return *fill;
}

QString CloudFill::fullUserName()
{
    return CloudFillMerge::fullUserName();
}

void CloudFill::setFullUserNameForTesting(const std::optional<QString> &name)
{
    CloudFillMerge::setFullUserNameForTesting(name);
}

bool CloudFill::fixtureCloudBehind()
{
    return CloudFillMerge::fixtureCloudBehind();
}

void CloudFill::overrideFixtureCloudBehind(std::optional<bool> on)
{
    CloudFillMerge::overrideFixtureCloudBehind(on);
}

void CloudFill::bumpGeneration()
{
    ++m_generation;
    emit generationChanged();
}

// Emits on each call, even when the list is the same as before, so the signal alone does not prove
// a change.
void CloudFill::assignBehind(const AccountList &accounts)
{
    m_behind = accounts;
    emit behindChanged();
}

void CloudFill::assignPending(const AccountList &accounts)
{
    m_pending = accounts;
    emit pendingChanged();
}

void CloudFill::set(const QList<Row> &rows, const QDateTime &from, const QDateTime &to)
{
    // The same rows and window again raise no generation. The first call gets through even without
    // rows, because `m_range` is still unset.
    if (rows == m_rows && m_range && m_range->first == from && m_range->second == to) return;
    // The rows are announced before the window is replaced, so a directly connected slot of
    // `rowsChanged` still reads the old `range`. From `rangeChanged` on, both are new.
    if (rows != m_rows) {
        m_rows = rows;
        emit rowsChanged();
    }
    m_range = Range{from, to};
    emit rangeChanged();
    bumpGeneration();
}

void CloudFill::setFixtureBehind(const std::optional<AccountList> &accounts)
{
    m_fixtureBehind = accounts;
    assignBehind(accounts.value_or(AccountList{}));
    bumpGeneration();
}

std::optional<CloudFill::Row> CloudFill::origin(const QString &title, const QDateTime &start) const
{
    const QString wanted = cloudWordsJoined(title);
    for (const Row &r : m_rows) {
        // The limit is strict: a start 59 s away fits, 60 s does not. When several rows fit, the
        // first in feed order wins, not the nearest.
        if (std::abs(dateT(r.start) - dateT(start)) < 60 && cloudWordsJoined(r.title) == wanted) return r;
    }
    return std::nullopt;
}

std::optional<CalendarRef> CloudFill::calendar(const Row &row, const QList<CalendarRef> &calendars)
{
    return CloudFillMerge::calendar(row, calendars);
}

Occurrence CloudFill::occurrence(const Row &row, const CalendarRef &calendar)
{
    return CloudFillMerge::occurrence(row, calendar);
}

OccurrenceList CloudFill::merge(const OccurrenceList &occurrences, const QList<CalendarRef> &calendars,
                                const QSet<QString> &shown, const QDateTime &from, const QDateTime &to,
                                const QDateTime &now, const std::optional<OccurrenceList> &unfiltered)
{
    // Tested before the rows are, so the override also works without any feed. `pending` keeps its
    // last value on this path.
    if (m_fixtureBehind) {
        assignBehind(*m_fixtureBehind);
        return occurrences;
    }
    // Without rows or a window nothing can be called missing, so both lists are emptied; otherwise
    // the counts of an earlier merge would stay published.
    if (m_rows.isEmpty() || !m_range) {
        assignBehind({});
        assignPending({});
        return occurrences;
    }
    // The merge reads and rebuilds plain lists: feed rows are few, and an account's window.
    CloudFillMerge::Outcome outcome =
        m_merge->run(m_rows, *m_range, occurrences.toList(), calendars, shown, from, to, now,
                     unfiltered ? std::optional<QList<Occurrence>>(unfiltered->toList()) : std::nullopt);
    // The loaded window and the feed's window do not overlap. The merge returns before it touches
    // its first-seen times, so an account's waiting time keeps running while some other period is
    // loaded.
    if (!outcome.windowsMeet) {
        assignBehind({});
        assignPending({});
        return outcome.occurrences;
    }
    assignPending(outcome.pending);
    // A newly lagging account is not late yet, and nothing else here would look again. The default
    // delay of 905 s lies just past the 900 s limit: an account first seen at 0 and merged again
    // at 905 counts as late if it still lags. While a timer is armed, no second one starts.
    if (outcome.newAccount && !m_recheckArmed) {
        m_recheckArmed = true;
        QPointer<CloudFill> self(this);
        // With `this` as the context object, Qt drops the call once the object is destroyed. The
        // flag is cleared before the generation is raised, because a slot may call `merge`
        // directly and that merge must be able to arm the next timer.
        QTimer::singleShot(m_recheckMs, Qt::PreciseTimer, this, [self] {
            if (!self) return;
            self->m_recheckArmed = false;
            self->bumpGeneration();
        });
    }
    assignBehind(outcome.behind);
    return outcome.occurrences;
}

std::optional<QDateTime> CloudFill::date(const QJsonValue &value)
{
    if (!value.isString() || value.toString().isEmpty()) return std::nullopt;
    const QString text = value.toString();
    // Ten user-perceived characters are a day or nothing; the strict reader decides by code units,
    // which agree for every text that can match.
    if (cloudGraphemeCount(text) == 10 && text.size() != 10) return std::nullopt;
    return IsoDate::parseDate(QVariant(text));
}

std::optional<QUrl> CloudFill::link(const QJsonValue &value)
{
    if (!value.isString()) return std::nullopt;
    // The text is not trimmed here, so a leading space becomes part of the scheme and the link is
    // refused. `Source::parse` trims before it applies the same check.
    return cloudWebLink(value.toString());
}

std::optional<QList<qint64>> CloudFill::reminders(const QJsonValue &value)
{
    if (!value.isObject()) return std::nullopt;
    const QJsonObject object = value.toObject();
    const QJsonValue useDefault = object.value(QStringLiteral("useDefault"));
    // None means that the row states no reminders of its own: `useDefault` is missing, not a
    // boolean, or true. Once it is false the result is a list, possibly empty, and callers must
    // keep the two apart.
    if (!useDefault.isBool() || useDefault.toBool()) return std::nullopt;
    QList<qint64> minutes;
    const QJsonValue overrides = object.value(QStringLiteral("overrides"));
    if (overrides.isArray()) {
        for (const QJsonValue &entry : overrides.toArray()) {
            if (!entry.isObject()) continue;
            const QJsonValue m = entry.toObject().value(QStringLiteral("minutes"));
            // An integer: a JSON number without a fractional part.
            if (m.isDouble() && m.toDouble() == double(qint64(m.toDouble())))
                minutes.append(qint64(m.toDouble()));
        }
    }
    // Sorting makes the same reminders in another order compare equal in `set`. Repeats are kept:
    // 30, 10.5, 10 and 10 give 10, 10, 30.
    std::sort(minutes.begin(), minutes.end());
    return minutes;
}

std::optional<CloudFill::Source> CloudFill::Source::parse(const QJsonValue &value)
{
    if (!value.isObject()) return std::nullopt;
    const QJsonObject object = value.toObject();
    const auto creator = cloudTrimmed(object.value(QStringLiteral("by")));
    if (!creator) return std::nullopt;
    Source s;
    s.by = friendly(*creator);
    s.at = CloudFill::date(object.value(QStringLiteral("at")));
    if (const auto fromText = cloudTrimmed(object.value(QStringLiteral("from")))) {
        // Just one of the two fields is filled: `from` for a web address, otherwise `fromText`
        // with the trimmed words.
        s.from = cloudWebLink(*fromText);
        if (!s.from) s.fromText = fromText;
    }
    s.org = cloudTrimmed(object.value(QStringLiteral("org")));
    s.why = cloudTrimmed(object.value(QStringLiteral("why")));
    return s;
}

QString CloudFill::Source::friendly(const QString &creator)
{
    static const QHash<QString, QString> labels{
        {QStringLiteral("tiveris-invite-watch"), QStringLiteral("Tiveris, from an invitation email")},
        {QStringLiteral("tiveris-write"), QStringLiteral("Tiveris")},
        {QStringLiteral("tiveris"), QStringLiteral("Tiveris")},
        {QStringLiteral("rk-daily-brief"), QStringLiteral("Daily Brief")},
        {QStringLiteral("ostrel-events-sweep"), QStringLiteral("Ostrel events sweep")},
        {QStringLiteral("ostrel-tech-network-sync"), QStringLiteral("Ostrel Tech Network sync")},
    };
    // The lookup ignores case, but an unknown creator comes back as written, so a person's name
    // keeps its capitals.
    return labels.value(creator.toLower(), creator);
}

bool CloudFill::Source::isAutomated() const
{
    // Names of automations, found anywhere in the label ("Ostrel events sweep", "rk-daily-brief").
    static const QStringList marks{
        QStringLiteral("tiveris"), QStringLiteral("brief"),  QStringLiteral("sync"),  QStringLiteral("sweep"),
        QStringLiteral("watcher"), QStringLiteral("claude"), QStringLiteral("import")};
    // "ai" and "bot" are too short to look for inside words: they count only as words of their own
    // ("AI assistant", "calendar-bot"), so a person called Aidan or Abbott stays a person.
    static const QRegularExpression words(QStringLiteral("(?<![\\p{L}\\p{N}])(?:ai|bot)(?![\\p{L}\\p{N}])"),
                                          QRegularExpression::UseUnicodePropertiesOption |
                                              QRegularExpression::CaseInsensitiveOption);
    // The marks are lower case, so the label has to be too. `parse` has already stored the
    // friendly label: "rk-daily-brief" arrives as "Daily Brief" and is found by "brief".
    const QString lower = by.toLower();
    if (std::any_of(marks.cbegin(), marks.cend(), [&](const QString &m) { return lower.contains(m); }))
        return true;
    // Only letters and digits count as part of a word, so "calendar_bot" matches, where a plain
    // word boundary would treat the underscore as a word character.
    return words.match(by).hasMatch();
}

std::optional<CloudFill::Row> CloudFill::row(const QJsonObject &o)
{
    const QJsonValue status = o.value(QStringLiteral("status"));
    if (status.isString() && status.toString() == QStringLiteral("cancelled")) return std::nullopt;
    Row r;
    r.allDay = o.value(QStringLiteral("allDay")).toBool(false);
    const auto start = date(o.value(QStringLiteral("start")));
    if (!start) return std::nullopt;
    r.start = *start;
    // A missing or unreadable end becomes one hour after the start, which gives the merge a span
    // to test for overlap.
    r.end = date(o.value(QStringLiteral("end"))).value_or(start->addSecs(3600));
    r.calendarId = o.value(QStringLiteral("calendarId")).toString();
    // `toString` gives an empty text for any other JSON type, so a numeric calendar id drops the
    // row as well.
    if (r.calendarId.isEmpty()) return std::nullopt;
    const QJsonValue id = o.value(QStringLiteral("id"));
    // A row without a text id gets a random one at each parse. Row equality includes the id, so
    // parsing the same object twice gives unequal rows, which `set` takes as a change.
    r.id = id.isString() ? id.toString() : QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    r.title = o.value(QStringLiteral("title")).toString().trimmed();
    r.calendarName = o.value(QStringLiteral("calendarName")).toString();
    const QJsonValue where = o.value(QStringLiteral("where"));
    // `where` wins whenever it is a string, even an empty one; `location` is read only when
    // `where` is absent or of another type.
    const QString place =
        (where.isString() ? where : o.value(QStringLiteral("location"))).toString().trimmed();
    if (!place.isEmpty()) r.location = place;
    r.source = Source::parse(o.value(QStringLiteral("source")));
    r.organizer = cloudTrimmed(o.value(QStringLiteral("organizer")));
    r.notes = cloudTrimmed(o.value(QStringLiteral("notes")));
    const QJsonValue attendees = o.value(QStringLiteral("attendees"));
    if (attendees.isArray()) {
        QStringList names;
        bool allText = true;
        // All or nothing: one entry that is not a string leaves the list empty, so ["a", 5] gives
        // no attendees rather than a partial list.
        for (const QJsonValue &a : attendees.toArray()) {
            if (!a.isString()) {
                allText = false;
                break;
            }
            names.append(a.toString());
        }
        if (allText) r.attendees = names;
    }
    r.meetLink = link(o.value(QStringLiteral("meetLink")));
    r.htmlLink = link(o.value(QStringLiteral("htmlLink")));
    r.reminders = reminders(o.value(QStringLiteral("reminders")));
    r.transparent = o.value(QStringLiteral("transparent")).toBool(false);
    r.isPrivate = o.value(QStringLiteral("private")).toBool(false);
    r.selfResponse = o.value(QStringLiteral("selfResponse")).toString();
    const QJsonValue series = o.value(QStringLiteral("recurringEventId"));
    const QJsonValue recurrence = o.value(QStringLiteral("recurrence"));
    // Either sign is enough: an instance names the series it belongs to, while the series itself
    // carries its recurrence rules.
    r.repeats = (series.isString() && !series.toString().isEmpty()) ||
                (recurrence.isArray() && !recurrence.toArray().isEmpty());
    return r;
}

QList<CloudFill::Row> CloudFill::rows(const QList<QJsonObject> &objects)
{
    QList<Row> out;
    for (const QJsonObject &o : objects) {
        // Unusable objects are skipped and the rest keep the feed's order, which decides the
        // winner in `origin`.
        if (auto r = row(o)) out.append(std::move(*r));
    }
    return out;
}

} // namespace tessel::calendar
