/*
 * Holds requests in memory until they are due, then hands them to the desktop's notification
 * server over D-Bus. A request goes from add through rearm and deliverDue, where the delegate may
 * hold it back, to deliver, which asks what the server can do, and then to notify, which sends it.
 * The id in the server's reply files the request in m_shown, and the two signal slots look ids up
 * there to turn clicks and closes into delegate responses. No D-Bus call on this path blocks; the
 * replies continue it from the event loop.
 */
#include "platform/DesktopNotificationCenter.h"

#include "platform/AppBundle.h"
#include "platform/BootTimer.h"
#include "platform/Clock.h"
#include "platform/SystemLog.h"
#include "platform/WakeWatcher.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QPointer>

#include <algorithm>

namespace tessel {

namespace {
constexpr const char *desktopNotificationsInterface = "org.freedesktop.Notifications";
constexpr uint desktopClosedByPerson = 2;
// Applies to each of the two calls in turn, so a silent server can take 10 s over the capabilities
// and another 10 s over Notify before the failure is logged.
constexpr int desktopNotifyTimeoutMs = 10000;
// The urgency hint travels as a D-Bus byte, hence uchar and not int.
constexpr uchar desktopUrgencyNormal = 1;
constexpr uchar desktopUrgencyCritical = 2;
// The icon of the program's desktop entry.
constexpr const char *desktopNotificationIcon = "x-office-calendar";

QDBusMessage desktopNotificationsCall(const QString &method)
{
    return QDBusMessage::createMethodCall(QString::fromLatin1(DesktopNotificationCenter::service),
                                          QString::fromLatin1(DesktopNotificationCenter::path),
                                          QString::fromLatin1(desktopNotificationsInterface), method);
}
} // namespace

DesktopNotificationCenter::DesktopNotificationCenter(const QDBusConnection &bus, QObject *parent)
    : QObject(parent), m_bus(bus), m_timer(new BootTimer(this))
{
    connect(m_timer, &BootTimer::fired, this, &DesktopNotificationCenter::rearm);
    connect(&WakeWatcher::shared(), &WakeWatcher::didWake, this, &DesktopNotificationCenter::rearm);
    // The timer and wake connections above stand even without a bus, so due requests still leave
    // m_pending and deliver logs them.
    if (!m_bus.isConnected()) return;
    const QString name = QString::fromLatin1(service);
    const QString object = QString::fromLatin1(path);
    const QString interface = QString::fromLatin1(desktopNotificationsInterface);
    // The slots are matched by their signature text at run time, so a change to their names or
    // parameter types must be repeated in these strings.
    m_bus.connect(name, object, interface, QStringLiteral("ActionInvoked"), this,
                  SLOT(actionInvoked(uint, QString)));
    m_bus.connect(name, object, interface, QStringLiteral("NotificationClosed"), this,
                  SLOT(notificationClosed(uint, uint)));
}

DesktopNotificationCenter::~DesktopNotificationCenter() = default;

NotificationAuthorization DesktopNotificationCenter::authorization()
{
    QDBusConnectionInterface *bus = m_bus.isConnected() ? m_bus.interface() : nullptr;
    // An error reply to the query below gives false, which also counts as denied.
    if (!bus) return NotificationAuthorization::denied;
    const QString name = QString::fromLatin1(service);
    // Only a running server counts: one the bus could start is not yet showing anything.
    return bus->isServiceRegistered(name).value() ? NotificationAuthorization::authorized
                                                  : NotificationAuthorization::denied;
}

void DesktopNotificationCenter::requestAuthorization(std::function<void(bool granted)> done)
{
    // The answer is known at once, so `done` runs before this method returns.
    const bool granted = authorization() == NotificationAuthorization::authorized;
    if (done) done(granted);
}

std::optional<QString> DesktopNotificationCenter::add(const NotificationRequest &request)
{
    if (request.identifier.isEmpty()) return QStringLiteral("The notification has no identifier.");
    if (!request.fireDate.isValid()) return QStringLiteral("The notification has no time to show.");
    // A request with a known identifier replaces the waiting one and moves to the end of the list,
    // which counts when two share a fire time.
    m_pending.removeIf(
        [&](const NotificationRequest &held) { return held.identifier == request.identifier; });
    m_pending.append(request);
    // A request whose time has already passed is delivered from here, so the delegate can be
    // called before add returns.
    rearm();
    return std::nullopt;
}

void DesktopNotificationCenter::removePending(const QStringList &identifiers)
{
    m_pending.removeIf(
        [&](const NotificationRequest &held) { return identifiers.contains(held.identifier); });
    rearm();
}

void DesktopNotificationCenter::rearm()
{
    // Comes before the search for the earliest time, so that requests already due do not set the
    // next wait.
    deliverDue();
    if (m_pending.isEmpty()) {
        m_timer->stop();
        return;
    }
    qint64 earliest = m_pending.constFirst().fireDate.toMSecsSinceEpoch();
    for (const NotificationRequest &request : std::as_const(m_pending))
        earliest = std::min(earliest, request.fireDate.toMSecsSinceEpoch());
    // With the next request 90 s away the timer runs 60000 ms, finds nothing due, and is armed
    // again for the remaining 30000 ms. The lower bound of 1 covers a request that fell due since
    // deliverDue read the clock.
    const qint64 wait = std::clamp<qint64>(earliest - Clock::nowMs(), 1, recheckMs);
    // Milliseconds to nanoseconds; a full minute is 60000000000, which needs the 64-bit type.
    m_timer->start(wait * 1000000);
}

void DesktopNotificationCenter::deliverDue()
{
    const qint64 now = Clock::nowMs();
    // Due requests leave m_pending before the delegate is called, so a delegate that adds or
    // removes requests neither disturbs this loop nor has them delivered twice.
    QList<NotificationRequest> due;
    m_pending.removeIf([&](const NotificationRequest &held) {
        if (held.fireDate.toMSecsSinceEpoch() > now) return false;
        due.append(held);
        return true;
    });
    // Earliest first; requests due at the same moment in the order they were added.
    std::stable_sort(due.begin(), due.end(), [](const NotificationRequest &a, const NotificationRequest &b) {
        return a.fireDate < b.fireDate;
    });
    for (const NotificationRequest &request : std::as_const(due)) {
        const NotificationPresentations shown =
            m_delegate ? m_delegate->willPresent(request)
                       : NotificationPresentations(NotificationPresentation::banner) |
                             NotificationPresentation::list | NotificationPresentation::sound;
        // Sound alone shows nothing: without banner or list the request is dropped, not kept for
        // later.
        if (!shown.testAnyFlags(NotificationPresentations(NotificationPresentation::banner) |
                                NotificationPresentation::list))
            continue;
        deliver(request, request.content.sound && shown.testFlag(NotificationPresentation::sound));
    }
}

void DesktopNotificationCenter::deliver(const NotificationRequest &request, bool withSound)
{
    if (!m_bus.isConnected()) {
        SystemLog::write(
            QStringLiteral("notifications: no session bus; \"%1\" was not shown").arg(request.identifier));
        return;
    }
    // Markup is escaped only for a server that reads it; another would show the escapes.
    auto *asked = new QDBusPendingCallWatcher(
        m_bus.asyncCall(desktopNotificationsCall(QStringLiteral("GetCapabilities")), desktopNotifyTimeoutMs),
        this);
    // The request is captured by value because the list it came from is gone when the reply
    // arrives.
    connect(asked, &QDBusPendingCallWatcher::finished, this,
            [this, request, withSound](QDBusPendingCallWatcher *call) {
                call->deleteLater();
                const QDBusPendingReply<QStringList> capabilities = *call;
                // A failed or timed-out reply counts as no markup, and the notification is still
                // sent.
                notify(request, withSound,
                       capabilities.isValid() &&
                           capabilities.value().contains(QStringLiteral("body-markup")));
            });
}

void DesktopNotificationCenter::notify(const NotificationRequest &request, bool withSound, bool markup)
{
    const NotificationContent &content = request.content;
    QStringList lines;
    if (!content.subtitle.isEmpty()) lines.append(content.subtitle);
    if (!content.body.isEmpty()) lines.append(content.body);
    QString body = lines.join(QLatin1Char('\n'));
    // With markup, "a<b" goes out as "a&lt;b"; the title is never escaped.
    if (markup) body = body.toHtmlEscaped();

    // A flat list of key and label in turn, so entries must be added in pairs. An unknown category
    // leaves just the default pair.
    QStringList actions{QString::fromLatin1(NotificationResponse::defaultAction),
                        QString::fromLatin1(defaultActionTitle)};
    if (const std::optional<NotificationCategory> kind = category(content.categoryIdentifier))
        for (const NotificationAction &action : kind->actions)
            actions << action.identifier << action.title;

    const bool urgent = content.interruption == NotificationContent::Interruption::timeSensitive ||
                        content.interruption == NotificationContent::Interruption::critical;
    QVariantMap hints{{QStringLiteral("urgency"),
                       QVariant::fromValue(urgent ? desktopUrgencyCritical : desktopUrgencyNormal)},
                      {QStringLiteral("desktop-entry"), AppBundle::executableName()}};
    if (withSound)
        hints.insert(QStringLiteral("sound-name"), QString::fromLatin1(soundName));
    else
        hints.insert(QStringLiteral("suppress-sound"), true);

    QDBusMessage call = desktopNotificationsCall(QStringLiteral("Notify"));
    // The 0 replaces no earlier notification and the -1 leaves the expiry to the server. The casts
    // fix the D-Bus types, which must match Notify's signature.
    call << AppBundle::displayName() << uint(0) << QString::fromLatin1(desktopNotificationIcon)
         << content.title << body << actions << hints << int(-1);
    auto *sent = new QDBusPendingCallWatcher(m_bus.asyncCall(call, desktopNotifyTimeoutMs), this);
    connect(sent, &QDBusPendingCallWatcher::finished, this, [this, request](QDBusPendingCallWatcher *answer) {
        answer->deleteLater();
        const QDBusPendingReply<uint> id = *answer;
        if (!id.isValid()) {
            SystemLog::write(QStringLiteral("notifications: \"%1\" was not shown: %2")
                                 .arg(request.identifier, id.error().message()));
            return;
        }
        // The id exists only once the server has replied; until then a signal for it finds no
        // entry and is ignored.
        m_shown.insert(id.value(), Shown{request, false});
    });
}

std::optional<NotificationCategory> DesktopNotificationCenter::category(const QString &identifier) const
{
    // Looked up afresh at each use, so new categories also govern notifications already on screen.
    for (const NotificationCategory &kind : m_categories)
        if (kind.identifier == identifier) return kind;
    return std::nullopt;
}

void DesktopNotificationCenter::actionInvoked(uint id, const QString &actionKey)
{
    const auto shown = m_shown.find(id);
    // The server may signal ids that belong to other programs; those have no entry here.
    if (shown == m_shown.end() || shown->answered) return;
    QString action;
    if (actionKey == QLatin1String(NotificationResponse::defaultAction)) {
        action = actionKey;
    } else if (const std::optional<NotificationCategory> kind =
                   category(shown->request.content.categoryIdentifier)) {
        for (const NotificationAction &button : kind->actions)
            if (button.identifier == actionKey) action = actionKey;
    }
    // A key that is neither the default nor a button of the category leaves the entry unanswered,
    // so a later close can still count as a dismissal.
    if (action.isEmpty()) return;
    // The entry stays until the close signal, which reads this flag.
    shown->answered = true;
    respond(shown->request, action);
}

void DesktopNotificationCenter::notificationClosed(uint id, uint reason)
{
    const auto shown = m_shown.find(id);
    if (shown == m_shown.end()) return;
    // Copied first, since erasing invalidates the iterator. The entry goes whatever the reason, so
    // m_shown does not keep closed notifications.
    const Shown closed = *shown;
    m_shown.erase(shown);
    if (reason != desktopClosedByPerson || closed.answered) return;
    const std::optional<NotificationCategory> kind = category(closed.request.content.categoryIdentifier);
    if (kind && kind->customDismissAction)
        respond(closed.request, QString::fromLatin1(NotificationResponse::dismissAction));
}

void DesktopNotificationCenter::respond(const NotificationRequest &request, const QString &action)
{
    if (!m_delegate) return;
    // Nothing here waits for the delegate to finish, so the completion is empty.
    m_delegate->didReceive(NotificationResponse{request, action}, [] {});
}

} // namespace tessel
