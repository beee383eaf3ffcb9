/*
 * Works out day bounds in local time, then writes them in UTC for the request.
 */
#include "menubar/feed/FeedWindow.h"

#include <QDate>

#include <algorithm>

namespace tessel::menubar {

namespace {
constexpr qint64 windowHourSeconds = 3600;
constexpr qint64 windowThirtyHoursSeconds = 108000;
constexpr int windowCloudRowsDays = 15;
} // namespace

QString FeedWindow::iso(const QDateTime &when)
{
    // The "Z" is a quoted literal, not a computed zone, so without toUTC a local time would be
    // labelled as UTC.
    return when.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
}

std::pair<QDateTime, QDateTime> FeedWindow::events(const QDateTime &now)
{
    const QDateTime start = now.addSecs(-windowHourSeconds);
    QDateTime dayAfterTomorrow = now.toLocalTime().date().addDays(2).startOfDay();
    const QDateTime thirtyHours = now.addSecs(windowThirtyHoursSeconds);
    if (!dayAfterTomorrow.isValid()) dayAfterTomorrow = thirtyHours;
    // On Monday at 09:00 Wednesday's midnight is 39 hours off and wins; at 20:00 it is only 28
    // off, so the 30 hours win.
    return {start, std::max(dayAfterTomorrow, thirtyHours)};
}

std::pair<QDateTime, QDateTime> FeedWindow::cloudRows(const QDateTime &now)
{
    const QDate today = now.toLocalTime().date();
    QDateTime from = today.addDays(-1).startOfDay();
    if (!from.isValid()) from = now;
    // Counted from yesterday: on June 10 the range runs from the start of June 9 to the start of
    // June 24.
    QDateTime to = from.date().addDays(windowCloudRowsDays).startOfDay();
    if (!to.isValid()) to = now;
    return {from, to};
}

QString FeedWindow::eventsPath(const QDateTime &from, const QDateTime &to)
{
    QString query = QStringLiteral("?start=") + iso(from) + QStringLiteral("&end=") + iso(to);
    query.replace(QLatin1Char('+'), QStringLiteral("%2B"));
    return QStringLiteral("/api/calendar/events") + query;
}

} // namespace tessel::menubar
