#include "platform/SystemLog.h"

#include <QMutex>
#include <QMutexLocker>

#include <syslog.h>

namespace tessel::SystemLog {

namespace {
QMutex &systemLogMutex()
{
    static QMutex mutex;
    return mutex;
}
std::function<void(const QString &)> &systemLogTap()
{
    static std::function<void(const QString &)> tap;
    return tap;
}
} // namespace

void write(const QString &line)
{
    static const bool opened = [] {
        openlog("tessel-calendar", LOG_PID, LOG_USER);
        return true;
    }();
    Q_UNUSED(opened);
    const QByteArray utf8 = line.toUtf8();
    syslog(LOG_NOTICE, "%s", utf8.constData());
    std::function<void(const QString &)> tap;
    {
        QMutexLocker lock(&systemLogMutex());
        tap = systemLogTap();
    }
    if (tap)
        tap(line);
}

void setTap(std::function<void(const QString &)> tap)
{
    QMutexLocker lock(&systemLogMutex());
    systemLogTap() = std::move(tap);
}

} // namespace tessel::SystemLog
