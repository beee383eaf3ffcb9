#include "calendar/detail/CardAddressRow.h"

#include "calendar/assistant/AddressSuggest.h"
#include "calendar/assistant/AddressSuggestStore.h"
#include "calendar/assistant/TiverisAddressRow.h"
#include "calendar/detail/EventDetailModel.h"
#include "calendar/shell/Notice.h"
#include "calendar/store/CalendarWriter.h"
#include "calendar/store/EventStore.h"
#include "kits/diagnostics/Usage.h"
#include "platform/Platform.h"

#include <QPointer>

namespace tessel::calendar {

QWidget *CardAddressRow::make(EventDetailModel &model, QWidget *parent)
{
    const Occurrence &occurrence = model.occurrence();
    AddressSuggestStore &store = AddressSuggestStore::shared();
    TiverisAddressRow::Setup setup;
    setup.canWrite = AddressSuggest::canWrite(model.event());
    if (store.applied().contains(occurrence.eventID)) {
        setup.appliedOriginal = store.applied().value(occurrence.eventID);
    } else if (!model.placeOverride()) {
        setup.suggestion = store.suggestion(occurrence);
    }
    if (!setup.appliedOriginal && !setup.suggestion) return nullptr;

    EventDetailModel *card = &model;
    const auto write = [card](const QString &place, std::optional<double> lat, std::optional<double> lon) {
        EventStore events;
        return CalendarWriter::setLocation(card->occurrence(), card->event(), place, lat, lon, events);
    };
    if (setup.suggestion) {
        const AddressSuggest::Suggestion found = *setup.suggestion;
        setup.onUse = [card, found, write] {
            const bool invite = found.source == QLatin1String("invite");
            const CalendarWriter::Outcome outcome =
                write(found.full(), invite ? std::nullopt : std::optional<double>(found.lat),
                      invite ? std::nullopt : std::optional<double>(found.lon));
            Notice::shared().show(outcome.text(), {});
            if (!outcome.ok()) return;
            Usage::record(Usage::Feature::addressUse);
            const Occurrence &o = card->occurrence();
            AddressSuggestStore::shared().markApplied(o.eventID, o.location.value_or(QString()));
            card->setPlaceOverride(found.full());
        };
        setup.onCopy = [found] { Platform::copy(found.full()); };
        setup.onMaps = [found] { EventDetailModel::openMaps(found.full()); };
        setup.onDismiss = [card] {
            AddressSuggestStore::shared().dismiss(card->occurrence());
            card->setPlaceOverride(card->place());
        };
    }
    if (setup.appliedOriginal) {
        const QString original = *setup.appliedOriginal;
        setup.onUndo = [card, original, write] {
            // Undo never reports failure: the record goes either way.
            (void)write(original, std::nullopt, std::nullopt);
            AddressSuggestStore::shared().clearApplied(card->occurrence().eventID);
            card->setPlaceOverride(original);
        };
    }
    return new TiverisAddressRow(std::move(setup), parent);
}

} // namespace tessel::calendar
