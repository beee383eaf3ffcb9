#include "kits/account/KestranoLog.h"

#include <QMutex>
#include <QMutexLocker>

#include <cstdio>

namespace tessel::KestranoLog {

namespace {
QMutex &kestranoLogMutex()
{
    static QMutex mutex;
    return mutex;
}
std::function<void(const QString &)> &kestranoLogCapture()
{
    static std::function<void(const QString &)> capture;
    return capture;
}
} // namespace

void write(const QString &line)
{
    std::function<void(const QString &)> capture;
    {
        QMutexLocker lock(&kestranoLogMutex());
        capture = kestranoLogCapture();
    }
    std::fprintf(stderr, "%s\n", line.toUtf8().constData());
    std::fflush(stderr);
    if (capture) capture(line);
}

void setCapture(std::function<void(const QString &)> capture)
{
    QMutexLocker lock(&kestranoLogMutex());
    kestranoLogCapture() = std::move(capture);
}

} // namespace tessel::KestranoLog
