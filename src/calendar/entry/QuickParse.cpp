/*
 * Turns one line of typed English into an event by running regular expressions in a fixed order
 * over one shared working text. The length is read first, then the time, then the day, and the
 * place last. Each accepted match is replaced by a space, so later rules cannot read it twice and
 * the remainder can serve as the title. Once an hour or a day is found, most later rules of that
 * kind are skipped, so the order decides which reading wins. The findings gather in a
 * `QuickReading`, from which `parse` builds an all-day event when there is no hour, or a timed one
 * otherwise.
 */
#include "calendar/entry/QuickParse.h"

#include "calendar/rules/ZonedWallClock.h"
#include "platform/Defaults.h"
#include "platform/TextCut.h"

#include <QRegularExpression>
#include <QStringList>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <array>
#include <functional>

namespace tessel::calendar {

namespace {

// The eighteen rules' patterns, in the order they run.
enum QuickRule {
    // Each value is also the index of its pattern in `quickPatterns`, so the two lists must keep
    // the same order.
    ruleLength,
    ruleRangeMeridiem,
    ruleRangeMinutes,
    ruleNoon,
    ruleHourMeridiem,
    ruleAtHour,
    ruleClock,
    ruleTonight,
    rulePartOfDay,
    ruleToday,
    ruleTomorrow,
    ruleInDays,
    ruleWeekday,
    ruleOnSunSat,
    ruleMonthDay,
    ruleDayMonth,
    ruleNumericDate,
    rulePlace,
    quickRuleCount
};

// The bodies in `parse` read groups by number, so adding or moving a capturing group means
// changing them too. Some rules end in `(?=\W)` rather than `\b`, because "p.m." ends in a dot;
// they need a character after the match. The refusal at the end of the `at` rule leaves "at 12 Oak
// Street" for the place rule instead of reading twelve o'clock. The short "sun" and "sat" count
// only after "on".
const char *const quickPatterns[quickRuleCount] = {
    R"(\bfor\s+(half an hour|an hour|a half hour|(\d+(?:\.\d+)?)\s*(minutes?|mins?|m|hours?|hrs?|h))\b)",
    R"(\b(?:from\s+)?(\d{1,2})(?::(\d{2}))?\s*(am|pm)?\s*(?:-|–|—|to|until)\s*(\d{1,2})(?::(\d{2}))?\s*(am|pm)\b)",
    R"(\b(?:from\s+)?(\d{1,2}):(\d{2})\s*(?:-|–|—|to|until)\s*(\d{1,2}):(\d{2})\b)",
    R"(\b(?:at\s+)?(noon|midday|midnight)\b)",
    R"(\b(?:at\s+)?(\d{1,2})(?:[:.](\d{2}))?\s*(am|pm|a\.m\.|p\.m\.)(?=\W))",
    R"(\bat\s+(\d{1,2})(?::(\d{2}))?(?=\W)(?!\s+\w+\s+(?:street|st|avenue|ave|road|rd|boulevard|blvd|way|lane|ln|drive|dr|place|pl)\b))",
    R"(\b(\d{1,2}):(\d{2})\b)",
    R"(\b(tonight)\b)",
    R"(\b(this\s+)?(morning|afternoon|evening)\b)",
    R"(\b(today)\b)",
    R"(\b(tomorrow|tmrw|tmr)\b)",
    R"(\bin\s+(\d{1,2})\s+(days?|weeks?)\b)",
    R"(\b(?:on\s+)?(next\s+)?(sunday|monday|tuesday|wednesday|thursday|friday|saturday|mon|tues|tue|wed|thurs|thur|thu|fri)\b)",
    R"(\bon\s+(next\s+)?(sun|sat)\b)",
    R"(\b(?:on\s+)?(january|february|march|april|may|june|july|august|september|october|november|december|jan|feb|mar|apr|jun|jul|aug|sept|sep|oct|nov|dec)\.?\s+(\d{1,2})(?:st|nd|rd|th)?(?:,?\s+(20\d{2}))?\b)",
    R"(\b(?:on\s+)?(\d{1,2})(?:st|nd|rd|th)?\s+(?:of\s+)?(january|february|march|april|may|june|july|august|september|october|november|december|jan|feb|mar|apr|jun|jul|aug|sept|sep|oct|nov|dec)\b(?:,?\s+(20\d{2}))?)",
    R"(\b(?:on\s+)?(\d{1,2})/(\d{1,2})(?:/(\d{2,4}))?\b)",
    R"(\s(?:at|@)\s+(.+?)(?=\s+(?:with|about)\b|\s*$))",
};

// Compiled once for the process; matching a shared const expression is thread-safe.
const std::array<QRegularExpression, quickRuleCount> &quickExpressions()
{
    static const std::array<QRegularExpression, quickRuleCount> expressions = [] {
        std::array<QRegularExpression, quickRuleCount> out;
        // The texts are decoded as UTF-8 because the range patterns hold en and em dashes. Unicode
        // properties let `\d` match digits of any script, which is why the number readers below go
        // by digit value.
        for (int i = 0; i < quickRuleCount; ++i)
            out[i] = QRegularExpression(QString::fromUtf8(quickPatterns[i]),
                                        QRegularExpression::CaseInsensitiveOption |
                                            QRegularExpression::UseUnicodePropertiesOption);
        return out;
    }();
    return expressions;
}

const QRegularExpression &quickBlankRuns()
{
    // Blanking a match puts a space beside those already around it, and `quickTitle` collapses the
    // runs. Unicode properties make a no-break space count as well.
    static const QRegularExpression runs(QStringLiteral("\\s+"),
                                         QRegularExpression::UseUnicodePropertiesOption);
    return runs;
}

// The connecting words cut off the end of a title, each once, in this order.
const char *const quickConnectingWords[] = {" on", " at", " from", " for", " this", " next", " by"};

// The value of a run of decimal digits of any script; the patterns cap runs at four digits, so it
// never overflows.
int quickDecimal(QStringView digits)
{
    int value = 0;
    // Goes by whole code points, since some scripts have digits that take two UTF-16 units.
    for (const char32_t c : digits.toUcs4()) {
        const int d = QChar::digitValue(c);
        if (d < 0) break;
        value = std::min(value * 10 + d, 1000000);
    }
    return value;
}

// Keeps "not typed" apart from zero: the minutes of "3pm" are absent, those of "3:00" are 0. It
// relies on `take` handing over an empty string for a group that took no part.
std::optional<int> quickOptionalDecimal(const QString &digits)
{
    if (digits.isEmpty()) return std::nullopt;
    return quickDecimal(digits);
}

// Counts characters as a reader sees them, so a letter with a combining accent is one. Counting
// stops at `atMost`, so a long text costs no more than a short one.
int quickGraphemes(const QString &text, int atMost)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (count < atMost && finder.toNextBoundary() != -1)
        ++count;
    return count;
}

// The length's number: its first six characters, digits of any script read by their value.
double quickLengthNumber(const QString &text)
{
    QByteArray ascii;
    int characters = 0;
    for (const char32_t c : QStringView(text).toUcs4()) {
        // The pattern sets no limit on this digit run, so the cut bounds it: 1234567 reads as
        // 123456, which `parse` then caps.
        if (characters++ == 6) break;
        const int d = QChar::digitValue(c);
        // Anything but a digit or a point becomes '?', which makes the conversion fail and the
        // result fall back to 1.
        ascii.append(d >= 0 ? char('0' + d) : char(c == U'.' ? '.' : '?'));
    }
    bool ok = false;
    const double value = ascii.toDouble(&ok);
    return ok ? value : 1.0;
}

// Covers the punctuation left hanging when a neighbouring piece is blanked: "Lunch, friday" leaves
// "Lunch," and the comma goes.
bool quickIsTitleTrim(QChar c)
{
    return c.isSpace() || c == QLatin1Char(',') || c == QLatin1Char(';') || c == QLatin1Char(':') ||
           c == QLatin1Char('-') || c == QChar(0x2013);
}

// Narrower than the title's set: a dash or a colon at either end of a place is kept.
bool quickIsPlaceTrim(QChar c)
{
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space || c == QLatin1Char(',') ||
           c == QLatin1Char(';');
}

QString quickTrim(const QString &text, bool (*trimmed)(QChar))
{
    qsizetype a = 0, b = text.size();
    while (a < b && trimmed(text[a]))
        ++a;
    // Stopping at `a` makes a text of nothing but trimmed characters come out empty.
    while (b > a && trimmed(text[b - 1]))
        --b;
    return text.mid(a, b - a);
}

// Sunday 1 … Saturday 7.
int quickWeekday(const QDate &day)
{
    // Qt counts Monday 1 to Sunday 7, so Sunday gives 7 % 7 + 1 = 1 and Monday 1 % 7 + 1 = 2.
    return day.dayOfWeek() % 7 + 1;
}

// The wall time `hour`:`minute` on `day` in `zone`; hours and minutes past their range carry into the
// next hour or day. Read as a calendar file reads it: a wall time the clocks show twice is its first
// pass, one that a spring-forward gap skips moves forward by the gap.
std::optional<QDateTime> quickWallTime(const QDate &day, int hour, int minute, const QTimeZone &zone)
{
    if (!day.isValid()) return std::nullopt;
    // Both parts must be non-negative, as the division and remainders below assume. Hour 24 with
    // minute 30 makes 1470 minutes, which is 00:30 on the next day; 16 with 75 makes 17:15.
    const qint64 total = qint64(hour) * 60 + minute;
    const QDate date = day.addDays(total / 1440);
    if (!date.isValid()) return std::nullopt;
    const QDateTime wall =
        ZonedWallClock::instant(date, QTime(int(total % 1440) / 60, int(total % 60)), zone);
    if (!wall.isValid()) return std::nullopt;
    return wall;
}

// Asks Qt for the first moment of the day instead of building 00:00, since in some zones a clock
// change skips midnight.
QDateTime quickDayStart(const QDate &day, const QTimeZone &zone)
{
    return day.startOfDay(zone);
}

// Without a year, this year and the next are tried: from 10 June 2025, 3 March gives 2026. 29
// February gives nothing then, as neither year has one. A typed year is taken as it stands, even
// when the day is past.
std::optional<QDate> quickMonthDay(int month, int day, std::optional<int> year, const QDate &from)
{
    if (month < 1 || month > 12 || day < 1 || day > 31) return std::nullopt;
    const std::vector<int> years =
        year ? std::vector<int>{*year} : std::vector<int>{from.year(), from.year() + 1};
    for (const int y : years) {
        const QDate candidate(y, month, day);
        if (!candidate.isValid() || candidate.day() != day) continue;
        if (year || candidate >= from) return candidate;
    }
    return std::nullopt;
}

// The state of one parse: the working text and what the rules found so far.
struct QuickReading
{
    // Padded with a space at each end by `parse`; the rules shrink it as they read.
    QString working;
    QDate today;
    // Unset until a rule names a day; `parse` then falls back to `today` and marks the date as
    // assumed.
    std::optional<QDate> day;
    // From 0 to 23, or 24 for midnight at the end of the day.
    std::optional<int> hour;
    std::optional<int> minute;
    std::optional<int> endHour;
    std::optional<int> endMinute;
    // In minutes, from 1 to 1440 when set.
    std::optional<int> duration;
    bool timeAssumed = false;
    QString place;
    // Set by a body to leave its match in the text; `take` clears it again so that it affects one
    // rule only.
    bool keep = false;

    // Runs one rule: on a match, hands its groups (whole match first, empty for a group that took no
    // part) to `body`, then blanks the match unless the body asked to keep it.
    void take(QuickRule rule, const std::function<void(const QStringList &)> &body)
    {
        const QRegularExpression &expression = quickExpressions()[rule];
        // A pattern that does not compile is skipped, and the other rules still run.
        if (!expression.isValid()) return;
        const QRegularExpressionMatch match = expression.match(working);
        if (!match.hasMatch()) return;
        QStringList groups;
        for (int i = 0; i <= expression.captureCount(); ++i)
            groups.append(match.captured(i));
        // The body must not change `working`, because the replacement below uses the positions of
        // this match. Only the first match is read, so a second "tomorrow" stays in the title.
        body(groups);
        if (keep) {
            keep = false;
            return;
        }
        // A space rather than nothing keeps the words on either side apart and preserves the
        // boundaries later patterns look for.
        working.replace(match.capturedStart(0), match.capturedLength(0), QStringLiteral(" "));
    }

    // "Next" adds a week to the coming weekday: on a Wednesday, "friday" is 2 days ahead and "next
    // friday" 9.
    void onWeekday(int weekday, bool next)
    {
        day = QuickParse::nextWeekday(today, weekday).addDays(next ? 7 : 0);
    }

    // An impossible date such as "31 april" stays in the text and leaves `day` unset, so later day
    // rules can still try and the words end up in the title.
    void onDate(int month, int dayOfMonth, std::optional<int> year)
    {
        const std::optional<QDate> found = quickMonthDay(month, dayOfMonth, year, today);
        if (found)
            day = found;
        else
            keep = true;
    }
};

QString quickTitle(QString text)
{
    text.replace(quickBlankRuns(), QStringLiteral(" "));
    text = quickTrim(text, quickIsTitleTrim);
    // One pass in list order: "Lunch at on" loses " on" and then " at", while "Lunch on at" loses
    // only " at". Each word carries its leading space, so a title that is just "on" survives.
    for (const char *word : quickConnectingWords) {
        const QString connecting = QString::fromLatin1(word);
        if (text.size() >= connecting.size() && text.right(connecting.size()).toLower() == connecting) {
            text.chop(connecting.size());
            text = TextCut::trimSpaces(text);
        }
    }
    // Reached when the rules and the trimming used up the whole text, as with a bare "tomorrow at
    // 5pm".
    if (text.isEmpty()) return QString::fromLatin1(QuickParse::newEventTitle);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    // Capitalises the whole first grapheme, so a letter and its combining accent are not split.
    const qsizetype first = std::max<qsizetype>(finder.toNextBoundary(), 1);
    return text.left(first).toUpper() + text.mid(first);
}

} // namespace

const QStringList &QuickParse::patterns()
{
    static const QStringList texts = [] {
        QStringList out;
        for (const char *pattern : quickPatterns)
            out.append(QString::fromUtf8(pattern));
        return out;
    }();
    return texts;
}

// Must hold each word that `ruleWeekday` can match: a missing one would read as 0, which is no
// weekday.
const QHash<QString, int> &QuickParse::weekdays()
{
    static const QHash<QString, int> table{
        {QStringLiteral("sunday"), 1},    {QStringLiteral("monday"), 2},   {QStringLiteral("tuesday"), 3},
        {QStringLiteral("wednesday"), 4}, {QStringLiteral("thursday"), 5}, {QStringLiteral("friday"), 6},
        {QStringLiteral("saturday"), 7},  {QStringLiteral("sun"), 1},      {QStringLiteral("mon"), 2},
        {QStringLiteral("tue"), 3},       {QStringLiteral("tues"), 3},     {QStringLiteral("wed"), 4},
        {QStringLiteral("thu"), 5},       {QStringLiteral("thur"), 5},     {QStringLiteral("thurs"), 5},
        {QStringLiteral("fri"), 6},       {QStringLiteral("sat"), 7},
    };
    return table;
}

// Must cover the words of both month patterns; a missing one would read as 0, which
// `quickMonthDay` rejects as a month.
const QHash<QString, int> &QuickParse::months()
{
    static const QHash<QString, int> table{
        {QStringLiteral("january"), 1},  {QStringLiteral("february"), 2},  {QStringLiteral("march"), 3},
        {QStringLiteral("april"), 4},    {QStringLiteral("may"), 5},       {QStringLiteral("june"), 6},
        {QStringLiteral("july"), 7},     {QStringLiteral("august"), 8},    {QStringLiteral("september"), 9},
        {QStringLiteral("october"), 10}, {QStringLiteral("november"), 11}, {QStringLiteral("december"), 12},
        {QStringLiteral("jan"), 1},      {QStringLiteral("feb"), 2},       {QStringLiteral("mar"), 3},
        {QStringLiteral("apr"), 4},      {QStringLiteral("jun"), 6},       {QStringLiteral("jul"), 7},
        {QStringLiteral("aug"), 8},      {QStringLiteral("sep"), 9},       {QStringLiteral("sept"), 9},
        {QStringLiteral("oct"), 10},     {QStringLiteral("nov"), 11},      {QStringLiteral("dec"), 12},
    };
    return table;
}

int QuickParse::defaultMinutes()
{
    const QVariant stored = Defaults::standard().value(QString::fromLatin1(defaultMinutesKey));
    qint64 minutes = 0;
    // Only a 64-bit integer or a double is read; another type, such as a string, leaves 0 and so
    // gives the fallback.
    if (stored.typeId() == QMetaType::LongLong)
        minutes = stored.toLongLong();
    else if (stored.typeId() == QMetaType::Double) {
        // The range is checked before the cast, because converting a double too large for the
        // integer type is undefined. 45.9 gives 45, while 0.5 counts as missing and gives 60.
        const double value = stored.toDouble();
        // Truncated toward zero; beyond the cap (or not a number) reads as the cap or as missing.
        if (value >= 1)
            minutes = value >= double(longestDefaultMinutes) ? longestDefaultMinutes : qint64(value);
    }
    if (minutes <= 0) return fallbackMinutes;
    return int(std::min<qint64>(minutes, longestDefaultMinutes));
}

// `word` must be lower case and without dots, since anything but "am" or "pm" is treated as no
// word.
QuickParse::Hour QuickParse::meridiem(int hour, const QString &word)
{
    const int clamped = std::clamp(hour, 0, 23);
    // Twelve is the odd one out: 12 am is hour 0 and 12 pm is hour 12, while 3 pm is 3 + 12 = 15.
    if (word == QLatin1String("am")) return {hour == 12 ? 0 : clamped, false};
    if (word == QLatin1String("pm")) return {hour == 12 ? 12 : std::clamp(hour, 0, 11) + 12, false};
    // Outside 1 to 12 the hour can only be 24-hour time, so nothing is assumed; 17 stays 17 and 25
    // becomes 23.
    if (hour < 1 || hour > 12) return {clamped, false};
    if (hour == 12) return {12, true};
    // Bare hours 1 to 7 are taken as afternoon or evening and 8 to 11 as morning: 5 gives 17, 9
    // stays 9.
    if (hour <= 7) return {clamped + 12, true};
    return {clamped, true};
}

std::optional<QDateTime> QuickParse::date(int month, int day, std::optional<int> year, const QDateTime &from,
                                          const QTimeZone &cal)
{
    // The day of `from` is taken in `cal`, since one instant can fall on different dates in
    // different zones.
    const std::optional<QDate> found = quickMonthDay(month, day, year, from.toTimeZone(cal).date());
    if (!found) return std::nullopt;
    return quickDayStart(*found, cal);
}

QDate QuickParse::nextWeekday(const QDate &today, int weekday)
{
    QDate day = today;
    // Seven steps reach any real weekday; the bound ends the loop for a number outside 1 to 7,
    // which yields the day eight days on.
    for (int step = 0; step < 8; ++step) {
        day = day.addDays(1);
        if (quickWeekday(day) == weekday) break;
    }
    return day;
}

std::optional<ParsedEvent> QuickParse::parse(const QString &text, const QDateTime &now, const QTimeZone &cal)
{
    const QString trimmed = text.trimmed();
    if (quickGraphemes(trimmed, 2) < 2) return std::nullopt;

    QuickReading r;
    // The padding lets patterns that need a character before or after the match work at the ends
    // of the text, as for "1pm" as the last word.
    r.working = QLatin1Char(' ') + trimmed + QLatin1Char(' ');
    r.today = now.toTimeZone(cal).date();
    const auto lower = [](const QString &s) { return s.toLower(); };

    r.take(ruleLength, [&](const QStringList &g) {
        const QString phrase = lower(g[1]);
        if (phrase == QLatin1String("half an hour") || phrase == QLatin1String("a half hour")) {
            r.duration = 30;
            return;
        }
        if (phrase == QLatin1String("an hour")) {
            r.duration = 60;
            return;
        }
        // "1.5 hours" gives 1.5 * 60 = 90. A length under one minute is blanked but not stored, so
        // the default applies; one over a day is cut to 1440 minutes.
        double value = std::min(quickLengthNumber(g[2]), 10000.0);
        if (lower(g[3]).startsWith(QLatin1Char('h'))) value *= 60;
        if (value >= 1) r.duration = int(std::min(value, 1440.0));
    });
    r.take(ruleRangeMeridiem, [&](const QStringList &g) {
        const int end = meridiem(quickDecimal(g[4]), lower(g[6])).hour;
        const int typed = quickDecimal(g[1]);
        // A start without its own word borrows the end's, so "1-3pm" is 13 to 15. If that puts it
        // after the end, it is reread as morning: "11-1pm" first gives 23 to 13, then 11 to 13.
        int start = meridiem(typed, g[3].isEmpty() ? lower(g[6]) : lower(g[3])).hour;
        if (g[3].isEmpty() && end < start) start = meridiem(typed, QStringLiteral("am")).hour;
        r.hour = start;
        r.minute = quickOptionalDecimal(g[2]);
        r.endHour = end;
        r.endMinute = quickOptionalDecimal(g[5]);
    });
    if (!r.hour)
        r.take(ruleRangeMinutes, [&](const QStringList &g) {
            const int start = meridiem(quickDecimal(g[1]), QString()).hour;
            int end = meridiem(quickDecimal(g[3]), QString()).hour;
            // Moves an end that reads as earlier into the second half of the day: "10:00-9:30"
            // gives hours 10 and 9, and the end becomes 21:30.
            if (end < start && end < 13) end += 12;
            r.hour = start;
            r.minute = quickDecimal(g[2]);
            r.endHour = end;
            r.endMinute = quickDecimal(g[4]);
        });
    if (!r.hour)
        r.take(ruleNoon, [&](const QStringList &g) {
            // Midnight closes the named day: "friday midnight" is stored as 24 and becomes
            // Saturday 00:00 below.
            r.hour = lower(g[1]) == QLatin1String("midnight") ? 24 : 12;
            r.minute.reset();
        });
    if (!r.hour)
        r.take(ruleHourMeridiem, [&](const QStringList &g) {
            // The dots go because `meridiem` knows "pm" but not "p.m.".
            r.hour = meridiem(quickDecimal(g[1]), lower(g[3]).remove(QLatin1Char('.'))).hour;
            r.minute = quickOptionalDecimal(g[2]);
        });
    // Shared by two rules, whose patterns must both keep the hour in group 1 and the minutes in
    // group 2. "At 5" gives 17 and is marked as assumed; "17:30" is not.
    const auto bareHour = [&](const QStringList &g) {
        const Hour read = meridiem(quickDecimal(g[1]), QString());
        r.hour = read.hour;
        r.timeAssumed = read.assumed;
        r.minute = quickOptionalDecimal(g[2]);
    };
    if (!r.hour) r.take(ruleAtHour, bareHour);
    if (!r.hour) r.take(ruleClock, bareHour);
    if (!r.hour)
        r.take(ruleTonight, [&](const QStringList &) {
            // Sets the day along with the hour, so the rules for other days are skipped.
            r.day = r.today;
            r.hour = 19;
            r.minute.reset();
            r.timeAssumed = true;
        });
    if (!r.hour)
        r.take(rulePartOfDay, [&](const QStringList &g) {
            const QString part = lower(g[2]);
            r.hour = part == QLatin1String("morning") ? 9 : part == QLatin1String("afternoon") ? 14 : 18;
            r.minute.reset();
            r.timeAssumed = true;
        });
    // Runs even when a day is already set, so that "today" is still blanked.
    r.take(ruleToday, [&](const QStringList &) { r.day = r.today; });
    if (!r.day) r.take(ruleTomorrow, [&](const QStringList &) { r.day = r.today.addDays(1); });
    if (!r.day)
        r.take(ruleInDays, [&](const QStringList &g) {
            const int count = quickDecimal(g[1]) * (lower(g[2]).startsWith(QLatin1Char('w')) ? 7 : 1);
            r.day = r.today.addDays(count);
        });
    if (!r.day)
        r.take(ruleWeekday,
               [&](const QStringList &g) { r.onWeekday(weekdays().value(lower(g[2])), !g[1].isEmpty()); });
    if (!r.day)
        r.take(ruleOnSunSat, [&](const QStringList &g) {
            r.onWeekday(lower(g[2]) == QLatin1String("sun") ? 1 : 7, !g[1].isEmpty());
        });
    if (!r.day)
        r.take(ruleMonthDay, [&](const QStringList &g) {
            r.onDate(months().value(lower(g[1])), quickDecimal(g[2]), quickOptionalDecimal(g[3]));
        });
    if (!r.day)
        r.take(ruleDayMonth, [&](const QStringList &g) {
            r.onDate(months().value(lower(g[2])), quickDecimal(g[1]), quickOptionalDecimal(g[3]));
        });
    if (!r.day)
        r.take(ruleNumericDate, [&](const QStringList &g) {
            std::optional<int> year = quickOptionalDecimal(g[3]);
            // The month comes first and a year up to 99 belongs to this century: "3/4/26" is 4
            // March 2026.
            if (year && *year <= 99) *year += 2000;
            r.onDate(quickDecimal(g[1]), quickDecimal(g[2]), year);
        });
    // Runs last because times also follow "at": in "at 1pm at Cafe Luz" only the second "at" is
    // left by now.
    r.take(rulePlace, [&](const QStringList &g) { r.place = quickTrim(g[1], quickIsPlaceTrim); });

    ParsedEvent event;
    event.title = quickTitle(r.working);
    event.place = r.place;
    event.engine = ParsedEvent::Engine::rules;
    event.dateAssumed = !r.day;
    QDate base = r.day.value_or(r.today);
    const QDateTime baseStart = quickDayStart(base, cal);
    if (!r.hour) {
        event.allDay = true;
        event.start = baseStart;
        // The end is the start of the next day rather than 24 hours on, so a day with a clock
        // change keeps its true length.
        const QDateTime next = quickDayStart(base.addDays(1), cal);
        event.end = next.isValid() ? next : baseStart;
        return event;
    }
    int hour = *r.hour;
    // The base day moves before the end is worked out, since the end is built from it too.
    if (hour == 24) {
        base = base.addDays(1);
        hour = 0;
    }
    // Start minutes stop at 59, so "at 5:75" is 17:59.
    const int minute = std::min(r.minute.value_or(0), 59);
    event.start = quickWallTime(base, hour, minute, cal).value_or(quickDayStart(base, cal));
    const int length = r.duration ? *r.duration : defaultMinutes();
    // Adds elapsed time, so an hour stays an hour across a clock change.
    event.end = event.start.addSecs(qint64(length) * 60);
    // A typed end takes precedence over a typed or default length.
    if (r.endHour) {
        std::optional<QDateTime> end = quickWallTime(base, *r.endHour, r.endMinute.value_or(0), cal);
        // An end at or before the start belongs to the next day: "10pm-2am" ends at 02:00 the day
        // after.
        if (end && *end <= event.start)
            end = quickWallTime(base.addDays(1), *r.endHour, r.endMinute.value_or(0), cal);
        // A day whose wall clock jumps past the end (a gap at midnight) keeps the plain length instead.
        if (end && *end > event.start) event.end = *end;
    }
    event.allDay = false;
    event.timeAssumed = r.timeAssumed;
    return event;
}

} // namespace tessel::calendar
