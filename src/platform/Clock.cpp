#include "platform/Clock.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace tessel {

namespace {
using ClockFunction = std::function<QDateTime()>;

// The override is swapped whole, so a reader on another thread keeps a complete copy while a test
// replaces it; the flag keeps the usual path (no override) free of the lock.
std::atomic<bool> clockOverridden{false};

std::mutex &clockMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<const ClockFunction> &clockOverride()
{
    static std::shared_ptr<const ClockFunction> clock;
    return clock;
}
} // namespace

QDateTime Clock::now()
{
    if (!clockOverridden.load(std::memory_order_acquire)) return QDateTime::currentDateTime();
    std::shared_ptr<const ClockFunction> clock;
    {
        std::lock_guard lock(clockMutex());
        clock = clockOverride();
    }
    if (!clock) return QDateTime::currentDateTime();
    const QDateTime value = (*clock)();
    return value.isValid() ? value : QDateTime::currentDateTime();
}

qint64 Clock::nowMs()
{
    if (!clockOverridden.load(std::memory_order_acquire)) return QDateTime::currentMSecsSinceEpoch();
    return now().toMSecsSinceEpoch();
}

void Clock::setForTests(std::function<QDateTime()> clock)
{
    std::lock_guard lock(clockMutex());
    if (clock) {
        clockOverride() = std::make_shared<const ClockFunction>(std::move(clock));
        clockOverridden.store(true, std::memory_order_release);
    } else {
        clockOverride().reset();
        clockOverridden.store(false, std::memory_order_release);
    }
}

bool Clock::isOverridden()
{
    return clockOverridden.load(std::memory_order_acquire);
}

} // namespace tessel
