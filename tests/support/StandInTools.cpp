#include "StandInTools.h"

#include "support/TestWaits.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessel::test {

namespace {
void standInWrite(const QString &path, const QByteArray &script)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return;
    file.write(script);
    file.close();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}
} // namespace

StandInTools::StandInTools() : m_path(qgetenv("PATH"))
{
    qputenv("PATH", QFile::encodeName(m_dir.path()) + ':' + m_path);
}

StandInTools::~StandInTools()
{
    for (const QString &name : std::as_const(m_held)) {
        // Whoever waits at the gate answers; a run on its way to it is ended.
        const QByteArray gate = QFile::encodeName(m_dir.filePath(name + QStringLiteral(".gate")));
        const int fd = ::open(gate.constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) {
            (void)::write(fd, "\n", 1);
            ::close(fd);
        }
        if (running(name)) ::kill(pid_t(pid(name)), SIGKILL);
    }
    qputenv("PATH", m_path);
}

void StandInTools::hold(const QString &name, const QByteArray &answer)
{
    m_held.append(name);
    const QByteArray base = QFile::encodeName(m_dir.filePath(name));
    ::mkfifo((base + ".gate").constData(), 0600);
    // Opening the gate for reading waits until the test opens it for writing.
    standInWrite(m_dir.filePath(name), "#!/bin/sh\necho $$ > '" + base + ".pid'\nread line < '" + base +
                                           ".gate'\nprintf '%s\\n' '" + answer + "'\n");
}

void StandInTools::slow(const QString &name, int ms, const QByteArray &answer)
{
    standInWrite(m_dir.filePath(name), "#!/bin/sh\nsleep " + QByteArray::number(ms / 1000.0, 'f', 3) +
                                           "\nprintf '%s\\n' '" + answer + "'\n");
}

void StandInTools::record(const QString &name)
{
    const QByteArray base = QFile::encodeName(m_dir.filePath(name));
    // Written beside and renamed, so that a reader never finds half of the list.
    standInWrite(m_dir.filePath(name), "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + base + ".args.part'\nmv '" +
                                           base + ".args.part' '" + base + ".args'\n");
}

std::optional<QStringList> StandInTools::arguments(const QString &name) const
{
    QFile file(m_dir.filePath(name + QStringLiteral(".args")));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    QStringList lines = QString::fromLocal8Bit(file.readAll()).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

bool StandInTools::release(const QString &name)
{
    const QByteArray gate = QFile::encodeName(m_dir.filePath(name + QStringLiteral(".gate")));
    // Without a reader waiting the open fails at once instead of waiting for one. A run that noted its
    // process id may not have reached the gate yet: it is waited for while it still goes.
    const QDeadlineTimer bound(mustComeMs);
    int fd = -1;
    while ((fd = ::open(gate.constData(), O_WRONLY | O_NONBLOCK)) < 0) {
        if (errno != ENXIO || !running(name) || bound.hasExpired()) return false;
        QThread::msleep(2);
    }
    const bool written = ::write(fd, "\n", 1) == 1;
    ::close(fd);
    return written;
}

qint64 StandInTools::pid(const QString &name) const
{
    QFile file(m_dir.filePath(name + QStringLiteral(".pid")));
    if (!file.open(QIODevice::ReadOnly)) return 0;
    return file.readAll().trimmed().toLongLong();
}

bool StandInTools::running(const QString &name) const
{
    const qint64 id = pid(name);
    if (id <= 0) return false;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(id));
    if (!stat.open(QIODevice::ReadOnly)) return false;
    const QByteArray text = stat.readAll();
    // The state follows the command's closing parenthesis; "Z" is a process that ended.
    const qsizetype close = text.lastIndexOf(')');
    return close > 0 && close + 2 < text.size() && text.at(close + 2) != 'Z';
}

} // namespace tessel::test
