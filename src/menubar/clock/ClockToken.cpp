/*
 * Converts a clock token two ways: to and from the pattern string kept in the defaults, and to the
 * text it shows for a moment in a zone. A plain kind doubles as an index into the pattern table,
 * so the table and the enum must keep the same order. Free text stays outside the table and
 * travels between single quotes, and the calendar glyph has a pattern but no text, which leaves
 * its drawing to the caller.
 */
#include "menubar/clock/ClockToken.h"

#include "platform/LocaleDates.h"

#include <QLocale>

#include <array>

namespace tessel::menubar {

namespace {
// The pattern strings of the plain kinds, in the order of ClockToken::Kind.
constexpr std::array<const char *, 17> clockTokenPatterns = {
    "h",    "hh", "H", "HH",  "mm",   "ss",   "a", "a-lower",          "MMM",
    "MMMM", "M",  "d", "EEE", "EEEE", "yyyy", "w", "icon-calendar-day"};
// An older name of the calendar glyph, read and written back as "icon-calendar-day".
constexpr const char *clockTokenColorGlyph = "icon-calendar-color-fill-day";

// Pads with a zero to two digits: 5 becomes "05", 12 stays "12".
QString clockTokenPadded(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}
} // namespace

ClockToken ClockToken::literal(const QString &text)
{
    ClockToken token(Kind::literal);
    token.m_text = text;
    return token;
}

QString ClockToken::encoded() const
{
    // Must come before the table lookup: `literal` is the last kind and lies one past the table's
    // end. Quotes inside the text need no escaping, since `decode` strips just the outer pair:
    // o'clock is saved as 'o'clock' and comes back whole.
    if (m_kind == Kind::literal) return QLatin1Char('\'') + m_text + QLatin1Char('\'');
    return QString::fromLatin1(clockTokenPatterns[size_t(m_kind)]);
}

std::optional<ClockToken> ClockToken::decode(const QString &pattern)
{
    // The length check keeps a lone quote, which both starts and ends with the same character,
    // from passing as a quoted text; two quotes decode to an empty literal.
    if (pattern.size() >= 2 && pattern.startsWith(QLatin1Char('\'')) && pattern.endsWith(QLatin1Char('\'')))
        return literal(pattern.mid(1, pattern.size() - 2));
    for (size_t i = 0; i < clockTokenPatterns.size(); ++i) {
        if (pattern == QLatin1String(clockTokenPatterns[i])) return ClockToken(Kind(i));
    }
    if (pattern == QLatin1String(clockTokenColorGlyph)) return ClockToken(Kind::calendarGlyph);
    return std::nullopt;
}

std::optional<QString> ClockToken::text(const QDateTime &date, const QTimeZone &zone) const
{
    const QDateTime local = zone.isValid() ? date.toTimeZone(zone) : date;
    const QTime time = local.time();
    const QDate day = local.date();
    const QLocale locale;
    // The 12-hour clock has no zero: hours 0 and 12 both give 12, and 13 gives 1.
    const int hour12 = time.hour() % 12 == 0 ? 12 : time.hour() % 12;
    switch (m_kind) {
    case Kind::hour12:
        return QString::number(hour12);
    case Kind::hour12Padded:
        return clockTokenPadded(hour12);
    case Kind::hour24:
        return QString::number(time.hour());
    case Kind::hour24Padded:
        return clockTokenPadded(time.hour());
    case Kind::minute:
        return clockTokenPadded(time.minute());
    case Kind::second:
        return clockTokenPadded(time.second());
    case Kind::ampmUpper:
        return time.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM");
    case Kind::ampmLower:
        return time.hour() < 12 ? QStringLiteral("am") : QStringLiteral("pm");
    case Kind::monthAbbr:
        return locale.monthName(day.month(), QLocale::ShortFormat);
    case Kind::monthFull:
        return locale.monthName(day.month(), QLocale::LongFormat);
    case Kind::monthNumber:
        return QString::number(day.month());
    case Kind::dayOfMonth:
        return QString::number(day.day());
    case Kind::weekdayAbbr:
        return locale.dayName(day.dayOfWeek(), QLocale::ShortFormat);
    case Kind::weekdayFull:
        return locale.dayName(day.dayOfWeek(), QLocale::LongFormat);
    case Kind::year:
        return QString::number(day.year());
    case Kind::weekNumber:
        return QString::number(LocaleDates::weekOfYear(date, zone, locale));
    case Kind::calendarGlyph:
        return std::nullopt;
    case Kind::literal:
        return m_text;
    }
    // Reached only by a kind value outside the enum; it shows nothing.
    return std::nullopt;
}

} // namespace tessel::menubar
