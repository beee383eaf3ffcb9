#pragma once

#include <QMutex>
#include <QStringList>

namespace tessel {

// The in-memory diagnostics log: the newest 400 lines, each "HH:mm:ss.zzz" (local time of adding),
// two spaces and the caller's text cut to 2000 characters and redacted. Every line also goes to the
// system log. One process-wide instance, never released; any thread may add and read.
class DiagLog
{
public:
    static constexpr int cap = 400;
    static constexpr int maxLine = 2000;

    static DiagLog &shared();

    void add(const QString &text);
    [[nodiscard]] QStringList snapshot() const;
    // The same copy when the lock is free at once, else an empty list: the crash path never waits.
    [[nodiscard]] QStringList snapshotIfFree() const;

    void clearForTests();

private:
    DiagLog() = default;

    mutable QMutex m_lock;
    QStringList m_lines;
};

} // namespace tessel
