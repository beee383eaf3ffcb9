#pragma once

#include <functional>

namespace tessel::menubar {

// The four actions of one alert, built by the alert controller for its card or banner. Each
// defaults to doing nothing. Called on the main thread by the views' buttons.
struct AlertActions
{
    std::function<void()> join = [] {};
    std::function<void(double until)> snooze = [](double) {};
    std::function<void()> open = [] {};
    std::function<void()> dismiss = [] {};
};

} // namespace tessel::menubar
