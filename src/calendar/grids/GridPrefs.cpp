/*
 * Reads the grid's settings from the standard defaults into one value and tells which changed keys
 * concern the grid. read takes a full snapshot, so a caller that keeps one must read again after a
 * change; watches is the test for whether a key calls for that.
 */
#include "calendar/grids/GridPrefs.h"

#include "calendar/look/TesselTheme.h"
#include "platform/Defaults.h"

namespace tessel::calendar {

GridPrefs GridPrefs::read()
{
    const Defaults &d = Defaults::standard();
    const auto key = [](const char *k) { return QString::fromLatin1(k); };
    // A fresh value supplies the fallbacks: dayStartsStored, for example, is 8 here and is passed
    // as its own default, so the defaults are kept in the struct alone.
    GridPrefs p;
    p.hoursStored = d.intOr(key(hoursKey), p.hoursStored);
    p.dayStartsStored = d.intOr(key(dayStartsKey), p.dayStartsStored);
    p.dayEndsStored = d.intOr(key(dayEndsKey), p.dayEndsStored);
    p.fitDay = d.boolOr(key(fitDayKey), p.fitDay);
    p.zoneStored = d.stringOr(key(secondZoneKey), p.zoneStored);
    p.zonePrevious = d.stringOr(key(secondZonePreviousKey), p.zonePrevious);
    p.rightHours = d.boolOr(key(rightHoursKey), p.rightHours);
    p.shadeWeekends = d.boolOr(key(shadeWeekendsKey), p.shadeWeekends);
    p.eventStyle = d.stringOr(key(TesselTheme::eventStyleKey), p.eventStyle);
    p.nowLineStyle = d.stringOr(key(TesselTheme::nowLineKey), p.nowLineStyle);
    return p;
}

bool GridPrefs::plain()
{
    return Defaults::standard().boolOr(QString::fromLatin1(plainKey), false);
}

bool GridPrefs::watches(const QString &key)
{
    // The two theme keys at the end have no field in the struct but still count as changes for the
    // grid. plainKey is not listed, so a change to it is not reported.
    static const char *const keys[] = {hoursKey,
                                       dayStartsKey,
                                       dayEndsKey,
                                       fitDayKey,
                                       secondZoneKey,
                                       secondZonePreviousKey,
                                       rightHoursKey,
                                       shadeWeekendsKey,
                                       TesselTheme::eventStyleKey,
                                       TesselTheme::nowLineKey,
                                       TesselTheme::key,
                                       TesselTheme::typeKey};
    for (const char *k : keys)
        if (key == QLatin1String(k)) return true;
    return key.startsWith(QLatin1String("weather."));
}

} // namespace tessel::calendar
