#include "kits/update/RKUpdateLog.h"

#include "kits/update/RKUpdateState.h"
#include "platform/Clock.h"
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
    const QString path = logPath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, logFileMode);
    if (fd < 0) return;
    const char *data = line.constData();
    qsizetype left = line.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) break;
        data += written;
        left -= written;
    }
    ::close(fd);
}

void trace(const QString &text)
{
    // The text is an argument, never a format: a "%" in it is written as is.
    SystemLog::write(QStringLiteral("[RKUpdate] ") + text);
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
    logQ().sync([] {});
}

} // namespace tessel::RKUpdate
