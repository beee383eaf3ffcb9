#include "menubar/feed/CalendarFeed.h"

#include "kits/diagnostics/Stats.h"
#include "platform/CallLog.h"

#include <QTimer>

namespace tessel::menubar {

CalendarFeed &CalendarFeed::shared()
{
    // Kept for the process and never destroyed, so nothing outlives it at exit.
    static CalendarFeed *instance = new CalendarFeed;
    return *instance;
}

CalendarFeed::CalendarFeed(QObject *parent) : QObject(parent) {}

void CalendarFeed::setEvents(const QList<DayEvent> &events)
{
    if (m_events == events) return;
    m_events = events;
    ++m_revision;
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

void CalendarFeed::setSignIn(const SignIn &signIn)
{
    if (m_signIn == signIn) return;
    m_signIn = signIn;
    emit signInChanged();
}

void CalendarFeed::setSigningIn(bool signingIn)
{
    if (m_signingIn == signingIn) return;
    m_signingIn = signingIn;
    emit signingInChanged();
}

void CalendarFeed::setAlertPrefs(const QVariantMap &prefs)
{
    if (m_alertPrefs == prefs) return;
    m_alertPrefs = prefs;
    emit alertPrefsChanged();
}

void CalendarFeed::setCalendars(const QList<FeedCalendar> &calendars)
{
    if (m_calendars == calendars) return;
    m_calendars = calendars;
    emit calendarsChanged();
}

void CalendarFeed::setLastSync(const std::optional<QDateTime> &lastSync)
{
    if (m_lastSync == lastSync) return;
    m_lastSync = lastSync;
    emit lastSyncChanged();
}

void CalendarFeed::start()
{
    CallLog::note(QStringLiteral("CalendarFeed.start demo=") +
                  (m_demo ? QStringLiteral("true") : QStringLiteral("false")));
    if (m_demo) {
        setEvents(demoEvents(QDateTime::currentDateTime()));
        return;
    }
    refresh();
}

void CalendarFeed::refresh()
{
    if (m_demo) return;
    CallLog::note(QStringLiteral("CalendarFeed.refresh"));
}

void CalendarFeed::saveAlertPrefs(const QVariantMap &prefs)
{
    QVariantMap merged = m_alertPrefs;
    for (auto it = prefs.begin(); it != prefs.end(); ++it)
        merged.insert(it.key(), it.value());
    setAlertPrefs(merged);
    CallLog::note(QStringLiteral("CalendarFeed.saveAlertPrefs ") +
                  QStringList(prefs.keys()).join(QLatin1Char(',')));
}

void CalendarFeed::signInWithKestrano()
{
    if (m_demo || m_signingIn) return;
    setSigningIn(true);
    Stats::record(QStringLiteral("signin.start"));
    CallLog::note(QStringLiteral("CalendarFeed.signInWithKestrano"));
}

void CalendarFeed::signOutHere()
{
    setSignIn(SignIn::notKnown());
    m_rawEvents = "[]";
    if (!m_events.isEmpty()) {
        m_events.clear();
        emit eventsChanged();
    }
    ++m_revision;
    CallLog::note(QStringLiteral("CalendarFeed.signOutHere"));
}

void CalendarFeed::monthEvents(const QDateTime &from, const QDateTime &to,
                               std::function<void(std::optional<QList<DayEvent>>)> done)
{
    std::optional<QList<DayEvent>> answer;
    if (m_demo) {
        QList<DayEvent> inRange;
        for (const DayEvent &e : demoEvents(QDateTime::currentDateTime()))
            if (e.start < to && e.end > from)
                inRange.append(e);
        answer = inRange;
    } else if (monthSource) {
        answer = monthSource(from, to);
    }
    QTimer::singleShot(0, this, [done = std::move(done), answer] { done(answer); });
}

} // namespace tessel::menubar
