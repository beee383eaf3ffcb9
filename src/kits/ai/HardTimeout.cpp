#include "kits/ai/HardTimeout.h"

#include "platform/BootTimer.h"

#include <QObject>

#include <cmath>
#include <limits>
#include <memory>

namespace tessel::HardTimeout {

namespace {

// One race. The timer's connection holds the race until it settles; settling drops the timer, which
// ends that hold, and clears everything that could still call out.
struct HardTimeoutRace
{
    bool settled = false;
    std::unique_ptr<BootTimer> timer;
    NimbrelAICancel cancelOperation;
    std::function<void(NimbrelAIOutcome<std::any>)> done;

    // Ends the race and hands back the continuation to call, if any.
    std::function<void(NimbrelAIOutcome<std::any>)> settle()
    {
        settled = true;
        if (timer) {
            timer->stop();
            timer.release()->deleteLater();
        }
        cancelOperation = nullptr;
        return std::exchange(done, nullptr);
    }
};

} // namespace

qint64 limitNs(double seconds)
{
    if (!(seconds > 0)) return 0;
    constexpr double nsPerSecond = 1e9;
    const double ns = seconds * nsPerSecond;
    if (ns >= double(std::numeric_limits<qint64>::max())) return std::numeric_limits<qint64>::max();
    return qint64(ns);
}

NimbrelAICancel race(double seconds, NimbrelAIOperation<std::any> operation,
                     std::function<void(NimbrelAIOutcome<std::any>)> done)
{
    auto race = std::make_shared<HardTimeoutRace>();
    race->done = std::move(done);
    race->timer = std::make_unique<BootTimer>();
    QObject::connect(race->timer.get(), &BootTimer::fired, race->timer.get(), [race] {
        if (race->settled) return;
        NimbrelAICancel cancel = race->cancelOperation;
        auto deliver = race->settle();
        // The loser stops before the caller hears of the time-out: nothing of it runs afterwards.
        if (cancel) cancel();
        if (deliver) deliver(NimbrelAIError::hardTimeout());
    });
    race->timer->start(limitNs(seconds));

    NimbrelAICancel cancel =
        operation([weak = std::weak_ptr<HardTimeoutRace>(race)](NimbrelAIOutcome<std::any> outcome) {
            const auto held = weak.lock();
            if (!held || held->settled) return; // a late result is dropped
            auto deliver = held->settle();
            if (deliver) deliver(std::move(outcome));
        });
    if (!race->settled) race->cancelOperation = std::move(cancel);

    return [weak = std::weak_ptr<HardTimeoutRace>(race)] {
        const auto held = weak.lock();
        if (!held || held->settled) return;
        NimbrelAICancel cancel = held->cancelOperation;
        held->settle();
        if (cancel) cancel();
    };
}

} // namespace tessel::HardTimeout
