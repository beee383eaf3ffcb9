#pragma once

#include "engine/DueAlert.h"

#include <QHash>
#include <QList>
#include <QString>

namespace tessel::menubar {

// Due alerts that are copies of one meeting, taken as one. A meeting kept on several calendars, or
// sent over and over, comes to the rules as many events with the same title, start and join link; each
// would alert in turn, one identical card after another. Here they become one alert, and an action on
// it answers for every copy.
//
// Owned by the alert controller, which joins the rules' answer at every pass and asks for the copies
// when the person acts. Main thread.
class AlertCopies
{
public:
    // The alerts of `due` with the copies of one meeting joined, in the order of each meeting's first
    // copy; a meeting shows as its first full copy, else its first copy. Remembers the copies of each
    // until the next call.
    [[nodiscard]] QList<DueAlert> join(const QList<DueAlert> &due);
    // Every copy of the meeting `alert` shows, itself first; `alert` alone when it has none.
    [[nodiscard]] QList<DueAlert> of(const DueAlert &alert) const;
    // Forgets the copies.
    void clear() { m_copies.clear(); }

private:
    // The copies of each joined meeting, by the key of the alert that shows it.
    QHash<QString, QList<DueAlert>> m_copies;
};

} // namespace tessel::menubar
