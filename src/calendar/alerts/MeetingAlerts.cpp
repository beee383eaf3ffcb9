/*
 * Turns upcoming calendar events into the notification centre's pending requests. Setting and
 * store changes restart one timer; when it fires, a refresh reads events on a serial queue, gets
 * them back as JSON, fetches the handled set and hands both to the planner, whose plan is then
 * applied. Overlapping refreshes share a generation counter, so a late answer cannot overwrite a
 * newer plan. Without permission to read, or when switched off, an empty plan takes the same path
 * and clears what was pending.
 */
#include "calendar/alerts/MeetingAlerts.h"

#include "calendar/alerts/AlertPlanner.h"
#include "calendar/alerts/EventAdapter.h"
#include "calendar/alerts/HandledSync.h"
#include "calendar/alerts/NotificationRouter.h"
#include "calendar/store/EventStore.h"
#include "kits/diagnostics/Usage.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/SerialQueue.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QPointer>

#include <climits>
#include <cmath>

namespace tessel::calendar {

namespace {
// The calendar reads of every planner, one after another; kept for the process.
SerialQueue &meetingAlertsQueue()
{
    // Allocated once and not deleted, so a planner destroyed late in the process can still wait on
    // it.
    static auto *queue = new SerialQueue(QString::fromLatin1(MeetingAlerts::queueLabel));
    return *queue;
}

// Events are read from an hour before the planning time to 37 hours after it.
constexpr qint64 alertsReadBeforeSeconds = 3600;
constexpr qint64 alertsReadAfterSeconds = 37 * 3600;
// The sample fires in 5 seconds for a meeting 125 seconds away that lasts half an hour.
constexpr qint64 sampleFireSeconds = 5;
constexpr qint64 sampleStartSeconds = 125;
// In milliseconds, unlike the two values above, because it is added to the epoch milliseconds
// given to the engine's span.
constexpr qint64 sampleLengthMs = 1800 * 1000;

Defaults &meetingAlertsDefaults()
{
    return Defaults::standard();
}

// A JSON array whose every element is an object; an empty list for anything else.
QList<QJsonObject> meetingAlertsEvents(const QByteArray &data)
{
    // Malformed or empty bytes give a null document, which is not an array, so they end as an
    // empty list too.
    const QJsonDocument document = QJsonDocument::fromJson(data);
    if (!document.isArray()) return {};
    QList<QJsonObject> events;
    for (const QJsonValue &value : document.array()) {
        // One stray element rejects the whole array: [{}, 3] gives no events rather than one.
        if (!value.isObject()) return {};
        events.append(value.toObject());
    }
    return events;
}

// Ids of the calendars to leave out, read afresh at each refresh; a missing list hides nothing,
// and entries that are not text are skipped.
QStringList meetingAlertsHidden()
{
    QStringList hidden;
    const auto list = meetingAlertsDefaults().arrayValue(QString::fromLatin1(MeetingAlerts::hiddenKey));
    for (const QVariant &id : list.value_or(QVariantList()))
        if (id.typeId() == QMetaType::QString) hidden.append(id.toString());
    return hidden;
}
} // namespace

MeetingAlerts &MeetingAlerts::shared()
{
    // Not deleted, so its destructor, which waits on the queue, does not run at process exit.
    static auto *alerts = new MeetingAlerts(NotificationCenter::current());
    return *alerts;
}

MeetingAlerts::MeetingAlerts(NotificationCenter &centre, QObject *parent)
    : QObject(parent), m_centre(centre),
      m_engine(AlertEngine::engineText(), AlertEngine::Face::calendarWindow), m_store(new EventStore(this))
{
    const Defaults &defaults = meetingAlertsDefaults();
    // The members are filled directly, not through the setters, which would write the values back,
    // count a use and start the timer.
    m_on = defaults.boolOr(QString::fromLatin1(onKey), false);
    m_ringLikeAlarm = defaults.boolOr(QString::fromLatin1(alarmKey), true);
    // An integer is a whole number, however it was stored ("7" or "7.0"); a text is none.
    const std::optional<double> lead = defaults.doubleValue(QString::fromLatin1(leadKey));
    // 7.0 gives 7, while 7.5, NaN or a missing value gives 2. The range is tested before the cast
    // because converting a double outside int's range is undefined.
    m_lead = lead && *lead == std::trunc(*lead) && *lead >= INT_MIN && *lead <= INT_MAX ? int(*lead) : 2;
    m_scope = defaults.stringOr(QString::fromLatin1(scopeKey), QStringLiteral("smart"));

    m_pending.setSingleShot(true);
    m_pending.setTimerType(Qt::PreciseTimer);
    m_pending.setInterval(debounceMs);
    connect(&m_pending, &QTimer::timeout, this, [this] { refresh(); });
    // Nothing is read during construction; the first refresh comes from a setter, a store change
    // or a direct call.
    connect(m_store, &EventStore::changed, this, &MeetingAlerts::kick);
}

// The store was created with this object as parent, so it is deleted in the QObject destructor,
// after this body has waited. A result already queued for this object is discarded along with it.
MeetingAlerts::~MeetingAlerts()
{
    // A read still running on the queue holds the store: let it end first.
    meetingAlertsQueue().sync([] {});
}

// ---- Settings

void MeetingAlerts::setOn(bool on)
{
    // Compared before the assignment, since the signal is only for a real change; the member is
    // set before the signal so that slots read the new value.
    const bool changed = m_on != on;
    m_on = on;
    meetingAlertsDefaults().setValue(QString::fromLatin1(onKey), on);
    Usage::record(on ? Usage::Feature::alertsOn : Usage::Feature::alertsOff);
    if (changed) emit onChanged();
    kick();
}

void MeetingAlerts::setRingLikeAlarm(bool ring)
{
    const bool changed = m_ringLikeAlarm != ring;
    m_ringLikeAlarm = ring;
    meetingAlertsDefaults().setValue(QString::fromLatin1(alarmKey), ring);
    if (changed) emit ringLikeAlarmChanged();
    kick();
}

void MeetingAlerts::setLead(int minutes)
{
    const bool changed = m_lead != minutes;
    m_lead = minutes;
    // Kept as given, without a range check, and read back as a double by the constructor.
    meetingAlertsDefaults().setValue(QString::fromLatin1(leadKey), qint64(minutes));
    Usage::record(Usage::Feature::alertRules);
    if (changed) emit leadChanged();
    kick();
}

void MeetingAlerts::setScope(const QString &scope)
{
    const bool changed = m_scope != scope;
    m_scope = scope;
    meetingAlertsDefaults().setValue(QString::fromLatin1(scopeKey), scope);
    Usage::record(Usage::Feature::alertRules);
    if (changed) emit scopeChanged();
    kick();
}

QVariantMap MeetingAlerts::settings() const
{
    // Only what the planner needs: the switch and the alarm choice are handled in refresh() and
    // apply() instead.
    return {{QStringLiteral("lead"), m_lead}, {QStringLiteral("scope"), m_scope}};
}

// ---- Refresh

void MeetingAlerts::kick()
{
    // Starting a running timer restarts it: kicks at 0, 300 and 500 ms lead to one refresh at 1100
    // ms.
    m_pending.start();
}

void MeetingAlerts::refresh(std::function<void()> done)
{
    // Counted up even when the empty plan is applied below. If refresh 1 is still reading when
    // alerts go off, refresh 2 clears the requests, and the late answer of 1 no longer matches and
    // cannot bring them back.
    const quint64 generation = ++m_generation;
    QPointer<MeetingAlerts> self(this);
    // Ends each path of the refresh, signal first and then the callback; if the planner has been
    // destroyed, neither runs.
    auto finish = [self, done] {
        if (!self) return;
        emit self->refreshed();
        if (done) done();
    };
    // Must come before apply(), which uses the permission to count what will show.
    readPermissions();
    setLastRefresh(Clock::now());
    if (!m_on || m_store->authorizationStatus() != EventStore::Access::fullAccess) {
        apply({});
        finish();
        return;
    }
    const QStringList hidden = meetingAlertsHidden();
    QStringList shown;
    for (const CalendarRef &calendar : m_store->calendars())
        if (!hidden.contains(calendar.id)) shown.append(calendar.id);

    // One instant serves both the window and the plan, however long the read takes. Planning at
    // 09:00 reads from 08:00 today to 22:00 tomorrow.
    const QDateTime planning = Clock::now();
    read(*m_store, shown, planning.addSecs(-alertsReadBeforeSeconds),
         planning.addSecs(alertsReadAfterSeconds), this,
         [self, generation, planning, finish](const QByteArray &data) {
             // With no calendars shown this runs inside the read() call itself; otherwise it
             // arrives later through the event loop.
             if (!self) return;
             const QList<QJsonObject> events = meetingAlertsEvents(data);
             // The settings are taken when the plan is made, not when the refresh began, so a
             // change during the read already counts.
             HandledSync::pull([self, generation, planning, events, finish](const QSet<QString> &handled) {
                 if (!self) return;
                 // A refresh begun since then applies its own, newer plan.
                 if (generation == self->m_generation)
                     self->apply(
                         AlertPlanner::plan(events, self->settings(), planning, self->m_engine, handled));
                 // Also reached by an overtaken refresh, so a caller waiting on it is still
                 // answered.
                 finish();
             });
         });
}

void MeetingAlerts::read(EventStore &store, const QStringList &calendarIDs, const QDateTime &from,
                         const QDateTime &to, QObject *context, std::function<void(QByteArray)> done)
{
    if (calendarIDs.isEmpty()) {
        done(QByteArrayLiteral("[]"));
        return;
    }
    // The store is held by reference and the context as a bare pointer, which is why the
    // destructor waits for this queue.
    meetingAlertsQueue().async([&store, calendarIDs, from, to, context, done = std::move(done)] {
        QJsonArray events;
        // A record the adapter gives no JSON for is left out without failing the read.
        for (const EventRecord &record : store.events(from, to, calendarIDs))
            if (const std::optional<QJsonObject> event = EventAdapter::json(record)) events.append(*event);
        const QByteArray data = QJsonDocument(events).toJson(QJsonDocument::Compact);
        // Queued, so the callback runs on the context's thread and not on this queue; Qt drops it
        // if the context is destroyed before delivery.
        QMetaObject::invokeMethod(
            context, [done, data] { done(data); }, Qt::QueuedConnection);
    });
}

void MeetingAlerts::readPermissions()
{
    // Asked again at each refresh, so a permission changed elsewhere is noticed then, and
    // signalled only if it differs.
    const NotificationAuthorization status = m_centre.authorization();
    if (status == m_notifications) return;
    m_notifications = status;
    emit notificationsChanged();
}

void MeetingAlerts::turnOn(std::function<void()> done)
{
    QPointer<MeetingAlerts> self(this);
    // Whatever the answer, the switch goes on: notifications may be allowed later.
    m_centre.requestAuthorization([self, done](bool) {
        if (!self) return;
        // Checks the planner again, because the alarm question is answered on a later turn and the
        // planner may be gone by then.
        auto finish = [self, done] {
            if (!self) return;
            self->setOn(true);
            if (done) done();
        };
        if (self->m_ringLikeAlarm)
            self->askForAlarms(finish);
        else
            finish();
    });
}

void MeetingAlerts::askForAlarms(std::function<void()> done)
{
    // Tied to this object: if it is destroyed before the next turn, the callback does not run.
    QTimer::singleShot(0, this, [done] {
        if (done) done();
    });
}

// ---- Applying a plan

bool MeetingAlerts::showsBanners(NotificationAuthorization status)
{
    return status == NotificationAuthorization::authorized ||
           status == NotificationAuthorization::provisional;
}

void MeetingAlerts::apply(const QList<AlertPlanItem> &plan)
{
    // An unset permission does not equal true, so full items then go out as ordinary
    // notifications.
    const bool alarms = m_on && m_ringLikeAlarm && m_alarmsAllowed == true;
    QList<AlertPlanItem> alarmList;
    QList<AlertPlanItem> notificationList;
    for (const AlertPlanItem &item : plan) {
        // Full items past the alarm cap spill over: with alarms allowed, 15 full items give 12
        // alarms and 3 notifications. Items past the notification cap are dropped until a later
        // plan includes them.
        if (item.full && alarms && alarmList.size() < alarmCap)
            alarmList.append(item);
        else if (notificationList.size() < notificationCap)
            notificationList.append(item);
    }
    QSet<QString> wanted;
    for (const AlertPlanItem &item : std::as_const(notificationList))
        wanted.insert(item.notificationID());

    QStringList stale;
    // The test prefix is checked separately so that a waiting sample survives a refresh.
    for (const NotificationRequest &held : m_centre.pending()) {
        const QString &id = held.identifier;
        if (id.startsWith(QLatin1String(AlertPlanItem::idPrefix)) &&
            !id.startsWith(QLatin1String(AlertPlanItem::testIdPrefix)) && !wanted.contains(id))
            stale.append(id);
    }
    // Removed before the adds, so the old and new plans are not pending together.
    if (!stale.isEmpty()) m_centre.removePending(stale);

    // A wanted request already pending is replaced by the centre, not removed first.
    int failures = 0;
    // A refusal does not stop the loop; the text of the last one is what remains.
    QString failure;
    for (const AlertPlanItem &item : std::as_const(notificationList)) {
        if (const std::optional<QString> error = m_centre.add(request(item))) {
            ++failures;
            failure = QString::fromLatin1(refusedPrefix) + *error;
        }
    }
    if (failures > 0)
        setLastError(failure);
    else if (alarmList.isEmpty())
        setLastError(std::nullopt);

    // Requests are added even without permission but count as 0. With permission, 5 requests and 1
    // refusal count as 4.
    const int shown = showsBanners(m_notifications) ? int(notificationList.size()) - failures : 0;
    setScheduled(int(alarmList.size()) + shown);
    setRinging(int(alarmList.size()));
    // The plan is not sorted here, so the planner's order decides both this item and which ones
    // the caps keep.
    setNextUp(plan.isEmpty() ? std::nullopt : std::optional<AlertPlanItem>(plan.constFirst()));
}

NotificationRequest MeetingAlerts::request(const AlertPlanItem &item)
{
    NotificationRequest request;
    request.identifier = item.notificationID();
    // The trigger matches the fire time to the second in local time.
    const qint64 fireMs = item.fire.toMSecsSinceEpoch();
    // Rounds down to the second, also before 1970, where % gives a negative remainder: 1999
    // becomes 1000, and -1 becomes -1000.
    request.fireDate = QDateTime::fromMSecsSinceEpoch(fireMs - ((fireMs % 1000) + 1000) % 1000).toLocalTime();

    NotificationContent &content = request.content;
    content.title = item.title.isEmpty() ? QString::fromLatin1(untitled) : item.title;
    // Whole minutes from the fire time to the start, halves away from zero.
    const double minutes = std::round(double(item.fire.msecsTo(item.start)) / 1000.0 / 60.0);
    // 89 seconds gives "1 minute" and 90 gives "2 minutes"; 29 seconds, or a fire time after the
    // start, gives "Starting now".
    if (minutes >= 1) {
        const qint64 whole = qint64(minutes);
        content.subtitle = QStringLiteral("Starts in %1 minute").arg(whole) + (whole == 1 ? "" : "s");
    } else {
        content.subtitle = QStringLiteral("Starting now");
    }
    content.body = item.span;
    if (item.joinName) content.body += QStringLiteral("  \u00B7  Join on ") + *item.joinName;
    content.interruption = item.full ? NotificationContent::Interruption::timeSensitive
                                     : NotificationContent::Interruption::active;
    content.relevanceScore = item.full ? 1.0 : 0.5;
    content.sound = item.full;
    content.threadIdentifier = QString::fromLatin1(threadIdentifier);
    // The category follows the URL, not the name: a name alone changes the body but brings no Join
    // button.
    content.categoryIdentifier =
        QString::fromLatin1(item.joinURL ? NotificationRouter::withJoin : NotificationRouter::plain);
    content.userInfo.insert(QStringLiteral("key"), item.key);
    content.userInfo.insert(QStringLiteral("share"), item.share);
    if (item.joinURL) content.userInfo.insert(QStringLiteral("join"), *item.joinURL);
    return request;
}

// ---- The sample and the next line

void MeetingAlerts::sendTest(std::function<void()> done)
{
    QPointer<MeetingAlerts> self(this);
    auto send = [self, done] {
        if (!self) return;
        // Taken here and not on entry, so time spent answering the permission prompt does not use
        // up the five seconds.
        const QDateTime now = Clock::now();
        AlertPlanItem item;
        item.key = QString::fromLatin1(AlertPlanItem::testKeyPrefix) + QString::number(secondsSince2001(now));
        item.title = QString::fromLatin1(testTitle);
        // Fires 120 seconds before the start, so the subtitle reads "Starts in 2 minutes".
        item.start = now.addSecs(sampleStartSeconds);
        item.fire = now.addSecs(sampleFireSeconds);
        item.full = true;
        item.joinURL = QString::fromLatin1(testJoinURL);
        item.joinName = QString::fromLatin1(testJoinName);
        const double startMs = double(item.start.toMSecsSinceEpoch());
        item.span = self->m_engine.span(startMs, startMs + double(sampleLengthMs));
        Usage::record(Usage::Feature::alertTest);
        // Only a refusal is written; success leaves an earlier error in place.
        if (const std::optional<QString> error = self->m_centre.add(request(item)))
            self->setLastError(*error);
        if (done) done();
    };
    // Tests whether an alarm answer exists, not what it is: a stored false would count as
    // answered. Going through turnOn() also switches alerts on and saves that.
    if (m_notifications == NotificationAuthorization::notDetermined || (m_ringLikeAlarm && !m_alarmsAllowed))
        turnOn(send);
    else
        send();
}

QString MeetingAlerts::nextLine() const
{
    if (!m_nextUp) return QString::fromLatin1(nothingNext);
    const QDateTime fire = m_nextUp->fire.toLocalTime();
    const QTime time = fire.time();
    // Hours 0 and 12 both show as 12, and 13 shows as 1.
    const int hour = time.hour() % 12 == 0 ? 12 : time.hour() % 12;
    QString when = QStringLiteral("%1:%2%3")
                       .arg(hour)
                       .arg(time.minute(), 2, 10, QLatin1Char('0'))
                       .arg(time.hour() < 12 ? QStringLiteral("am") : QStringLiteral("pm"));
    if (fire.date() != Clock::now().toLocalTime().date())
        when = QLocale().dayName(fire.date().dayOfWeek(), QLocale::ShortFormat) + QLatin1Char(' ') + when;
    // Drops the minutes of a full hour: "9:00am" becomes "9am", while "9:05am" stays.
    when.remove(QStringLiteral(":00"));
    const QString title = m_nextUp->title.isEmpty() ? QString::fromLatin1(untitled) : m_nextUp->title;
    return title + QStringLiteral(", ") + when;
}

// ---- Observed values

void MeetingAlerts::setScheduled(int count)
{
    // Like the setters below, returns early on an equal value, so a refresh that changes nothing
    // does not disturb observers.
    if (m_scheduled == count) return;
    m_scheduled = count;
    emit scheduledChanged();
}

void MeetingAlerts::setRinging(int count)
{
    if (m_ringing == count) return;
    m_ringing = count;
    emit ringingChanged();
}

void MeetingAlerts::setNextUp(const std::optional<AlertPlanItem> &item)
{
    if (m_nextUp == item) return;
    m_nextUp = item;
    emit nextUpChanged();
}

void MeetingAlerts::setLastError(const std::optional<QString> &error)
{
    if (m_lastError == error) return;
    m_lastError = error;
    emit lastErrorChanged();
}

void MeetingAlerts::setLastRefresh(const QDateTime &when)
{
    // An empty optional differs from any time, so the first refresh is signalled.
    if (m_lastRefresh == when) return;
    m_lastRefresh = when;
    emit lastRefreshChanged();
}

} // namespace tessel::calendar
