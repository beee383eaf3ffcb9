/*
 * Turns dates, times and lengths of time into short display text. Locale patterns from QLocale are
 * cut into fields and literals by formatSplitPattern; twelveHour looks in those pieces for a
 * day-period field, and formatLongDateFields rebuilds a pattern from the wanted ones. clock asks
 * twelveHour for its layout, and span joins two clock texts. The state kept between calls is
 * twelveHour's per-thread answer.
 */
#include "calendar/look/Format.h"

#include <QLocale>

#include <cmath>
#include <limits>
#include <optional>

namespace tessel::calendar {

namespace {

// One piece of a locale date pattern: a field ("MMMM") or the literal text between fields.
struct FormatPatternPiece
{
    QString text;
    QChar field; // null for a literal
};

// Scans left to right, gathering literal text until a letter starts a field; a run of one letter
// is one field. Quoted and unquoted literal text side by side merge into one piece, so "d 'de'
// MMMM" gives "d", " de " and "MMMM".
QList<FormatPatternPiece> formatSplitPattern(const QString &pattern)
{
    QList<FormatPatternPiece> pieces;
    QString literal;
    const auto flushLiteral = [&] {
        if (!literal.isEmpty()) pieces.append({literal, QChar()});
        literal.clear();
    };
    for (qsizetype i = 0; i < pattern.size();) {
        const QChar c = pattern.at(i);
        if (c == QLatin1Char('\'')) {
            // Quoted literal text; '' stands for one quote.
            qsizetype j = i + 1;
            QString quoted;
            while (j < pattern.size()) {
                if (pattern.at(j) == QLatin1Char('\'')) {
                    if (j + 1 < pattern.size() && pattern.at(j + 1) == QLatin1Char('\'')) {
                        quoted += QLatin1Char('\'');
                        j += 2;
                        continue;
                    }
                    break;
                }
                quoted += pattern.at(j++);
            }
            // An empty pair of quotes stands for one quote mark. The test that j is still inside
            // the pattern tells it from a lone opening quote at the very end, which adds nothing.
            literal += (j == i + 1 && j < pattern.size()) ? QStringLiteral("'") : quoted;
            i = j + 1;
        } else if (c.isLetter()) {
            flushLiteral();
            qsizetype j = i;
            while (j < pattern.size() && pattern.at(j) == c)
                ++j;
            pieces.append({pattern.mid(i, j - i), c});
            i = j;
        } else {
            literal += c;
            ++i;
        }
    }
    flushLiteral();
    return pieces;
}

// Without the quotes, letters in a literal such as " de " would be read as fields when the rebuilt
// pattern is formatted.
QString formatQuote(const QString &literal)
{
    QString escaped = literal;
    escaped.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + escaped + QLatin1Char('\'');
}

// Which date fields a pattern piece shows: 'E' weekday name, 'd' day number, 'M' month, 'y' year.
QChar formatFieldKind(const FormatPatternPiece &piece)
{
    // Qt writes weekday names with the same letter as day numbers: "dddd" maps to 'E', while "d"
    // and "dd" stay 'd'.
    if (piece.field == QLatin1Char('d')) return piece.text.size() >= 3 ? QLatin1Char('E') : QLatin1Char('d');
    return piece.field;
}

// The locale's long date pattern with only the fields whose kinds are in `keep`, joined by the
// literal that stands before each kept field in the original pattern.
QString formatLongDateFields(const QDate &date, const QString &keep)
{
    const QLocale locale;
    const QList<FormatPatternPiece> pieces = formatSplitPattern(locale.dateFormat(QLocale::LongFormat));
    QString pattern;
    bool anyKept = false;
    QString pendingLiteral;
    for (const FormatPatternPiece &piece : pieces) {
        if (piece.field.isNull()) {
            pendingLiteral = piece.text;
            continue;
        }
        if (!keep.contains(formatFieldKind(piece))) {
            continue;
        }
        // The first kept field drops the literal before it, and a literal after the last kept
        // field is not added. "dddd, MMMM d, yyyy" with "Md" gives "MMMM' 'd".
        if (anyKept && !pendingLiteral.isEmpty()) pattern += formatQuote(pendingLiteral);
        pattern += piece.text;
        pendingLiteral.clear();
        anyKept = true;
    }
    return locale.toString(date, pattern);
}

} // namespace

namespace Format {

bool twelveHour()
{
    // Read once per locale: a list of rows asks for hundreds of clocks, three questions each.
    thread_local std::optional<QLocale> known;
    thread_local bool twelve = false;
    const QLocale locale;
    if (known && *known == locale) return twelve;
    twelve = false;
    for (const FormatPatternPiece &piece : formatSplitPattern(locale.timeFormat(QLocale::ShortFormat))) {
        if (piece.field == QLatin1Char('a') || piece.field == QLatin1Char('A')) twelve = true;
    }
    known = locale;
    return twelve;
}

QString clock(const QDateTime &date, const QTimeZone &zone)
{
    const QTime time = date.toTimeZone(zone).time();
    const int hour = time.hour();
    const int minute = time.minute();
    if (twelveHour()) {
        // Hours 0 and 12 both show as 12: 00:30 is "12:30 AM" and 13:05 is "1:05 PM".
        const int shown = hour % 12 == 0 ? 12 : hour % 12;
        const QString suffix = hour < 12 ? QStringLiteral(" AM") : QStringLiteral(" PM");
        if (minute != 0)
            return QStringLiteral("%1:%2%3").arg(shown).arg(minute, 2, 10, QLatin1Char('0')).arg(suffix);
        return QString::number(shown) + suffix;
    }
    return QStringLiteral("%1:%2").arg(hour, 2, 10, QLatin1Char('0')).arg(minute, 2, 10, QLatin1Char('0'));
}

QString span(const QDateTime &start, const QDateTime &end, const QTimeZone &zone)
{
    QString a = clock(start, zone);
    const QString b = clock(end, zone);
    // The end is exclusive, so a second comes off before the dates are compared: 22:00 to 00:00
    // stays on one day, 22:00 to 00:01 crosses. The secsTo test keeps empty, reversed and
    // one-second spans out.
    const bool crossesMidnight =
        start.secsTo(end) > 1 && start.toTimeZone(zone).date() != end.addSecs(-1).toTimeZone(zone).date();
    if (crossesMidnight) {
        const QString day = QLocale().toString(end.toTimeZone(zone).date(), QStringLiteral("ddd"));
        return a + QStringLiteral(" to ") + day + QLatin1Char(' ') + b;
    }
    // A shared " AM" or " PM" is three characters and is shown once: "9 AM" and "10:30 AM" become
    // "9 to 10:30 AM".
    if (twelveHour() && a.size() >= 3 && b.size() >= 3 && a.right(3) == b.right(3)) a.chop(3);
    return a + QStringLiteral(" to ") + b;
}

QString duration(double seconds)
{
    if (!std::isfinite(seconds)) return QStringLiteral("0 min");
    // Keep the minute count well inside 64 bits.
    constexpr double limit = double(std::numeric_limits<qint64>::max() / 2);
    // Halves round away from zero, so 90 seconds read "2 min". Negative lengths do not reach the
    // hour branch: -7200 reads "-120 min".
    const double rounded = std::round(seconds / 60.0);
    const qint64 minutes = qint64(qBound(-limit, rounded, limit));
    if (minutes > 59) {
        const qint64 hours = minutes / 60;
        const qint64 rest = minutes % 60;
        if (rest == 0) return QString::number(hours) + QStringLiteral(" hr");
        return QString::number(hours) + QStringLiteral(" hr ") + QString::number(rest) +
               QStringLiteral(" min");
    }
    return QString::number(minutes) + QStringLiteral(" min");
}

std::optional<QString> relative(const QDateTime &date, const QDateTime &now, const QTimeZone &zone)
{
    // Both moments move to the same zone first, so the answer depends on calendar days there and
    // not on a distance of 24 hours.
    const QDate day = date.toTimeZone(zone).date();
    const QDate today = now.toTimeZone(zone).date();
    if (day == today) return QStringLiteral("Today");
    if (day == today.addDays(1)) return QStringLiteral("Tomorrow");
    if (day == today.addDays(-1)) return QStringLiteral("Yesterday");
    return std::nullopt;
}

QString weekday(const QDate &date)
{
    return QLocale().dayName(date.dayOfWeek(), QLocale::LongFormat);
}

QString monthDay(const QDate &date)
{
    return formatLongDateFields(date, QStringLiteral("Md"));
}

QString month(const QDate &date)
{
    return QLocale().standaloneMonthName(date.month(), QLocale::LongFormat);
}

QString year(const QDate &date)
{
    return formatLongDateFields(date, QStringLiteral("y"));
}

QString fullDate(const QDate &date)
{
    return formatLongDateFields(date, QStringLiteral("EdMy"));
}

} // namespace Format

} // namespace tessel::calendar
