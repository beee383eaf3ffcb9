#pragma once

#include "menubar/feed/DayEvent.h"
#include "menubar/feed/FeedCalendar.h"

#include <QDateTime>
#include <QJsonArray>
#include <QList>
#include <QString>
#include <QVariantMap>

namespace tessel::menubar {

// The fixed account the feed shows in demo mode (screenshots, trade shows): six events around the given
// instant, two calendars, the alert settings, the address, and the month card's copies of the events.
// Pure functions; nothing is sent or stored. Any thread.
class DemoFeed
{
public:
    // The six demo event objects for `now`, in the web service's form.
    [[nodiscard]] static QJsonArray eventObjects(const QDateTime &now);
    [[nodiscard]] static QVariantMap alertPrefs();
    [[nodiscard]] static QList<FeedCalendar> calendars();
    [[nodiscard]] static QString email();
    // The month card's events: each event again on a few days around its own.
    [[nodiscard]] static QList<DayEvent> monthCopies(const QList<DayEvent> &events);
};

} // namespace tessel::menubar
