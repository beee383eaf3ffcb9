#pragma once

#include "kits/ai/NimbrelAIError.h"

#include <functional>
#include <utility>
#include <variant>

namespace tessel {

// Stops an attempt that is still running: its network reply is aborted, its timer stopped, and its
// continuation never runs afterwards. Calling it after the attempt ended does nothing.
using NimbrelAICancel = std::function<void()>;

// What one asynchronous step of an AI call yields: a value, or the error it failed with.
template <class T> class NimbrelAIOutcome
{
public:
    NimbrelAIOutcome(T value) : m_state(std::in_place_index<0>, std::move(value)) {}
    NimbrelAIOutcome(NimbrelAIError error) : m_state(std::in_place_index<1>, std::move(error)) {}

    [[nodiscard]] bool ok() const { return m_state.index() == 0; }
    [[nodiscard]] const T &value() const { return std::get<0>(m_state); }
    [[nodiscard]] T &value() { return std::get<0>(m_state); }
    [[nodiscard]] const NimbrelAIError &error() const { return std::get<1>(m_state); }

private:
    std::variant<T, NimbrelAIError> m_state;
};

// An attempt: started with its continuation, which it calls exactly once unless it is cancelled first.
template <class T>
using NimbrelAIOperation = std::function<NimbrelAICancel(std::function<void(NimbrelAIOutcome<T>)>)>;

} // namespace tessel
