// The alert controller's settings, life and once-a-second pass. Its windows are in
// AlertControllerWindows.cpp, its actions and per-alert state in AlertControllerActions.cpp, join
// links, the sample alert and the microphone in AlertControllerLinks.cpp.
#include "menubar/alerts/AlertController.h"

#include "menubar/alerts/AlertPanel.h"
#include "menubar/feed/CalendarFeed.h"
#include "platform/Defaults.h"

#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QScreen>
#include <QTimer>

#include <algorithm>

namespace tessel::menubar {

namespace {
const QString controllerMacOnKey = QStringLiteral("alertsOnThisMac");
const QString controllerQuietOnCallKey = QStringLiteral("quietOnCall");
const QString controllerZoomKey = QStringLiteral("openZoomInApp");
const QString controllerStyleKey = QStringLiteral("alertStyle");

// The stored object when it is a boolean, else the fallback.
bool controllerStrictBool(const QString &key, bool fallback)
{
    const QVariant value = Defaults::standard().value(key);
    return value.typeId() == QMetaType::Bool ? value.toBool() : fallback;
}
} // namespace

bool AlertController::macOnOverrideForShots = false;

AlertController::AlertController(CalendarFeed *feed) : m_engine(std::make_unique<AlertEngine>()), m_feed(feed)
{
}

AlertController::~AlertController()
{
    for (const QPointer<AlertPanel> &panel : std::as_const(m_panels))
        delete panel.data();
    delete m_banner.data();
}

AlertController &AlertController::shared()
{
    static AlertController *controller = new AlertController(nullptr);
    return *controller;
}

std::unique_ptr<AlertController> AlertController::makeForTesting(CalendarFeed *feed)
{
    return std::unique_ptr<AlertController>(new AlertController(feed));
}

bool AlertController::macOn()
{
    return Defaults::standard().boolOr(controllerMacOnKey, false);
}
void AlertController::setMacOn(bool on)
{
    Defaults::standard().setValue(controllerMacOnKey, on);
}
bool AlertController::quietOnCall()
{
    return controllerStrictBool(controllerQuietOnCallKey, true);
}
void AlertController::setQuietOnCall(bool on)
{
    Defaults::standard().setValue(controllerQuietOnCallKey, on);
}
bool AlertController::openZoomInApp()
{
    return controllerStrictBool(controllerZoomKey, true);
}
void AlertController::setOpenZoomInApp(bool on)
{
    Defaults::standard().setValue(controllerZoomKey, on);
}
QString AlertController::style()
{
    return Defaults::standard().stringOr(controllerStyleKey, QStringLiteral("card"));
}
void AlertController::setStyle(const QString &style)
{
    Defaults::standard().setValue(controllerStyleKey, style);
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
    return m_clock ? m_clock() : QDateTime::currentDateTimeUtc();
}

QList<AlertController::Screen> AlertController::systemScreens()
{
    QList<Screen> list;
    const QScreen *primary = QGuiApplication::primaryScreen();
    for (QScreen *screen : QGuiApplication::screens())
        list.append(
            Screen{screen->name(), screen->geometry(), screen->availableGeometry(), screen == primary});
    return list;
}

QList<AlertController::Screen> AlertController::screens() const
{
    return m_screensSource ? m_screensSource() : systemScreens();
}

void AlertController::start()
{
    m_state = loadState(now());
    m_timer = new QTimer(this);
    m_timer->setInterval(1000);
    // Coarse: the system may move a wake-up by a few per cent to fold it with others.
    m_timer->setTimerType(Qt::CoarseTimer);
    connect(m_timer, &QTimer::timeout, this, [this] { tick(now()); });
    m_timer->start();

    // Displays that come, go or change size present an open alert again.
    auto watch = [this](QScreen *screen) {
        connect(screen, &QScreen::geometryChanged, this, &AlertController::screensChanged,
                Qt::QueuedConnection);
        connect(screen, &QScreen::availableGeometryChanged, this, &AlertController::screensChanged,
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
    if (m_openKey && m_current && m_current->key == *m_openKey) {
        m_openKey.reset();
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
    ++m_ticks;
    CalendarFeed &feed = this->feed();

    // 1. Events to the engine when they changed, and on every pass while the sample is armed.
    if (feed.revision() != m_lastRevision || m_testEvent) {
        m_lastRevision = feed.revision();
        QString text = feed.rawEventsJSON();
        if (m_testEvent) {
            const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
            bool objects = doc.isArray();
            const QJsonArray array = doc.array();
            for (const QJsonValue &value : array)
                objects = objects && value.isObject();
            if (objects) {
                QVariantList list = array.toVariantList();
                list.append(*m_testEvent);
                text = AlertEngine::json(list);
            }
        }
        m_engine->setEvents(text);
    }

    // 2. The gate.
    if (!macOn() && !m_testEvent && !macOnOverrideForShots) {
        hidePanels();
        dropBanner();
        setCurrent(std::nullopt);
        return;
    }

    // 3. What is due.
    const double nowMs = double(now.toMSecsSinceEpoch());
    const QList<DueAlert> due = m_engine->due(feed.alertPrefs(), nowMs, m_state);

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

    // 6. Quiet on a call: full alerts become banners, unless the sample heads them.
    if (!full.isEmpty() && quietOnCall() && !full.first().isTest &&
        (m_microphoneProbe ? m_microphoneProbe() : microphoneInUse())) {
        banners.append(full);
        full.clear();
    }

    // 7. Show the first of each kind; a full alert wins.
    if (!full.isEmpty()) {
        const DueAlert &first = full.first();
        dropBanner();
        if (m_openKey && *m_openKey == first.key)
            repaint(first, int(full.size()) - 1, nowMs);
        else
            present(first, int(full.size()) - 1, nowMs);
        setCurrent(first);
    } else {
        hidePanels();
        if (!banners.isEmpty())
            showBanner(banners.first(), nowMs);
        else
            dropBanner();
        setCurrent(banners.isEmpty() ? std::nullopt : std::optional<DueAlert>(banners.first()));
    }

    // 8. The sample alert ends 600 seconds after its start.
    if (m_testEvent) {
        const std::optional<QDateTime> start =
            CalendarFeed::parseDate(QJsonValue::fromVariant(m_testEvent->value(QStringLiteral("start"))));
        if (start && start->msecsTo(now) > qint64(sampleLifeSeconds * 1000)) clearTestEvent();
    }
}

void AlertController::pullHandled()
{
    feed().pullHandled();
}

} // namespace tessel::menubar
