#pragma once

#include "calendar/assistant/AddressSuggest.h"
#include "calendar/detail/CardAnswer.h"
#include "calendar/detail/EventCardPreview.h"
#include "calendar/detail/EventFacts.h"
#include "calendar/detail/ZoneRow.h"
#include "calendar/invites/RSVP.h"
#include "calendar/model/CardCopy.h"
#include "calendar/model/EventRecord.h"
#include "calendar/model/Occurrence.h"
#include "calendar/store/CloudFill.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

namespace tessel::calendar {

class CalendarStore;
class EventStore;
class AddressSuggestStore;
class InviteStore;

// What the event card of one occurrence knows and says, without a window: its state (the occurrence,
// the calendar event behind it, the preview data, the time-zone choices) and every member that turns
// that state into texts, links and lists. The card view is built on it and holds no state of its
// own; tests use it alone. Owned by the card, on the main thread, for as long as the card shows.
// Every member is computed afresh on each read; `onChange` hears of each change of state.
class EventDetailModel
{
public:
    // One line of "How this got here".
    struct OriginLine
    {
        QString symbol;
        QString text;
        std::optional<QUrl> url;
        friend bool operator==(const OriginLine &, const OriginLine &) = default;
    };

    // One quick action of the card: a round button with a caption.
    struct PrimaryAction
    {
        QString title;
        QString symbol;
        bool disabled = false;
        std::function<void()> run;
    };

    // One row of the compact card's fact grid; a row with an action opens something when clicked.
    struct CompactFact
    {
        QString label;
        QString value;
        std::optional<QColor> dot;
        std::function<void()> action;
    };

    // What the card's actions ask of the view that shows it. Each may be left empty.
    struct Hooks
    {
        std::function<void()> reschedule; // raise the reschedule sheet
        std::function<void()> share;      // raise the share sheet
    };

    static constexpr const char *testAnswerLead = "TEST: ";
    static constexpr int notesFoldAt = 300;
    static constexpr int notesFoldedLines = 6;

    // `cloudFill` is where the account feed's rows are looked up (the shared one when none).
    explicit EventDetailModel(Occurrence occurrence, std::optional<EventCardPreview> preview = std::nullopt,
                              bool compact = false, const CloudFill *cloudFill = nullptr);

    void setOnChange(std::function<void()> onChange) { m_onChange = std::move(onChange); }

    [[nodiscard]] const Occurrence &occurrence() const { return m_occurrence; }
    [[nodiscard]] const std::optional<EventCardPreview> &preview() const { return m_preview; }
    [[nodiscard]] bool compact() const { return m_compact; }
    // The calendar event behind the occurrence, looked up when the card is shown; none for rows of
    // the account feed, fixtures and events gone meanwhile.
    [[nodiscard]] const std::optional<EventRecord> &event() const { return m_event; }
    void setEvent(std::optional<EventRecord> event);
    // The user hid the time-zone block of every card (the "zones.hidden" setting).
    [[nodiscard]] bool zonesHidden() const;
    void setZonesHidden(bool hidden);
    // The card's own copy of the added cities, read from the setting when the card was made.
    [[nodiscard]] const QStringList &extras() const { return m_extras; }
    void setExtras(const QStringList &extras);
    // The user asked for the time-zone block from the card's menu.
    [[nodiscard]] bool zonesAsked() const { return m_zonesAsked; }
    void setZonesAsked(bool asked);
    // The account feed's row of the same event: same words of the title, start within 60 s.
    [[nodiscard]] std::optional<CloudFill::Row> cloud() const;

    // The invitation store asked about answers; the shared one unless a test sets its own.
    [[nodiscard]] InviteStore &invites() const;
    void setInvites(InviteStore *invites) { m_invites = invites; }
    void setHooks(Hooks hooks) { m_hooks = std::move(hooks); }

    // View state the card parts read and write.
    [[nodiscard]] bool guestsOpen() const { return m_guestsOpen; }
    void setGuestsOpen(bool open);
    [[nodiscard]] bool notesOpen() const { return m_notesOpen; }
    void setNotesOpen(bool open);
    // The place written by an address use or its undo, shown until the store reloads.
    [[nodiscard]] const std::optional<QString> &placeOverride() const { return m_placeOverride; }
    void setPlaceOverride(const std::optional<QString> &place);
    // The place shown: the override, else the occurrence's.
    [[nodiscard]] std::optional<QString> place() const;
    // Why the last address use or undo failed; cleared when the next one starts.
    [[nodiscard]] const std::optional<QString> &addressNotice() const { return m_addressNotice; }
    // The address suggestions' store; the shared one unless a test sets its own.
    [[nodiscard]] AddressSuggestStore &addresses() const;
    void setAddresses(AddressSuggestStore *addresses) { m_addresses = addresses; }
    // Writes a found address (and its coordinates) into the event as its place, remembering the
    // place it had; on failure the error becomes `addressNotice`. Nothing without a suggestion, a
    // place or a store.
    void useAddress(const std::optional<AddressSuggest::Suggestion> &suggestion, CalendarStore *store);
    // Writes the remembered place back and forgets it; nothing when none is remembered.
    void undoAddress(CalendarStore *store);

    // People and answers
    // The invitation share key of the occurrence.
    [[nodiscard]] QString share() const;
    // For a pending occurrence, the answer the invitation store holds or remembers for it.
    [[nodiscard]] std::optional<RSVP> answeredHere() const;
    [[nodiscard]] QString calName() const;
    // The account beside the calendar name; none when it would repeat it.
    [[nodiscard]] std::optional<QString> accountName() const;
    [[nodiscard]] CardAnswer answerState() const;
    // `answerState`, or none when its chip would repeat the calendar's name.
    [[nodiscard]] CardAnswer chipAnswer() const;
    [[nodiscard]] bool canAnswerHere() const;
    // Answers the invitation behind the card; true when the card should close. A preview card
    // shows the answer as a test notice and stays.
    bool answer(RSVP rsvp) const;
    // The feed row's guest names when the calendar event lists nobody.
    [[nodiscard]] std::optional<QStringList> cloudGuests() const;
    [[nodiscard]] QList<CardGuest> cardGuests() const;
    [[nodiscard]] std::optional<QString> organizerName() const;
    // "3 guests · 2 going, 1 no reply".
    [[nodiscard]] QString guestSummary() const;

    // The bottom bar
    [[nodiscard]] bool showOptionalBar() const;
    [[nodiscard]] bool hasBottomBar() const;
    // A pending invitation not yet answered here: the reply bar when it can be answered here, else the
    // bar that hands it to the desktop's calendar application.
    [[nodiscard]] bool wantsReplyBar() const;
    // The invitation's own calendar text as its file holds it; none without a calendar event here.
    [[nodiscard]] std::optional<QByteArray> invitationText(const EventStore &events) const;

    // Sheets and the menu
    // No calendar event to change and no dry run that would only log the change.
    [[nodiscard]] bool noWriter() const;
    [[nodiscard]] bool repeats() const;
    [[nodiscard]] std::optional<QString> blockedReason() const;
    // Title, when line, place and call link, one a line.
    [[nodiscard]] QString shareText() const;
    // The share file's uid: the event id, "-" and the start in whole seconds since 2001.
    [[nodiscard]] QString shareUid() const;

    // Actions
    [[nodiscard]] QList<PrimaryAction> quickActions() const;
    // Opens a web or file address through the desktop.
    static void open(const QUrl &url);
    // The maps site searching for `query`; none when it cannot be formed.
    [[nodiscard]] static std::optional<QUrl> mapsUrl(const QString &query);
    static void openMaps(const QString &query);
    // The copies of this event on other calendars.
    [[nodiscard]] QList<CardCopy> alsoOn() const;
    // The occurrence a copy opens: its own, else the instance of the copy's event found in the two
    // days from the start of the card's day; none when none is found.
    [[nodiscard]] std::optional<Occurrence> openCopy(const CardCopy &copy, CalendarStore *store) const;

    // Facts and notes
    // On a day the occurrence's series starts more often than the calendar shows, how many of its
    // instances the calendar shows that day (the view counts them in its store); none when not counted.
    [[nodiscard]] const std::optional<qint64> &dayShown() const { return m_dayShown; }
    void setDayShown(std::optional<qint64> shown) { m_dayShown = shown; }
    // The facts; on such a day the repeat fact says how often the series starts that day and that
    // only the first start of each four hours shows.
    [[nodiscard]] QList<EventFacts::Fact> cardFacts(bool dropTime, bool dropInvitees) const;
    [[nodiscard]] QList<CompactFact> compactFactRows() const;
    // The notes trimmed; empty when there are none.
    [[nodiscard]] QString trimmedNotes() const;
    [[nodiscard]] bool hasNotes() const { return !trimmedNotes().isEmpty(); }
    // The notes are long enough to fold.
    [[nodiscard]] bool notesFold() const;

    // Links
    // The one rule for an online-meeting address: "https" or "http", no user or password, and a
    // host of a meeting service (or a subdomain of one).
    [[nodiscard]] static bool isMeeting(const QUrl &url);
    // The address that joins the call.
    [[nodiscard]] std::optional<QUrl> callLink() const;
    // The event's own web page, never a meeting link nor one of Google Calendar's pages.
    [[nodiscard]] std::optional<QUrl> webLink() const;
    // The web link, else the first web address of the notes that is not a meeting link.
    [[nodiscard]] std::optional<QUrl> pageLink() const;
    // Who added the event, who invited the user, and up to two further links of the notes.
    [[nodiscard]] QList<OriginLine> originLines() const;

    // When
    // "Tuesday, March 3, 2026, 9 to 10 AM (1 hr)" and its other forms.
    [[nodiscard]] QString when() const;
    [[nodiscard]] QList<ZoneRow> zoneRows() const;
    [[nodiscard]] bool showZones() const;
    // "9 to 10 AM New York time" for an event of another zone; none otherwise.
    [[nodiscard]] std::optional<QString> zoneNote() const;

private:
    // The event's notes when it has some, else the feed row's; none when neither has any.
    [[nodiscard]] std::optional<QString> notes(const std::optional<CloudFill::Row> &row) const;
    [[nodiscard]] std::optional<QUrl> callLink(const std::optional<CloudFill::Row> &row) const;
    [[nodiscard]] std::optional<QUrl> webLink(const std::optional<CloudFill::Row> &row) const;
    [[nodiscard]] std::optional<QUrl> pageLink(const std::optional<CloudFill::Row> &row,
                                               const std::optional<QUrl> &web) const;
    void changed() const;

    Occurrence m_occurrence;
    std::optional<EventCardPreview> m_preview;
    bool m_compact = false;
    const CloudFill *m_cloudFill = nullptr;
    std::optional<EventRecord> m_event;
    QStringList m_extras;
    bool m_zonesAsked = false;
    bool m_guestsOpen = false;
    bool m_notesOpen = false;
    std::optional<QString> m_placeOverride;
    std::optional<QString> m_addressNotice;
    std::optional<qint64> m_dayShown;
    AddressSuggestStore *m_addresses = nullptr;
    InviteStore *m_invites = nullptr;
    Hooks m_hooks;
    std::function<void()> m_onChange;
};

} // namespace tessel::calendar
