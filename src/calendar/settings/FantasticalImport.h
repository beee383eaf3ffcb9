#pragma once

#include "calendar/model/CalendarRef.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tessel::calendar {

class CalendarStore;

// The import of another calendar application's settings. A least stand-in until the reader is
// built: no source is found unless a test sets one, and each operation records itself. Main thread.
class FantasticalImport
{
public:
    struct Source
    {
        QString preferences;
        std::optional<QString> templates;
        bool operator==(const Source &) const = default;
    };
    struct Subscription
    {
        QString title;
        QString url;
        bool operator==(const Subscription &) const = default;
    };

    static constexpr const char *reportKey = "fantastical.report";

    // The live settings (true) or the seed copy kept for import (false); none when unreadable.
    [[nodiscard]] static std::optional<Source> source(bool live);
    static void setSourceForTests(bool live, const std::optional<Source> &source);
    // Imports the seed when the store has calendars and the seed is newer than the last import.
    static void importSeedIfNew(CalendarStore &store);
    // Applies the settings, stores the report under `reportKey`, reloads the store; gives the report.
    static QString run(const Source &source, CalendarStore &store);
    [[nodiscard]] static QList<Subscription> subscriptions();
    static void setSubscriptionsForTests(const QList<Subscription> &subscriptions);
    // The subscriptions whose title matches no calendar's, in order.
    [[nodiscard]] static QList<Subscription> missingSubscriptions(const QList<CalendarRef> &calendars);
    static void subscribe(const Subscription &subscription);

    // The operations asked for, oldest first ("importSeedIfNew calendars=3", "run", "subscribe Title").
    [[nodiscard]] static QStringList operations();
    static void clearOperations();
};

} // namespace tessel::calendar
