#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace tessel::calendar {

// One calendar file's text as an edit sees it. A file of one series is edited whole. In a file of
// several series (a calendar export) the edit sees only the VEVENTs of one UID with the calendar's
// own lines and time zones, and the result goes back in their place: every other line of the file
// stays byte for byte. Plain value; any thread.
class IcsFileText
{
public:
    // `uid` empty: the whole file.
    IcsFileText(QByteArray whole, QString uid);

    [[nodiscard]] const QByteArray &whole() const { return m_whole; }
    // What the editor edits.
    [[nodiscard]] const QByteArray &part() const { return m_part; }
    // The whole file with `edited` (an edit of `part`) in place of the series; an empty `edited`
    // takes the series out.
    [[nodiscard]] QByteArray merged(const QByteArray &edited) const;
    // Other series stay in the file when this one goes.
    [[nodiscard]] bool othersRemain() const { return m_othersRemain; }

private:
    // A component at the calendar's top level: its lines [first, last] and what it is.
    struct Block
    {
        qsizetype first = 0;
        qsizetype last = 0;
        QByteArray kind; // "VEVENT", "VTIMEZONE", ...
        QByteArray uid;  // VEVENT: its UID; VTIMEZONE: its TZID
    };
    [[nodiscard]] static QList<QByteArray> linesOf(const QByteArray &text);
    [[nodiscard]] static QList<Block> blocksOf(const QList<QByteArray> &lines);

    QByteArray m_whole;
    QByteArray m_uid;
    QByteArray m_part;
    bool m_othersRemain = false;
};

} // namespace tessel::calendar
