#pragma once

#include <QtGlobal>

#include <atomic>

namespace tessel::calendar {

// A count of the work one expansion may do: each day or period a rule walk looks at, each start it
// makes, each override and excluded date it matches takes a step. Past the limit the work stops where it
// stands and keeps what it reached; the outcome depends on the file alone, never on the clock or on how
// busy the machine is. A set `stop` (the application ending) spends what is left at once.
//
// Lives on the stack of one call, on that call's thread.
class IcsSteps
{
public:
    explicit IcsSteps(qint64 limit, const std::atomic<bool> *stop = nullptr);

    // Takes `n` steps; false once the limit is passed (or the stop is set), and from then on.
    bool take(qint64 n = 1);
    [[nodiscard]] bool spent() const { return m_spent; }
    // Whether the limit (not the stop) ended the work.
    [[nodiscard]] bool overLimit() const { return m_spent && !m_stopped; }
    [[nodiscard]] qint64 taken() const { return m_taken; }

private:
    qint64 m_limit;
    qint64 m_taken = 0;
    const std::atomic<bool> *m_stop;
    bool m_spent = false;
    bool m_stopped = false;
};

} // namespace tessel::calendar
