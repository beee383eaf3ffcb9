#pragma once

#include <atomic>

namespace tessel::FailureRecords {

// Decides which of two ways a wait ends (an answer, a time-out) gets to end it. Shared between them
// (by pointer); any thread.
class Once
{
public:
    // True for the first caller only.
    [[nodiscard]] bool claim() { return !m_done.exchange(true); }

private:
    std::atomic<bool> m_done{false};
};

} // namespace tessel::FailureRecords
