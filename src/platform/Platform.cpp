#include "platform/Platform.h"

#include <QFile>
#include <QSysInfo>

namespace tessel::Platform {

namespace {
struct OsRelease
{
    QString name;
    QString version;
};

OsRelease readOsRelease()
{
    OsRelease result;
    QFile file(QStringLiteral("/etc/os-release"));
    if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        QString pretty;
        while (!file.atEnd()) {
            const QString line = QString::fromUtf8(file.readLine()).trimmed();
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            if (eq <= 0)
                continue;
            QString value = line.mid(eq + 1);
            if (value.size() >= 2 && (value.startsWith(QLatin1Char('"')) || value.startsWith(QLatin1Char('\''))))
                value = value.mid(1, value.size() - 2);
            const QString key = line.left(eq);
            if (key == QLatin1String("NAME"))
                result.name = value;
            else if (key == QLatin1String("VERSION"))
                result.version = value;
            else if (key == QLatin1String("VERSION_ID") && result.version.isEmpty())
                result.version = value;
        }
    }
    if (result.name.isEmpty())
        result.name = QSysInfo::kernelType();
    if (result.version.isEmpty())
        result.version = QSysInfo::kernelVersion();
    return result;
}

const OsRelease &osRelease()
{
    static const OsRelease release = readOsRelease();
    return release;
}
} // namespace

QString osName() { return osRelease().name; }
QString osVersion() { return osRelease().version; }
QString osLine() { return osName() + QLatin1Char(' ') + osVersion(); }

} // namespace tessel::Platform
