/*
 * Small desktop helpers: the system's name and version, colours, the calendars folder shown as
 * privacy settings, the clipboard and spoken announcements. Two pieces of state last between
 * calls: the system's release, read once, and the label that carries announcements. That label has
 * to be set before anything is announced; until then announcements are dropped.
 */
#include "platform/Platform.h"

#include "platform/Paths.h"

#include <QAccessible>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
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
            // Skips blank lines, lines without "=" and lines with nothing before it.
            if (eq <= 0) continue;
            QString value = line.mid(eq + 1);
            // Drops the first and last characters of a quoted value: "Ubuntu" in quotes becomes
            // the bare word. The size check keeps a lone quote from being cut.
            if (value.size() >= 2 &&
                (value.startsWith(QLatin1Char('"')) || value.startsWith(QLatin1Char('\''))))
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
    // Without a readable file, or without these keys, the kernel's type and version stand in.
    if (result.name.isEmpty()) result.name = QSysInfo::kernelType();
    if (result.version.isEmpty()) result.version = QSysInfo::kernelVersion();
    return result;
}

const OsRelease &osRelease()
{
    // Read at the first call and kept for the life of the process.
    static const OsRelease release = readOsRelease();
    return release;
}
} // namespace

QString osName()
{
    return osRelease().name;
}
QString osVersion()
{
    return osRelease().version;
}
QString osLine()
{
    return osName() + QLatin1Char(' ') + osVersion();
}

namespace {
// The guarded pointer turns null when the label is destroyed, so a later announcement does nothing
// instead of touching a dead widget.
QPointer<QLabel> &platformAnnouncementLabel()
{
    static QPointer<QLabel> label;
    return label;
}
} // namespace

QColor rgb(quint32 hex)
{
    // Red is the highest of the three bytes: 0x3366CC gives 51, 102, 204. Bits above the lowest 24
    // are ignored and the colour is opaque.
    return QColor(int((hex >> 16) & 0xFF), int((hex >> 8) & 0xFF), int(hex & 0xFF));
}

QUrl privacySettingsUrl()
{
    return QUrl::fromLocalFile(Paths::dataDir() + QStringLiteral("/calendars"));
}

QUrl privacySettingsTarget()
{
    // The root's existence and permissions are what access means, so opening the settings must not
    // create it: while it is missing, the folder that would hold it is shown instead.
    const QUrl root = privacySettingsUrl();
    if (QFileInfo::exists(root.toLocalFile())) return root;
    // Asking for the data folder also creates it, so there is a folder to show.
    return QUrl::fromLocalFile(Paths::dataDir());
}

void openPrivacySettings()
{
    const QUrl url = privacySettingsTarget();
    if (url.isValid()) QDesktopServices::openUrl(url);
}

void copy(const QString &text)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard) return;
    clipboard->clear();
    clipboard->setText(text);
}

void setAnnouncementLabel(QLabel *label)
{
    platformAnnouncementLabel() = label;
}

QLabel *announcementLabel()
{
    return platformAnnouncementLabel();
}

void announce(const QString &text)
{
    QLabel *label = platformAnnouncementLabel();
    if (!label) return;
    // Keeps text that looks like markup from being rendered as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setAccessibleName(text);
    // The alert is sent after the text and accessible name are set, so a screen reader that
    // queries the label on receiving it finds the new words.
    QAccessibleEvent event(label, QAccessible::Alert);
    QAccessible::updateAccessibility(&event);
}

} // namespace tessel::Platform
