/*
 * Works out which time zones an event card lists and what each row says, and reads and writes the
 * user's added cities. `rows` is the centre: it tests identifiers with `known`, fills a row
 * through `city`, `dayShift`, `daytime` and the shared span formatter, and remembers the
 * identifiers used so that none appears twice. It takes the added cities as an argument instead of
 * reading the settings, so the caller decides which list is shown.
 */
#include "calendar/detail/Zones.h"

#include "calendar/look/Format.h"
#include "platform/Defaults.h"
#include "platform/Platform.h"

#include <QRegularExpression>
#include <QSet>

namespace tessel::calendar {

const QStringList &Zones::offered()
{
    static const QStringList zones{
        QStringLiteral("America/Los_Angeles"), QStringLiteral("America/Denver"),
        QStringLiteral("America/Chicago"),     QStringLiteral("America/New_York"),
        QStringLiteral("America/Sao_Paulo"),   QStringLiteral("Europe/London"),
        QStringLiteral("Europe/Paris"),        QStringLiteral("Europe/Zurich"),
        QStringLiteral("Europe/Istanbul"),     QStringLiteral("Asia/Dubai"),
        QStringLiteral("Asia/Kolkata"),        QStringLiteral("Asia/Singapore"),
        QStringLiteral("Asia/Hong_Kong"),      QStringLiteral("Asia/Tokyo"),
        QStringLiteral("Asia/Seoul"),          QStringLiteral("Australia/Sydney"),
        QStringLiteral("Pacific/Auckland"),    QStringLiteral("Pacific/Honolulu"),
    };
    return zones;
}

QStringList Zones::extras()
{
    return Defaults::standard().stringArrayValue(extrasKey()).value_or(QStringList());
}

void Zones::setExtras(const QStringList &identifiers)
{
    QVariantList stored;
    // Order decides which cities survive: of eight identifiers the first six are stored and the
    // last two dropped without notice.
    for (const QString &id : identifiers.mid(0, cap))
        stored.append(id);
    Defaults::standard().setValue(extrasKey(), stored);
}

QString Zones::city(const QString &identifier)
{
    const QStringList pieces = identifier.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // Empty pieces are skipped, so "" and "/" have none and come back as given, while
    // "America/Argentina/Buenos_Aires" gives "Buenos Aires".
    if (pieces.isEmpty()) return identifier;
    QString name = pieces.last();
    name.replace(QLatin1Char('_'), QLatin1Char(' '));
    return name;
}

std::optional<QTimeZone> Zones::known(const QString &identifier)
{
    // "UTC+05:30" and its kind are what a zone the platform does not know reads as: one offset
    // all year, no place.
    static const QRegularExpression fixedOffset(QStringLiteral(R"(^UTC[+-]\d{2}(:?\d{2})?$)"),
                                                QRegularExpression::UseUnicodePropertiesOption);
    const QByteArray id = identifier.toUtf8();
    // Qt can build a valid zone from "UTC+05:30", so the checks below would not turn it away.
    // Plain "UTC" has no sign and digits and passes this test.
    if (id.isEmpty() || fixedOffset.match(identifier).hasMatch()) return std::nullopt;
    if (!QTimeZone::isTimeZoneIdAvailable(id)) return std::nullopt;
    QTimeZone zone(id);
    if (!zone.isValid()) return std::nullopt;
    return zone;
}

int Zones::dayShift(const QDateTime &moment, const QTimeZone &there, const QTimeZone &here)
{
    const QDate dateHere = moment.toTimeZone(here).date();
    const QDate dateThere = moment.toTimeZone(there).date();
    // 20:00 on 10 July in New York is 09:00 on 11 July in Tokyo: the result is 1 with Tokyo as
    // `there`, and -1 with the two zones swapped.
    if (!dateHere.isValid() || !dateThere.isValid()) return 0;
    // Both dates at midnight UTC: whole days, whatever either zone's daylight saving does.
    return int(QDateTime(dateHere, QTime(0, 0), QTimeZone::utc())
                   .daysTo(QDateTime(dateThere, QTime(0, 0), QTimeZone::utc())));
}

bool Zones::daytime(const QDateTime &moment, const QTimeZone &zone)
{
    const int hour = moment.toTimeZone(zone).time().hour();
    return hour >= 6 && hour <= 17;
}

QList<ZoneRow> Zones::rows(const QDateTime &start, const QDateTime &end,
                           const std::optional<QString> &eventZone, const QStringList &extras,
                           const QTimeZone &here)
{
    QList<ZoneRow> out;
    QSet<QString> used;
    const auto row = [&](const QString &id, const QTimeZone &zone, std::optional<QString> note,
                         bool removable) {
        out.append(ZoneRow{id, city(id), Format::span(start, end, zone), dayShift(start, zone, here),
                           daytime(start, zone), std::move(note), removable});
        used.insert(id);
    };
    const QString hereID = QString::fromUtf8(here.id());
    // A user's zone that `known` refuses gets no row, yet `here` still sets the base date for day
    // shifts and the offsets compared below.
    if (known(hereID))
        row(hereID, here, QStringLiteral("This ") + QLatin1String(Platform::deviceWord), false);
    if (eventZone && !used.contains(*eventZone)) {
        if (const std::optional<QTimeZone> zone = known(*eventZone)) {
            // Both ends are compared because one zone may change its clocks during the event. A
            // zone left out here is not marked as used, so if the user also added it, it still
            // gets a removable row below.
            const bool differs = zone->offsetFromUtc(start) != here.offsetFromUtc(start) ||
                                 zone->offsetFromUtc(end) != here.offsetFromUtc(end);
            if (differs) row(*eventZone, *zone, QStringLiteral("The event's time zone"), false);
        }
    }
    for (const QString &id : extras) {
        // Skips repeats in the list as well as cities already shown above, so there can be fewer
        // removable rows than added cities.
        if (used.contains(id)) continue;
        if (const std::optional<QTimeZone> zone = known(id)) row(id, *zone, std::nullopt, true);
    }
    return out;
}

} // namespace tessel::calendar
