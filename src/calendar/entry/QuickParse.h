#pragma once

#include "calendar/model/ParsedEvent.h"
#include "calendar/model/WindowKeys.h"
#include "platform/Clock.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <optional>

namespace tessel::calendar {

// The local reader of typed events: one line of English ("Lunch with colleagues friday at 1pm at Cafe
// Luz") becomes a `ParsedEvent` on the device, by eighteen ordered rules. Each rule is one
// case-insensitive pattern over a working copy of the text; what it matches is read (a length, a time,
// a day, a place) and blanked, and what is left becomes the title.
//
// Static members only; a pure function of its arguments and the setting "entry.defaultMinutes". Any
// thread: the patterns and the two word tables are built once, thread-safely, on first use.
// `cal` is the Gregorian calendar in that zone; weekdays run 1 (Sunday) to 7 (Saturday).
class QuickParse
{
public:
    static constexpr const char *defaultMinutesKey = WindowKeys::defaultMinutes;
    static constexpr int fallbackMinutes = 60;
    // A year of minutes: the longest default length honoured.
    static constexpr int longestDefaultMinutes = 527040;
    static constexpr const char *newEventTitle = "New Event";

    // What a bare or am/pm hour means: the hour of day, and whether the half of the day was assumed.
    struct Hour
    {
        int hour = 0;
        bool assumed = false;
        friend bool operator==(const Hour &, const Hour &) = default;
    };

    // Nothing only for a text of fewer than two characters (grapheme clusters) once white space is
    // trimmed from both ends. Every result has the engine `rules` and no notes or link.
    [[nodiscard]] static std::optional<ParsedEvent> parse(const QString &text,
                                                          const QDateTime &now = Clock::now(),
                                                          const QTimeZone &cal = QTimeZone::systemTimeZone());

    // "entry.defaultMinutes" (an integer; a double truncates), 60 when missing, zero or negative; at
    // most a year. Read afresh at each call.
    [[nodiscard]] static int defaultMinutes();

    // An hour as typed with "am", "pm" or no word.
    [[nodiscard]] static Hour meridiem(int hour, const QString &word);

    // The start of the day `month`/`day` (`year` when given, else the first such day on or after the
    // day of `from`, this year or next); nothing for an impossible date.
    [[nodiscard]] static std::optional<QDateTime> date(int month, int day, std::optional<int> year,
                                                       const QDateTime &from, const QTimeZone &cal);

    // The day after `today` with the weekday `weekday` (1 Sunday … 7 Saturday): always after it, a week
    // on for today's own weekday.
    [[nodiscard]] static QDate nextWeekday(const QDate &today, int weekday);

    // The rules' patterns in the order they run, as written (case-insensitive, Unicode-aware).
    [[nodiscard]] static const QStringList &patterns();

    // The two word tables: lower-case words to weekday (1 Sunday … 7 Saturday) and month numbers.
    [[nodiscard]] static const QHash<QString, int> &weekdays();
    [[nodiscard]] static const QHash<QString, int> &months();
};

} // namespace tessel::calendar
