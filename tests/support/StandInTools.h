#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>

namespace tessel::test {

// Command-line tools of the desktop played by small shell scripts in a folder of their own, put first
// on PATH for the life of the object (the previous PATH comes back after). A held tool notes its
// process id and then waits for `release` before it prints its answer; a slow one sleeps first. Tests
// use them to show that nothing waits for a tool where it must not. A held run still waiting when the
// object goes (its case failed first) is let go, and ended, then: none outlives its case.
class StandInTools
{
public:
    StandInTools();
    ~StandInTools();
    StandInTools(const StandInTools &) = delete;
    StandInTools &operator=(const StandInTools &) = delete;

    // `name` prints `answer` once released.
    void hold(const QString &name, const QByteArray &answer);
    // `name` prints `answer` after `ms` milliseconds.
    void slow(const QString &name, int ms, const QByteArray &answer);
    // `name` notes the arguments of its last run and answers nothing.
    void record(const QString &name);
    // The arguments `name` was last run with; none before it ran.
    [[nodiscard]] std::optional<QStringList> arguments(const QString &name) const;
    // Lets every waiting run of a held tool answer, waiting for a run that has started to reach its
    // gate; false when none waits and none is on its way.
    bool release(const QString &name);
    // The process id of the held tool's last run; 0 before it started.
    [[nodiscard]] qint64 pid(const QString &name) const;
    // Whether that run still goes (and is not merely a process nobody has reaped).
    [[nodiscard]] bool running(const QString &name) const;
    [[nodiscard]] QString folder() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QByteArray m_path;
    QStringList m_held; // the held tools' names
};

} // namespace tessel::test
