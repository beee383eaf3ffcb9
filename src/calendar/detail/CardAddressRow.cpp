/*
 * Decides whether an event's card gets an address row, and ties the row's buttons to the model,
 * the clipboard and the card's own actions.
 */
#include "calendar/detail/CardAddressRow.h"

#include "calendar/assistant/AddressSuggest.h"
#include "calendar/assistant/AddressSuggestStore.h"
#include "calendar/assistant/TiverisAddressRow.h"
#include "calendar/detail/EventDetailModel.h"
#include "platform/Platform.h"

namespace tessel::calendar {

QWidget *CardAddressRow::make(EventDetailModel &model, const Actions &actions, QWidget *parent)
{
    const Occurrence &occurrence = model.occurrence();
    AddressSuggestStore &store = model.addresses();
    TiverisAddressRow::Setup setup;
    setup.canWrite = AddressSuggest::canWrite(model.event());
    // An address already written wins over a suggestion, so the row never gets both; a place
    // override holds back only the suggestion.
    if (store.applied().contains(occurrence.eventID)) {
        setup.appliedOriginal = store.applied().value(occurrence.eventID);
    } else if (!model.placeOverride()) {
        setup.suggestion = store.suggestion(occurrence);
    }
    if (!setup.appliedOriginal && !setup.suggestion) return nullptr;

    if (setup.suggestion) {
        // Copied into the callbacks, because they run long after this call, when setup has been
        // moved away.
        const AddressSuggest::Suggestion found = *setup.suggestion;
        // Wrapping an empty function would give the row a callback that looks set but throws when
        // called.
        if (actions.use) setup.onUse = [use = actions.use, found] { use(found); };
        setup.onCopy = [found] { Platform::copy(found.full()); };
        setup.onMaps = [found] { EventDetailModel::openMaps(found.full()); };
        EventDetailModel *card = &model;
        // Holds a plain pointer, so the model must outlive the row's use.
        setup.onDismiss = [card] { card->addresses().dismiss(card->occurrence()); };
    }
    if (setup.appliedOriginal) setup.onUndo = actions.undo;
    return new TiverisAddressRow(std::move(setup), parent);
}

} // namespace tessel::calendar
