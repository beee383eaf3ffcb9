#include "menubar/feed/CalendarFeed.h"

#include "calendar/shell/TesselCalendarPrefs.h"
#include "kits/account/KestranoPro.h"
#include "kits/diagnostics/Diag.h"
#include "kits/diagnostics/Stats.h"
#include "kits/feedback/CalendarRecords.h"
#include "menubar/feed/DemoFeed.h"
#include "menubar/feed/FeedAlertSync.h"
#include "menubar/feed/FeedDecoder.h"
#include "menubar/feed/FeedWindow.h"
#include "menubar/feed/SessionVault.h"
#include "platform/Clock.h"
#include "platform/Guarded.h"
#include "platform/KeychainPrompts.h"
#include "platform/WakeWatcher.h"

#include <QApplication>
#include <QJsonObject>
#include <QNetworkInformation>
#include <QPointer>
#include <QTimer>

#include <memory>

namespace tessel::menubar {

namespace {
const QString feedNoKeyringNote = QStringLiteral("sign-in: no Kestrano keyring on this computer");
const QString feedKeyringLockedNote =
    QStringLiteral("sign-in: the keyring stayed locked; the sign-in kept there waits for it");
const QString feedNotSavedNote =
    QStringLiteral("sign-in: the keyring stayed locked; no sign-in is kept there");
const QString feedNotCreatedNote = QStringLiteral("sign-in: no keyring was created; no sign-in is kept");
const QString feedDisconnectWaitsNote =
    QStringLiteral("sign-in: the keyring stayed locked; the Disconnect waits for it");
const QString feedRefusedNote = QStringLiteral("sign-in refused: ");
const QString feedSessionEndedNote = QStringLiteral("session ended by the server; trading the keyring again");

double feedSeconds(const QDateTime &when)
{
    return double(when.toMSecsSinceEpoch()) / 1000.0;
}

Guarded<CalendarFeed::HandledReceiver> &feedHandledReceiver()
{
    static Guarded<CalendarFeed::HandledReceiver> receiver;
    return receiver;
}
} // namespace

CalendarFeed::CalendarFeed(QObject *parent) : QObject(parent), m_sync(new FeedAlertSync(this)) {}

CalendarFeed::~CalendarFeed() = default;

CalendarFeed &CalendarFeed::shared()
{
    static CalendarFeed *feed = new CalendarFeed;
    return *feed;
}

QDateTime CalendarFeed::now() const
{
    return Clock::now().toUTC();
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
    connect(&KeychainPrompts::shared(), &KeychainPrompts::openChanged, this,
            &CalendarFeed::keyringPromptChanged);
    // A prompt another reader opened earlier in the launch is on screen already.
    keyringPromptChanged();
}

void CalendarFeed::enter(const SignIn &signIn)
{
    setSignIn(signIn);
    // Signed in, or offline with what was last read, the events are the person's meetings. In every other
    // state the panel shows none, and so the tray counts down to none and no alert comes for them.
    if (!signIn.signedIn() && signIn.kind != SignIn::Kind::offline) forgetEvents();
}

bool CalendarFeed::showsMeetings() const
{
    // Offline, or between a session the server ended and the next cycle, what was last read stands.
    const bool lastRead = m_signIn.kind == SignIn::Kind::offline || m_signIn.kind == SignIn::Kind::unknown;
    return m_signIn.signedIn() || (lastRead && !m_events.isEmpty());
}

void CalendarFeed::keyringPromptChanged()
{
    // While the keyring asks for a password, the feed waits for it, signed in or not; what it waits for is
    // what the prompt asks: to unlock the keyring, or to make a new one.
    if (KeychainPrompts::open()) {
        if (!m_signIn.signedIn())
            enter(KeychainPrompts::createsKeyring() ? SignIn::keyringCreating() : SignIn::keyringWaiting());
        return;
    }
    if (!m_signIn.waitsForKeyring()) return;
    // The prompt a Disconnect's removal met: the removal's answer says what follows, and no cycle trades the
    // keyring in its wake.
    if (m_disconnecting) return;
    // Answered: what the keyring holds now is for a read to say. The cycle that waited goes on and says
    // it; a prompt another reader met (a sign-in being saved) is followed by a cycle of the feed's own,
    // which asks nothing of a keyring the person left locked.
    enter(SignIn::unknown());
    refresh();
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
                if (std::exchange(m_refreshAgain, false)) refresh();
            });
        },
        Qt::QueuedConnection);
}

void CalendarFeed::unlockKeyring()
{
    if (m_demo) return;
    KeychainPrompts::askAgain();
    enter(SignIn::unknown());
    // A cycle under way may have read the keyring already: another follows it.
    if (m_inflight)
        m_refreshAgain = true;
    else
        refresh();
}

void CalendarFeed::cycle(std::function<void()> finished)
{
    // The session is in the keychain: read it on the keychain's worker, carry on here with it.
    SessionVault::findThen(this, [this, finished = std::move(finished)](const SessionVault::Found &found) {
        cycleFrom(found, finished);
    });
}

void CalendarFeed::cycleFrom(const SessionVault::Found &found, std::function<void()> finished)
{
    std::optional<SessionVault::Session> stored = found.session;
    if (stored && stored->exp > 0 && feedSeconds(now()) + expiryMarginSeconds > stored->exp) {
        SessionVault::clear();
        stored.reset();
    }
    if (stored) {
        cycleWithSession(stored->token, stored->email, std::move(finished));
        return;
    }

    QPointer<CalendarFeed> self(this);
    FeedWire::exchangeKeyring([self, found, finished = std::move(finished)](const Exchange &outcome) {
        if (!self) return;
        switch (outcome.kind) {
        case Exchange::Kind::ok:
            SessionVault::save(outcome.token, outcome.email, outcome.exp);
            self->cycleWithSession(outcome.token, outcome.email, finished);
            return;
        case Exchange::Kind::refused:
            self->enter(SignIn::refused(outcome.reason));
            Diag::note(feedRefusedNote + outcome.reason);
            CalendarRecords::failed(RecordFeature::signin, QStringLiteral("keyring_refused"));
            break;
        case Exchange::Kind::transient:
            self->enter(SignIn::offline(outcome.reason));
            CalendarRecords::failed(RecordFeature::network, QStringLiteral("hub_unreachable"));
            break;
        case Exchange::Kind::keyringLocked:
        case Exchange::Kind::noKeyring:
            // The session disconnected here is still in the locked keyring: the Disconnect waits for it, and
            // what else the keyring keeps stays out of reach.
            if (found.removalWaits) {
                self->enter(SignIn::disconnectWaiting());
                Diag::note(feedDisconnectWaitsNote);
                break;
            }
            // The shared keyring the trade could not read, or a session the read found, is kept in the
            // locked keyring, not gone.
            if (outcome.kind == Exchange::Kind::keyringLocked || found.locked) {
                self->enter(SignIn::keyringLocked());
                Diag::note(feedKeyringLockedNote);
                break;
            }
            // Nothing kept, and the person said no to the keyring's prompt: a sign-in being saved was not,
            // as the keyring stayed locked, or as no keyring was made to keep it. A session signed out here
            // is not one of those: the person is signed out.
            if (KeychainPrompts::declined() && !found.signedOut) {
                const bool noneMade = KeychainPrompts::createsKeyring();
                self->enter(noneMade ? SignIn::keyringNotCreated() : SignIn::notSaved());
                Diag::note(noneMade ? feedNotCreatedNote : feedNotSavedNote);
                break;
            }
            self->enter(SignIn::noKeyring());
            Diag::note(feedNoKeyringNote);
            break;
        }
        finished();
    });
}

void CalendarFeed::forgetEvents()
{
    if (m_events.isEmpty() && m_rawEventsJSON == QLatin1String("[]")) return;
    setEvents({});
    m_rawEventsJSON = QStringLiteral("[]");
    raiseRevision();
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
    const auto [from, to] = FeedWindow::events(now());
    FeedWire::get(QStringLiteral("/api/calendar/prefs"), token, [pulls, both](const Reply &reply) {
        pulls->prefs = reply;
        both();
    });
    FeedWire::get(FeedWindow::eventsPath(from, to), token, [pulls, both](const Reply &reply) {
        pulls->events = reply;
        both();
    });
}

void CalendarFeed::applyPulls(const QString &token, const QString &email, const Reply &prefs,
                              const Reply &events, std::function<void()> finished)
{
    if (prefs.code == 401 || events.code == 401) {
        SessionVault::clear();
        // Nothing else changes: the events stay, and the countdown and the alerts with them, until the next
        // cycle has traded the keyring again and says what is shown.
        setSignIn(SignIn::unknown());
        Diag::note(feedSessionEndedNote);
        finished();
        return;
    }
    enter(SignIn::signedIn(email));
    // The handled-alert pull runs beside the rest of the cycle and may end after it.
    QPointer<CalendarFeed> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (self) self->pullHandled();
        },
        Qt::QueuedConnection);
    if (const std::optional<QVariantMap> alerts = FeedDecoder::alertPrefs(prefs)) setAlertPrefs(*alerts);

    const std::optional<QJsonArray> list = FeedDecoder::eventObjects(events);
    if (!list) {
        CalendarRecords::failed(RecordFeature::sync,
                                QStringLiteral("events_") + QString::number(events.code));
        finished();
        return;
    }
    const QJsonValue state = events.json->value(QStringLiteral("state"));
    ingest(*list, state.isObject() ? std::optional<QJsonObject>(state.toObject()) : std::nullopt);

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
    // Signing in is asking for the keyring too: a prompt dismissed earlier may show again.
    KeychainPrompts::askAgain();
    // A fresh press supersedes an attempt still waiting; the kit retires that one, and its late answer
    // is recognised here by its number.
    const quint64 attempt = ++m_signInAttempt;
    setSigningIn(true);
    if (!m_signInOpening) {
        // Made at the first press, so a feed that never signs in runs no timer of its own.
        m_signInOpening = new QTimer(this);
        m_signInOpening->setSingleShot(true);
        m_signInOpening->setInterval(m_signInOpeningMs);
        // The attempt itself stays pending: only the buttons stop waiting for it.
        connect(m_signInOpening, &QTimer::timeout, this, [this] { setSigningIn(false); });
    }
    m_signInOpening->start();
    Stats::record(QStringLiteral("signin.start"), now());
    CalendarRecords::tried(RecordFeature::signin);

    QPointer<CalendarFeed> self(this);
    auto completion = [self, attempt](std::optional<QString> token, std::optional<QString> error) {
        if (!self || attempt != self->m_signInAttempt) return;
        if (self->m_signInOpening) self->m_signInOpening->stop();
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
        if (error) emit self->signInFailed(*error);
    };
    if (m_signInStarter) {
        m_signInStarter(completion);
        return;
    }
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    KestranoPro::signIn(app ? QApplication::activeWindow() : nullptr, completion);
}

void CalendarFeed::setSignInOpeningMs(int ms)
{
    m_signInOpeningMs = ms;
    if (m_signInOpening) m_signInOpening->setInterval(ms);
}

void CalendarFeed::signOutHere()
{
    setSignIn(SignIn::unknown());
    setEvents({});
    m_rawEventsJSON = QStringLiteral("[]");
    raiseRevision();
    removeSession();
}

void CalendarFeed::finishDisconnect()
{
    if (m_demo) return;
    // The person asks for the keyring: its prompt may show again.
    KeychainPrompts::askAgain();
    removeSession();
}

void CalendarFeed::removeSession()
{
    // Removed now, or once the keyring lets it go: it is not read back in meanwhile. No cycle follows: the
    // next one, as after any Disconnect, starts from what the keyring then holds.
    m_disconnecting = true;
    SessionVault::clearThen(this, [this](bool removalWaits) {
        m_disconnecting = false;
        if (removalWaits) {
            enter(SignIn::disconnectWaiting());
            Diag::note(feedDisconnectWaitsNote);
        } else if (m_signIn.waitsForKeyring() || m_signIn.disconnectWaits()) {
            enter(SignIn::unknown());
        }
    });
}

// ---- Events

void CalendarFeed::ingest(const QJsonArray &events, const std::optional<QJsonObject> &state)
{
    // The rules script sees the array as the server sent it.
    m_rawEventsJSON = FeedDecoder::rawEventsText(events);
    if (state) {
        if (const std::optional<QList<FeedCalendar>> calendars = FeedDecoder::calendars(*state))
            setCalendars(*calendars);
    }
    setEvents(FeedDecoder::shownEvents(events));
    raiseRevision();
}

void CalendarFeed::pullWindow(const QString &token, std::function<void()> done)
{
    const auto [from, to] = FeedWindow::cloudRows(now());
    QPointer<CalendarFeed> self(this);
    FeedWire::get(FeedWindow::eventsPath(from, to), token,
                  [self, from = from, to = to, done = std::move(done)](const Reply &reply) {
                      if (!self) return;
                      if (const std::optional<QJsonArray> rows = FeedDecoder::eventObjects(reply)) {
                          self->m_lastWindowPull = self->now();
                          QList<QJsonObject> objects;
                          objects.reserve(rows->size());
                          for (const QJsonValue &row : *rows)
                              objects.append(row.toObject());
                          calendar::TesselCalendarPrefs::setCloudRows(objects, from, to);
                          calendar::TesselCalendarPrefs::judgeFillInBackground();
                          calendar::TesselCalendarPrefs::writeReadout();
                      } else {
                          Diag::note(QStringLiteral("window read ") + QString::number(reply.code));
                      }
                      done();
                  });
}

void CalendarFeed::monthEvents(const QDateTime &from, const QDateTime &to,
                               std::function<void(std::optional<QList<DayEvent>>)> done)
{
    const QString key = FeedWindow::iso(from) + FeedWindow::iso(to);
    const QDateTime at = now();
    if (m_monthCache && m_monthCache->key == key &&
        m_monthCache->at.msecsTo(at) < qint64(monthCacheSeconds * 1000)) {
        done(m_monthCache->events);
        return;
    }
    if (m_demo) {
        const QList<DayEvent> copies = DemoFeed::monthCopies(m_events);
        m_monthCache = MonthCache{key, at, copies};
        done(copies);
        return;
    }
    SessionVault::loadThen(this, [this, from, to, key,
                                  done = std::move(done)](std::optional<SessionVault::Session> stored) {
        if (!stored) {
            done(std::nullopt);
            return;
        }
        QPointer<CalendarFeed> self(this);
        FeedWire::get(FeedWindow::eventsPath(from, to), stored->token, [self, key, done](const Reply &reply) {
            if (!self) return;
            const std::optional<QJsonArray> list = FeedDecoder::eventObjects(reply);
            if (!list) {
                Diag::note(QStringLiteral("month read ") + QString::number(reply.code));
                done(std::nullopt);
                return;
            }
            const QList<DayEvent> shown = FeedDecoder::shownEvents(*list);
            self->m_monthCache = MonthCache{key, self->now(), shown};
            done(shown);
        });
    });
}

// ---- Demo data

void CalendarFeed::loadDemo(const QDateTime &now)
{
    const QJsonArray objects = DemoFeed::eventObjects(now);
    setAlertPrefs(DemoFeed::alertPrefs());
    setCalendars(DemoFeed::calendars());
    setSignIn(SignIn::signedIn(DemoFeed::email()));
    ingest(objects, std::nullopt);
    setLastSync(now);
}

void CalendarFeed::shotSignedOut()
{
    setSignIn(SignIn::noKeyring());
    setEvents({});
    m_rawEventsJSON = QStringLiteral("[]");
    raiseRevision();
}

// ---- Alert settings and handled alerts

void CalendarFeed::saveAlertPrefs(const QVariantMap &changes)
{
    QVariantMap next = m_alertPrefs;
    for (auto it = changes.begin(); it != changes.end(); ++it)
        next.insert(it.key(), it.value());
    setAlertPrefs(next);

    if (m_demo || !m_signIn.signedIn()) return;
    m_sync->saveAlertPrefs(next, [this](const QVariantMap &stored) { setAlertPrefs(stored); });
}

void CalendarFeed::setHandledReceiver(HandledReceiver receiver)
{
    feedHandledReceiver().set(std::move(receiver));
}

void CalendarFeed::recordHandled(const QString &key)
{
    m_sync->queueHandled(key, handledOutboxLimit);
    QPointer<CalendarFeed> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (self) self->flushHandled();
        },
        Qt::QueuedConnection);
}

void CalendarFeed::flushHandled(std::function<void()> done)
{
    if (m_demo) {
        if (done) done();
        return;
    }
    m_sync->flushHandled(std::move(done));
}

void CalendarFeed::pullHandled(std::function<void()> done)
{
    if (m_demo) {
        if (done) done();
        return;
    }
    m_sync->pullHandled(
        [](const QHash<QString, double> &handled) {
            if (const HandledReceiver receiver = feedHandledReceiver().get()) receiver(handled);
        },
        std::move(done));
}

// ---- The wire and the pure pieces, kept on the face for its callers

void CalendarFeed::exchangeKeyring(std::function<void(const Exchange &)> done)
{
    FeedWire::exchangeKeyring(std::move(done));
}

void CalendarFeed::get(const QString &path, const QString &token, std::function<void(const Reply &)> done)
{
    FeedWire::get(path, token, std::move(done));
}

void CalendarFeed::post(const QString &path, const QString &token, const QJsonObject &body,
                        std::function<void(const Reply &)> done)
{
    FeedWire::post(path, token, body, std::move(done));
}

std::optional<DayEvent> CalendarFeed::dayEvent(const QJsonObject &event)
{
    return FeedDecoder::dayEvent(event);
}

std::optional<QDateTime> CalendarFeed::parseDate(const QJsonValue &value)
{
    return FeedDecoder::parseDate(value);
}

std::pair<QDateTime, QDateTime> CalendarFeed::eventsWindow(const QDateTime &now)
{
    return FeedWindow::events(now);
}

std::pair<QDateTime, QDateTime> CalendarFeed::cloudRowsWindow(const QDateTime &now)
{
    return FeedWindow::cloudRows(now);
}

QString CalendarFeed::eventsPath(const QDateTime &from, const QDateTime &to)
{
    return FeedWindow::eventsPath(from, to);
}

QJsonArray CalendarFeed::demoEventObjects(const QDateTime &now)
{
    return DemoFeed::eventObjects(now);
}

} // namespace tessel::menubar
