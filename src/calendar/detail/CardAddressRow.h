#pragma once

class QWidget;

namespace tessel::calendar {

class EventDetailModel;

// The event card's assistant row under the place: "Added by Tiveris" with Undo when the assistant or
// the user wrote an address into this event, else the stored address found for its vague place
// (unless the user just replaced the place in this card, or turned the suggestion down). "Use this
// address" writes it through the calendar writer and records the earlier place; Undo writes that
// place back and forgets the record; "Not this" turns it down for this event; "Copy" puts it on the
// clipboard; "Open in Maps" opens it as the card's directions do. Null when there is nothing to say.
class CardAddressRow
{
public:
    [[nodiscard]] static QWidget *make(EventDetailModel &model, QWidget *parent);
};

} // namespace tessel::calendar
