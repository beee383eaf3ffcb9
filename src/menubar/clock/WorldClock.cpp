/*
 * Derives one city's texts from a moment passed in, looking its zone up again at each call. With
 * an unknown zone the time falls back to the system's zone, while the day tag and the offset come
 * out empty.
 */
#include "menubar/clock/WorldClock.h"

#include "platform/LocaleDates.h"

#include <cstdlib>

namespace tessel::menubar {

QTimeZone WorldClock::tz() const
{
    const QByteArray id = timezone.toUtf8();
    if (id.isEmpty() || !QTimeZone::isTimeZoneIdAvailable(id)) return QTimeZone();
    return QTimeZone(id);
}

QString WorldClock::timeText(const QDateTime &at) const
{
    const QTimeZone zone = tz();
    return LocaleDates::formatPattern(at, QStringLiteral("h:mm a"),
                                      zone.isValid() ? zone : QTimeZone::systemTimeZone());
}

QString WorldClock::dayTag(const QDateTime &at, const QTimeZone &here) const
{
    const QTimeZone zone = tz();
    if (!zone.isValid()) return QString();
    // Calendar dates are compared, not hours: 20:00 in New York in summer is 09:00 the next day in
    // Tokyo, so the tag appears.
    if (at.toTimeZone(here).date() == at.toTimeZone(zone).date()) return QString();
    return QStringLiteral(" \u00B7 ") + LocaleDates::formatSkeleton(at, QStringLiteral("EEE"), zone);
}

QString WorldClock::offsetText(const QDateTime &at, const QTimeZone &here) const
{
    const QTimeZone zone = tz();
    if (!zone.isValid()) return QString();
    const int d = zone.offsetFromUtc(at) - here.offsetFromUtc(at);
    if (d > -60 && d < 60) return QStringLiteral("Same time");
    // The sign is dropped here and picks only the closing word: -12600 seconds gives 210 minutes,
    // hence "3:30 hours behind".
    const int m = std::abs(d) / 60;
    QString amount;
    if (m % 60 != 0) {
        amount = QString::asprintf("%d:%02d hours", m / 60, m % 60);
    } else {
        const int hours = m / 60;
        amount =
            QString::number(hours) + QStringLiteral(" hour") + (hours == 1 ? QString() : QStringLiteral("s"));
    }
    return amount + (d < 0 ? QStringLiteral(" behind") : QStringLiteral(" ahead"));
}

} // namespace tessel::menubar
