#pragma once

#include "engine/DueAlert.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace tessel::menubar {

// Due alerts that are copies of one meeting, taken as one. A meeting kept on several calendars, or
// sent over and over, comes to the rules as many events with the same title, start and join link; each
// would alert in turn, one identical card after another. Here they become one alert, and an action on
// it answers for every copy.
//
// It works in two steps. Before the rules are handed the events near now, the copies that say the same
// but for their id and the address of their page (which only name an event: the rules judge what it
// says) are folded into the first of them, so a pass costs what the distinct meetings cost, however
// many copies pile up; the first copy's alert speaks for the others. After the rules answered, the
// alerts that are still one meeting (the same title, start and join link, on several calendars, say)
// are joined.
//
// Owned by the alert controller, which folds the events at every hand-over, joins the rules' answer at
// every pass and asks for the copies when the person acts. Main thread.
class AlertCopies
{
public:
    // The events text `events` (a JSON array) with each pile of copies as its first copy, the rest in
    // their order. Remembers the keys of the copies folded until the next call. A text that is not an
    // array of objects comes back as it is, and so do events whose "id" or "start" is not a text.
    [[nodiscard]] QString fold(const QString &events);
    // The alerts of `due` with the copies of one meeting joined, in the order of each meeting's first
    // copy; a meeting shows as its first full copy, else its first copy. Remembers the copies of each
    // until the next call.
    [[nodiscard]] QList<DueAlert> join(const QList<DueAlert> &due);
    // Every copy of the meeting `alert` shows that the rules answered for, itself first; `alert` alone
    // when it has none.
    [[nodiscard]] QList<DueAlert> of(const DueAlert &alert) const;
    // The keys of every copy of the meeting `alert` shows, those folded before the rules included,
    // each once; its own first.
    [[nodiscard]] QStringList keysOf(const DueAlert &alert) const;
    // Forgets the joined copies; the folded ones stay as long as the rules hold the events.
    void clear() { m_copies.clear(); }

private:
    // The copies of each joined meeting, by the key of the alert that shows it.
    QHash<QString, QList<DueAlert>> m_copies;
    // The keys of the copies folded into each event handed over, by that event's key.
    QHash<QString, QStringList> m_folded;
};

} // namespace tessel::menubar
