#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>

namespace tessel {

// Opens a folder, a file or a web address in the desktop's own application through `xdg-open`,
// without ever waiting on it: the launcher runs as a child process and its answer comes back on the
// main thread. It opened when `xdg-open` ended with status 0, or still runs after `settleMs` (on a
// desktop without an opener of its own it runs the application in the foreground); it did not when
// `xdg-open` is missing or cannot start, crashes, or ends with another status (nothing on this
// computer opens such things). A launcher left running ends with its application. One shared
// instance, made on first use and kept for the process; main thread.
class DesktopOpener : public QObject
{
    Q_OBJECT
public:
    static constexpr int settleMs = 3000;

    static DesktopOpener &shared();

    // What to do when a launcher taken for opened at the settle time (a slow `xdg-open` on a busy
    // computer) ends in failure afterwards: nothing, or run `done` once more with false.
    enum class LateFailure { ignore, report };

    // Opens `url`; `done` runs once, with whether it opened, while `context` lives (twice, true then
    // false, when `late` is `report` and the launcher failed after the settle time).
    void open(const QUrl &url, const QObject *context, std::function<void(bool opened)> done,
              LateFailure late = LateFailure::ignore);

    // Tests: the program run in place of `xdg-open` (empty: `xdg-open` from PATH), and the settle time.
    void setProgramForTesting(const QString &program) { m_program = program; }
    void setSettleMsForTesting(int ms) { m_settleMs = ms; }

private:
    DesktopOpener() = default;

    QString m_program;
    int m_settleMs = settleMs;
};

} // namespace tessel
