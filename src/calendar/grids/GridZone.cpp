/*
 * Chooses the time zone of the grid's second hour column and builds the menu that changes it. The
 * choice is held in two settings, a zone id and the rightHours flag: an id names a zone, an empty
 * id with the flag on means the system zone, and an empty id with it off means no column. Menu
 * actions go through set, which also records the choice being replaced for the undo row.
 * secondZone later turns the stored pair back into a zone.
 */
#include "calendar/grids/GridZone.h"

#include "platform/Defaults.h"
#include "platform/Platform.h"

#include <cstdlib>

namespace tessel::calendar::GridZone {

const QList<Choice> &zoneChoices()
{
    static const QList<Choice> choices = {
        {QStringLiteral("London"), QStringLiteral("Europe/London")},
        {QStringLiteral("Paris"), QStringLiteral("Europe/Paris")},
        {QStringLiteral("New York"), QStringLiteral("America/New_York")},
        {QStringLiteral("Chicago"), QStringLiteral("America/Chicago")},
        {QStringLiteral("Denver"), QStringLiteral("America/Denver")},
        {QStringLiteral("Los Angeles"), QStringLiteral("America/Los_Angeles")},
        {QStringLiteral("Dubai"), QStringLiteral("Asia/Dubai")},
        {QStringLiteral("Singapore"), QStringLiteral("Asia/Singapore")},
        {QStringLiteral("Tokyo"), QStringLiteral("Asia/Tokyo")},
        {QStringLiteral("Sydney"), QStringLiteral("Australia/Sydney")},
    };
    return choices;
}

QString mineTitle()
{
    return QStringLiteral("This ") + QLatin1String(Platform::deviceWord) + QStringLiteral("'s time");
}

std::optional<QTimeZone> secondZone(bool fitHours, const GridPrefs &prefs)
{
    if (!fitHours) return std::nullopt;
    if (!prefs.zoneStored.isEmpty()) {
        // An id this system does not know is passed over, and the flag then decides between the
        // system zone and none.
        const QByteArray id = prefs.zoneStored.toUtf8();
        if (QTimeZone::isTimeZoneIdAvailable(id)) return QTimeZone(id);
    }
    if (prefs.rightHours) return QTimeZone::systemTimeZone();
    return std::nullopt;
}

QString gmt(const QTimeZone &zone, const QDateTime &at)
{
    const int offset = zone.offsetFromUtc(at);
    // Split without the sign, so that hours and minutes both come out positive: -12600 seconds
    // gives 3 and 30, shown as GMT-3:30.
    const int magnitude = std::abs(offset);
    const int hours = magnitude / 3600;
    const int minutes = (magnitude % 3600) / 60;
    QString text =
        QStringLiteral("GMT") + (offset >= 0 ? QLatin1Char('+') : QLatin1Char('-')) + QString::number(hours);
    if (minutes > 0) text += QLatin1Char(':') + QStringLiteral("%1").arg(minutes, 2, 10, QLatin1Char('0'));
    return text;
}

QString abbreviation(const QTimeZone &zone, const QDateTime &at)
{
    const QString a = zone.abbreviation(at);
    return a.isEmpty() ? QString::fromUtf8(zone.id()) : a;
}

QDateTime shownMoment(const QDateTime &from, const QDateTime &to, const QDateTime &now)
{
    if (!from.isValid() || !to.isValid() || to <= from) return now;
    // The range is half open, so `now` exactly at `to` counts as outside. A range without the
    // present gives its midpoint, for example 3.5 days into a seven-day week.
    if (from <= now && now < to) return now;
    return from.addMSecs(from.msecsTo(to) / 2);
}

void set(const QString &id, bool right)
{
    Defaults &d = Defaults::standard();
    // Read before anything is written, since the old choice is needed below. It is encoded in one
    // string: an id, "off" for no column, or empty for the system zone.
    const GridPrefs now = GridPrefs::read();
    QString previous;
    if (!now.zoneStored.isEmpty())
        previous = now.zoneStored;
    else if (!now.rightHours)
        previous = QStringLiteral("off");
    d.setValue(QString::fromLatin1(GridPrefs::secondZonePreviousKey), previous);
    d.setValue(QString::fromLatin1(GridPrefs::secondZoneKey), id);
    d.setValue(QString::fromLatin1(GridPrefs::rightHoursKey), right);
}

QString previousName(const QString &previous)
{
    if (previous.isEmpty()) return mineTitle();
    if (previous == QLatin1String("off")) return QString::fromLatin1(noneTitle);
    for (const Choice &c : zoneChoices())
        if (c.id == previous) return c.city;
    // An id that is not in the list is shown as it stands.
    return previous;
}

QList<CMItem::Section> zoneMenu(const GridPrefs &prefs)
{
    QList<CMItem::Section> sections;
    // "-" is the default and means that no earlier choice was recorded, so there is nothing to
    // undo. An empty string is a real earlier choice and does get a row.
    if (prefs.zonePrevious != QLatin1String("-")) {
        const QString previous = prefs.zonePrevious;
        CMItem undo(QLatin1String(undoPrefix) + previousName(previous), QStringLiteral("zone-undo"));
        undo.symbol = QStringLiteral("arrow.uturn.backward");
        // Undo also goes through set, so it can itself be undone: after Paris then Tokyo, it
        // restores Paris and records Tokyo as the previous choice.
        undo.action = [previous] {
            if (previous == QLatin1String("off"))
                set(QString(), false);
            else
                set(previous, true);
        };
        sections.append({undo});
    }
    CMItem mine(mineTitle(), QStringLiteral("zone-mine"));
    mine.symbol = QStringLiteral("clock");
    // The empty id alone is not enough, because it is stored for no column as well.
    mine.checked = prefs.zoneStored.isEmpty() && prefs.rightHours;
    mine.action = [] { set(QString(), true); };
    CMItem none(QString::fromLatin1(noneTitle), QStringLiteral("zone-none"));
    none.symbol = QStringLiteral("xmark");
    none.action = [] { set(QString(), false); };
    sections.append({mine, none});
    CMItem::Section cities;
    for (const Choice &c : zoneChoices()) {
        CMItem row(c.city, QStringLiteral("zone-") + c.id);
        row.checked = prefs.zoneStored == c.id;
        // The action runs after this loop has ended, so it captures its own copy of the id.
        const QString id = c.id;
        row.action = [id] { set(id, true); };
        cities.append(row);
    }
    sections.append(cities);
    return sections;
}

} // namespace tessel::calendar::GridZone
