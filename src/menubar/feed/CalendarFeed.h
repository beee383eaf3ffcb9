#pragma once

#include "menubar/feed/DayEvent.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace tessel::menubar {

// The feed's sign-in state: signed in (with the account's address, possibly empty), refused by the
// account service or offline (each with the reason text), not known yet, or no shared keyring on this
// computer (never connected).
struct SignIn
{
    enum class Kind { signedIn, refused, offline, unknown, noKeyring };
    Kind kind = Kind::unknown;
    QString detail; // the address, or the reason

    static SignIn signedInAs(const QString &email) { return {Kind::signedIn, email}; }
    static SignIn refusedBecause(const QString &reason) { return {Kind::refused, reason}; }
    static SignIn offlineBecause(const QString &reason) { return {Kind::offline, reason}; }
    static SignIn notKnown() { return {Kind::unknown, {}}; }
    static SignIn withoutKeyring() { return {Kind::noKeyring, {}}; }
    [[nodiscard]] bool signedIn() const { return kind == Kind::signedIn; }
    // The person has to act: the keyring was refused or there is none.
    [[nodiscard]] bool needsSignIn() const { return kind == Kind::refused || kind == Kind::noKeyring; }
    bool operator==(const SignIn &) const = default;
};

// One enabled calendar of the account, as the last events reply listed it.
struct FeedCalendar
{
    QString id;
    QString name;
    QString color;
    bool operator==(const FeedCalendar &) const = default;
};

// The account calendar feed of the menu bar face: the account's events of the pulled window, its
// alert rules and calendars, and the sign-in state. One shared instance on the main thread.
//
// Minimal for now: the state is settable (the pages and tests set it), the demo mode loads a few demo
// meetings, and the calls that would reach the web service write to the call log. Pulling from the
// web service comes with the feed itself.
class CalendarFeed : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool demo READ demo WRITE setDemo NOTIFY demoChanged)
    Q_PROPERTY(bool signingIn READ signingIn WRITE setSigningIn NOTIFY signingInChanged)
public:
    static CalendarFeed &shared();
    // A feed of its own (tests and renders); the application uses `shared()`.
    explicit CalendarFeed(QObject *parent = nullptr);

    [[nodiscard]] QList<DayEvent> events() const { return m_events; }
    void setEvents(const QList<DayEvent> &events);

    [[nodiscard]] bool demo() const { return m_demo; }
    // Switching demo mode on fills the events with the demo meetings, relative to now.
    void setDemo(bool demo);
    // The demo meetings: a design review 12 minutes after `now`, a standup later in the day and an
    // all-day holiday.
    [[nodiscard]] static QList<DayEvent> demoEvents(const QDateTime &now);

    [[nodiscard]] SignIn signIn() const { return m_signIn; }
    void setSignIn(const SignIn &signIn);
    [[nodiscard]] bool signingIn() const { return m_signingIn; }
    void setSigningIn(bool signingIn);
    [[nodiscard]] QVariantMap alertPrefs() const { return m_alertPrefs; }
    void setAlertPrefs(const QVariantMap &prefs);
    [[nodiscard]] QList<FeedCalendar> calendars() const { return m_calendars; }
    void setCalendars(const QList<FeedCalendar> &calendars);
    [[nodiscard]] std::optional<QDateTime> lastSync() const { return m_lastSync; }
    void setLastSync(const std::optional<QDateTime> &lastSync);
    [[nodiscard]] int revision() const { return m_revision; }
    [[nodiscard]] QByteArray rawEvents() const { return m_rawEvents; }

    // Demo mode: loads the demo events. Otherwise the first refresh (the cycle comes with the feed).
    void start();
    void refresh();
    // Merges the given rules into alertPrefs at once (the post to the web service comes with the feed).
    void saveAlertPrefs(const QVariantMap &prefs);
    // Nothing in demo mode or while a sign-in runs; otherwise marks signingIn and counts "signin.start".
    void signInWithKestrano();
    // Forgets this computer's web session: unknown state, no events, raw events "[]", next revision.
    void signOutHere();
    // The account's events over [from, to) for the month card, answered on a later turn of the event
    // loop; nothing without a web session. Minimal for now: demo mode answers with the demo events in
    // the range; otherwise `monthSource` answers when set (tests), else nothing.
    void monthEvents(const QDateTime &from, const QDateTime &to,
                     std::function<void(std::optional<QList<DayEvent>>)> done);
    std::function<std::optional<QList<DayEvent>>(const QDateTime &from, const QDateTime &to)> monthSource;

signals:
    void eventsChanged();
    void demoChanged();
    void signInChanged();
    void signingInChanged();
    void alertPrefsChanged();
    void calendarsChanged();
    void lastSyncChanged();

private:
    QList<DayEvent> m_events;
    bool m_demo = false;
    SignIn m_signIn;
    bool m_signingIn = false;
    QVariantMap m_alertPrefs;
    QList<FeedCalendar> m_calendars;
    std::optional<QDateTime> m_lastSync;
    QByteArray m_rawEvents = "[]";
    int m_revision = 0;
};

} // namespace tessel::menubar
