#pragma once

#include "calendar/detail/CardGuest.h"
#include "calendar/detail/EventFacts.h"
#include "calendar/model/EventRecord.h"
#include "calendar/model/Occurrence.h"

#include <QList>
#include <QPair>
#include <QString>

namespace tessel::calendar {

// The texts of the event card's rows that need nothing of a card: guests read off a calendar
// event, the guest count line, a fact's symbol and sentence, and the time rows of the compact card.
// Pure; main thread (dates read the current time zone).
class CardRows
{
public:
    // One guest per attendee of `event`, in its order: name (else the bare address), the address as
    // the second line, "Organizer", "You" or "You, organizer", and the answer.
    [[nodiscard]] static QList<CardGuest> guests(const EventRecord &event);
    // "1 guest", "0 guests", "3 guests · 2 going, 1 no reply".
    [[nodiscard]] static QString guestSummary(const QList<CardGuest> &guests);
    // The symbol of a fact row by its label.
    [[nodiscard]] static QString factSymbol(const QString &label);
    // "No alert", "Alert 10 minutes before", "Shows as busy", "Link · example.com", or the value.
    [[nodiscard]] static QString factLine(const EventFacts::Fact &fact);
    // "date" and "time" for an event within one day (its last instant is a second before its end),
    // else "starts" and "ends"; a single "date" of `allDayWhen` for an all-day event.
    [[nodiscard]] static QList<QPair<QString, QString>> timeRows(const Occurrence &occurrence,
                                                                 const QString &allDayWhen);
    // User-perceived characters.
    [[nodiscard]] static int graphemes(const QString &text);
};

} // namespace tessel::calendar
