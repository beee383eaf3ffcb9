/*
 * Keeps a program's launch at login in one desktop entry file per service name: registering writes
 * the whole file, unregistering deletes it, and the status is parsed back from disk. Nothing is
 * held between calls, so changes made to the file by other programs show up in the next status.
 * The reader has to undo the quoting the writer applies, or the path comparison in `status` fails.
 */
#include "platform/LoginItem.h"

#include "platform/FileSave.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tessel::LoginItem {

namespace {
struct AutostartEntry
{
    QString exec;
    // Set by Hidden=true or by X-GNOME-Autostart-enabled=false.
    bool hidden = false;
};

// Nothing means the file could not be opened. A file that opens but lacks the main group gives an
// entry with an empty `exec`, which `status` reports as requiresApproval for a non-empty
// executable.
std::optional<AutostartEntry> readAutostartEntry(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return std::nullopt;
    AutostartEntry entry;
    bool inMainGroup = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // Other groups, such as desktop actions, can have an Exec of their own that must not
            // replace the main one.
            inMainGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inMainGroup) continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Skips blank lines and lines without a key. A comment like "#Exec=x" gets past this, but
        // its key matches nothing below.
        if (eq <= 0) continue;
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        // A repeated Exec replaces the earlier one, while `hidden` once set stays set.
        if (key == QLatin1String("Exec"))
            entry.exec = value;
        else if (key == QLatin1String("Hidden") || key == QLatin1String("X-GNOME-Autostart-enabled"))
            entry.hidden =
                entry.hidden || (key == QLatin1String("Hidden")
                                     ? value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0
                                     : value.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0);
    }
    return entry;
}

// The program an Exec line starts: its first word, with desktop-entry quoting undone.
QString execProgram(const QString &exec)
{
    // For example, "/opt/my app/cal" in quotes followed by -launchedAtLogin yields /opt/my
    // app/cal.
    if (exec.startsWith(QLatin1Char('"'))) {
        QString out;
        for (qsizetype i = 1; i < exec.size(); ++i) {
            const QChar c = exec.at(i);
            // A backslash makes the next character literal, so an escaped quote does not end the
            // word. A backslash in last place is kept.
            if (c == QLatin1Char('\\') && i + 1 < exec.size()) {
                out.append(exec.at(++i));
                continue;
            }
            if (c == QLatin1Char('"')) break;
            out.append(c);
        }
        return out;
    }
    const qsizetype space = exec.indexOf(QLatin1Char(' '));
    return space < 0 ? exec : exec.left(space);
}

QString quotedExec(const QString &program)
{
    QString escaped = program;
    // Backslashes go first; later, this step would double the ones the other replacements add.
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    escaped.replace(QLatin1Char('"'), QLatin1String("\\\""));
    escaped.replace(QLatin1Char('`'), QLatin1String("\\`"));
    escaped.replace(QLatin1Char('$'), QLatin1String("\\$"));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}
} // namespace

QString entryPath(const QString &serviceName)
{
    return Paths::configHome() + QStringLiteral("/autostart/") + serviceName + QStringLiteral(".desktop");
}

Status status(const QString &serviceName, const QString &executable)
{
    const auto entry = readAutostartEntry(entryPath(serviceName));
    if (!entry) return Status::notRegistered;
    const QString program = execProgram(entry->exec);
    // Compares cleaned paths as text: /opt//cal equals /opt/cal, but symbolic links are not
    // resolved. Coming before the existence check, it reports a missing other copy as
    // requiresApproval, not notFound.
    if (entry->hidden || QDir::cleanPath(program) != QDir::cleanPath(executable))
        return Status::requiresApproval;
    if (!QFileInfo(program).isExecutable()) return Status::notFound;
    return Status::enabled;
}

std::optional<Error> registerEntry(const QString &serviceName, const QString &executable,
                                   const QString &displayName)
{
    if (!QFileInfo(executable).isExecutable())
        return Error{QStringLiteral("The program to start at login is missing: ") + executable};
    const QString path = entryPath(serviceName);
    // The two-argument arg() fills both places in one pass, so a "%2" inside the display name is
    // left as it is.
    const QString text = QStringLiteral("[Desktop Entry]\n"
                                        "Type=Application\n"
                                        "Name=%1\n"
                                        "Exec=%2 -launchedAtLogin\n"
                                        "Terminal=false\n"
                                        "X-GNOME-Autostart-enabled=true\n")
                             .arg(displayName, quotedExec(executable));
    const FileSave::Result written = FileSave::replace(path, text.toUtf8());
    if (!written.ok()) return Error{written.sentence};
    return std::nullopt;
}

std::optional<Error> unregisterEntry(const QString &serviceName)
{
    const QString path = entryPath(serviceName);
    // No file counts as success, so unregistering twice is fine.
    if (!QFileInfo::exists(path)) return std::nullopt;
    if (!QFile::remove(path)) return Error{QStringLiteral("Could not remove ") + path};
    return std::nullopt;
}

} // namespace tessel::LoginItem
