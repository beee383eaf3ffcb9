#pragma once

#include <QString>

namespace tessel {

// The diagnostics centre, started once early at launch.
// Minimal for now: start() is noted in the call log; the crash capture and uploads come with the
// diagnostics kit.
class DiagCenter
{
public:
    static DiagCenter &shared();
    void start();
    [[nodiscard]] bool started() const { return m_started; }
    // An 8-character code as two groups of four joined by "-"; any other code unchanged.
    [[nodiscard]] static QString grouped(const QString &code);

private:
    DiagCenter() = default;
    bool m_started = false;
};

} // namespace tessel
