#pragma once

#include <QStringList>

#include <optional>

namespace tessel::calendar {

// The launch switch "-fixtureCalendar" that puts the built-in test data in place of the event store.
// It lives below the rules and the store so that both can ask it without pointing up at the fixture
// data. Read once from the launch arguments; tests turn it for the process. Any thread.
class FixtureSwitch
{
public:
    // Whether one launch argument equals "-fixtureCalendar" exactly, unless a test turned it.
    [[nodiscard]] static bool on();
    [[nodiscard]] static bool switchIn(const QStringList &arguments);
    // Tests turn the switch without relaunching; none goes back to the launch arguments.
    static void overrideOn(std::optional<bool> on);
};

} // namespace tessel::calendar
