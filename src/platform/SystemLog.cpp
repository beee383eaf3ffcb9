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
Capture &systemLogCapture()
{
    static Capture capture;
    return capture;
}
// openlog keeps the pointer it is given, so the ident lives here for the process.
QByteArray &systemLogIdent()
{
    static QByteArray ident;
    return ident;
}
} // namespace

void write(const QString &subsystem, const QString &category, const QString &text)
{
    QMutexLocker lock(&systemLogMutex());
    if (systemLogCapture()) {
        const Capture capture = systemLogCapture();
        lock.unlock();
        capture(subsystem, category, text);
        return;
    }
    const QByteArray ident = subsystem.toUtf8();
    if (ident != systemLogIdent()) {
        closelog();
        systemLogIdent() = ident;
        openlog(systemLogIdent().constData(), LOG_PID, LOG_USER);
    }
    const QByteArray line = category.toUtf8() + ": " + text.toUtf8();
    syslog(LOG_USER | LOG_NOTICE, "%s", line.constData());
}

void setCaptureForTests(Capture capture)
{
    QMutexLocker lock(&systemLogMutex());
    systemLogCapture() = std::move(capture);
}

} // namespace tessel::SystemLog
