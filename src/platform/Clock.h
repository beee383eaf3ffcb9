#pragma once

#include <QDateTime>

#include <functional>

namespace tessel {

// The one clock that every decision by time reads: expiries, due alerts, the next meeting, the day a
// view opens on. It is the system clock until a test sets its own (`Clock::Override`, or `setForTests`
// for a whole test run). Any thread may read it; setting it is meant for a test's main thread while
// nothing else reads, and is safe if something does.
class Clock
{
public:
    // The current instant in local time.
    [[nodiscard]] static QDateTime now();
    // The current instant in milliseconds since 1970.
    [[nodiscard]] static qint64 nowMs();
    // Replaces the clock; an empty function brings back the system clock.
    static void setForTests(std::function<QDateTime()> clock);
    [[nodiscard]] static bool isOverridden();

    // Sets the clock for one scope and restores the system clock when it ends.
    class Override
    {
    public:
        explicit Override(std::function<QDateTime()> clock) { setForTests(std::move(clock)); }
        explicit Override(const QDateTime &fixed) : Override([fixed] { return fixed; }) {}
        ~Override() { setForTests({}); }
        Override(const Override &) = delete;
        Override &operator=(const Override &) = delete;
    };
};

} // namespace tessel
