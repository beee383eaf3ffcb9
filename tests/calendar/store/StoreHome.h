#pragma once

// A calendar store's world for the store's tests: a fresh home, the account feed's rows, a network
// path of the store's own and the clock held where the test puts it. The clock and the sample
// calendar's switch go back when it goes.

#include "calendar/store/CalendarStore.h"
#include "calendar/store/CloudFill.h"
#include "calendar/store/FixtureCalendar.h"
#include "platform/Clock.h"
#include "platform/NetworkPath.h"
#include "support/TempHome.h"

#include <QDateTime>
#include <QTimeZone>

#include <memory>
#include <optional>

namespace tessel::test {

inline QDateTime inBerlin(int y, int m, int d, int h = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, 0), QTimeZone("Europe/Berlin"));
}

struct StoreHome
{
    StoreHome() = default;
    ~StoreHome()
    {
        Clock::setForTests({});
        calendar::FixtureCalendar::overrideOn(std::nullopt);
    }
    StoreHome(const StoreHome &) = delete;
    StoreHome &operator=(const StoreHome &) = delete;

    // A store over the home's calendars with the clock at `now`.
    std::unique_ptr<calendar::CalendarStore> makeStore(const QDateTime &now = inBerlin(2026, 3, 4, 9))
    {
        calendar::CalendarStore::Setup setup;
        setup.cloud = &cloud;
        setup.network = new NetworkPath;
        Clock::setForTests([now] { return now; });
        auto store = std::make_unique<calendar::CalendarStore>(setup);
        setup.network->setParent(store.get());
        return store;
    }

    TempHome home;
    calendar::CloudFill cloud;
};

} // namespace tessel::test
