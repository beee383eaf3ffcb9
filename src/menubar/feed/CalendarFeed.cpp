#include "menubar/feed/CalendarFeed.h"

#include "kits/account/KestranoPro.h"
#include "kits/diagnostics/Diag.h"
#include "kits/diagnostics/Stats.h"
#include "kits/feedback/CalendarRecords.h"
#include "menubar/feed/SessionVault.h"
#include "platform/WakeWatcher.h"

#include <QApplication>
#include <QNetworkInformation>
#include <QPointer>
#include <QTimer>

#include <memory>

namespace tessel::menubar {

namespace {
const QString feedNoKeyringNote = QStringLiteral("sign-in: no Kestrano keyring on this computer");
const QString feedRefusedNote = QStringLiteral("sign-in refused: ");
const QString feedSessionEndedNote = QStringLiteral("session ended by the server; trading the keyring again");

double feedSeconds(const QDateTime &when)
{
    return double(when.toMSecsSinceEpoch()) / 1000.0;
}
} // namespace

CalendarFeed::CalendarFeed(QObject *parent) : QObject(parent) {}

CalendarFeed::~CalendarFeed() = default;

CalendarFeed &CalendarFeed::shared()
{
    static CalendarFeed *feed = new CalendarFeed;
    return *feed;
}

QDateTime CalendarFeed::now() const
{
    return m_clock ? m_clock() : QDateTime::currentDateTimeUtc();
}

void CalendarFeed::setDemo(bool demo)
{
    if (m_demo == demo) return;
    m_demo = demo;
    emit demoChanged();
}

// ---- Published state

void CalendarFeed::setSignIn(const SignIn &signIn)
{
    if (m_signIn == signIn) return;
    m_signIn = signIn;
    emit signInChanged();
}

void CalendarFeed::setEvents(const QList<DayEvent> &events)
{
    if (m_events == events) return;
    m_events = events;
    emit eventsChanged();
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

void CalendarFeed::setLastSync(const std::optional<QDateTime> &when)
{
    if (m_lastSync == when) return;
    m_lastSync = when;
    emit lastSyncChanged();
}

void CalendarFeed::setSigningIn(bool on)
{
    if (m_signingIn == on) return;
    m_signingIn = on;
    emit signingInChanged();
}

void CalendarFeed::raiseRevision()
{
    ++m_revision;
    emit revisionChanged();
}

// ---- Start and the refresh cycle

void CalendarFeed::start()
{
    if (m_demo) {
        loadDemo(now());
        return;
    }
    refresh();

    // The triggers are set up once and live as long as the feed.
    if (m_timer) return;
    m_timer = new QTimer(this);
    m_timer->setInterval(refreshIntervalMs);
    connect(m_timer, &QTimer::timeout, this, &CalendarFeed::refresh);
    m_timer->start();

    // Without a reachability backend there is no path trigger; the timer and wake still run.
    if (QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) {
        QNetworkInformation *info = QNetworkInformation::instance();
        connect(info, &QNetworkInformation::reachabilityChanged, this,
                [this](QNetworkInformation::Reachability reachability) {
                    pathReported(reachability == QNetworkInformation::Reachability::Online);
                });
        // The current path counts as one report, as a freshly started path monitor gives.
        const bool online = info->reachability() == QNetworkInformation::Reachability::Online;
        QMetaObject::invokeMethod(
            this, [this, online] { pathReported(online); }, Qt::QueuedConnection);
    }
    connect(&WakeWatcher::shared(), &WakeWatcher::didWake, this, &CalendarFeed::refresh);
}

void CalendarFeed::pathReported(bool satisfied)
{
    if (satisfied) refresh();
}

void CalendarFeed::refresh()
{
    if (m_demo || m_inflight) return;
    m_inflight = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            cycle([this] {
                m_inflight = false;
                emit cycleFinished();
            });
        },
        Qt::QueuedConnection);
}

void CalendarFeed::cycle(std::function<void()> finished)
{
    // The session is in the keychain: read it on the keychain's worker, carry on here with it.
    SessionVault::loadThen(
        this, [this, finished = std::move(finished)](std::optional<SessionVault::Session> stored) {
            cycleFrom(std::move(stored), finished);
        });
}

void CalendarFeed::cycleFrom(std::optional<SessionVault::Session> stored, std::function<void()> finished)
{
    if (stored && stored->exp > 0 && feedSeconds(now()) + expiryMarginSeconds > stored->exp) {
        SessionVault::clear();
        stored.reset();
    }
    if (stored) {
        cycleWithSession(stored->token, stored->email, std::move(finished));
        return;
    }

    QPointer<CalendarFeed> self(this);
    exchangeKeyring([self, finished = std::move(finished)](const Exchange &outcome) {
        if (!self) return;
        switch (outcome.kind) {
        case Exchange::Kind::ok:
            SessionVault::save(outcome.token, outcome.email, outcome.exp);
            self->cycleWithSession(outcome.token, outcome.email, finished);
            return;
        case Exchange::Kind::refused:
            self->setSignIn(SignIn::refused(outcome.reason));
            Diag::note(feedRefusedNote + outcome.reason);
            CalendarRecords::failed(RecordFeature::signin, QStringLiteral("keyring_refused"));
            break;
        case Exchange::Kind::transient:
            self->setSignIn(SignIn::offline(outcome.reason));
            CalendarRecords::failed(RecordFeature::network, QStringLiteral("hub_unreachable"));
            break;
        case Exchange::Kind::noKeyring:
            self->setSignIn(SignIn::noKeyring());
            Diag::note(feedNoKeyringNote);
            break;
        }
        finished();
    });
}

void CalendarFeed::cycleWithSession(const QString &token, const QString &email,
                                    std::function<void()> finished)
{
    // Both requests fly together; their answers are applied settings first, whatever order they
    // arrive in.
    struct Pulls
    {
        std::optional<Reply> prefs;
        std::optional<Reply> events;
    };
    auto pulls = std::make_shared<Pulls>();
    QPointer<CalendarFeed> self(this);
    auto both = [self, pulls, token, email, finished = std::move(finished)] {
        if (!self || !pulls->prefs || !pulls->events) return;
        self->applyPulls(token, email, *pulls->prefs, *pulls->events, finished);
    };
    const auto [from, to] = eventsWindow(now());
    get(QStringLiteral("/api/calendar/prefs"), token, [pulls, both](const Reply &reply) {
        pulls->prefs = reply;
        both();
    });
    get(eventsPath(from, to), token, [pulls, both](const Reply &reply) {
        pulls->events = reply;
        both();
    });
}

void CalendarFeed::applyPulls(const QString &token, const QString &email, const Reply &prefs,
                              const Reply &events, std::function<void()> finished)
{
    if (prefs.code == 401 || events.code == 401) {
        SessionVault::clear();
        setSignIn(SignIn::unknown());
        Diag::note(feedSessionEndedNote);
        finished();
        return;
    }
    setSignIn(SignIn::signedIn(email));
    // The handled-alert pull runs beside the rest of the cycle and may end after it.
    QPointer<CalendarFeed> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (self) self->pullHandled();
        },
        Qt::QueuedConnection);
    applyPrefsReply(prefs);

    const QJsonValue list =
        events.code == 200 && events.json ? events.json->value(QStringLiteral("events")) : QJsonValue();
    bool good = list.isArray();
    if (good) {
        for (const QJsonValue &item : list.toArray())
            good = good && item.isObject();
    }
    if (!good) {
        CalendarRecords::failed(RecordFeature::sync,
                                QStringLiteral("events_") + QString::number(events.code));
        finished();
        return;
    }
    const QJsonValue state = events.json->value(QStringLiteral("state"));
    ingest(list.toArray(), state.isObject() ? std::optional<QJsonObject>(state.toObject()) : std::nullopt);

    auto succeed = [self, finished] {
        if (!self) return;
        self->setLastSync(self->now());
        CalendarRecords::succeeded(RecordFeature::sync);
        finished();
    };
    const bool rowsFresh = m_lastWindowPull.isValid() &&
                           feedSeconds(now()) - feedSeconds(m_lastWindowPull) <= cloudRowsAgeSeconds;
    if (rowsFresh)
        succeed();
    else
        pullWindow(token, succeed);
}

// ---- Account actions

void CalendarFeed::setSignInStarter(SignInStarter starter)
{
    m_signInStarter = std::move(starter);
}

void CalendarFeed::signInWithKestrano()
{
    if (m_demo) return;
    // A fresh press supersedes an attempt still waiting; the kit retires that one, and its late answer
    // is recognised here by its number.
    const quint64 attempt = ++m_signInAttempt;
    setSigningIn(true);
    Stats::record(QStringLiteral("signin.start"), now());
    CalendarRecords::tried(RecordFeature::signin);

    QPointer<CalendarFeed> self(this);
    auto completion = [self, attempt](std::optional<QString> token, std::optional<QString> error) {
        if (!self || attempt != self->m_signInAttempt) return;
        self->setSigningIn(false);
        if (token) {
            Stats::record(QStringLiteral("signin.ok"), self->now());
            Diag::note(QStringLiteral("sign-in: Continue with Kestrano finished"));
            CalendarRecords::succeeded(RecordFeature::signin);
            SessionVault::clear();
            self->refresh();
            return;
        }
        QString reason = QStringLiteral("closed");
        if (error) {
            CalendarRecords::failed(RecordFeature::signin, QStringLiteral("signin_error"));
            reason = *error;
        }
        Stats::record(QStringLiteral("signin.cancel"), self->now());
        Diag::note(QStringLiteral("sign-in: Continue with Kestrano ended (") + reason + QLatin1Char(')'));
    };
    if (m_signInStarter) {
        m_signInStarter(completion);
        return;
    }
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    KestranoPro::signIn(app ? QApplication::activeWindow() : nullptr, completion);
}

void CalendarFeed::signOutHere()
{
    SessionVault::clear();
    setSignIn(SignIn::unknown());
    setEvents({});
    m_rawEventsJSON = QStringLiteral("[]");
    raiseRevision();
}

} // namespace tessel::menubar
