#include "calendar/store/IcsReader.h"

#include "calendar/store/IcsDuration.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <libical/ical.h>
#include <utility>

namespace tessel::calendar {

IcsReader::IcsReader(const QByteArray &text, int maxRules, int maxRdates, const std::atomic<bool> *cancel)
    : m_text(text), m_maxRules(maxRules), m_maxRdates(maxRdates), m_cancel(cancel), m_parser(icalparser_new())
{
    // Shared with the caller's text unless its lines end in a carriage return alone.
    if (!m_text.contains('\n') && m_text.contains('\r')) m_text.replace('\r', '\n');
    bool found = false;
    findParts(&found);
    if (!found || !m_parser) return;
    m_calendar = icalcomponent_new(ICAL_VCALENDAR_COMPONENT);
    for (const Part &part : std::as_const(m_zones)) {
        icalcomponent *zone = parse(part, false);
        if (m_stop != Stop::none) break;
        // Added as the parser adds it: the calendar's zone table learns its TZID.
        if (zone) icalcomponent_add_component(m_calendar, zone);
    }
    if (m_stop != Stop::none) {
        icalcomponent_free(m_calendar);
        m_calendar = nullptr;
    }
}

IcsReader::~IcsReader()
{
    if (m_calendar) icalcomponent_free(m_calendar);
    if (m_parser) icalparser_free(m_parser);
}

qsizetype IcsReader::nextLineAt(qsizetype at) const
{
    const char *data = m_text.constData();
    const qsizetype size = m_text.size();
    qsizetype pos = at;
    for (;;) {
        const void *newline = std::memchr(data + pos, '\n', size_t(size - pos));
        if (!newline) return size;
        pos = static_cast<const char *>(newline) - data + 1;
        if (pos >= size || (data[pos] != ' ' && data[pos] != '\t')) return pos;
    }
}

void IcsReader::unfold(qsizetype at, qsizetype next)
{
    const char *data = m_text.constData();
    m_line.clear();
    bool first = true;
    for (qsizetype pos = at; pos < next; first = false) {
        const void *newline = std::memchr(data + pos, '\n', size_t(next - pos));
        const qsizetype lineEnd = newline ? static_cast<const char *>(newline) - data : next;
        // A continuation line's leading space or tab is the fold itself.
        const qsizetype from = first ? pos : pos + 1;
        qsizetype to = lineEnd;
        if (to > from && data[to - 1] == '\r') --to;
        if (to > from) m_line.append(data + from, size_t(to - from));
        pos = newline ? lineEnd + 1 : next;
    }
    while (!m_line.empty() && std::isspace(static_cast<unsigned char>(m_line.back())))
        m_line.pop_back();
}

bool IcsReader::lineIs(const char *word) const
{
    const size_t n = std::strlen(word);
    if (m_line.size() <= n || qstrnicmp(m_line.data(), word, qsizetype(n)) != 0) return false;
    return m_line[n] == ':' || m_line[n] == ';';
}

void IcsReader::findParts(bool *found)
{
    // 0: outside the calendar; 1: in it; 2 and more: inside one of its components.
    int depth = 0;
    qsizetype partBegin = 0;
    enum class Kind { event, zone, other } kind = Kind::other;
    std::string partName; // what the part's BEGIN line names
    const auto valueIs = [this](qsizetype skip, const char *name) {
        return qstricmp(m_line.c_str() + skip, name) == 0;
    };
    bool closed = false;
    for (qsizetype at = m_text.startsWith("\xEF\xBB\xBF") ? 3 : 0; at < m_text.size();) {
        if (m_cancel && m_cancel->load(std::memory_order_relaxed)) {
            m_stop = Stop::cancelled;
            break;
        }
        const qsizetype next = nextLineAt(at);
        const char *line = m_text.constData() + at;
        const bool begin = next - at >= 6 && qstrnicmp(line, "BEGIN:", 6) == 0;
        const bool end = !begin && next - at >= 4 && qstrnicmp(line, "END:", 4) == 0;
        if (begin && depth == 0) {
            unfold(at, next);
            if (valueIs(6, "VCALENDAR")) {
                depth = 1;
                *found = true;
            }
        } else if (begin) {
            if (depth == 1) {
                unfold(at, next);
                partBegin = at;
                partName = m_line.substr(6);
                kind = valueIs(6, "VEVENT")      ? Kind::event
                       : valueIs(6, "VTIMEZONE") ? Kind::zone
                                                 : Kind::other;
            }
            ++depth;
        } else if (end && depth > 0) {
            // A last line the text ends inside ("END:VEV") closes nothing.
            if (depth <= 2 && unended(next)) {
                unfold(at, next);
                if (!valueIs(4, depth == 1 ? "VCALENDAR" : partName.c_str())) break;
            }
            --depth;
            if (depth == 0) {
                closed = true;
                break; // the first calendar is read, as libical reads it
            }
            if (depth == 1 && kind == Kind::event) m_events.append({partBegin, next});
            if (depth == 1 && kind == Kind::zone) m_zones.append({partBegin, next});
        }
        at = next;
    }
    if (m_stop != Stop::none) return;
    // A calendar cut short (its END line missing, or a component's) holds the components closed
    // before the cut.
    if (!*found)
        m_damage = std::all_of(m_text.cbegin(), m_text.cend(),
                               [](char c) { return std::isspace(static_cast<unsigned char>(c)); })
                       ? Damage::empty
                       : Damage::noCalendar;
    else if (!closed)
        m_damage = Damage::cutShort;
}

bool IcsReader::unended(qsizetype next) const
{
    return next >= m_text.size() && !m_text.endsWith('\n');
}

icalcomponent *IcsReader::parse(const Part &part, bool boundRules)
{
    int rules = 0;
    int rdates = 0;
    for (qsizetype at = part.begin; at < part.end;) {
        if (m_cancel && m_cancel->load(std::memory_order_relaxed)) {
            m_stop = Stop::cancelled;
            break;
        }
        const qsizetype next = nextLineAt(at);
        if (next - at > maxLineBytes) {
            m_stop = Stop::longLine;
            break;
        }
        unfold(at, next);
        at = next;
        if (boundRules &&
            ((lineIs("RRULE") && ++rules > m_maxRules) || (lineIs("RDATE") && ++rdates > m_maxRdates))) {
            ++m_ignored;
            continue;
        }
        if (!m_parser) break;
        // A DURATION's long numbers would reach libical wrapped round.
        IcsDuration::holdExactly(m_line);
        if (icalcomponent *made = icalparser_add_line(m_parser, m_line.data())) return made;
    }
    // Stopped, or a component its lines never closed: what libical holds of it goes with its parser
    // (which keeps what it hands out of a component cut short), and the next part has a new one.
    if (m_parser) icalparser_free(m_parser);
    m_parser = icalparser_new();
    return nullptr;
}

icalcomponent *IcsReader::nextEvent()
{
    while (m_stop == Stop::none && m_nextEvent < m_events.size()) {
        if (icalcomponent *event = parse(m_events[m_nextEvent++], true)) {
            if (icalcomponent_isa(event) == ICAL_VEVENT_COMPONENT) return event;
            icalcomponent_free(event);
        }
    }
    return nullptr;
}

} // namespace tessel::calendar
