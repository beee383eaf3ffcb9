/*
 * Turns an event into iCalendar text and leaves it, or an invitation's own text, as a file in a
 * private folder. `file` and `invitationFile` each prepare the bytes, have the store's parser read
 * them back, and only then call `writeShared`, so a text that fails the parse leaves the
 * previously shared file in place. Within `make`, values are escaped first and whole lines folded
 * last, because the fold counts the octets of the escaped text.
 */
#include "calendar/sheets/ICS.h"

#include "calendar/model/CalendarRef.h"
#include "calendar/store/IcsSeries.h"
#include "platform/Clock.h"
#include "platform/FileSave.h"
#include "platform/Paths.h"
#include "platform/ServiceEndpoints.h"
#include "platform/TextCut.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <QTextBoundaryFinder>

#include <sys/stat.h>
#include <unistd.h>

namespace tessel::calendar {

namespace {

const QString icsLineEnd = QStringLiteral("\r\n");

// The host of the product's own web address: what follows the at sign of every UID.
QString icsDomain()
{
    return QUrl(QString::fromLatin1(ServiceEndpoints::builtInWeb)).host();
}

// Letters, marks and numbers of any script stay, with "-", "_" and "."; the rest is dropped.
// `make` puts the UID into its line without escaping, so this filter is what keeps line breaks,
// colons and a second at sign out of it.
bool icsUidKeeps(char32_t scalar)
{
    if (scalar == U'-' || scalar == U'_' || scalar == U'.') return true;
    switch (QChar::category(scalar)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
        return true;
    default:
        return false;
    }
}

// A character that a file name may not hold: it becomes a space.
bool icsNameBreaks(char32_t scalar)
{
    switch (scalar) {
    case U'/':
    case U'\\':
    case U':':
    case U'?':
    case U'%':
    case U'*':
    case U'|':
    case U'"':
    case U'<':
    case U'>':
    case U'\u0085':
    case U'\u2028':
    case U'\u2029':
        return true;
    default:
        // The control category takes in NUL, tab, CR and LF, so a title of several lines still
        // gives a name on one line.
        return QChar::category(scalar) == QChar::Other_Control;
    }
}

// Makes `path` a folder of this user's alone: a link or anything but a folder in its place is taken
// away (never what a link points to), a folder is made, and its mode becomes 0700.
bool icsOwnFolder(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat info
    {
    };
    // `lstat` looks at the entry itself, so a link to a folder counts as a link and is unlinked,
    // while its target stays as it was.
    if (::lstat(native.constData(), &info) == 0 && !S_ISDIR(info.st_mode)) {
        if (::unlink(native.constData()) != 0) return false;
    }
    if (::lstat(native.constData(), &info) != 0 && ::mkdir(native.constData(), 0700) != 0) return false;
    // Looked at again after the `mkdir`: `chmod` follows links, so it must run only on a path just
    // seen to be a real folder.
    if (::lstat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
    // Needed even after `mkdir`, whose mode is narrowed by the umask, and for a folder that
    // existed already with wider permissions.
    return ::chmod(native.constData(), 0700) == 0;
}

// Deletes the regular files of the share folder; links and anything else stay untouched.
void icsEmpty(const QString &path)
{
    // Hidden and System bring dot files and dangling links into the list too; the `lstat` below
    // then picks out the regular files. A file that cannot be deleted is passed over and does not
    // stop the write that follows.
    const QDir dir(path);
    const QStringList names =
        dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        const QByteArray native = QFile::encodeName(dir.filePath(name));
        struct stat info
        {
        };
        if (::lstat(native.constData(), &info) == 0 && S_ISREG(info.st_mode)) ::unlink(native.constData());
    }
}

} // namespace

QString ICS::text(const QString &value)
{
    QString out = value;
    // The backslash goes first: done later, it would double the backslashes the other replacements
    // add. "a;b" becomes "a\;b", not "a\\;b".
    out.replace(QStringLiteral("\\"), QStringLiteral("\\\\"));
    out.replace(QStringLiteral(";"), QStringLiteral("\\;"));
    out.replace(QStringLiteral(","), QStringLiteral("\\,"));
    // The pair goes before the single characters, so that one CR LF becomes one "\n" escape and
    // not two.
    out.replace(QStringLiteral("\r\n"), QStringLiteral("\\n"));
    out.replace(QStringLiteral("\n"), QStringLiteral("\\n"));
    out.replace(QStringLiteral("\r"), QStringLiteral("\\n"));
    return out;
}

// Measures in UTF-8 octets but cuts between grapheme clusters. A continuation line starts with a
// space that counts towards its length, hence 74 octets of text after the first 75: a line of 160
// ASCII characters comes out as pieces of 75, 74 and 11.
QString ICS::fold(const QString &line)
{
    if (line.toUtf8().size() <= firstLineOctets) return line;
    QStringList pieces;
    QString piece;
    qsizetype pieceOctets = 0;
    qsizetype limit = firstLineOctets;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, line);
    qsizetype from = 0;
    // The finder answers -1 past the end, which ends the loop; the last piece is still open then
    // and is appended below.
    for (qsizetype to = finder.toNextBoundary(); to > 0; to = finder.toNextBoundary()) {
        const QString character = line.mid(from, to - from);
        from = to;
        const qsizetype octets = character.toUtf8().size();
        // A character longer than a whole line stands alone on its line, never split.
        if (pieceOctets + octets > limit && !piece.isEmpty()) {
            pieces.append(piece);
            piece.clear();
            pieceOctets = 0;
            limit = nextLineOctets;
        }
        piece += character;
        pieceOctets += octets;
    }
    pieces.append(piece);
    return pieces.join(icsLineEnd + QLatin1Char(' '));
}

QString ICS::utc(const QDateTime &instant)
{
    const QDateTime u = instant.toUTC();
    const QDate d = u.date();
    const QTime t = u.time();
    return QString::asprintf("%04d%02d%02dT%02d%02d%02dZ", d.year(), d.month(), d.day(), t.hour(), t.minute(),
                             t.second());
}

// The date depends on the zone: 22:00 UTC on 1 May is already 2 May two hours east. An instant
// without a valid date gives a fixed day, so the property still holds a well-formed date.
QString ICS::day(const QDateTime &instant, const QTimeZone &zone)
{
    const QDate d = instant.toTimeZone(zone).date();
    if (!d.isValid()) return QStringLiteral("19700101");
    return QString::asprintf("%04d%02d%02d", d.year(), d.month(), d.day());
}

QString ICS::uid(const QString &raw)
{
    QString kept;
    for (const char32_t scalar : raw.toUcs4()) {
        if (icsUidKeeps(scalar)) kept += QString::fromUcs4(&scalar, 1);
    }
    // The cut comes before the at sign, so a long id never costs the UID its domain.
    return TextCut::prefix(kept, uidLimit) + QLatin1Char('@') + icsDomain();
}

QString ICS::make(const Event &event, const QDateTime &stamp, const QTimeZone &zone)
{
    QStringList lines{QStringLiteral("BEGIN:VCALENDAR"),
                      QStringLiteral("VERSION:2.0"),
                      QStringLiteral("PRODID:") + QString::fromLatin1(prodID),
                      QStringLiteral("CALSCALE:GREGORIAN"),
                      QStringLiteral("METHOD:PUBLISH"),
                      QStringLiteral("BEGIN:VEVENT"),
                      QStringLiteral("UID:") + uid(event.uid),
                      QStringLiteral("DTSTAMP:") + utc(stamp)};
    if (event.allDay) {
        const QDateTime first = event.start;
        // DTEND is exclusive, while the stored end may be midnight after the last day or a second
        // before it. Going back one second lands on the last day in both cases: an end of 3 May
        // 00:00:00 or 2 May 23:59:59 gives 2 May, and the day added below writes 3 May.
        QDateTime last = event.end.addSecs(-1);
        // An end at or before the start would fall on the previous day; held at the start, the
        // event lasts one day.
        if (last < event.start) last = event.start;
        const QDate lastDay = last.toTimeZone(zone).date();
        QDateTime endDay = lastDay.addDays(1).startOfDay(zone);
        if (!endDay.isValid()) endDay = lastDay.startOfDay(zone).addSecs(86400);
        lines << QStringLiteral("DTSTART;VALUE=DATE:") + day(first, zone)
              << QStringLiteral("DTEND;VALUE=DATE:") + day(endDay, zone);
    } else {
        const QDateTime end = event.end < event.start ? event.start : event.end;
        lines << QStringLiteral("DTSTART:") + utc(event.start) << QStringLiteral("DTEND:") + utc(end);
    }
    lines << QStringLiteral("SUMMARY:") +
                 text(event.title.isEmpty() ? QString::fromLatin1(untitled) : event.title);
    if (event.location) {
        const QString place = event.location->trimmed();
        if (!place.isEmpty()) lines << QStringLiteral("LOCATION:") + text(place);
    }
    // A URL value is a URI and not TEXT, so it skips `text`, whose backslashes would change the
    // address; the encoded form is plain ASCII.
    if (event.url) lines << QStringLiteral("URL:") + QString::fromUtf8(event.url->toEncoded());
    lines << QStringLiteral("END:VEVENT") << QStringLiteral("END:VCALENDAR");
    QString out;
    for (const QString &line : std::as_const(lines))
        out += fold(line) + icsLineEnd;
    return out;
}

QString ICS::folder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // The runtime directory counts only when it exists. `writeShared` relies on the shape built
    // here, base, program folder, share folder, when it walks back up with `QFileInfo::path`.
    const QString base = !runtime.isEmpty() && QFileInfo(runtime).isDir() ? runtime : Paths::cacheHome();
    return base + QLatin1Char('/') + QString::fromLatin1(Paths::appFolderName) + QLatin1Char('/') +
           QString::fromLatin1(folderName);
}

QString ICS::fileName(const QString &title)
{
    QString spaced;
    for (const char32_t scalar : title.toUcs4())
        spaced += icsNameBreaks(scalar) ? QStringLiteral(" ") : QString::fromUcs4(&scalar, 1);
    // Trimmed after the replacement, so a title such as "//" ends up empty and takes the fallback
    // name. The extension is added after the cut and always survives.
    QString name = TextCut::trimSpaces(spaced);
    if (name.isEmpty()) name = QString::fromLatin1(untitled);
    return TextCut::prefix(name, nameLimit) + QStringLiteral(".ics");
}

std::optional<QString> ICS::file(const Event &event)
{
    const QByteArray bytes = make(event, Clock::now(), QTimeZone::systemTimeZone()).toUtf8();
    // The store's own reader must take the text back as the one event it was written for.
    const QString name = fileName(event.title);
    const IcsSeries::FileParse parsed = IcsSeries::parseFile(bytes, CalendarRef{}, name, {});
    if (parsed.series.size() != 1 || !parsed.series.first().master()) return std::nullopt;
    return writeShared(bytes, name);
}

std::optional<QString> ICS::invitationFile(const QByteArray &text, const QString &title)
{
    // A calendar application opens a file with a method as a message to answer, not an event to add.
    static const QRegularExpression method(QStringLiteral("^METHOD[:;]"),
                                           QRegularExpression::UseUnicodePropertiesOption |
                                               QRegularExpression::MultilineOption |
                                               QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression begin(QStringLiteral("^BEGIN:VCALENDAR(\\r?\\n)"),
                                          QRegularExpression::UseUnicodePropertiesOption |
                                              QRegularExpression::MultilineOption |
                                              QRegularExpression::CaseInsensitiveOption);
    // The first BEGIN line is found with its own line break captured, so the added METHOD line
    // goes directly below it and ends the same way, LF or CR LF.
    QString calendar = QString::fromUtf8(text);
    const QRegularExpressionMatch opened = begin.match(calendar);
    if (!opened.hasMatch()) return std::nullopt;
    if (!method.match(calendar).hasMatch())
        calendar.insert(opened.capturedEnd(), QStringLiteral("METHOD:REQUEST") + opened.captured(1));
    const QByteArray bytes = calendar.toUtf8();
    const QString name = fileName(title);
    // One series or more is enough here, where `file` insists on exactly one.
    if (IcsSeries::parseFile(bytes, CalendarRef{}, name, {}).series.isEmpty()) return std::nullopt;
    return writeShared(bytes, name);
}

std::optional<QString> ICS::writeShared(const QByteArray &bytes, const QString &name)
{
    const QString share = folder();
    const QString appFolder = QFileInfo(share).path();
    if (!QFileInfo(QFileInfo(appFolder).path()).isDir() && !QDir().mkpath(QFileInfo(appFolder).path()))
        return std::nullopt;
    // Parent first, since `icsOwnFolder` makes a single level. The base above them is created when
    // absent, but its mode is not touched.
    if (!icsOwnFolder(appFolder) || !icsOwnFolder(share)) return std::nullopt;
    // Emptied only after both folders passed, so the deletion works in a real folder and not
    // through a link.
    icsEmpty(share);
    const QString path = share + QLatin1Char('/') + name;
    if (!FileSave::replace(path, bytes).ok()) return std::nullopt;
    return path;
}

} // namespace tessel::calendar
