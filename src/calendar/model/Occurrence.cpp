/*
 * Holds the rules by which occurrences are timed, compared, hashed and ordered. Instants become
 * seconds from the start of 2001, and sorting works on those. Texts pass through canonicalText(),
 * so two spellings of the same accented letter count as one; equality, hashing and ordinal
 * comparison all rest on it and must stay in agreement. The attendance layers get their stored and
 * displayed texts here too.
 */
#include "calendar/model/Occurrence.h"

#include <algorithm>
#include <cmath>

namespace tessel::calendar {

namespace {
constexpr qint64 referenceDateMsecs = 978307200000LL; // 2001-01-01T00:00:00Z
}

double dateT(const QDateTime &date)
{
    // The subtraction is done in whole milliseconds before the change to double, which keeps
    // fractions of a second: 1500 ms after the reference gives 1.5, and earlier instants come out
    // negative.
    return double(date.toMSecsSinceEpoch() - referenceDateMsecs) / 1000.0;
}

qint64 wholeT(const QDateTime &date)
{
    // Truncation differs from rounding down before 2001: 1.9 gives 1, but -1.9 gives -1, not -2.
    return qint64(std::trunc(dateT(date)));
}

QDateTime dateFromT(double t)
{
    // Rounding absorbs the small error of a double: a product just under 1500 still gives 1500 ms,
    // where a plain cast would give 1499.
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(t * 1000.0)) + referenceDateMsecs,
                                          QTimeZone::utc());
}

QString text(AttendanceLayer layer)
{
    // There is no default case, so compilers can warn when a new layer has no text here; the
    // return at the end serves only values outside the enum.
    switch (layer) {
    case AttendanceLayer::going:
        return QStringLiteral("going");
    case AttendanceLayer::online:
        return QStringLiteral("online");
    case AttendanceLayer::maybe:
        return QStringLiteral("maybe");
    case AttendanceLayer::others:
        return QStringLiteral("others");
    case AttendanceLayer::todo:
        return QStringLiteral("todo");
    case AttendanceLayer::dates:
        return QStringLiteral("dates");
    case AttendanceLayer::no:
        return QStringLiteral("no");
    }
    return {};
}

// Reverses text() by trying each layer, so the two cannot drift apart. The match is
// case-sensitive: "Going" gives none. A layer missing from allAttendanceLayers() could not be read
// back.
std::optional<AttendanceLayer> attendanceLayerFromText(const QString &raw)
{
    for (AttendanceLayer layer : allAttendanceLayers()) {
        if (text(layer) == raw) return layer;
    }
    return std::nullopt;
}

QString words(AttendanceLayer layer)
{
    switch (layer) {
    case AttendanceLayer::going:
        return QStringLiteral("In person");
    case AttendanceLayer::online:
        return QStringLiteral("Online");
    case AttendanceLayer::maybe:
        return QStringLiteral("Maybe");
    case AttendanceLayer::others:
        return QStringLiteral("Others' plans");
    case AttendanceLayer::todo:
        return QStringLiteral("To-dos");
    case AttendanceLayer::dates:
        return QStringLiteral("Dates");
    case AttendanceLayer::no:
        return QStringLiteral("Not going");
    }
    return {};
}

QList<AttendanceLayer> allAttendanceLayers()
{
    return {AttendanceLayer::going, AttendanceLayer::online, AttendanceLayer::maybe, AttendanceLayer::others,
            AttendanceLayer::todo,  AttendanceLayer::dates,  AttendanceLayer::no};
}

QString canonicalText(const QString &text)
{
    // Most texts are already composed; normalizing only when needed keeps the hot path cheap.
    const bool plain = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x300; });
    // Combining marks start at U+0300, so a text wholly below it is already in NFC: U+00E9 returns
    // as it is, while "e" followed by U+0301 is composed into it.
    if (plain) return text;
    return text.normalized(QString::NormalizationForm_C);
}

bool canonicalEqual(const QString &a, const QString &b)
{
    return a == b || canonicalText(a) == canonicalText(b);
}

int ordinalCompare(const QString &a, const QString &b)
{
    // Whole code points are compared because UTF-16 units order differently: U+1F600 begins with
    // the surrogate 0xD83D and would come before U+FF01.
    const QList<uint> ua = canonicalText(a).toUcs4();
    const QList<uint> ub = canonicalText(b).toUcs4();
    const auto n = std::min(ua.size(), ub.size());
    for (qsizetype i = 0; i < n; ++i) {
        if (ua[i] != ub[i]) return ua[i] < ub[i] ? -1 : 1;
    }
    // When one text begins the other, the shorter comes first: "ab" before "abc".
    return ua.size() == ub.size() ? 0 : (ua.size() < ub.size() ? -1 : 1);
}

bool Occurrence::isRunning(const QDateTime &date) const
{
    if (isAllDay) return false;
    // The end is exclusive, so where one occurrence ends as the next starts, the first is no
    // longer running at that instant.
    return start <= date && date < end;
}

static bool occurrenceOptionalEqual(const std::optional<QString> &a, const std::optional<QString> &b)
{
    if (a.has_value() != b.has_value()) return false;
    // Presence agrees by now, so an absent a means both are absent. An absent text and an empty
    // one stay different.
    return !a || canonicalEqual(*a, *b);
}

bool operator==(const Occurrence &a, const Occurrence &b)
{
    // The sizes must match before the loop, which indexes b by a's positions; the order of people
    // counts.
    if (a.people.size() != b.people.size()) return false;
    for (qsizetype i = 0; i < a.people.size(); ++i) {
        if (!canonicalEqual(a.people[i], b.people[i])) return false;
    }
    return canonicalEqual(a.id, b.id) && canonicalEqual(a.eventID, b.eventID) &&
           canonicalEqual(a.title, b.title) && a.start == b.start && a.end == b.end &&
           a.isAllDay == b.isAllDay && canonicalEqual(a.calendarID, b.calendarID) &&
           canonicalEqual(a.calendarTitle, b.calendarTitle) && a.colorHex == b.colorHex &&
           occurrenceOptionalEqual(a.location, b.location) && a.hasAttendees == b.hasAttendees &&
           a.guests == b.guests && a.declined == b.declined && a.tentative == b.tentative &&
           a.canceled == b.canceled && occurrenceOptionalEqual(a.timeZoneID, b.timeZoneID) &&
           canonicalEqual(a.haystack, b.haystack) && a.pending == b.pending && a.layer == b.layer &&
           canonicalEqual(a.layerWhy, b.layerWhy) && a.layerSure == b.layerSure &&
           a.unshownStarts == b.unshownStarts;
}

// Must follow operator==: equal occurrences have to hash alike. Texts therefore go in by canonical
// form and dates as instants, whatever their time zone; hashing the raw text would part two
// occurrences that compare equal.
size_t qHash(const Occurrence &o, size_t seed)
{
    QtPrivate::QHashCombine combine;
    const auto text = [&](const QString &s) { seed = combine(seed, canonicalText(s)); };
    const auto optionalText = [&](const std::optional<QString> &s) {
        seed = combine(seed, s.has_value());
        if (s) text(*s);
    };
    text(o.id);
    text(o.eventID);
    text(o.title);
    seed = combine(seed, o.start.toMSecsSinceEpoch());
    seed = combine(seed, o.end.toMSecsSinceEpoch());
    seed = combine(seed, o.isAllDay);
    text(o.calendarID);
    text(o.calendarTitle);
    seed = combine(seed, o.colorHex);
    optionalText(o.location);
    seed = combine(seed, o.hasAttendees);
    seed = combine(seed, o.guests);
    // The count goes in ahead of the names, so lists of different lengths feed the hash
    // differently.
    seed = combine(seed, o.people.size());
    for (const QString &p : o.people)
        text(p);
    seed = combine(seed, o.declined);
    seed = combine(seed, o.tentative);
    seed = combine(seed, o.canceled);
    optionalText(o.timeZoneID);
    text(o.haystack);
    seed = combine(seed, o.pending);
    seed = combine(seed, int(o.layer));
    text(o.layerWhy);
    seed = combine(seed, o.layerSure);
    return seed;
}

void sortInOccurrenceOrder(QList<Occurrence> &occurrences)
{
    std::stable_sort(occurrences.begin(), occurrences.end(), [](const Occurrence &a, const Occurrence &b) {
        const double sa = dateT(a.start), sb = dateT(b.start);
        if (sa != sb) return sa < sb;
        // Starts are equal here, so the later end is the longer one: 9:00 to 11:00 comes before
        // 9:00 to 10:00.
        return dateT(a.end) > dateT(b.end);
    });
}

} // namespace tessel::calendar
