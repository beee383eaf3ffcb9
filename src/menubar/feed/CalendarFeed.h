#pragma once

#include "menubar/feed/DayEvent.h"
#include "menubar/feed/FeedCalendar.h"
#include "menubar/feed/FeedExchange.h"
#include "menubar/feed/FeedReply.h"
#include "menubar/feed/FeedWire.h"
#include "menubar/feed/SessionVault.h"
#include "menubar/feed/SignIn.h"

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

class QTimer;

namespace tessel::menubar {

class FeedAlertSync;

// The menu bar face's view of the person's account calendar on the product's web service.
//
// It keeps a product web session in `SessionVault`, trades the shared keyring for one when it has
// none, and every 120 seconds, when the network comes back and at wake pulls the account's alert
// settings and the events of a short window around now. It publishes the sign-in state, the events as
// `DayEvent`s for the panel, the alert settings and the raw events JSON (with `revision`) for the
// meeting alerts, the account's calendars and the time of the last good pull. It also saves alert
// settings, carries handled-alert marks both ways, answers the month card with a ten-minute cache, and
// in demo mode fills itself with fixed data and sends nothing.
//
// It is the face of the feed: the requests go through `FeedWire`, the answers are read by `FeedDecoder`,
// the windows asked for come from `FeedWindow`, the demo data from `DemoFeed`, and the settings and
// handled-alert marks travel through its `FeedAlertSync`.
//
// One process-wide instance, `shared()`, made on first use and never released; tests may make their
// own. Everything runs on the main thread: each network step continues there when its answer arrives.
class CalendarFeed : public QObject
{
    Q_OBJECT
    Q_PROPERTY(tessel::menubar::SignIn signIn READ signIn NOTIFY signInChanged)
    Q_PROPERTY(QList<tessel::menubar::DayEvent> events READ events NOTIFY eventsChanged)
    Q_PROPERTY(QVariantMap alertPrefs READ alertPrefs NOTIFY alertPrefsChanged)
    Q_PROPERTY(QList<tessel::menubar::FeedCalendar> calendars READ calendars NOTIFY calendarsChanged)
    Q_PROPERTY(qint64 revision READ revision NOTIFY revisionChanged)
    Q_PROPERTY(bool signingIn READ signingIn NOTIFY signingInChanged)
    Q_PROPERTY(bool demo READ demo WRITE setDemo NOTIFY demoChanged)

public:
    // One answer of the web service (see `FeedReply`).
    using Reply = FeedReply;
    // What a keyring trade gave (see `exchangeKeyring`).
    using Exchange = FeedExchange;

    // The month card's last answer.
    struct MonthCache
    {
        QString key;
        QDateTime at;
        QList<DayEvent> events;
    };

    // Request time budgets, in milliseconds.
    static constexpr int requestTimeoutMs = FeedWire::requestTimeoutMs;
    static constexpr int noDataTimeoutMs = FeedWire::noDataTimeoutMs;
    static constexpr int wholeTransferTimeoutMs = FeedWire::wholeTransferTimeoutMs;
    static constexpr int exchangeTimeoutMs = FeedWire::exchangeTimeoutMs;
    static constexpr int refreshIntervalMs = 120000;
    // A stored session is traded again once it expires within this many seconds.
    static constexpr double expiryMarginSeconds = 300;
    // The cloud rows are pulled again only when the last good pull is older than this.
    static constexpr double cloudRowsAgeSeconds = 540;
    static constexpr double monthCacheSeconds = 600;
    static constexpr int handledOutboxLimit = 20;
    // How long a browser sign-in counts as opening: its buttons wait that long for the browser, then
    // a press starts afresh (a closed tab never answers). A return that comes later still signs in.
    static constexpr int signInOpeningMs = 15000;

    explicit CalendarFeed(QObject *parent = nullptr);
    ~CalendarFeed() override;
    static CalendarFeed &shared();

    [[nodiscard]] SignIn signIn() const { return m_signIn; }
    [[nodiscard]] QList<DayEvent> events() const { return m_events; }
    // Whether the events are the person's meetings, for the panel to show as the tray counts down to them
    // and the alerts come: signed in, or with what was last read while offline or once the server ended the
    // session, until the next cycle says more. In every other state the feed's own work leaves it no events.
    [[nodiscard]] bool showsMeetings() const;
    // Setters of the published state for screenshot runs and tests; the feed's own work goes through
    // its cycle, the demo data and the account actions.
    void setEvents(const QList<DayEvent> &events);
    void setSignIn(const SignIn &signIn);
    void setSigningIn(bool on);
    void setAlertPrefs(const QVariantMap &prefs);
    void setCalendars(const QList<FeedCalendar> &calendars);
    void setLastSync(const std::optional<QDateTime> &when);
    [[nodiscard]] QVariantMap alertPrefs() const { return m_alertPrefs; }
    [[nodiscard]] QList<FeedCalendar> calendars() const { return m_calendars; }
    [[nodiscard]] std::optional<QDateTime> lastSync() const { return m_lastSync; }
    [[nodiscard]] qint64 revision() const { return m_revision; }
    // The events array of the last ingest as compact JSON text, for the rules script.
    [[nodiscard]] QString rawEventsJSON() const { return m_rawEventsJSON; }
    [[nodiscard]] bool signingIn() const { return m_signingIn; }
    [[nodiscard]] bool inflight() const { return m_inflight; }
    [[nodiscard]] bool demo() const { return m_demo; }
    void setDemo(bool demo);
    [[nodiscard]] std::optional<MonthCache> monthCache() const { return m_monthCache; }
    [[nodiscard]] QDateTime lastWindowPull() const { return m_lastWindowPull; }

    // Demo data, or the first cycle and the three refresh triggers (120 s timer, network return,
    // wake). Called once, after `demo` is set.
    void start();
    // Starts one cycle unless in demo mode or one runs; a refresh asked meanwhile is dropped.
    void refresh();
    // The network path changed; a usable one asks for a refresh.
    void pathReported(bool satisfied);

    // The browser sign-in with the maker's account. `signingIn` holds until the answer comes or the
    // opening time has passed; a press after that starts a fresh one, and the answer of a superseded
    // attempt is ignored.
    void signInWithKestrano();
    // The person asks for the keyring that keeps the sign-in: its prompt may show again, and a cycle
    // reads the keyring anew.
    void unlockKeyring();
    // Forgets the product web session on this computer (not the maker's account). Where the keyring keeps
    // it locked, the Disconnect waits for it (`SignIn::disconnectWaiting`).
    void signOutHere();
    // The person asks to finish a Disconnect that waits for the keyring: its prompt may show again, and
    // the session goes once it is unlocked. Nothing is read or traded in its wake.
    void finishDisconnect();

    // Sets the given keys on the alert settings at once and saves the whole dictionary.
    void saveAlertPrefs(const QVariantMap &changes);

    // Handled alerts: queue a share key and post the outbox; post the outbox; pull the map of alerts
    // handled anywhere and hand it to the handled receiver. `done` runs when the work ended.
    void recordHandled(const QString &key);
    void flushHandled(std::function<void()> done = {});
    void pullHandled(std::function<void()> done = {});
    // Where every feed hands the alerts handled on another computer (share key -> ms since 1970): the
    // alert controller sets itself when it is made. Nothing set: the pulled map is dropped.
    using HandledReceiver = std::function<void(const QHash<QString, double> &)>;
    static void setHandledReceiver(HandledReceiver receiver);

    // The account's events over [from, to) for the month card; nothing when there is no session or the
    // request failed. Answers from a ten-minute cache of the last range.
    void monthEvents(const QDateTime &from, const QDateTime &to,
                     std::function<void(std::optional<QList<DayEvent>>)> done);
    // Stores one events answer: the raw JSON, the calendars when `state` lists them, the shown events
    // sorted by start, and one more `revision`. The cycle and the demo data call it; public for the
    // benchmark.
    void ingest(const QJsonArray &events, const std::optional<QJsonObject> &state);
    // Replaces the state with the demo data for `now`; sends nothing.
    void loadDemo(const QDateTime &now);
    // The signed-out state for screenshots.
    void shotSignedOut();

    // ---- The wire
    // Trades the shared keyring for a product web session (hub hand-off, then the web service).
    // Reads the keyring and the stored address on the keychain's worker; `done` runs on the main thread.
    static void exchangeKeyring(std::function<void(const Exchange &)> done);
    // GET or POST of `path` (beginning with "/", query included) under the product's web origin with
    // the bearer session token.
    static void get(const QString &path, const QString &token, std::function<void(const Reply &)> done);
    static void post(const QString &path, const QString &token, const QJsonObject &body,
                     std::function<void(const Reply &)> done);

    // ---- Pure pieces
    // One event object as a `DayEvent`, or nothing when it is not shown (no readable start, a hidden
    // layer, "cancelled").
    [[nodiscard]] static std::optional<DayEvent> dayEvent(const QJsonObject &event);
    [[nodiscard]] static std::optional<QDateTime> parseDate(const QJsonValue &value);
    // The pulled window: from an hour ago to the end of tomorrow, or 30 hours ahead when later.
    [[nodiscard]] static std::pair<QDateTime, QDateTime> eventsWindow(const QDateTime &now);
    // The cloud rows' range: yesterday and the next 14 days.
    [[nodiscard]] static std::pair<QDateTime, QDateTime> cloudRowsWindow(const QDateTime &now);
    // "/api/calendar/events?start=<UTC>&end=<UTC>", "+" written "%2B".
    [[nodiscard]] static QString eventsPath(const QDateTime &from, const QDateTime &to);
    // The six demo event objects for `now`.
    [[nodiscard]] static QJsonArray demoEventObjects(const QDateTime &now);

    // Test hook: what starts the browser sign-in (nothing: the account kit's, over the active window).
    using SignInStarter =
        std::function<void(std::function<void(std::optional<QString> token, std::optional<QString> error)>)>;
    void setSignInStarter(SignInStarter starter);
    // Test hook: the opening time of a browser sign-in, in milliseconds.
    void setSignInOpeningMs(int ms);

    // The instant every time check reads, in UTC: the shared clock's.
    [[nodiscard]] QDateTime now() const;

signals:
    void signInChanged();
    void eventsChanged();
    void alertPrefsChanged();
    void calendarsChanged();
    void lastSyncChanged();
    void revisionChanged();
    void signingInChanged();
    // A sign-in started here ended with a reason, for the person to be told (a closed sign-in has none).
    void signInFailed(const QString &reason);
    void demoChanged();
    // Every cycle's end, whatever it found (tests and benchmarks wait for it).
    void cycleFinished();

private:
    void cycle(std::function<void()> finished);
    // `found`: what the read of the vault found (a session, one in the locked keyring, one signed out).
    void cycleFrom(const SessionVault::Found &found, std::function<void()> finished);
    void cycleWithSession(const QString &token, const QString &email, std::function<void()> finished);
    void applyPulls(const QString &token, const QString &email, const Reply &prefs, const Reply &events,
                    std::function<void()> finished);
    void pullWindow(const QString &token, std::function<void()> done);
    void raiseRevision();
    // The keyring's prompt came on screen or went.
    void keyringPromptChanged();
    // Moves to `signIn`; the events go with a state that shows no meetings.
    void enter(const SignIn &signIn);
    // Drops the events and their raw JSON (one more `revision`) when there are any.
    void forgetEvents();
    // Removes the stored session for a Disconnect; its answer says whether the Disconnect waits.
    void removeSession();

    SignIn m_signIn;
    QList<DayEvent> m_events;
    QVariantMap m_alertPrefs;
    QList<FeedCalendar> m_calendars;
    std::optional<QDateTime> m_lastSync;
    qint64 m_revision = 0;
    QString m_rawEventsJSON = QStringLiteral("[]");
    QTimer *m_timer = nullptr;
    bool m_inflight = false;
    // One more cycle once the one under way ends.
    bool m_refreshAgain = false;
    // From a Disconnect's removal of the session to its answer.
    bool m_disconnecting = false;
    bool m_demo = false;
    bool m_signingIn = false;
    quint64 m_signInAttempt = 0;
    QTimer *m_signInOpening = nullptr;
    int m_signInOpeningMs = signInOpeningMs;
    std::optional<MonthCache> m_monthCache;
    QDateTime m_lastWindowPull;
    FeedAlertSync *m_sync = nullptr;
    SignInStarter m_signInStarter;
};

} // namespace tessel::menubar
