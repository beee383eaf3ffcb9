#include "calendar/settings/FantasticalImport.h"

#include "calendar/store/CalendarStore.h"
#include "platform/Defaults.h"

namespace tessel::calendar {

namespace {
struct FantasticalStandIn
{
    std::optional<FantasticalImport::Source> live;
    std::optional<FantasticalImport::Source> seed;
    QList<FantasticalImport::Subscription> subscriptions;
    QStringList operations;
};
FantasticalStandIn &fantasticalStandIn()
{
    static FantasticalStandIn standIn;
    return standIn;
}
} // namespace

std::optional<FantasticalImport::Source> FantasticalImport::source(bool live)
{
    return live ? fantasticalStandIn().live : fantasticalStandIn().seed;
}

void FantasticalImport::setSourceForTests(bool live, const std::optional<Source> &source)
{
    (live ? fantasticalStandIn().live : fantasticalStandIn().seed) = source;
}

void FantasticalImport::importSeedIfNew(CalendarStore &store)
{
    fantasticalStandIn().operations.append(QStringLiteral("importSeedIfNew calendars=") +
                                           QString::number(store.calendars().size()));
}

QString FantasticalImport::run(const Source &source, CalendarStore &store)
{
    fantasticalStandIn().operations.append(QStringLiteral("run ") + source.preferences);
    const QString report = QStringLiteral("Imported settings from ") + source.preferences + QLatin1Char('.');
    Defaults::standard().setValue(QLatin1String(reportKey), report);
    store.reload(false);
    return report;
}

QList<FantasticalImport::Subscription> FantasticalImport::subscriptions()
{
    return fantasticalStandIn().subscriptions;
}

void FantasticalImport::setSubscriptionsForTests(const QList<Subscription> &subscriptions)
{
    fantasticalStandIn().subscriptions = subscriptions;
}

QList<FantasticalImport::Subscription>
FantasticalImport::missingSubscriptions(const QList<CalendarRef> &calendars)
{
    QList<Subscription> missing;
    for (const Subscription &subscription : fantasticalStandIn().subscriptions) {
        const bool found = std::any_of(calendars.begin(), calendars.end(),
                                       [&](const CalendarRef &c) { return c.title == subscription.title; });
        if (!found) missing.append(subscription);
    }
    return missing;
}

void FantasticalImport::subscribe(const Subscription &subscription)
{
    fantasticalStandIn().operations.append(QStringLiteral("subscribe ") + subscription.title);
}

QStringList FantasticalImport::operations()
{
    return fantasticalStandIn().operations;
}

void FantasticalImport::clearOperations()
{
    fantasticalStandIn().operations.clear();
}

} // namespace tessel::calendar
