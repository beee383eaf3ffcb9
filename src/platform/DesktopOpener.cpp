/*
 * Starts a launcher process for a URL and reports the outcome through a callback. The process's
 * end, its failure to start and a settle timer all share one Answer, which lets the first of them
 * through and may pass on one later failure.
 */
#include "platform/DesktopOpener.h"

#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include <memory>

namespace tessel {

DesktopOpener &DesktopOpener::shared()
{
    static DesktopOpener opener;
    return opener;
}

void DesktopOpener::open(const QUrl &url, const QObject *context, std::function<void(bool opened)> done,
                         LateFailure late)
{
    // One answer, from whichever of the launcher's end, its failure or the settle time comes first;
    // a caller that asks hears too of a failure that comes after the settle time's answer.
    struct Answer
    {
        QPointer<const QObject> context;
        std::function<void(bool)> done;
        LateFailure late = LateFailure::ignore;
        bool given = false;
        bool settled = false;
        void give(bool opened)
        {
            if (given) return;
            given = true;
            if (context && done) done(opened);
        }
        void ended(bool opened)
        {
            // If the timer answered true and the launcher then exits with code 3, `done` gets
            // false here; clearing `settled` keeps that to one time.
            if (given && settled && !opened && late == LateFailure::report && context && done) {
                settled = false;
                done(false);
                return;
            }
            give(opened);
        }
    };
    auto answer = std::make_shared<Answer>(Answer{context, std::move(done), late});
    const QString program =
        m_program.isEmpty() ? QStandardPaths::findExecutable(QStringLiteral("xdg-open")) : m_program;
    if (program.isEmpty() || !url.isValid()) {
        // Posted through the event loop, so `done` does not run inside open even when the failure
        // is known at once.
        QTimer::singleShot(0, this, [answer] { answer->give(false); });
        return;
    }
    auto *launcher = new QProcess(this);
    launcher->setProgram(program);
    launcher->setArguments({url.isLocalFile() ? url.toLocalFile() : url.toString(QUrl::FullyEncoded)});
    launcher->setStandardInputFile(QProcess::nullDevice());
    launcher->setStandardOutputFile(QProcess::nullDevice());
    launcher->setStandardErrorFile(QProcess::nullDevice());
    connect(launcher, &QProcess::errorOccurred, this, [answer, launcher](QProcess::ProcessError error) {
        // Other errors, such as a crash, are left to `finished`, which is not emitted when the
        // start fails.
        if (error != QProcess::FailedToStart) return;
        answer->give(false);
        launcher->deleteLater();
    });
    connect(launcher, &QProcess::finished, this, [answer, launcher](int code, QProcess::ExitStatus status) {
        answer->ended(status == QProcess::NormalExit && code == 0);
        launcher->deleteLater();
    });
    // The launcher is the timer's context, so deleting it cancels the timer.
    QTimer::singleShot(m_settleMs, launcher, [answer] {
        if (answer->given) return;
        answer->settled = true;
        answer->give(true);
    });
    launcher->start();
}

} // namespace tessel
