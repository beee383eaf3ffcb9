#pragma once

#include "calendar/alerts/AlertPlanItem.h"
#include "engine/AlertEngine.h"
#include "platform/NotificationCenter.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace tessel::calendar {

class EventStore;

// The calendar window's meeting notifications: keeps the person's four choices ("alerts.on",
// "alerts.alarm", "alerts.lead", "alerts.scope"), reads the next day and a half of the calendars it
// does not hide ("calendars.hidden") through an event store of its own, lets `AlertPlanner` decide
// which meetings get a notification and when, and keeps the notification centre's pending requests
// in step with that plan. Responses to the notifications go to `NotificationRouter`, which reads the
// categories and user-info keys written here.
//
// A refresh runs 0.6 s after any change of a setting or of the calendars (a burst gives one); each
// takes a generation number, and only the newest one still running when its answers come back
// applies its plan and counters. Nothing re-plans as time passes. The calendar reads run on the
// serial queue "tessel.calendar.alerts"; everything else on the main thread.
//
// Nothing in this application makes `shared()`: the planner is built whole and never started.
// Tests make their own with a notification centre of their choice.
class MeetingAlerts : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool on READ on WRITE setOn NOTIFY onChanged)
    Q_PROPERTY(bool ringLikeAlarm READ ringLikeAlarm WRITE setRingLikeAlarm NOTIFY ringLikeAlarmChanged)
    Q_PROPERTY(int lead READ lead WRITE setLead NOTIFY leadChanged)
    Q_PROPERTY(QString scope READ scope WRITE setScope NOTIFY scopeChanged)
    Q_PROPERTY(int scheduled READ scheduled NOTIFY scheduledChanged)
    Q_PROPERTY(int ringing READ ringing NOTIFY ringingChanged)
    Q_PROPERTY(QString nextLine READ nextLine NOTIFY nextUpChanged)
public:
    static constexpr const char *onKey = "alerts.on";
    static constexpr const char *alarmKey = "alerts.alarm";
    static constexpr const char *leadKey = "alerts.lead";
    static constexpr const char *scopeKey = "alerts.scope";
    static constexpr const char *hiddenKey = "calendars.hidden";
    static constexpr const char *queueLabel = "tessel.calendar.alerts";
    static constexpr const char *testPrefix = AlertPlanItem::testIdPrefix;
    static constexpr int alarmCap = 12;
    static constexpr int notificationCap = 48;
    static constexpr int debounceMs = 600;
    static constexpr const char *refusedPrefix = "A notification was refused: ";
    static constexpr const char *nothingNext = "Nothing in the next day and a half";
    static constexpr const char *untitled = "Meeting";
    static constexpr const char *testTitle = "TEST: Sample meeting";
    static constexpr const char *testJoinURL = "https://zoom.us/j/123456789";
    static constexpr const char *testJoinName = "Zoom";
    static constexpr const char *threadIdentifier = "meetings";

    // The process's planner over the desktop's notification centre, made on first use.
    [[nodiscard]] static MeetingAlerts &shared();

    explicit MeetingAlerts(NotificationCenter &centre, QObject *parent = nullptr);
    ~MeetingAlerts() override;

    // The four settings. Every assignment, even of the value held, writes its key, counts its use
    // ("alerts.on"/"alerts.off" for `on`, "alerts.rules" for `lead` and `scope`) and calls `kick()`.
    [[nodiscard]] bool on() const { return m_on; }
    void setOn(bool on);
    [[nodiscard]] bool ringLikeAlarm() const { return m_ringLikeAlarm; }
    void setRingLikeAlarm(bool ring);
    [[nodiscard]] int lead() const { return m_lead; }
    void setLead(int minutes);
    [[nodiscard]] QString scope() const { return m_scope; }
    void setScope(const QString &scope);
    // {"lead": lead, "scope": scope}, as the rules receive them.
    [[nodiscard]] QVariantMap settings() const;

    [[nodiscard]] const std::optional<AlertPlanItem> &nextUp() const { return m_nextUp; }
    [[nodiscard]] int scheduled() const { return m_scheduled; }
    [[nodiscard]] int ringing() const { return m_ringing; }
    [[nodiscard]] NotificationAuthorization notifications() const { return m_notifications; }
    // Whether alarm-style ringing is allowed; nothing on this system learns it, so it stays unknown.
    [[nodiscard]] std::optional<bool> alarmsAllowed() const { return m_alarmsAllowed; }
    [[nodiscard]] const std::optional<QString> &lastError() const { return m_lastError; }
    [[nodiscard]] const std::optional<QDateTime> &lastRefresh() const { return m_lastRefresh; }
    [[nodiscard]] AlertEngine &engine() { return m_engine; }
    [[nodiscard]] EventStore &store() { return *m_store; }

    // Replaces a waiting refresh with one that runs 0.6 s from now.
    void kick();
    // Reads the permission, the events and the handled alerts, plans and applies; `done` runs when
    // it ends, whether it applied its plan or a newer refresh took over.
    void refresh(std::function<void()> done = {});
    // Asks for permission, then sets `on`.
    void turnOn(std::function<void()> done = {});
    // Alarm-style ringing has no form here: answers on the next turn and does nothing else.
    void askForAlarms(std::function<void()> done = {});
    void readPermissions();
    // Makes the pending requests match the plan: the first 48 items become requests (full items
    // would ring as alarms first, where alarms were allowed), stale "tc.alert." requests go, test
    // requests and other prefixes stay; then the counters, `lastError` and `nextUp`.
    void apply(const QList<AlertPlanItem> &plan);
    // Schedules the sample meeting five seconds from now (asking for permission first when needed).
    void sendTest(std::function<void()> done = {});
    // "Standup, 9am", "Standup, Thu 2:30pm", or "Nothing in the next day and a half".
    [[nodiscard]] QString nextLine() const;

    // The notification for one plan item.
    [[nodiscard]] static NotificationRequest request(const AlertPlanItem &item);
    // Whether notifications show for that permission (authorised or provisional).
    [[nodiscard]] static bool showsBanners(NotificationAuthorization status);
    // The events of those calendars in [from, to) as a JSON array of the rules' event objects,
    // read on the queue and handed to `done` on `context`'s thread; an empty list of calendars
    // answers "[]" at once, without the queue. The store and context must outlive the read.
    static void read(EventStore &store, const QStringList &calendarIDs, const QDateTime &from,
                     const QDateTime &to, QObject *context, std::function<void(QByteArray)> done);

signals:
    void onChanged();
    void ringLikeAlarmChanged();
    void leadChanged();
    void scopeChanged();
    void scheduledChanged();
    void ringingChanged();
    void nextUpChanged();
    void notificationsChanged();
    void lastErrorChanged();
    void lastRefreshChanged();
    // A refresh ended (applied, or left to a newer one).
    void refreshed();

private:
    void setScheduled(int count);
    void setRinging(int count);
    void setNextUp(const std::optional<AlertPlanItem> &item);
    void setLastError(const std::optional<QString> &error);
    void setLastRefresh(const QDateTime &when);

    NotificationCenter &m_centre;
    bool m_on = false;
    bool m_ringLikeAlarm = true;
    int m_lead = 2;
    QString m_scope;
    std::optional<AlertPlanItem> m_nextUp;
    int m_scheduled = 0;
    int m_ringing = 0;
    NotificationAuthorization m_notifications = NotificationAuthorization::notDetermined;
    std::optional<bool> m_alarmsAllowed;
    std::optional<QString> m_lastError;
    std::optional<QDateTime> m_lastRefresh;
    AlertEngine m_engine;
    EventStore *m_store = nullptr;
    QTimer m_pending;
    quint64 m_generation = 0;
};

} // namespace tessel::calendar
