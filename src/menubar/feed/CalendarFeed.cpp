#include "menubar/feed/CalendarFeed.h"

namespace tessel::menubar {

CalendarFeed &CalendarFeed::shared()
{
    static CalendarFeed *instance = new CalendarFeed;
    return *instance;
}

void CalendarFeed::setEvents(const QList<DayEvent> &events)
{
    if (m_events == events) return;
    m_events = events;
    emit eventsChanged();
}

void CalendarFeed::setDemo(bool demo)
{
    if (m_demo == demo) return;
    m_demo = demo;
    emit demoChanged();
    if (demo) setEvents(demoEvents(QDateTime::currentDateTime()));
}

QList<DayEvent> CalendarFeed::demoEvents(const QDateTime &now)
{
    const QDateTime minute = QDateTime::fromSecsSinceEpoch(now.toSecsSinceEpoch() / 60 * 60, now.timeZone());
    const QDateTime dayStart = now.date().startOfDay(now.timeZone());
    QList<DayEvent> events;
    events.append(DayEvent{QStringLiteral("demo-holiday"), QStringLiteral("Founders' Day"), dayStart,
                           dayStart.addDays(1).addSecs(-1), true, QStringLiteral("Holidays"),
                           QStringLiteral("#8A6B3C"), std::nullopt, QStringLiteral("other")});
    events.append(
        DayEvent{QStringLiteral("demo-review"), QStringLiteral("Design review"), minute.addSecs(12 * 60),
                 minute.addSecs(42 * 60), false, QStringLiteral("Work"), QStringLiteral("#C9A468"),
                 JoinLink{QStringLiteral("https://meet.example.com/design-review"), QStringLiteral("Meet")},
                 QStringLiteral("online")});
    events.append(DayEvent{QStringLiteral("demo-standup"), QStringLiteral("Standup"),
                           minute.addSecs(150 * 60), minute.addSecs(165 * 60), false, QStringLiteral("Work"),
                           QStringLiteral("#4F7CAC"), std::nullopt, QStringLiteral("inPerson")});
    return events;
}

} // namespace tessel::menubar
