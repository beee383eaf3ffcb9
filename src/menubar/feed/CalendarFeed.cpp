#include "menubar/feed/CalendarFeed.h"

#include "kits/diagnostics/Stats.h"
#include "platform/CallLog.h"

#include <QTimer>

namespace tessel::menubar {

CalendarFeed &CalendarFeed::shared()
{
    static CalendarFeed feed;
    return feed;
}

CalendarFeed::CalendarFeed(QObject *parent) : QObject(parent) {}

void CalendarFeed::setEvents(const QList<DayEvent> &events)
{
    if (m_events == events)
        return;
    m_events = events;
    ++m_revision;
    emit eventsChanged();
}

void CalendarFeed::setDemo(bool demo)
{
    if (m_demo == demo)
        return;
    m_demo = demo;
    emit demoChanged();
}

QList<DayEvent> CalendarFeed::demoEvents(const QDateTime &now)
{
    const QDateTime minute = QDateTime::fromSecsSinceEpoch(now.toSecsSinceEpoch() / 60 * 60, now.timeZone());
    DayEvent review{QStringLiteral("demo-review"), QStringLiteral("Design review"), minute.addSecs(12 * 60),
                    minute.addSecs(42 * 60), false, QStringLiteral("Work"), QStringLiteral("#4A7BD0"),
                    JoinLink{QStringLiteral("https://meet.example.com/demo-review"), QStringLiteral("Meet")},
                    QString()};
    DayEvent standup{QStringLiteral("demo-standup"), QStringLiteral("Team standup"), minute.addSecs(3 * 3600),
                     minute.addSecs(3 * 3600 + 15 * 60), false, QStringLiteral("Work"), QStringLiteral("#C9A468"),
                     std::nullopt, QString()};
    const QDateTime midnight = now.date().startOfDay(now.timeZone());
    DayEvent holiday{QStringLiteral("demo-holiday"), QStringLiteral("Company holiday"), midnight.addDays(1),
                     midnight.addDays(2), true, QStringLiteral("Holidays"), QStringLiteral("#2E6B4F"),
                     std::nullopt, QString()};
    return {review, standup, holiday};
}

void CalendarFeed::setSignIn(const SignIn &signIn)
{
    if (m_signIn == signIn)
        return;
    m_signIn = signIn;
    emit signInChanged();
}

void CalendarFeed::setSigningIn(bool signingIn)
{
    if (m_signingIn == signingIn)
        return;
    m_signingIn = signingIn;
    emit signingInChanged();
}

void CalendarFeed::setAlertPrefs(const QVariantMap &prefs)
{
    if (m_alertPrefs == prefs)
        return;
    m_alertPrefs = prefs;
    emit alertPrefsChanged();
}

void CalendarFeed::setCalendars(const QList<FeedCalendar> &calendars)
{
    if (m_calendars == calendars)
        return;
    m_calendars = calendars;
    emit calendarsChanged();
}

void CalendarFeed::setLastSync(const std::optional<QDateTime> &lastSync)
{
    if (m_lastSync == lastSync)
        return;
    m_lastSync = lastSync;
    emit lastSyncChanged();
}

void CalendarFeed::start()
{
    CallLog::note(QStringLiteral("CalendarFeed.start demo=") + (m_demo ? QStringLiteral("true") : QStringLiteral("false")));
    if (m_demo) {
        setEvents(demoEvents(QDateTime::currentDateTime()));
        return;
    }
    refresh();
}

void CalendarFeed::refresh()
{
    if (m_demo)
        return;
    CallLog::note(QStringLiteral("CalendarFeed.refresh"));
}

void CalendarFeed::saveAlertPrefs(const QVariantMap &prefs)
{
    QVariantMap merged = m_alertPrefs;
    for (auto it = prefs.begin(); it != prefs.end(); ++it)
        merged.insert(it.key(), it.value());
    setAlertPrefs(merged);
    CallLog::note(QStringLiteral("CalendarFeed.saveAlertPrefs ") + QStringList(prefs.keys()).join(QLatin1Char(',')));
}

void CalendarFeed::signInWithKestrano()
{
    if (m_demo || m_signingIn)
        return;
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
