#pragma once

#include <QDateTime>
#include <QString>

#include <utility>

namespace tessel::menubar {

// The ranges of time the feed asks the web service for, and how it writes them into a request. Pure
// functions of the instant they are given; any thread.
class FeedWindow
{
public:
    // The pulled window: from an hour ago to the end of tomorrow, or 30 hours ahead when later.
    [[nodiscard]] static std::pair<QDateTime, QDateTime> events(const QDateTime &now);
    // The cloud rows' range: yesterday and the next 14 days.
    [[nodiscard]] static std::pair<QDateTime, QDateTime> cloudRows(const QDateTime &now);
    // "/api/calendar/events?start=<UTC>&end=<UTC>", "+" written "%2B".
    [[nodiscard]] static QString eventsPath(const QDateTime &from, const QDateTime &to);
    // The internet date-time in UTC with whole seconds and "Z", as the web service reads it.
    [[nodiscard]] static QString iso(const QDateTime &when);
};

} // namespace tessel::menubar
