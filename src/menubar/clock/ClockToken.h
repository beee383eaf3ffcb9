#pragma once

#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include <optional>

namespace tessel::menubar {

// One token of the menu bar clock's format: a part of the date or time, a free text, or the calendar
// glyph that stands for today's date tile. A plain value. Month and weekday names follow the
// application's current locale (QLocale()) at each call.
class ClockToken
{
public:
    enum class Kind {
        hour12,
        hour12Padded,
        hour24,
        hour24Padded,
        minute,
        second,
        ampmUpper,
        ampmLower,
        monthAbbr,
        monthFull,
        monthNumber,
        dayOfMonth,
        weekdayAbbr,
        weekdayFull,
        year,
        weekNumber,
        calendarGlyph,
        literal,
    };

    ClockToken(Kind kind) : m_kind(kind) {} // NOLINT: a kind converts to its token
    [[nodiscard]] static ClockToken literal(const QString &text);

    [[nodiscard]] Kind kind() const { return m_kind; }
    [[nodiscard]] QString literalText() const { return m_text; }

    // The pattern string the format is saved as ("h", "HH", "'text'", "icon-calendar-day", ...).
    [[nodiscard]] QString encoded() const;
    // The token of a pattern string, or none when the pattern names no token.
    [[nodiscard]] static std::optional<ClockToken> decode(const QString &pattern);
    // The token's text for `date` read in `zone`; none for the calendar glyph.
    [[nodiscard]] std::optional<QString> text(const QDateTime &date, const QTimeZone &zone) const;

    [[nodiscard]] bool needsSeconds() const { return m_kind == Kind::second; }
    [[nodiscard]] bool isGlyph() const { return m_kind == Kind::calendarGlyph; }

    bool operator==(const ClockToken &other) const
    {
        return m_kind == other.m_kind && (m_kind != Kind::literal || m_text == other.m_text);
    }

private:
    Kind m_kind;
    QString m_text;
};

} // namespace tessel::menubar
