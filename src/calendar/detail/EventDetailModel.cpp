/*
 * Works out what an event card shows and offers for one occurrence. It draws on the occurrence
 * itself, the calendar's event record when there is one, the matching row of the account feed and
 * optional preview data, and each question has its own order of preference among them. Most
 * answers are computed anew at each call, so they follow the current record and settings. Setters
 * store a value and then report through `changed`, which lets the view rebuild. Address edits are
 * written to the calendar first and touch the model's record and place only after the write has
 * succeeded.
 */
#include "calendar/detail/EventDetailModel.h"

#include "calendar/assistant/AddressSuggestStore.h"
#include "calendar/detail/CardRows.h"
#include "calendar/detail/LinkHosts.h"
#include "calendar/detail/Zones.h"
#include "calendar/invites/Invite.h"
#include "calendar/invites/InviteStore.h"
#include "calendar/look/Format.h"
#include "calendar/rules/Reschedule.h"
#include "calendar/rules/UnshownStarts.h"
#include "calendar/shell/Notice.h"
#include "calendar/store/CalendarStore.h"
#include "calendar/store/CalendarWriter.h"
#include "calendar/store/EventStore.h"
#include "calendar/store/FixtureCalendar.h"
#include "calendar/store/IcsFileText.h"
#include "calendar/store/OccurrenceMapping.h"
#include "calendar/understanding/EventKinds.h"
#include "calendar/understanding/FoldedCopies.h"
#include "calendar/understanding/OptionalEvents.h"
#include "kits/diagnostics/Usage.h"
#include "platform/Defaults.h"
#include "platform/LinkFinder.h"
#include "platform/LocaleDates.h"

#include <QDesktopServices>
#include <QSet>
#include <QTimeZone>

#include <algorithm>

namespace tessel::calendar {

namespace {

// Only web addresses reach the desktop's opener from the card.
bool detailIsWeb(const QUrl &url)
{
    // QUrl keeps schemes in lower case, so plain comparison is enough here.
    return url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http");
}

QString detailAbsolute(const QUrl &url)
{
    return url.toString(QUrl::FullyEncoded);
}

QString detailHostOrWhole(const QUrl &url)
{
    const QString host = url.host(QUrl::FullyEncoded);
    return host.isEmpty() ? detailAbsolute(url) : host;
}

std::optional<QUrl> detailEventUrl(const std::optional<EventRecord> &event)
{
    // Gives nothing for a missing record, a blank address or one that QUrl cannot parse. The
    // scheme is not checked here, so callers must test for a web address before they offer the
    // result.
    if (!event) return std::nullopt;
    const QString written = event->url.trimmed();
    if (written.isEmpty()) return std::nullopt;
    const QUrl url(written, QUrl::TolerantMode);
    if (!url.isValid()) return std::nullopt;
    return url;
}

// Spaces and tabs trimmed from both ends.
QString detailTrimBlanks(const QString &text)
{
    // `from` and `to` bound a half-open range. Text made of blanks alone moves `from` up to `to`
    // and yields an empty string; line breaks are not blanks here and stay.
    qsizetype from = 0;
    qsizetype to = text.size();
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (from < to && blank(text.at(from)))
        ++from;
    while (to > from && blank(text.at(to - 1)))
        --to;
    return text.mid(from, to - from);
}

// Which text of a source or organizer is worth a line: present and not empty.
bool detailHasText(const std::optional<QString> &text)
{
    return text && !text->isEmpty();
}

} // namespace

// A given `cloudFill` is kept as a bare pointer, so it must outlive the model; null means the
// shared feed is used. The extra zones start from the stored list, and `setExtras` then changes
// only this model's copy.
EventDetailModel::EventDetailModel(Occurrence occurrence, std::optional<EventCardPreview> preview,
                                   bool compact, const CloudFill *cloudFill)
    : m_occurrence(std::move(occurrence)), m_preview(std::move(preview)), m_compact(compact),
      m_cloudFill(cloudFill), m_extras(Zones::extras())
{
}

void EventDetailModel::changed() const
{
    if (m_onChange) m_onChange();
}

void EventDetailModel::setEvent(std::optional<EventRecord> event)
{
    // There is no test for an equal record, so each call reports a change.
    m_event = std::move(event);
    changed();
}

bool EventDetailModel::zonesHidden() const
{
    return Defaults::standard().boolOr(Zones::hiddenKey(), false);
}

void EventDetailModel::setZonesHidden(bool hidden)
{
    // The call returns early only if the setting is already stored with this value. A first call
    // with false, which equals the default, still writes the key and reports a change.
    if (zonesHidden() == hidden && Defaults::standard().contains(Zones::hiddenKey())) return;
    Defaults::standard().setValue(Zones::hiddenKey(), hidden);
    changed();
}

void EventDetailModel::setExtras(const QStringList &extras)
{
    if (m_extras == extras) return;
    m_extras = extras;
    changed();
}

void EventDetailModel::setZonesAsked(bool asked)
{
    if (m_zonesAsked == asked) return;
    m_zonesAsked = asked;
    changed();
}

std::optional<CloudFill::Row> EventDetailModel::cloud() const
{
    // The row is found by title and start, not by the event's identifier, so it can exist when no
    // event record does. Methods that need it several times fetch it once and pass it to the
    // overloads that take a row.
    const CloudFill &fill = m_cloudFill ? *m_cloudFill : CloudFill::shared();
    return fill.origin(m_occurrence.title, m_occurrence.start);
}

bool EventDetailModel::isMeeting(const QUrl &url)
{
    if (!detailIsWeb(url)) return false;
    // An address that carries a user name or password does not count as a meeting, whatever its
    // host.
    if (!url.userName().isEmpty() || !url.password().isEmpty()) return false;
    const QString host = url.host(QUrl::FullyEncoded).toLower();
    if (host.isEmpty()) return false;
    for (const LinkHosts::MeetingHost &entry : LinkHosts::meetingHosts()) {
        if (entry.host.isEmpty()) continue;
        // A host matches an entry exactly or as a subdomain. The added dot matters: for the entry
        // "meet.test", "eu.meet.test" matches and "mymeet.test" does not.
        if (host != entry.host && !host.endsWith(QLatin1Char('.') + entry.host)) continue;
        // Some entries count only for paths at or below "/zoom": "/zoom/5" passes, "/zoomed" does
        // not. A failed path moves on to the next entry, since another one may still match the
        // host.
        if (!entry.zoomPathsOnly) return true;
        const QString path = url.path(QUrl::FullyEncoded).toLower();
        if (path == QLatin1String("/zoom") || path.startsWith(QLatin1String("/zoom/"))) return true;
    }
    return false;
}

std::optional<QString> EventDetailModel::notes(const std::optional<CloudFill::Row> &row) const
{
    // The calendar's own notes win over the feed's. Empty notes in the record count as missing, so
    // the feed gets its turn.
    if (m_event && !m_event->notes.isEmpty()) return m_event->notes;
    if (row && row->notes) return row->notes;
    return std::nullopt;
}

std::optional<QUrl> EventDetailModel::callLink() const
{
    return callLink(cloud());
}

std::optional<QUrl> EventDetailModel::callLink(const std::optional<CloudFill::Row> &row) const
{
    // The order is the event's own address, the feed's meeting link, then links in the place and
    // notes. The feed's link needs only to be a web address, as the feed already names it a
    // meeting link; the others must pass `isMeeting`.
    if (const std::optional<QUrl> own = detailEventUrl(m_event); own && isMeeting(*own)) return own;
    if (row && row->meetLink && detailIsWeb(*row->meetLink)) return row->meetLink;
    // The line break keeps the end of the place and the start of the notes from running together
    // into one link.
    const QString text =
        m_occurrence.location.value_or(QString()) + QLatin1Char('\n') + notes(row).value_or(QString());
    for (const QUrl &url : LinkFinder::urls(text)) {
        if (isMeeting(url)) return url;
    }
    return std::nullopt;
}

std::optional<QUrl> EventDetailModel::webLink() const
{
    return webLink(cloud());
}

std::optional<QUrl> EventDetailModel::webLink(const std::optional<CloudFill::Row> &row) const
{
    // The feed's page is tried only when the record has no usable address, and not when it is a
    // Google Calendar page. If the record's address is a meeting link, the result is empty and the
    // feed's page is not tried, because the choice is made before the last test.
    std::optional<QUrl> candidate = detailEventUrl(m_event);
    if (!candidate && row && row->htmlLink &&
        !LinkHosts::googleCalendarPageHosts().contains(row->htmlLink->host(QUrl::FullyEncoded).toLower()))
        candidate = row->htmlLink;
    if (candidate && detailIsWeb(*candidate) && !isMeeting(*candidate)) return candidate;
    return std::nullopt;
}

std::optional<QUrl> EventDetailModel::pageLink() const
{
    const std::optional<CloudFill::Row> row = cloud();
    return pageLink(row, webLink(row));
}

std::optional<QUrl> EventDetailModel::pageLink(const std::optional<CloudFill::Row> &row,
                                               const std::optional<QUrl> &web) const
{
    // Widens `webLink`: without one, the first web link in the notes that is not a meeting serves
    // as the event's page.
    if (web) return web;
    const std::optional<QString> text = notes(row);
    if (!text) return std::nullopt;
    for (const QUrl &url : LinkFinder::urls(*text)) {
        if (detailIsWeb(url) && !isMeeting(url)) return url;
    }
    return std::nullopt;
}

QList<EventDetailModel::OriginLine> EventDetailModel::originLines() const
{
    const std::optional<CloudFill::Row> row = cloud();
    QList<OriginLine> lines;
    if (row && row->source) {
        const CloudFill::Source &source = *row->source;
        QString added = QStringLiteral("Added by ") + source.by;
        if (source.at) {
            added += QStringLiteral(" on ") + LocaleDates::formatSkeleton(*source.at, QStringLiteral("MMM d"),
                                                                          QTimeZone::systemTimeZone());
        }
        // A source adds this line whatever its other fields hold, so the organizer lines further
        // down appear only for an event without a source.
        lines.append(
            {source.isAutomated() ? QStringLiteral("sparkles") : QStringLiteral("person"), added, {}});
        if (detailHasText(source.org)) lines.append({QStringLiteral("building.2"), *source.org, {}});
        if (detailHasText(source.why)) lines.append({QStringLiteral("text.quote"), *source.why, {}});
        // A source has one line for where it came from: its web address shown as a host, or else
        // its text. An address that is not a web one falls through to the text.
        if (source.from && detailIsWeb(*source.from)) {
            lines.append({QStringLiteral("link"),
                          QStringLiteral("Source · ") + detailHostOrWhole(*source.from), source.from});
        } else if (detailHasText(source.fromText)) {
            lines.append({QStringLiteral("text.bubble"), QStringLiteral("From ") + *source.fromText, {}});
        }
    }
    if (lines.isEmpty()) {
        // The user's own events get no "Invited by" line. An organizer without a name is shown by
        // address, with the "mailto:" prefix removed in any case of letters.
        if (m_event && m_event->organizer && !m_event->organizer->isCurrentUser) {
            const Participant &organizer = *m_event->organizer;
            QString name = organizer.name;
            if (name.isEmpty()) {
                name = organizer.url;
                name.remove(QStringLiteral("mailto:"), Qt::CaseInsensitive);
            }
            lines.append({QStringLiteral("envelope"), QStringLiteral("Invited by ") + name, {}});
        } else if (row && detailHasText(row->organizer)) {
            const QString lower = row->organizer->toLower();
            // In a feed row the organizer can be the calendar itself, seen by its identifier or by
            // the shared calendar suffix. Such a row names no person, so no line is added.
            const bool calendarItself =
                lower == row->calendarId.toLower() || lower.endsWith(LinkHosts::sharedCalendarSuffix());
            if (!calendarItself)
                lines.append(
                    {QStringLiteral("envelope"), QStringLiteral("Organized by ") + *row->organizer, {}});
        }
    }

    // Links already shown elsewhere on the card are not repeated as note lines.
    const std::optional<QUrl> call = callLink(row);
    const std::optional<QUrl> web = webLink(row);
    QSet<QString> known;
    if (call) known.insert(detailAbsolute(*call));
    if (web) known.insert(detailAbsolute(*web));
    // With a virtual place and no call, `quickActions` offers the event page as a button. That
    // page may come from the notes, so it is marked as known here and not listed a second time.
    if (m_occurrence.location && EventKinds::isVirtualPlace(*m_occurrence.location) && !call) {
        if (const std::optional<QUrl> page = pageLink(row, web)) known.insert(detailAbsolute(*page));
    }
    // At this point only the source line can carry an address, so the loop stops at the first one
    // found.
    for (const OriginLine &line : lines) {
        if (line.url) {
            known.insert(detailAbsolute(*line.url));
            break;
        }
    }

    const std::optional<QString> text = notes(row);
    if (!text) return lines;
    int noteLines = 0;
    for (const QUrl &url : LinkFinder::urls(*text)) {
        // At most two note links are listed. Skipped links do not count: with a meeting link first
        // and three pages after it, the first two pages are shown.
        if (noteLines == 2) break;
        if (!detailIsWeb(url) || isMeeting(url) || known.contains(detailAbsolute(url))) continue;
        lines.append(
            {QStringLiteral("link"), QStringLiteral("Link in notes · ") + detailHostOrWhole(url), url});
        ++noteLines;
    }
    return lines;
}

QString EventDetailModel::when() const
{
    const QTimeZone zone = QTimeZone::systemTimeZone();
    const auto day = [&](const QDateTime &moment) { return moment.toTimeZone(zone).date(); };
    const QDateTime &start = m_occurrence.start;
    const QDateTime &end = m_occurrence.end;
    // The end is exclusive, so one second is taken off to find the last day covered. Monday 00:00
    // to Wednesday 00:00 gives Tuesday 23:59:59, hence "Monday to Tuesday".
    if (m_occurrence.isAllDay) {
        // An end at or before the start still names the first day alone.
        const QDateTime last = std::max(end.addSecs(-1), start);
        QString text = Format::fullDate(day(start));
        if (day(last) != day(start)) text += QStringLiteral(" to ") + Format::fullDate(day(last));
        return text + QStringLiteral(", all day");
    }
    // An event that ends at midnight still belongs to its first day: 22:00 to 00:00 takes the
    // short form, with the span and duration. 22:00 to 01:00 crosses the day and names both dates.
    // The shift serves only this test; the text uses the real end.
    const QDateTime adjustedEnd = end > start ? end.addSecs(-1) : end;
    if (day(start) != day(adjustedEnd)) {
        return Format::fullDate(day(start)) + QLatin1Char(' ') + Format::clock(start, zone) +
               QStringLiteral(" to ") + Format::fullDate(day(end)) + QLatin1Char(' ') +
               Format::clock(end, zone);
    }
    return Format::fullDate(day(start)) + QStringLiteral(", ") + Format::span(start, end, zone) +
           QStringLiteral(" (") + Format::duration(double(start.secsTo(end))) + QLatin1Char(')');
}

QList<ZoneRow> EventDetailModel::zoneRows() const
{
    return Zones::rows(m_occurrence.start, m_occurrence.end, m_occurrence.timeZoneID, m_extras,
                       QTimeZone::systemTimeZone());
}

bool EventDetailModel::showZones() const
{
    // The stored wish to hide zones is tested before `m_zonesAsked`, so asking has no effect while
    // they are hidden. Without a request, zones show only when there is more than one row to
    // compare.
    if (m_occurrence.isAllDay) return false;
    if (zonesHidden()) return false;
    if (m_zonesAsked) return true;
    return zoneRows().size() > 1;
}

std::optional<QString> EventDetailModel::zoneNote() const
{
    if (m_occurrence.isAllDay || !m_occurrence.timeZoneID) return std::nullopt;
    const std::optional<QTimeZone> zone = Zones::known(*m_occurrence.timeZoneID);
    if (!zone) return std::nullopt;
    const QDateTime &start = m_occurrence.start;
    // The offsets at the start of the event are compared, not the zone names. Two zones that show
    // the same clock time at that moment give no note, even if they differ at other times of the
    // year.
    if (zone->offsetFromUtc(start) == QTimeZone::systemTimeZone().offsetFromUtc(start)) return std::nullopt;
    return Format::span(start, m_occurrence.end, *zone) + QLatin1Char(' ') +
           Zones::city(*m_occurrence.timeZoneID) + QStringLiteral(" time");
}

// View state ----------------------------------------------------------------------------------------

InviteStore &EventDetailModel::invites() const
{
    return m_invites ? *m_invites : InviteStore::shared();
}

void EventDetailModel::setGuestsOpen(bool open)
{
    if (m_guestsOpen == open) return;
    m_guestsOpen = open;
    changed();
}

void EventDetailModel::setNotesOpen(bool open)
{
    if (m_notesOpen == open) return;
    m_notesOpen = open;
    changed();
}

void EventDetailModel::setPlaceOverride(const std::optional<QString> &place)
{
    m_placeOverride = place;
    changed();
}

AddressSuggestStore &EventDetailModel::addresses() const
{
    return m_addresses ? *m_addresses : AddressSuggestStore::shared();
}

void EventDetailModel::useAddress(const std::optional<AddressSuggest::Suggestion> &suggestion,
                                  CalendarStore *store)
{
    // The old place must not be empty, because it is the text that `undoAddress` later writes
    // back.
    if (!suggestion || !m_occurrence.location || m_occurrence.location->isEmpty() || !store) return;
    const QString previous = *m_occurrence.location;
    m_addressNotice.reset();
    // An address read from the invitation itself comes without coordinates.
    const bool invite = suggestion->source == QLatin1String("invite");
    const CalendarWriter::Outcome outcome = CalendarWriter::setLocation(
        m_occurrence, m_event, suggestion->full(),
        invite ? std::nullopt : std::optional<double>(suggestion->lat),
        invite ? std::nullopt : std::optional<double>(suggestion->lon), store->eventStore());
    // A failed write leaves the record, the place and the undo entry as they were; only the notice
    // changes, and the view is told so that it can show it.
    if (!outcome.ok()) {
        m_addressNotice = outcome.failure->errorDescription();
        changed();
        return;
    }
    // The old place is recorded only once the write has succeeded, so that Undo is not offered for
    // a change that did not happen.
    addresses().markApplied(m_occurrence.eventID, previous);
    if (std::optional<EventRecord> now = store->event(m_occurrence)) m_event = std::move(now);
    // `m_occurrence` keeps its old location, so the override is what makes `place` return the new
    // address at once.
    m_placeOverride = suggestion->full();
    Usage::record(Usage::Feature::addressUse);
    changed();
}

void EventDetailModel::undoAddress(CalendarStore *store)
{
    const auto found = addresses().applied().constFind(m_occurrence.eventID);
    if (found == addresses().applied().constEnd() || !store) return;
    // A copy is taken because `clearApplied` below drops the entry this iterator points to, and
    // the text is still needed after it.
    const QString previous = *found;
    m_addressNotice.reset();
    // The event as it stands now: the address use changed its file.
    std::optional<EventRecord> now = store->event(m_occurrence);
    if (!now) now = m_event;
    // Only the old text was kept when the address was used, so no coordinates are passed with it.
    // The undo entry is cleared after a successful write, which leaves Undo available if this one
    // fails.
    const CalendarWriter::Outcome outcome = CalendarWriter::setLocation(
        m_occurrence, now, previous, std::nullopt, std::nullopt, store->eventStore());
    if (!outcome.ok()) {
        m_addressNotice = outcome.failure->errorDescription();
        changed();
        return;
    }
    addresses().clearApplied(m_occurrence.eventID);
    if (std::optional<EventRecord> after = store->event(m_occurrence)) m_event = std::move(after);
    m_placeOverride = previous;
    changed();
}

std::optional<QString> EventDetailModel::place() const
{
    if (m_placeOverride) return m_placeOverride;
    return m_occurrence.location;
}

// People and answers ---------------------------------------------------------------------------------

QString EventDetailModel::share() const
{
    return Invite::share(m_occurrence.title, m_occurrence.start);
}

std::optional<RSVP> EventDetailModel::answeredHere() const
{
    // An answer given here is looked up only while the occurrence is still pending; after that the
    // calendar's own state decides.
    if (!m_occurrence.pending) return std::nullopt;
    return invites().answer(share());
}

QString EventDetailModel::calName() const
{
    if (!m_occurrence.calendarTitle.isEmpty()) return m_occurrence.calendarTitle;
    if (const std::optional<CloudFill::Row> row = cloud(); row && !row->calendarName.isEmpty())
        return row->calendarName;
    return QStringLiteral("Calendar");
}

std::optional<QString> EventDetailModel::accountName() const
{
    std::optional<QString> name;
    if (m_preview && m_preview->account) {
        name = m_preview->account;
    } else if (m_event && !m_event->calendar.sourceTitle.isEmpty()) {
        name = m_event->calendar.sourceTitle;
    }
    // An account named like the calendar would repeat the word beside it, so it is dropped; "Work"
    // and "work" count as the same.
    if (!name || name->isEmpty() || name->compare(calName(), Qt::CaseInsensitive) == 0) return std::nullopt;
    return name;
}

CardAnswer EventDetailModel::answerState() const
{
    // The order decides between states that hold at once. Cancelled beats everything; an answer
    // given here comes before "invited", because the occurrence stays pending after it; optional
    // comes before declined and maybe.
    if (m_occurrence.canceled) return CardAnswer::Case::canceled;
    if (const std::optional<RSVP> answered = answeredHere()) return CardAnswer::answered(*answered);
    if (m_occurrence.pending) return CardAnswer::Case::invited;
    if (OptionalEvents::isOptional(m_occurrence)) return CardAnswer::Case::optional;
    if (m_occurrence.declined) return CardAnswer::Case::declined;
    if (m_occurrence.tentative) return CardAnswer::Case::maybe;
    // Acceptance in the feed counts only when the row lists attendees, so an event without guests
    // does not show as "going".
    if (const std::optional<CloudFill::Row> row = cloud();
        row && row->selfResponse == QLatin1String("accepted") && !row->attendees.isEmpty())
        return CardAnswer::Case::going;
    if (!m_event) return CardAnswer::Case::none;
    // What is left is a record with guests and an organizer. The organizer's own event needs no
    // answer; for anyone else it counts as accepted, since pending, declined and tentative were
    // ruled out above.
    if (!m_event->attendees.isEmpty() && m_event->organizer)
        return m_event->organizer->isCurrentUser ? CardAnswer::Case::none : CardAnswer::Case::going;
    return CardAnswer::Case::none;
}

CardAnswer EventDetailModel::chipAnswer() const
{
    const CardAnswer state = answerState();
    // The chip is dropped when its text equals the calendar's name, which would otherwise show the
    // same word twice.
    if (const std::optional<CardAnswer::Chip> chip = state.chip();
        chip && chip->text.compare(calName(), Qt::CaseInsensitive) == 0)
        return CardAnswer::Case::none;
    return state;
}

bool EventDetailModel::canAnswerHere() const
{
    if (const std::optional<Invite> invite = invites().invite(share()); invite && invite->reply) return true;
    return m_preview ? m_preview->canReply : false;
}

bool EventDetailModel::answer(RSVP rsvp) const
{
    // True means that the answer went to the invite store. A preview shows only a notice and
    // returns false, even when its `canReply` made `canAnswerHere` true.
    if (const std::optional<Invite> invite = invites().invite(share()); invite && invite->reply) {
        invites().answer(*invite, rsvp);
        return true;
    }
    if (m_preview) Notice::shared().show(QString::fromLatin1(testAnswerLead) + rsvp.past(), {});
    return false;
}

std::optional<QStringList> EventDetailModel::cloudGuests() const
{
    // Guests in the record rule out the feed's list, so the two lists are not mixed.
    if (m_event && !m_event->attendees.isEmpty()) return std::nullopt;
    if (const std::optional<CloudFill::Row> row = cloud(); row && !row->attendees.isEmpty())
        return row->attendees;
    return std::nullopt;
}

QList<CardGuest> EventDetailModel::cardGuests() const
{
    // The preview's guests come first, then the record's, then the feed's. The feed gives bare
    // names, so those guests keep the default values for everything else.
    if (m_preview && !m_preview->guests.isEmpty()) return m_preview->guests;
    if (m_event && !m_event->attendees.isEmpty()) return CardRows::guests(*m_event);
    QList<CardGuest> out;
    for (const QString &name : cloudGuests().value_or(QStringList{})) {
        CardGuest guest;
        guest.name = name;
        out.append(guest);
    }
    return out;
}

std::optional<QString> EventDetailModel::organizerName() const
{
    if (m_preview && m_preview->organizer) return m_preview->organizer;
    if (m_event && m_event->organizer && !m_event->organizer->isCurrentUser) {
        const Participant &organizer = *m_event->organizer;
        if (!organizer.name.isEmpty()) return organizer.name;
        QString address = organizer.url;
        return address.remove(QStringLiteral("mailto:"));
    }
    // The last resort is the guest list, where a guest marked as organizer is taken unless it is
    // the user.
    for (const CardGuest &guest : cardGuests()) {
        if (guest.organizer && !guest.me) return guest.name;
    }
    return std::nullopt;
}

QString EventDetailModel::guestSummary() const
{
    return CardRows::guestSummary(cardGuests());
}

// The bottom bar -------------------------------------------------------------------------------------

bool EventDetailModel::showOptionalBar() const
{
    // The bar needs something to act on: an event record, a dry run or a preview. A pending
    // invitation is left to the reply bar, so the two conditions do not hold together.
    return OptionalEvents::isOptional(m_occurrence) && !m_occurrence.pending &&
           (m_event || CalendarWriter::dryRun() || m_preview);
}

bool EventDetailModel::wantsReplyBar() const
{
    return m_occurrence.pending && !answeredHere();
}

bool EventDetailModel::hasBottomBar() const
{
    // An invitation that cannot be answered here still has its bar: the desktop's calendar
    // application is offered to answer it.
    return wantsReplyBar() || showOptionalBar();
}

std::optional<QByteArray> EventDetailModel::invitationText(const EventStore &events) const
{
    if (!m_event || m_event->isNew()) return std::nullopt;
    const std::optional<QByteArray> whole = events.fileText(m_event->eventID);
    if (!whole) return std::nullopt;
    // In a file of several series, only this invitation's.
    return IcsFileText(*whole, m_event->uidInFile()).part();
}

// Sheets and the menu --------------------------------------------------------------------------------

bool EventDetailModel::noWriter() const
{
    return !m_event && !CalendarWriter::dryRun();
}

bool EventDetailModel::repeats() const
{
    if (m_event) return m_event->hasRecurrence;
    return FixtureCalendar::repeats(m_occurrence);
}

std::optional<QString> EventDetailModel::blockedReason() const
{
    const bool readOnly = m_event ? m_event->calendar.readOnly : FixtureCalendar::readOnly(m_occurrence);
    // A pending occurrence counts as someone else's invitation even without a record. Otherwise
    // the record must have both guests and an organizer who is not the user.
    bool invitedNotOrganizer = m_occurrence.pending;
    if (!invitedNotOrganizer && m_event && !m_event->attendees.isEmpty() && m_event->organizer)
        invitedNotOrganizer = !m_event->organizer->isCurrentUser;
    return Reschedule::blocked(readOnly, invitedNotOrganizer);
}

QString EventDetailModel::shareText() const
{
    QStringList lines{m_occurrence.title, when()};
    if (m_occurrence.location) lines.append(*m_occurrence.location);
    if (const std::optional<QUrl> link = callLink()) lines.append(link->toString(QUrl::FullyEncoded));
    return lines.join(QLatin1Char('\n'));
}

QString EventDetailModel::shareUid() const
{
    // Occurrences of a repeating event share an identifier, so the start is added to tell them
    // apart.
    return m_occurrence.eventID + QLatin1Char('-') + QString::number(wholeT(m_occurrence.start));
}

// Actions --------------------------------------------------------------------------------------------

QList<EventDetailModel::PrimaryAction> EventDetailModel::quickActions() const
{
    QList<PrimaryAction> actions;
    const std::optional<QString> where = place();
    const bool virtualPlace = where && EventKinds::isVirtualPlace(*where);
    // A call link gives "Join"; only without one does a virtual place give "Event page", so the
    // two do not appear together. Each action holds its own copy of the address and does not need
    // the model when it runs.
    if (const std::optional<QUrl> call = callLink()) {
        actions.append(
            {QStringLiteral("Join"), QStringLiteral("video"), false, [url = *call] { open(url); }});
    } else if (virtualPlace) {
        if (const std::optional<QUrl> page = pageLink())
            actions.append(
                {QStringLiteral("Event page"), QStringLiteral("link"), false, [url = *page] { open(url); }});
    }
    if (where) {
        const QString trimmed = where->trimmed();
        // A web address or a virtual place gets no directions. Trimming serves only the tests; the
        // maps search receives the place as written.
        if (!trimmed.isEmpty() && !trimmed.toLower().startsWith(QLatin1String("http")) && !virtualPlace)
            actions.append({QStringLiteral("Directions"), QStringLiteral("map"), false,
                            [text = *where] { openMaps(text); }});
    }
    // The hooks are copied into the actions, so hooks set later reach only actions made by a later
    // call. An empty hook makes its button do nothing.
    const Hooks hooks = m_hooks;
    actions.append({QStringLiteral("Reschedule"), QStringLiteral("calendar.badge.clock"),
                    !m_event && !CalendarWriter::dryRun() && !m_preview, [hooks] {
                        if (hooks.reschedule) hooks.reschedule();
                    }});
    actions.append({QStringLiteral("Share"), QStringLiteral("square.and.arrow.up"), false, [hooks] {
                        if (hooks.share) hooks.share();
                    }});
    return actions;
}

void EventDetailModel::open(const QUrl &url)
{
    QDesktopServices::openUrl(url);
}

std::optional<QUrl> EventDetailModel::mapsUrl(const QString &query)
{
    QUrl url(LinkHosts::mapsAddress());
    if (!url.isValid()) return std::nullopt;
    // The whole text is percent-encoded so that signs with a meaning in a query stay part of the
    // place: "Bar & Grill" becomes "Bar%20%26%20Grill" instead of ending at the "&".
    url.setQuery(QStringLiteral("q=") + QString::fromLatin1(QUrl::toPercentEncoding(query)));
    if (!url.isValid()) return std::nullopt;
    return url;
}

void EventDetailModel::openMaps(const QString &query)
{
    if (const std::optional<QUrl> url = mapsUrl(query)) open(*url);
}

QList<CardCopy> EventDetailModel::alsoOn() const
{
    if (m_preview) return m_preview->alsoOn;
    return FoldedCopies::elsewhere(m_occurrence);
}

std::optional<Occurrence> EventDetailModel::openCopy(const CardCopy &copy, CalendarStore *store) const
{
    // A copy that carries its occurrence needs no store. Otherwise the store is searched over
    // 172800 seconds, 48 hours, from local midnight of this occurrence's day, and a copy outside
    // that window is not found.
    if (copy.occurrence) return copy.occurrence;
    if (!store) return std::nullopt;
    const QTimeZone here = QTimeZone::systemTimeZone();
    const QDateTime from = QDateTime(m_occurrence.start.toTimeZone(here).date(), QTime(0, 0), here);
    for (const EventRecord &event : store->eventStore().events(from, from.addSecs(172800))) {
        // Only the one asked for is mapped whole.
        if (event.eventID == copy.id || OccurrenceMapping::occurrenceID(event) == copy.id)
            return CalendarStore::occurrence(event);
    }
    return std::nullopt;
}

// Facts and notes ------------------------------------------------------------------------------------

QList<EventFacts::Fact> EventDetailModel::cardFacts(bool dropTime, bool dropInvitees) const
{
    const std::optional<CloudFill::Row> row = cloud();
    const bool hasWeb = webLink(row).has_value();
    QList<EventFacts::Fact> out;
    for (const EventFacts::Fact &fact : EventFacts::facts(m_occurrence, m_event, row)) {
        // The caller drops the facts that it shows in another form, such as the times in a card's
        // "when" line. A "link" fact is dropped whenever `webLink` has a result, so the page is
        // not listed twice.
        if (dropTime && (fact.label == QLatin1String("starts") || fact.label == QLatin1String("ends") ||
                         fact.label == QLatin1String("all-day")))
            continue;
        if (dropInvitees && fact.label == QLatin1String("invitees")) continue;
        if (hasWeb && fact.label == QLatin1String("link")) continue;
        out.append(fact);
    }
    if (m_occurrence.unshownStarts > 0) {
        const QString line = UnshownStarts::cardLine(m_occurrence.unshownStarts, m_dayShown);
        const auto repeat = std::find_if(out.begin(), out.end(), [](const EventFacts::Fact &fact) {
            return fact.label == QLatin1String("repeat");
        });
        // The line about unshown starts joins the repeat fact. Without one, a new fact goes in
        // after the leading time facts, or first if those were dropped. A bare "Repeats" is
        // replaced, while "Every week" is kept and followed by ". " and the line.
        if (repeat == out.end()) {
            // After the times, where the repeat fact stands.
            qsizetype at = 0;
            while (at < out.size() &&
                   (out[at].label == QLatin1String("starts") || out[at].label == QLatin1String("ends") ||
                    out[at].label == QLatin1String("all-day")))
                ++at;
            out.insert(at, EventFacts::Fact{QStringLiteral("repeat"), line});
        } else if (repeat->value == QLatin1String("Repeats")) {
            repeat->value = line;
        } else {
            repeat->value += QStringLiteral(". ") + line;
        }
    }
    return out;
}

QList<EventDetailModel::CompactFact> EventDetailModel::compactFactRows() const
{
    QList<CompactFact> rows;
    for (const auto &[label, value] : CardRows::timeRows(m_occurrence, when()))
        rows.append({label, value, std::nullopt, {}});
    if (const std::optional<QString> note = zoneNote()) rows.append({QStringLiteral("there"), *note, {}, {}});
    if (const std::optional<QString> where = place()) {
        const QString trimmed = detailTrimBlanks(*where);
        if (!trimmed.isEmpty()) {
            // A virtual place is left out when its text contains the call's host, since the call
            // link already stands for it. Without a call it is listed as plain text. Only a
            // physical place can be clicked, and it opens the maps search.
            if (EventKinds::isVirtualPlace(*where)) {
                const std::optional<QUrl> call = callLink();
                const QString host = call ? call->host(QUrl::FullyEncoded).toLower() : QString();
                if (host.isEmpty() || !where->toLower().contains(host))
                    rows.append({QStringLiteral("where"), *where, {}, {}});
            } else {
                rows.append({QStringLiteral("where"), *where, {}, [text = *where] { openMaps(text); }});
            }
        }
    }
    // Times and guests are dropped here: the time rows above already give the first, and the
    // guests are asked for separately through `cardGuests`.
    for (const EventFacts::Fact &fact : cardFacts(true, true))
        rows.append({fact.label, fact.value, {}, {}});
    if (const std::optional<QUrl> web = webLink())
        rows.append({QStringLiteral("link"), detailHostOrWhole(*web), {}, [url = *web] { open(url); }});
    return rows;
}

QString EventDetailModel::trimmedNotes() const
{
    return notes(cloud()).value_or(QString()).trimmed();
}

bool EventDetailModel::notesFold() const
{
    // The trimmed text is measured, so blank lines at the ends do not cause folding. Notes of
    // exactly `notesFoldAt` graphemes stay open; one more folds them.
    return CardRows::graphemes(trimmedNotes()) > notesFoldAt;
}

} // namespace tessel::calendar
