#pragma once

#include "platform/NotificationCenter.h"

#include <QDBusConnection>
#include <QHash>
#include <QObject>

namespace tessel {

class BootTimer;

// The notification centre on a Linux desktop: requests wait in this process and, at their fire
// time, go to the session's notification server ("org.freedesktop.Notifications") as one Notify
// call each. Its ActionInvoked and NotificationClosed signals come back as responses to the delegate.
//
// Scheduling: one timer to the earliest fire time on the boot-time clock, which keeps counting
// while the machine sleeps, and never armed more than a minute ahead, so a change of the wall clock
// is seen within a minute; a wake from sleep re-arms it at once. Fire times are read against
// `Clock`. Pending requests live in memory only: they are gone when the process ends.
//
// Delivery: summary the title; body the subtitle, a line break and the body (escaped when the
// server reads markup); actions "default" plus each button of the request's category; urgency 2
// (critical) for time-sensitive content, else 1; "sound-name" "message-new-instant" for content with
// a sound, else "suppress-sound". A close by the person (reason 2) is a dismissal for categories that
// ask for one; a close after an action gives no second response.
//
// Permission: authorised while the notification service has an owner on the bus; otherwise denied. Asking
// only reads it again. Main thread; made by its owner and kept for as long as requests may fire.
class DesktopNotificationCenter : public QObject, public NotificationCenter
{
    Q_OBJECT
public:
    static constexpr const char *service = "org.freedesktop.Notifications";
    static constexpr const char *path = "/org/freedesktop/Notifications";
    static constexpr const char *soundName = "message-new-instant";
    static constexpr const char *defaultActionTitle = "Open";
    // The longest the timer is armed before it reads the wall clock again.
    static constexpr qint64 recheckMs = 60000;

    explicit DesktopNotificationCenter(const QDBusConnection &bus = QDBusConnection::sessionBus(),
                                       QObject *parent = nullptr);
    ~DesktopNotificationCenter() override;

    [[nodiscard]] NotificationAuthorization authorization() override;
    void requestAuthorization(std::function<void(bool granted)> done) override;
    [[nodiscard]] QList<NotificationRequest> pending() const override { return m_pending; }
    std::optional<QString> add(const NotificationRequest &request) override;
    void removePending(const QStringList &identifiers) override;
    void setCategories(const QList<NotificationCategory> &categories) override { m_categories = categories; }
    [[nodiscard]] QList<NotificationCategory> categories() const override { return m_categories; }
    void setDelegate(NotificationDelegate *delegate) override { m_delegate = delegate; }
    [[nodiscard]] NotificationDelegate *delegate() const override { return m_delegate; }

    // Delivers what is due by the clock now and arms the timer for the next request.
    void rearm();

private slots:
    void actionInvoked(uint id, const QString &actionKey);
    void notificationClosed(uint id, uint reason);

private:
    struct Shown
    {
        NotificationRequest request;
        bool answered = false;
    };

    void deliverDue();
    void deliver(const NotificationRequest &request, bool withSound);
    void notify(const NotificationRequest &request, bool withSound, bool markup);
    void respond(const NotificationRequest &request, const QString &action);
    [[nodiscard]] std::optional<NotificationCategory> category(const QString &identifier) const;

    QDBusConnection m_bus;
    QList<NotificationRequest> m_pending;
    QList<NotificationCategory> m_categories;
    NotificationDelegate *m_delegate = nullptr;
    QHash<uint, Shown> m_shown; // by the server's notification id
    BootTimer *m_timer = nullptr;
};

} // namespace tessel
