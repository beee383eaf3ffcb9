#include "menubar/alerts/AlertController.h"

#include "kits/diagnostics/Stats.h"
#include "menubar/alerts/AlertPanel.h"
#include "menubar/feed/CalendarFeed.h"
#include "menubar/kit/JoinOpener.h"
#include "platform/BootTimer.h"
#include "platform/EventSound.h"
#include "platform/ServiceEndpoints.h"
#include "platform/WakeWatcher.h"
#include "platform/WallClockWatch.h"

#include <QGuiApplication>
#include <QJsonValue>
#include <QKeyEvent>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace tessel::menubar {

namespace {
const QString controllerDismissed = QStringLiteral("dismissed");
const QString controllerSnoozeUntil = QStringLiteral("snoozeUntil");
constexpr int controllerDefaultSnoozeMinutes = 5;
constexpr double controllerDefaultLeadMinutes = 2.5;
// "At the start" is offered only when the start is further away than this (ms).
constexpr double controllerAtStartMinimumMs = 90000;
// Opening the event snoozes the alert for two minutes.
constexpr double controllerOpenSnoozeMs = 120000;
// The freedesktop sound theme's event for something that wants attention now.
const QString controllerChimeEvent = QStringLiteral("message-new-instant");

// What the card's "n more meetings are starting soon" names: the other meetings of `full` (copies
// already joined) whose start is not past.
int controllerStartingSoon(const QList<DueAlert> &full, double nowMs)
{
    return int(std::count_if(full.begin() + 1, full.end(),
                             [nowMs](const DueAlert &alert) { return alert.startMs >= nowMs; }));
}
} // namespace

bool AlertController::macOnOverrideForShots = false;

AlertController::AlertController(CalendarFeed *feed) : m_engine(std::make_unique<AlertEngine>()), m_feed(feed)
{
    QPointer<AlertController> self(this);
    AlertWindows::Content content;
    content.model = [self](const DueAlert &alert, int more, double nowMs, bool primary) {
        return self ? self->model(alert, more, nowMs, primary) : AlertCardModel();
    };
    content.actions = [self](const DueAlert &alert) { return self ? self->actions(alert) : AlertActions(); };
    content.key = [self](QKeyEvent *event, const DueAlert &alert) {
        return self ? self->handleKey(event, alert) : false;
    };
    content.countdown = [self](double startMs, double nowMs) {
        return self ? self->m_engine->countdown(startMs, nowMs) : QString();
    };
    m_windows = std::make_unique<AlertWindows>(std::move(content));
    watchMicrophone({});
}

void AlertController::setMicrophoneProbe(std::function<bool()> probe)
{
    watchMicrophone(std::move(probe));
}

void AlertController::watchMicrophone(MicrophoneWatch::Probe probe)
{
    m_microphone = std::make_unique<MicrophoneWatch>(std::move(probe));
    // A full alert held for the reading shows as soon as the reading comes.
    connect(m_microphone.get(), &MicrophoneWatch::answered, this, [this] {
        if (m_waitingForMicrophone) tick(now());
    });
}

std::optional<bool> AlertController::quietedByCall(const DueAlert &first)
{
    m_microphone->request();
    if (const std::optional<bool> fresh = m_microphone->reading(microphoneFreshMs)) return fresh;
    // The alert already on screen keeps the last answer until the next one comes; a new one waits
    // for a reading, so that a call is never interrupted by a full alert that a second later turns
    // into a banner.
    if (m_windows->openKey() && *m_windows->openKey() == first.key)
        return m_microphone->lastKnown().value_or(false);
    m_waitingForMicrophone = true;
    return std::nullopt;
}

AlertController::~AlertController()
{
    m_windows.reset();
}

AlertController &AlertController::shared()
{
    static AlertController *controller = [] {
        auto *made = new AlertController(nullptr);
        // Alerts handled on another computer reach this controller from every feed's pull.
        CalendarFeed::setHandledReceiver(
            [](const QHash<QString, double> &handled) { shared().mergeHandled(handled); });
        return made;
    }();
    return *controller;
}

std::unique_ptr<AlertController> AlertController::makeForTesting(CalendarFeed *feed)
{
    return std::unique_ptr<AlertController>(new AlertController(feed));
}

CalendarFeed &AlertController::feed() const
{
    return m_feed ? *m_feed : CalendarFeed::shared();
}

QVariantMap AlertController::rules() const
{
    return feed().alertPrefs();
}

QDateTime AlertController::now() const
{
    return Clock::now().toUTC();
}

QList<AlertController::Screen> AlertController::systemScreens()
{
    return AlertWindows::systemScreens();
}

QList<AlertController::Screen> AlertController::screens() const
{
    return m_windows->screens();
}

void AlertController::setScreensSource(std::function<QList<Screen>()> source)
{
    m_windows->setScreensSource(std::move(source));
}

void AlertController::setPointerSource(std::function<QPoint()> source)
{
    m_windows->setPointerSource(std::move(source));
}

// ---- Windows

QList<AlertPanel *> AlertController::panels() const
{
    return m_windows->panels();
}

int AlertController::panelCount() const
{
    return m_windows->panelCount();
}

AlertPanel *AlertController::banner() const
{
    return m_windows->banner();
}

std::optional<QString> AlertController::openKey() const
{
    return m_windows->openKey();
}

QList<QVariantMap> AlertController::windowReport() const
{
    return m_windows->windowReport();
}

std::optional<AlertController::Screen> AlertController::screenUnderPointer() const
{
    return m_windows->screenUnderPointer();
}

void AlertController::present(const DueAlert &alert, int more, double nowMs)
{
    if (m_windows->present(alert, more, nowMs, centered())) chime();
}

void AlertController::hideAll()
{
    m_windows->hidePanels();
    m_windows->dropBanner();
    setCurrent(std::nullopt);
}

void AlertController::chime()
{
    const QVariant chime = rules().value(QStringLiteral("chime"));
    if (chime.typeId() == QMetaType::Bool && !chime.toBool()) return;
    if (silent) return;
    if (m_player)
        m_player();
    else
        EventSound::play(controllerChimeEvent, QStringLiteral("Meeting alert"));
}

void AlertController::start()
{
    m_state.load(now());
    // The passes run when an answer may change: at the instant the rules give for the next alert,
    // every second while one shows, at once when the events or the settings change, the computer
    // wakes or the wall clock is set, and at least once a minute. The timer counts elapsed time (on
    // through a sleep), not the wall clock the rules speak in: a clock set forward past an alert's
    // instant would otherwise leave that alert waiting for a timer armed on the old time.
    m_timer = new BootTimer(this);
    connect(m_timer, &BootTimer::fired, this, [this] { tick(now()); });
    const auto passSoon = [this] { m_timer->start(0); };
    connect(&feed(), &CalendarFeed::revisionChanged, this, passSoon);
    connect(&feed(), &CalendarFeed::alertPrefsChanged, this, passSoon);
    connect(&WakeWatcher::shared(), &WakeWatcher::didWake, this, passSoon);
    connect(&WallClockWatch::shared(), &WallClockWatch::clockSet, this, passSoon);
    m_nextPass = now();
    passSoon();

    // Displays that come, go or change size present an open alert again. A change of a display's
    // available area alone (a panel that hides itself, a dock that grows) is not one: the alert stays
    // as it is, without a second chime or a new key grace; the banner follows the area at each pass.
    auto watch = [this](QScreen *screen) {
        connect(screen, &QScreen::geometryChanged, this, &AlertController::screensChanged,
                Qt::QueuedConnection);
    };
    for (QScreen *screen : QGuiApplication::screens())
        watch(screen);
    connect(qGuiApp, &QGuiApplication::screenAdded, this, [this, watch](QScreen *screen) {
        watch(screen);
        QMetaObject::invokeMethod(this, &AlertController::screensChanged, Qt::QueuedConnection);
    });
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, &AlertController::screensChanged,
            Qt::QueuedConnection);
    connect(qGuiApp, &QGuiApplication::primaryScreenChanged, this, &AlertController::screensChanged,
            Qt::QueuedConnection);
}

void AlertController::screensChanged()
{
    const std::optional<QString> open = m_windows->openKey();
    if (open && m_current && m_current->key == *open) {
        m_windows->forgetOpenKey();
        tick(now());
    }
}

void AlertController::setCurrent(const std::optional<DueAlert> &alert)
{
    if (m_current == alert) return;
    m_current = alert;
    emit currentChanged();
}

void AlertController::clearTestEvent()
{
    if (!m_testEvent) return;
    m_testEvent.reset();
    // The next pass hands the events over again, without the sample.
    m_lastRevision = -1;
}

void AlertController::tick(const QDateTime &now)
{
    pass(now);
    armNextPass(now);
}

void AlertController::armNextPass(const QDateTime &now)
{
    if (!m_timer) return;
    qint64 waitMs = passCheckMs;
    // While something shows, its countdown moves every second; a full alert held for the
    // microphone and the sample come back every second too.
    if (m_current || m_testEvent || m_waitingForMicrophone) {
        waitMs = passRepaintMs;
    } else if (macOn() || macOnOverrideForShots) {
        const double nowMs = double(now.toMSecsSinceEpoch());
        if (const std::optional<double> next =
                m_engine->nextChange(feed().alertPrefs(), nowMs, m_state.entries()))
            waitMs = std::clamp<qint64>(qint64(std::ceil(*next - nowMs)), 0, passCheckMs);
    }
    m_nextPass = now.addMSecs(waitMs);
    m_timer->start(waitMs * 1000000);
}

void AlertController::pass(const QDateTime &now)
{
    ++m_ticks;
    m_waitingForMicrophone = false;
    CalendarFeed &feed = this->feed();

    const double nowMs = double(now.toMSecsSinceEpoch());

    // 1. Events to the engine: those the rules can answer for from now until the next pass at the
    // latest, each pile of copies of one meeting as one, handed again when the feed or the sample
    // changed, or the clock left them.
    if (feed.revision() != m_lastRevision || m_testEvent != m_horizonSample) {
        m_lastRevision = feed.revision();
        m_horizonSample = m_testEvent;
        m_horizon.setEvents(feed.rawEventsJSON(), m_testEvent);
    }
    if (const std::optional<QString> text =
            m_horizon.handOver(nowMs, double(passCheckMs), reach(feed.alertPrefs())))
        m_engine->setEvents(m_copies.fold(*text));

    // 2. The gate.
    if (!macOn() && !m_testEvent && !macOnOverrideForShots) {
        m_windows->hidePanels();
        m_windows->dropBanner();
        setCurrent(std::nullopt);
        m_copies.clear();
        return;
    }

    // 3. What is due, the copies of one meeting as one.
    const QList<DueAlert> due = m_copies.join(m_engine->due(feed.alertPrefs(), nowMs, m_state.entries()));

    // 4. Alerts handled on other computers, while a real alert is due.
    const bool realDue = std::any_of(due.begin(), due.end(), [](const DueAlert &a) { return !a.isTest; });
    if (realDue && (!m_lastHandledPull.isValid() ||
                    m_lastHandledPull.msecsTo(now) > qint64(handledPullSeconds * 1000))) {
        m_lastHandledPull = now;
        pullHandled();
    }

    // 5. Full alerts and banners, each in the rules' order.
    QList<DueAlert> full;
    QList<DueAlert> banners;
    for (const DueAlert &alert : due)
        (alert.level == QStringLiteral("full") ? full : banners).append(alert);

    // 6. Quiet on a call: full alerts become banners, unless the sample heads them. Until the
    // microphone's reading comes, the screen stays as it is.
    if (!full.isEmpty() && quietOnCall() && !full.first().isTest) {
        const std::optional<bool> quieted = quietedByCall(full.first());
        if (!quieted) {
            expireSample(now);
            return;
        }
        if (*quieted) {
            banners.append(full);
            full.clear();
        }
    }

    // 7. Show the first of each kind; a full alert wins.
    if (!full.isEmpty()) {
        const DueAlert &first = full.first();
        m_windows->dropBanner();
        const int more = controllerStartingSoon(full, nowMs);
        if (m_windows->openKey() && *m_windows->openKey() == first.key)
            m_windows->repaint(first, more, nowMs, centered());
        else
            present(first, more, nowMs);
        setCurrent(first);
    } else {
        m_windows->hidePanels();
        if (!banners.isEmpty())
            m_windows->showBanner(banners.first(), nowMs);
        else
            m_windows->dropBanner();
        setCurrent(banners.isEmpty() ? std::nullopt : std::optional<DueAlert>(banners.first()));
    }

    // 8. The sample alert ends 600 seconds after its start.
    expireSample(now);
}

void AlertController::expireSample(const QDateTime &now)
{
    if (!m_testEvent) return;
    const std::optional<QDateTime> start =
        CalendarFeed::parseDate(QJsonValue::fromVariant(m_testEvent->value(QStringLiteral("start"))));
    if (start && start->msecsTo(now) > qint64(sampleLifeSeconds * 1000)) clearTestEvent();
}

// ---- Actions

int AlertController::snoozeMinutes() const
{
    const std::optional<double> minutes = numberOf(rules().value(QStringLiteral("snooze")));
    // A whole number of at least one minute; anything else is the default.
    if (!minutes || *minutes != std::floor(*minutes) || *minutes < 1 || *minutes > 100000)
        return controllerDefaultSnoozeMinutes;
    return int(*minutes);
}

AlertActions AlertController::actions(const DueAlert &alert)
{
    QPointer<AlertController> self(this);
    AlertActions act;
    act.join = [self, alert] {
        if (self) self->join(alert);
    };
    act.snooze = [self, alert](double until) {
        if (self) self->snooze(alert, until);
    };
    act.open = [self, alert] {
        if (self) self->openEvent(alert);
    };
    act.dismiss = [self, alert] {
        if (self) self->dismiss(alert);
    };
    return act;
}

AlertCardModel AlertController::model(const DueAlert &alert, int more, double nowMs, bool primary)
{
    AlertCardModel m;
    m.countdown = m_engine->countdown(alert.startMs, nowMs);
    m.title = alert.title;
    m.span = m_engine->span(alert.startMs, alert.endMs);
    m.who = alert.whoLine;
    m.place = alert.place;
    m.calendarName = alert.calendarName;
    m.calendarColor = alert.calendarColor;
    if (alert.join) m.joinLabel = QStringLiteral("Join ") + alert.join->name;
    for (int minutes : {1, 5, 10})
        m.snoozes.append(
            AlertSnooze{QString::number(minutes) + QStringLiteral(" min"), nowMs + minutes * 60000.0});
    if (alert.startMs - nowMs > controllerAtStartMinimumMs)
        m.snoozes.append(AlertSnooze{QStringLiteral("At the start"), alert.startMs});
    m.snoozeMinutes = snoozeMinutes();
    m.more = std::max(0, more);
    const QDateTime shownAt = m_windows->shownAt();
    m.keysLive = shownAt.isValid() && shownAt.msecsTo(now()) >= qint64(keyGrace * 1000);
    m.primary = primary;
    return m;
}

bool AlertController::handleKey(QKeyEvent *event, const DueAlert &alert)
{
    // Keys pressed while the alert appears were meant for something else.
    const QDateTime shownAt = m_windows->shownAt();
    if (!shownAt.isValid() || shownAt.msecsTo(now()) < qint64(keyGrace * 1000)) return true;
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (alert.join) join(alert);
        return true;
    case Qt::Key_Escape:
        dismiss(alert);
        return true;
    default:
        break;
    }
    if (event->text().toLower() == QStringLiteral("s"))
        snooze(alert, double(now().toMSecsSinceEpoch()) + snoozeMinutes() * 60000.0);
    return true;
}

void AlertController::open(const QUrl &url)
{
    JoinOpener::urlOpener()(url, [](bool) {});
}

void AlertController::closeAlert()
{
    hideAll();
}

void AlertController::join(const DueAlert &alert)
{
    if (!alert.join) return;
    mark(alert, true, {{controllerDismissed, true}});
    Stats::record(QStringLiteral("alert.join"), now());
    if (!alert.isTest) {
        // The panel's Join path: a link the rule refuses or nothing opens is told, not dropped.
        JoinOpener::join(*alert.join, joinURL(*alert.join),
                         QDateTime::fromMSecsSinceEpoch(qint64(alert.startMs), Qt::UTC));
    }
    closeAlert();
    if (alert.isTest) clearTestEvent();
}

void AlertController::snooze(const DueAlert &alert, double until)
{
    mark(alert, false, {{controllerSnoozeUntil, until}});
    Stats::record(QStringLiteral("alert.snooze"), now());
    // A snoozed sample stays armed, so it can come back.
    closeAlert();
}

void AlertController::openEvent(const DueAlert &alert)
{
    mark(alert, false, {{controllerSnoozeUntil, double(now().toMSecsSinceEpoch()) + controllerOpenSnoozeMs}});
    closeAlert();
    if (alert.isTest) {
        clearTestEvent();
        return;
    }
    const QString address = alert.htmlLink.startsWith(QStringLiteral("https://"))
                                ? alert.htmlLink
                                : ServiceEndpoints::web() + QStringLiteral("/calendar");
    const QUrl url(address, QUrl::StrictMode);
    if (url.isValid() && !url.isEmpty()) open(url);
}

void AlertController::dismiss(const DueAlert &alert)
{
    mark(alert, true, {{controllerDismissed, true}});
    Stats::record(QStringLiteral("alert.dismiss"), now());
    closeAlert();
    if (alert.isTest) clearTestEvent();
}

void AlertController::mark(const DueAlert &alert, bool shared, QVariantMap entry)
{
    // The copies folded before the rules judged them share the share key of the copy that stood for
    // them.
    QStringList shares;
    for (const DueAlert &copy : m_copies.of(alert)) {
        // Nothing about the sample leaves this computer.
        if (shared && !copy.isTest && !copy.share.isEmpty() && !shares.contains(copy.share))
            shares.append(copy.share);
    }
    m_state.mark(m_copies.keysOf(alert), entry, now());
    if (AlertState::isDismissal(entry))
        for (const QString &share : std::as_const(shares))
            feed().recordHandled(share);
}

std::optional<AlertReach> AlertController::reach(const QVariantMap &prefs)
{
    if (m_reachPrefs != prefs) {
        m_reachPrefs = prefs;
        m_reach = m_engine->reach(prefs);
    }
    return m_reach;
}

void AlertController::mergeHandled(const QHash<QString, double> &handled)
{
    const QDateTime at = now();
    if (!m_state.merge(handled, at)) return;
    Stats::record(QStringLiteral("alert.handledElsewhere"), at);
    tick(at);
}

// ---- Per-alert state and the sample

QVariantMap AlertController::loadState(const QDateTime &now)
{
    return AlertState::loadStored(now);
}

void AlertController::saveState(const QVariantMap &state, const QDateTime &now)
{
    AlertState::store(state, now);
}

void AlertController::showTest()
{
    const QDateTime at = now();
    const double lead =
        numberOf(rules().value(QStringLiteral("lead"))).value_or(controllerDefaultLeadMinutes);
    m_testEvent = AlertLinks::sampleEvent(at, lead);
    // An earlier mark of a sample with the same start no longer applies.
    m_state.forget(QStringLiteral("alert-test|") + m_testEvent->value(QStringLiteral("start")).toString());
    m_windows->forgetOpenKey();
    Stats::record(QStringLiteral("alert.test"), at);
    tick(at);
}

void AlertController::pullHandled()
{
    feed().pullHandled();
}

} // namespace tessel::menubar
