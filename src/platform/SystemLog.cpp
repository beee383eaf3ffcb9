#include "platform/SystemLog.h"

#include "platform/Guarded.h"

#include <QMutex>
#include <QMutexLocker>

#include <syslog.h>

namespace tessel::SystemLog {

namespace {
constexpr const char *systemLogProgramIdent = "tessel-calendar";

// The log's state is made once and never destroyed: the settings' last flush runs among the exit
// handlers, after function statics made earlier are gone, and it may still have a line to write.
QMutex &systemLogMutex()
{
    static auto *mutex = new QMutex;
    return *mutex;
}
Guarded<std::function<void(const QString &)>> &systemLogTap()
{
    static auto *tap = new Guarded<std::function<void(const QString &)>>;
    return *tap;
}
Capture &systemLogCapture()
{
    static auto *capture = new Capture;
    return *capture;
}
// openlog keeps the pointer it is given, so the ident lives here for the process.
QByteArray &systemLogIdent()
{
    static auto *ident = new QByteArray;
    return *ident;
}

// Callers hold systemLogMutex().
void systemLogEmitLocked(const QByteArray &ident, const QByteArray &line)
{
    if (ident != systemLogIdent()) {
        closelog();
        systemLogIdent() = ident;
        openlog(systemLogIdent().constData(), LOG_PID, LOG_USER);
    }
    syslog(LOG_USER | LOG_NOTICE, "%s", line.constData());
}

void systemLogTapLine(const QString &line)
{
    const std::function<void(const QString &)> tap = systemLogTap().get();
    if (tap) tap(line);
}
} // namespace

void write(const QString &line)
{
    {
        QMutexLocker lock(&systemLogMutex());
        systemLogEmitLocked(QByteArray(systemLogProgramIdent), line.toUtf8());
    }
    systemLogTapLine(line);
}

void write(const QString &subsystem, const QString &category, const QString &text)
{
    const QString line = category + QStringLiteral(": ") + text;
    Capture capture;
    {
        QMutexLocker lock(&systemLogMutex());
        capture = systemLogCapture();
        if (!capture)
            systemLogEmitLocked(subsystem.isEmpty() ? QByteArray(systemLogProgramIdent) : subsystem.toUtf8(),
                                line.toUtf8());
    }
    if (capture) capture(subsystem, category, text);
    systemLogTapLine(line);
}

void setTap(std::function<void(const QString &)> tap)
{
    systemLogTap().set(std::move(tap));
}

void setCaptureForTests(Capture capture)
{
    QMutexLocker lock(&systemLogMutex());
    systemLogCapture() = std::move(capture);
}

} // namespace tessel::SystemLog
