/*
 * Cuts a calendar text down to the events of one UID and later splices their edited form back into
 * the full text. Both directions split the text into raw lines and find the top-level components
 * by counting BEGIN and END lines, so kept lines are copied and never reformatted. Merging works
 * out the blocks again from the stored full text, which no method here changes, so it can be
 * repeated with different edits. An empty UID bypasses the splitting both ways.
 */
#include "calendar/store/IcsFileText.h"

#include <QSet>

namespace tessel::calendar {

namespace {

QByteArray fileTextBare(const QByteArray &line)
{
    QByteArray out = line;
    while (out.endsWith('\n') || out.endsWith('\r'))
        out.chop(1);
    return out;
}

bool fileTextStarts(const QByteArray &line, const char *prefix)
{
    return qstrnicmp(line.constData(), prefix, qstrlen(prefix)) == 0;
}

// The value of a property line ("UID:abc", "TZID;X=1:Europe/Berlin") with its folded continuations.
QByteArray fileTextValue(const QList<QByteArray> &lines, qsizetype at)
{
    QByteArray text = fileTextBare(lines[at]);
    // A folded line continues with one space or tab, which mid(1) drops: "UID:ab" followed by " c"
    // gives "abc".
    for (qsizetype i = at + 1; i < lines.size() && (lines[i].startsWith(' ') || lines[i].startsWith('\t'));
         ++i)
        text += fileTextBare(lines[i]).mid(1);
    const qsizetype colon = text.indexOf(':');
    return colon < 0 ? QByteArray() : text.mid(colon + 1);
}

// The character after the name must be a colon or semicolon, so "UIDX:1" is not taken for a UID;
// the size test keeps at(n) in range.
bool fileTextIsProperty(const QByteArray &line, const char *name)
{
    const qsizetype n = qsizetype(qstrlen(name));
    return line.size() > n && fileTextStarts(line, name) && (line.at(n) == ':' || line.at(n) == ';');
}

} // namespace

// Each line keeps its own line break, and a last line without one is kept too, so joining the
// lines gives back the exact text.
QList<QByteArray> IcsFileText::linesOf(const QByteArray &text)
{
    QList<QByteArray> lines;
    qsizetype at = 0;
    while (at < text.size()) {
        qsizetype end = text.indexOf('\n', at);
        end = end < 0 ? text.size() : end + 1;
        lines.append(text.mid(at, end - at));
        at = end;
    }
    return lines;
}

// Depth 1 is the calendar and 2 a component in it. A UID inside a nested component such as an
// alarm sits at depth 3 and is passed over. A component without its END line yields no block, so
// its lines are never dropped or replaced.
QList<IcsFileText::Block> IcsFileText::blocksOf(const QList<QByteArray> &lines)
{
    QList<Block> blocks;
    int depth = 0;
    Block current;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArray &line = lines[i];
        if (fileTextStarts(line, "BEGIN:")) {
            ++depth;
            if (depth == 2) {
                current = Block{};
                current.first = i;
                current.kind = fileTextBare(line).mid(6).toUpper();
            }
        } else if (fileTextStarts(line, "END:")) {
            if (depth == 2) {
                current.last = i;
                blocks.append(current);
            }
            --depth;
        } else if (depth == 2) {
            if ((current.kind == "VEVENT" && fileTextIsProperty(line, "UID")) ||
                (current.kind == "VTIMEZONE" && fileTextIsProperty(line, "TZID")))
                current.uid = fileTextValue(lines, i).trimmed();
        }
    }
    return blocks;
}

IcsFileText::IcsFileText(QByteArray whole, QString uid) : m_whole(std::move(whole)), m_uid(uid.toUtf8())
{
    if (m_uid.isEmpty()) {
        m_part = m_whole;
        return;
    }
    const QList<QByteArray> lines = linesOf(m_whole);
    QSet<qsizetype> dropped;
    for (const Block &b : blocksOf(lines)) {
        // An event without a UID has an empty one here, so it counts as another series.
        if (b.kind != "VEVENT" || b.uid == m_uid) continue;
        m_othersRemain = true;
        for (qsizetype i = b.first; i <= b.last; ++i)
            dropped.insert(i);
    }
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (!dropped.contains(i)) m_part += lines[i];
}

QByteArray IcsFileText::merged(const QByteArray &edited) const
{
    if (m_uid.isEmpty()) return edited;
    const QList<QByteArray> lines = linesOf(m_whole);
    const QList<Block> blocks = blocksOf(lines);
    // What the edit made of the series, and the zones it added.
    QByteArray events;
    QByteArray zones;
    QSet<QByteArray> knownZones;
    for (const Block &b : blocks)
        if (b.kind == "VTIMEZONE") knownZones.insert(b.uid);
    if (!edited.isEmpty()) {
        const QList<QByteArray> editedLines = linesOf(edited);
        for (const Block &b : blocksOf(editedLines)) {
            QByteArray text;
            for (qsizetype i = b.first; i <= b.last; ++i)
                text += editedLines[i];
            // A zone whose TZID the file already defines keeps the file's definition.
            if (b.kind == "VEVENT")
                events += text;
            else if (b.kind == "VTIMEZONE" && !knownZones.contains(b.uid))
                zones += text;
        }
    }
    QSet<qsizetype> replaced;
    qsizetype insertAt = -1;
    for (const Block &b : blocks) {
        if (b.kind != "VEVENT" || b.uid != m_uid) continue;
        if (insertAt < 0) insertAt = b.first;
        for (qsizetype i = b.first; i <= b.last; ++i)
            replaced.insert(i);
    }
    if (insertAt < 0) {
        // The series had no VEVENT left here: it goes before the calendar's end.
        for (qsizetype i = lines.size() - 1; i >= 0; --i)
            if (fileTextStarts(lines[i], "END:VCALENDAR")) {
                insertAt = i;
                break;
            }
        if (insertAt < 0) insertAt = lines.size();
    }
    QByteArray out;
    out.reserve(m_whole.size() + events.size() + zones.size());
    for (qsizetype i = 0; i <= lines.size(); ++i) {
        if (i == insertAt) out += zones + events;
        if (i < lines.size() && !replaced.contains(i)) out += lines[i];
    }
    return out;
}

} // namespace tessel::calendar
