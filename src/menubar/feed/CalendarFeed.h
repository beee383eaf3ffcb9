#pragma once

#include "menubar/feed/DayEvent.h"

#include <QList>
#include <QObject>

namespace tessel::menubar {

// The account calendar feed of the menu bar face: the account's events of the pulled window, sorted by
// start, cancelled events left out. One shared instance on the main thread.
//
// Minimal for now: it holds the list that `setEvents` gives it (empty at start) and, in demo mode, a
// few demo meetings around the time demo mode was switched on. Pulling from the web service comes
// with the feed itself.
class CalendarFeed : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool demo READ demo WRITE setDemo NOTIFY demoChanged)
public:
    static CalendarFeed &shared();

    [[nodiscard]] QList<DayEvent> events() const { return m_events; }
    void setEvents(const QList<DayEvent> &events);

    [[nodiscard]] bool demo() const { return m_demo; }
    // Switching demo mode on fills the events with the demo meetings, relative to now.
    void setDemo(bool demo);

    // The demo meetings: a design review 12 minutes after `now`, a standup later in the day and an
    // all-day holiday.
    [[nodiscard]] static QList<DayEvent> demoEvents(const QDateTime &now);

signals:
    void eventsChanged();
    void demoChanged();

private:
    CalendarFeed() = default;
    QList<DayEvent> m_events;
    bool m_demo = false;
};

} // namespace tessel::menubar
