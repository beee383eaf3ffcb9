#pragma once

#include "calendar/assistant/AddressSuggestion.h"

#include <functional>

class QWidget;

namespace tessel::calendar {

class EventDetailModel;

// The event card's assistant row under the place: "Added by Tiveris" with Undo when the assistant or
// the user wrote an address into this event, else the stored address found for its vague place
// (unless the user just replaced the place in this card, or turned the suggestion down). "Use this
// address" and Undo are the card's own address use and its undo; "Not this" turns the suggestion down
// for this event; "Copy" puts it on the clipboard; "Open in Maps" opens it as the card's directions
// do. Null when there is nothing to say.
class CardAddressRow
{
public:
    struct Actions
    {
        std::function<void(const AddressSuggest::Suggestion &)> use;
        std::function<void()> undo;
    };
    [[nodiscard]] static QWidget *make(EventDetailModel &model, const Actions &actions, QWidget *parent);
};

} // namespace tessel::calendar
