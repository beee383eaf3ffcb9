#pragma once

#include "menubar/feed/DayEvent.h"
#include "menubar/feed/FeedCalendar.h"
#include "menubar/feed/FeedReply.h"

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace tessel::menubar {

// The web service's JSON read into the feed's values: events, calendars, alert settings and the map of
// alerts handled elsewhere. Functions that never send anything; any thread, but for the events, whose
// join links the rules find on the main thread (`FeedJoinLinks`).
class FeedDecoder
{
public:
    // One event object as a `DayEvent`, or nothing when it is not shown (no readable start, a hidden
    // layer, "cancelled").
    [[nodiscard]] static std::optional<DayEvent> dayEvent(const QJsonObject &event);
    [[nodiscard]] static std::optional<QDateTime> parseDate(const QJsonValue &value);
    // An events answer's list when the answer is good and the list is an array of objects.
    [[nodiscard]] static std::optional<QJsonArray> eventObjects(const FeedReply &reply);
    // The shown events of an array of event objects, sorted by start (equal starts keep their order);
    // one read of `FeedJoinLinks`.
    [[nodiscard]] static QList<DayEvent> shownEvents(const QJsonArray &events);
    // The enabled calendars of an events answer's state, or nothing when it lists none.
    [[nodiscard]] static std::optional<QList<FeedCalendar>> calendars(const QJsonObject &state);
    // The `prefs.alerts` object of a settings answer.
    [[nodiscard]] static std::optional<QVariantMap> alertPrefs(const FeedReply &reply);
    // The `handled` map of a handled-alerts answer (share key -> ms since 1970), finite numbers only.
    [[nodiscard]] static std::optional<QHash<QString, double>> handled(const FeedReply &reply);
    // The events array as the rules script reads it: compact, "/" written "\/".
    [[nodiscard]] static QString rawEventsText(const QJsonArray &events);
};

} // namespace tessel::menubar
