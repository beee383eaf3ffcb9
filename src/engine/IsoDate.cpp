/*
 * Reads a feed date text into an instant, or nothing. The text's length picks the form: ten
 * characters are taken as a day, and any other length has to match the full stamp pattern.
 * parseISOms goes through parseDate, so both accept the same texts.
 */
#include "engine/IsoDate.h"

#include <QRegularExpression>
#include <QTimeZone>

namespace tessel::IsoDate {

std::optional<QDateTime> parseDate(const QVariant &value)
{
    if (value.typeId() != QMetaType::QString) return std::nullopt;
    const QString text = value.toString();

    static const QRegularExpression day(QStringLiteral(R"(^(\d{4})-(\d{2})-(\d{2})$)"));
    if (text.size() == 10) {
        const QRegularExpressionMatch m = day.match(text);
        if (!m.hasMatch()) return std::nullopt;
        const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        if (!date.isValid()) return std::nullopt;
        return date.startOfDay(Qt::LocalTime);
    }

    static const QRegularExpression stamp(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})(?:\.(\d{1,9}))?(?:(Z)|([+-])(\d{2}):?(\d{2}))$)"));
    const QRegularExpressionMatch m = stamp.match(text);
    if (!m.hasMatch()) return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const int hour = m.captured(4).toInt();
    const int minute = m.captured(5).toInt();
    const int second = m.captured(6).toInt();
    // QDate judges year, month and day together, so 2023-02-29 ends here; second 60 is refused
    // too.
    if (!date.isValid() || hour > 23 || minute > 59 || second > 59) return std::nullopt;
    int msec = 0;
    // Padding and cutting gives milliseconds: "5" becomes "500", and "1239" becomes 123, without
    // rounding.
    if (m.hasCaptured(7)) msec = (m.captured(7) + QStringLiteral("00")).left(3).toInt();
    int offsetSeconds = 0;
    if (!m.hasCaptured(8)) {
        const int offHours = m.captured(10).toInt();
        const int offMinutes = m.captured(11).toInt();
        if (offHours > 23 || offMinutes > 59) return std::nullopt;
        offsetSeconds = (offHours * 3600 + offMinutes * 60) * (m.captured(9) == u"-" ? -1 : 1);
    }
    // The written fields are taken as UTC first and the offset is then removed: 10:00 at +02:00
    // less 7200 seconds is 08:00 UTC.
    QDateTime result(date, QTime(hour, minute, second, msec), Qt::UTC);
    return result.addSecs(-offsetSeconds);
}

std::optional<double> parseISOms(const QVariant &value)
{
    const auto date = parseDate(value);
    if (!date) return std::nullopt;
    return double(date->toMSecsSinceEpoch());
}

} // namespace tessel::IsoDate
