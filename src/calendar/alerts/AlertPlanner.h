#pragma once

#include "calendar/alerts/AlertPlanItem.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QVariantMap>

namespace tessel {
class AlertEngine;
}

namespace tessel::calendar {

// The decision step of the calendar window's meeting notifications: given event objects (see
// `EventAdapter`), the person's alert settings, the time, a rules engine and the share keys of alerts
// handled on other computers, it asks the rules which meetings deserve a notification and at which
// level, and answers the notifications to schedule, earliest first. It keeps no state and sets no
// limit on their number (the planner that applies the plan does). Main thread, with the caller's
// engine.
namespace AlertPlanner {

// Only a notification firing within the next 36 hours is planned.
inline constexpr qint64 horizonSeconds = 129600;
// Nor one firing in the next 5 seconds, which could be shown late.
inline constexpr qint64 nearSeconds = 5;
// Without a whole number of minutes in "lead", notifications fire 2 minutes before the start.
inline constexpr qint64 defaultLeadSeconds = 120;
// An event whose end cannot be read lasts an hour.
inline constexpr qint64 defaultLengthSeconds = 3600;

// The lead before the start in seconds: "lead" when it is a whole number of minutes, else 120.
[[nodiscard]] qint64 leadSeconds(const QVariantMap &settings);

// Every event whose fire time falls inside (now + 5 s, now + 36 h), that the rules give a level
// other than "none", once per alert key, and whose share key was not handled elsewhere; sorted by
// fire time, events firing together in their given order. Dates are read in `EventAdapter`'s form.
[[nodiscard]] QList<AlertPlanItem> plan(const QList<QJsonObject> &events, const QVariantMap &settings,
                                        const QDateTime &now, AlertEngine &engine,
                                        const QSet<QString> &handled);

} // namespace AlertPlanner

} // namespace tessel::calendar
