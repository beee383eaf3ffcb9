/*
 * Sends each update message to the system log at once and to a log file through one serial worker,
 * so callers do not wait for the disk. status() goes through trace() first and then posts the text
 * to the host's status hook on the main thread. The file's path sits behind its own mutex, since
 * the worker and other threads both read it.
 */
#include "kits/update/RKUpdateLog.h"

#include "kits/update/RKUpdateState.h"
#include "platform/Clock.h"
#include "platform/FileSave.h"
#include "platform/LocaleDates.h"
#include "platform/Paths.h"
#include "platform/SerialQueue.h"
#include "platform/SystemLog.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QMutex>
#include <QMutexLocker>
#include <QTimeZone>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace tessel::RKUpdate {

namespace {

constexpr mode_t logFileMode = 0644;

SerialQueue &logQ()
{
    static SerialQueue queue(QStringLiteral("rk.update.log"));
    return queue;
}

struct LogPlace
{
    QMutex lock;
    QString path;
};

LogPlace &logPlace()
{
    static LogPlace place;
    return place;
}

} // namespace

QString logPath()
{
    QMutexLocker lock(&logPlace().lock);
    // Chosen lazily, so setting an empty path makes the next call pick the default again.
    if (logPlace().path.isEmpty()) logPlace().path = Paths::stateDir() + QStringLiteral("/updater.log");
    return logPlace().path;
}

void setLogPath(const QString &path)
{
    QMutexLocker lock(&logPlace().lock);
    logPlace().path = path;
}

void appendLogLine(const QByteArray &line)
{
    (void)FileSave::append(logPath(), line, {}, logFileMode);
}

void trace(const QString &text)
{
    // The text is an argument, never a format: a "%" in it is written as is.
    SystemLog::write(QStringLiteral("[RKUpdate] ") + text);
    // `text` is captured by copy because the job outlives this call. The stamp is taken when the
    // job runs, so it can be slightly later than the call.
    logQ().async([text] {
        const QString stamp = QLocale::c().toString(Clock::now(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        appendLogLine((stamp + QStringLiteral(" app: ") + text + QLatin1Char('\n')).toUtf8());
    });
}

void status(const QString &text)
{
    trace(text);
    const TextHook hook = onStatus();
    postMain([hook, text] { hook(text); });
}

QString timeStamp()
{
    return LocaleDates::formatPattern(Clock::now(), QStringLiteral("h:mma"), QTimeZone::systemTimeZone())
        .toLower();
}

void flushLog()
{
    // The worker runs jobs in order, so waiting for an empty one waits for the lines queued before
    // it.
    logQ().sync([] {});
}

} // namespace tessel::RKUpdate
