#pragma once

#include <QList>
#include <QMutex>
#include <QStringList>

namespace tessel {

// The in-memory diagnostics log: the newest 400 lines, each "HH:mm:ss.zzz" (local time of adding),
// two spaces and the caller's text cut to 2000 characters and redacted. Every line also goes to the
// system log. One process-wide instance, never released; any thread may add and read.
//
// The redaction rules take a few milliseconds to compile. The running application has them compiled on
// a worker of their own (prepareInBackground) so that no launch step waits for them: lines added
// meanwhile wait in memory, in order and unredacted, and are redacted, kept and written to the system
// log once the rules are ready. Nothing unredacted ever leaves the log: a snapshot redacts the waiting
// lines itself (waiting for the rules if it must), and the crash path leaves out lines it cannot redact
// at once.
class DiagLog
{
public:
    static constexpr int cap = 400;
    static constexpr int maxLine = 2000;

    static DiagLog &shared();

    // Compiles the redaction rules on a worker thread; lines added until then wait for them. Once per
    // process; the worker is joined at exit.
    static void prepareInBackground();
    // From now until rulesReady(), added lines wait for the rules (prepareInBackground and tests).
    void holdUntilRulesReady();
    // The rules are compiled: waiting lines are redacted, kept and written to the system log in the
    // order they came, and lines are redacted as they are added again.
    void rulesReady();

    void add(const QString &text);
    [[nodiscard]] QStringList snapshot() const;
    // The same copy when the lock is free at once, else an empty list: the crash path never waits.
    // Lines still waiting for the rules are in it only when the rules are compiled by then.
    [[nodiscard]] QStringList snapshotIfFree() const;

    void clearForTests();

private:
    struct Waiting
    {
        QString stamp;
        QString text; // cut, not yet redacted
    };

    DiagLog() = default;
    // Redacts, writes to the system log and keeps one line; takes the lock itself.
    void keep(const QString &stamp, const QString &text);
    [[nodiscard]] static QString joined(const QString &stamp, const QString &clean);

    mutable QMutex m_lock;
    QStringList m_lines;
    QList<Waiting> m_waiting;
    bool m_holding = false;
};

} // namespace tessel
