#pragma once

#include "calendar/detail/EventCardPreview.h"
#include "calendar/detail/ZoneRow.h"
#include "calendar/model/EventRecord.h"
#include "calendar/model/Occurrence.h"
#include "calendar/store/CloudFill.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

namespace tessel::calendar {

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
    std::function<void()> m_onChange;
};

} // namespace tessel::calendar
