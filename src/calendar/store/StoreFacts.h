#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace tessel::calendar {

// What the calendar store tells the support readout about itself: a value taken on the main thread
// by `CalendarStore::diagnosticsFacts` and read by `Diagnostics::text`, so the readout can be
// written without the store reaching up to the settings that show it. Plain value; any thread.
struct StoreFacts
{
    QString access =
        QStringLiteral("notDetermined"); // "notDetermined", "denied", "restricted", "writeOnly", "full"
    int accounts = 0;                    // distinct account sources among the calendars
    int calendars = 0;
    int hidden = 0;
    int occurrences = 0;
    int unreadableFiles = 0; // calendar files that exist but cannot be read
    QDateTime windowStart;
    QDateTime windowEnd;
    int syncCount = 0;
    std::optional<QDateTime> lastSync;
    bool offline = false;
    std::optional<QString> lastError;
    friend bool operator==(const StoreFacts &, const StoreFacts &) = default;
};

} // namespace tessel::calendar
