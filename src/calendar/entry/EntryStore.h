#pragma once

#include "calendar/entry/EventTemplate.h"
#include "calendar/model/Occurrence.h"
#include "calendar/model/ParsedEvent.h"
#include "platform/Clock.h"

#include <QDateTime>
#include <QList>
#include <QStringList>
#include <QTimeZone>

namespace tessel::calendar {

// The saved templates (at most 20) and drafts (at most 10) of typed entry, kept in the standard
// defaults, and the conversions between templates, occurrences and parsed events. In test mode (the
// fixture calendar, or the launch switch "-calendarDryRun") the lists live under their ".qa" keys,
// apart from the person's own; the mode is worked out at every access.
//
// Static members only, no state of its own. Any thread (the defaults are); the entry surfaces call it
// on the main thread. Every read decodes anew; every write replaces the whole list.
class EntryStore
{
public:
    static constexpr const char *templatesNormalKey = "templates";
    static constexpr const char *templatesQAKey = "templates.qa";
    static constexpr const char *draftsNormalKey = "drafts";
    static constexpr const char *draftsQAKey = "drafts.qa";
    static constexpr int templateLimit = 20;
    static constexpr int draftLimit = 10;

    [[nodiscard]] static bool qa();
    [[nodiscard]] static QString templatesKey();
    [[nodiscard]] static QString draftsKey();

    // The stored templates, entry by entry: a malformed entry is skipped, the others still read, and
    // the stored data stays as it was until the next write.
    [[nodiscard]] static QList<EventTemplate> templates();
    // Stores the first 20 as one compact JSON array (data).
    static void setTemplates(const QList<EventTemplate> &templates);
    // The stored texts; an empty list when any element is not a text.
    [[nodiscard]] static QStringList drafts();
    // Stores the first 10.
    static void setDrafts(const QStringList &drafts);

    // A new template with the occurrence's title, place, length (or days) and start time.
    [[nodiscard]] static EventTemplate templateFrom(const Occurrence &occurrence,
                                                    const QTimeZone &cal = QTimeZone::systemTimeZone());
    // The template's event on `day`: the day itself, or its start time there (as a calendar file reads
    // that wall clock: `ZonedWallClock`); engine `template`.
    [[nodiscard]] static ParsedEvent event(const EventTemplate &t, const QDateTime &day,
                                           const QTimeZone &cal = QTimeZone::systemTimeZone());
    // A reading whose day was assumed, moved onto the picked `day`. `now` is the moment the text was
    // read: a timed start keeps its whole days from that day ("Party at midnight" read on the 11th starts
    // on the 12th; moved onto the 13th it starts on the 14th). A reading with a stated day, or already
    // on its target day, comes back unchanged.
    [[nodiscard]] static ParsedEvent onPickedDay(const ParsedEvent &parsed, const QDateTime &day,
                                                 const QTimeZone &cal = QTimeZone::systemTimeZone(),
                                                 const QDateTime &now = Clock::now());
};

} // namespace tessel::calendar
