/*
 * Finds the desktop's default application for a MIME type by running xdg-mime. `defaultHandler`
 * blocks while the tool runs, `askDefaultHandler` runs it on a worker and calls back, and
 * `lastDefaultHandler` answers from remembered results while `lookUpInBackground` refreshes them.
 * Callers and workers share one guarded store, whose generation number lets a worker notice that
 * the results were forgotten meanwhile.
 */
#include "platform/DesktopApps.h"

#include "platform/Guarded.h"
#include "platform/WorkerPool.h"

#include <QFutureWatcher>
#include <QHash>
#include <QProcess>
#include <QStandardPaths>

#include <atomic>
#include <optional>

namespace tessel::DesktopApps {

namespace {
// A desktop whose tool has not answered in this long has no say.
constexpr int desktopAppsUsualWaitMs = 3000;
std::atomic<int> desktopAppsWaitMs{desktopAppsUsualWaitMs};

struct Known
{
    QString handler;
    bool running = false;
};

struct Answers
{
    QHash<QString, Known> known;
    quint64 generation = 0; // a look-up started before the answers were forgotten keeps its answer
};

Guarded<Answers> &desktopAppsKnown()
{
    static Guarded<Answers> answers;
    return answers;
}
} // namespace

// An empty answer covers a missing tool, a failed start, a timeout, a crash and a nonzero exit
// alike. A negative `timeoutMs` takes the shared wait.
QString defaultHandler(const QString &mimeType, int timeoutMs)
{
    const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (xdgMime.isEmpty()) return {};
    QProcess process;
    process.start(xdgMime, {QStringLiteral("query"), QStringLiteral("default"), mimeType});
    if (!process.waitForFinished(timeoutMs >= 0 ? timeoutMs : desktopAppsWaitMs.load())) {
        process.kill();
        process.waitForFinished(200);
        return {};
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) return {};
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

void askDefaultHandler(const QString &mimeType, QObject *context, std::function<void(const QString &)> answer)
{
    // The watcher goes with its context; the worker then finishes unheard.
    auto *watcher = new QFutureWatcher<QString>(context);
    // Connected before `setFuture`, so a look-up that finishes at once is still heard.
    QObject::connect(watcher, &QFutureWatcherBase::finished, context, [watcher, answer = std::move(answer)] {
        watcher->deleteLater();
        if (answer) answer(watcher->result());
    });
    watcher->setFuture(WorkerPool::outside().run([mimeType] { return defaultHandler(mimeType); }));
}

void lookUpInBackground(const QString &mimeType)
{
    const std::optional<quint64> start = desktopAppsKnown().with([&mimeType](Answers &answers) {
        Known &entry = answers.known[mimeType];
        // One look-up per type at a time: a request made while one runs starts nothing.
        if (entry.running) return std::optional<quint64>();
        entry.running = true;
        return std::optional<quint64>(answers.generation);
    });
    if (!start) return;
    WorkerPool::outside().start([mimeType, generation = *start] {
        const QString handler = defaultHandler(mimeType);
        desktopAppsKnown().with([&](Answers &answers) {
            // A look-up started at generation 0 and forgotten since (now 1) drops its result;
            // storing it would refill a cleared entry or reset `running` under a newer look-up.
            if (answers.generation != generation) return;
            Known &entry = answers.known[mimeType];
            entry.handler = handler;
            entry.running = false;
        });
    });
}

// Gives what was known before this call's own refresh, so it is empty until a look-up for the type
// has finished.
QString lastDefaultHandler(const QString &mimeType)
{
    const QString handler = desktopAppsKnown().with(
        [&mimeType](Answers &answers) { return answers.known.value(mimeType).handler; });
    lookUpInBackground(mimeType);
    return handler;
}

void setWaitForTests(int ms)
{
    desktopAppsWaitMs = ms >= 0 ? ms : desktopAppsUsualWaitMs;
}

void forgetForTests()
{
    desktopAppsKnown().with([](Answers &answers) {
        answers.known.clear();
        // Raised together with the clearing, so look-ups already under way find a different
        // number.
        ++answers.generation;
    });
}

} // namespace tessel::DesktopApps
