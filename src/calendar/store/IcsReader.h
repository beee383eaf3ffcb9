#pragma once

#include <QByteArray>
#include <QList>

#include <atomic>
#include <string>

// libical's own declarations, so that the parse's callers need not see the whole library.
typedef struct icalcomponent_impl icalcomponent;
typedef struct icalparser_impl icalparser;

namespace tessel::calendar {

// Hands libical the text of one calendar file a component at a time. The text is gone through once:
// its content lines are unfolded in one pass (libical's own reader goes over a long line again for
// every 80 bytes it takes of it), and each VEVENT is parsed alone and freed by its reader before the
// next, so a file of many events never stands in memory as one libical tree. Only the first
// VCALENDAR is read, as a whole-text parse read it.
//
// Bounds: a content line longer than `maxLineBytes` stops the read (`Stop::longLine`); the RRULE and
// RDATE lines of a VEVENT past `maxRules` and `maxRdates` are left out (`ignoredLines` counts them);
// a set `cancel` stops the read between two lines (`Stop::cancelled`).
//
// Reads as libical reads a whole text: a byte order mark and lines that end in a carriage return
// alone are taken. A text that ends inside its calendar, as a write cut short leaves it, is read up to
// the cut: the components whole before it are read, the one it cuts is not, and `damage` says so.
// Lives on the stack of one parse, on that parse's thread.
class IcsReader
{
public:
    // Far past any text a person writes or an inline attachment of a few MB; a line past it would
    // hold a parse up for seconds inside libical, where nothing can stop it.
    static constexpr qsizetype maxLineBytes = 4 * 1024 * 1024;
    enum class Stop { none, longLine, cancelled };
    // What is wrong with a text that is read all the same: it is `empty`, holds no calendar
    // (`noCalendar`), or ends before its calendar's END line (`cutShort`).
    enum class Damage { none, empty, noCalendar, cutShort };

    IcsReader(const QByteArray &text, int maxRules, int maxRdates, const std::atomic<bool> *cancel);
    ~IcsReader();
    IcsReader(const IcsReader &) = delete;
    IcsReader &operator=(const IcsReader &) = delete;

    // The calendar with its time zones (VTIMEZONE) and none of its events; owned by the reader. Null
    // when the text holds no VCALENDAR or the read stopped in a zone.
    [[nodiscard]] icalcomponent *calendar() const { return m_calendar; }
    // The calendar's next VEVENT, owned by the caller (`icalcomponent_free`); null after the last
    // one or once the read stopped.
    [[nodiscard]] icalcomponent *nextEvent();
    // How many VEVENTs the calendar holds, read or not.
    [[nodiscard]] qsizetype eventCount() const { return m_events.size(); }
    [[nodiscard]] Stop stop() const { return m_stop; }
    [[nodiscard]] Damage damage() const { return m_damage; }
    [[nodiscard]] int ignoredLines() const { return m_ignored; }

private:
    // A component inside the calendar: the bytes from its BEGIN line to past its END line.
    struct Part
    {
        qsizetype begin = 0;
        qsizetype end = 0;
    };
    // The content line at `at`: where the next one starts, continuation lines included.
    [[nodiscard]] qsizetype nextLineAt(qsizetype at) const;
    // The content line [at, next) unfolded into `m_line`, without its line break and trailing
    // white space.
    void unfold(qsizetype at, qsizetype next);
    // Whether the unfolded line is "<word>:…" or "<word>;…", any case.
    [[nodiscard]] bool lineIs(const char *word) const;
    // Finds the first calendar's events and zones; `found` says whether there is a calendar.
    void findParts(bool *found);
    // Whether the line [at, next) is the last of the text and ends without a line break: the text
    // may have been cut inside it.
    [[nodiscard]] bool unended(qsizetype next) const;
    // Feeds libical the lines of `part`; the component they make, or null.
    [[nodiscard]] icalcomponent *parse(const Part &part, bool boundRules);

    // The text itself, or for a file whose lines end in a carriage return alone, a copy whose lines
    // end in a line feed.
    QByteArray m_text;
    const int m_maxRules;
    const int m_maxRdates;
    const std::atomic<bool> *m_cancel;
    icalparser *m_parser = nullptr;
    icalcomponent *m_calendar = nullptr;
    QList<Part> m_events;
    QList<Part> m_zones;
    qsizetype m_nextEvent = 0;
    std::string m_line;
    Stop m_stop = Stop::none;
    Damage m_damage = Damage::none;
    int m_ignored = 0;
};

} // namespace tessel::calendar
