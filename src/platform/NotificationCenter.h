#pragma once

#include <QDateTime>
#include <QFlags>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace tessel {

// One button of a notification: its identifier (what the response carries) and its title.
// `foreground` asks for the application to come forward when it is chosen; desktop notification
// servers have no such option, so it is kept for the caller's record only.
struct NotificationAction
{
    QString identifier;
    QString title;
    bool foreground = false;
    bool operator==(const NotificationAction &) const = default;
};

// A kind of notification, named by the request's category: the buttons it shows and whether its
// dismissal by the person is reported as a response (`customDismissAction`).
struct NotificationCategory
{
    QString identifier;
    QList<NotificationAction> actions;
    bool customDismissAction = false;
    bool operator==(const NotificationCategory &) const = default;
};

// What a notification says and how loudly.
struct NotificationContent
{
    enum class Interruption { passive, active, timeSensitive, critical };

    QString title;
    QString subtitle;
    QString body;
    Interruption interruption = Interruption::active;
    double relevanceScore = 0;
    bool sound = false; // the default notification sound
    QString threadIdentifier;
    QString categoryIdentifier;
    QVariantMap userInfo;
    bool operator==(const NotificationContent &) const = default;
};

// One scheduled notification: shown once at `fireDate` (to the second), unless removed before.
struct NotificationRequest
{
    QString identifier;
    QDateTime fireDate;
    NotificationContent content;
    bool operator==(const NotificationRequest &) const = default;
};

// The person's answer to a shown notification: a click on it (`defaultAction`), one of its
// category's buttons (that action's identifier), or its dismissal (`dismissAction`, only for
// categories that ask for it).
struct NotificationResponse
{
    static constexpr const char *defaultAction = "default";
    static constexpr const char *dismissAction = "dismiss";

    NotificationRequest request;
    QString actionIdentifier;
};

enum class NotificationAuthorization { notDetermined, denied, authorized, provisional, ephemeral };

enum class NotificationPresentation { banner = 0x1, list = 0x2, sound = 0x4, badge = 0x8 };
Q_DECLARE_FLAGS(NotificationPresentations, NotificationPresentation)
Q_DECLARE_OPERATORS_FOR_FLAGS(NotificationPresentations)

// Who hears about shown notifications: how one shows (asked as it is delivered) and what the person
// did with it. Set on a centre by its owner, which keeps it alive for as long as it is set.
class NotificationDelegate
{
public:
    virtual ~NotificationDelegate() = default;
    [[nodiscard]] virtual NotificationPresentations willPresent(const NotificationRequest &request) = 0;
    // `done` is called once the response has been acted on.
    virtual void didReceive(const NotificationResponse &response, std::function<void()> done) = 0;
};

// The user notification centre: requests scheduled for a time, the pending list, the categories of
// buttons, the permission and a delegate. `current()` is the desktop's (see
// `DesktopNotificationCenter`), made on first use and kept for the process; tests hand their own
// centres to the code that takes one. Main thread.
class NotificationCenter
{
public:
    virtual ~NotificationCenter() = default;

    [[nodiscard]] static NotificationCenter &current();

    // Whether notifications may show, as read now.
    [[nodiscard]] virtual NotificationAuthorization authorization() = 0;
    // Asks for permission; answers whether it is given (on a later turn or at once).
    virtual void requestAuthorization(std::function<void(bool granted)> done) = 0;

    // Requests not shown yet, in the order they were added.
    [[nodiscard]] virtual QList<NotificationRequest> pending() const = 0;
    // Schedules a request, replacing a pending one with the same identifier. The error text when
    // the request is refused.
    virtual std::optional<QString> add(const NotificationRequest &request) = 0;
    virtual void removePending(const QStringList &identifiers) = 0;

    // Replaces every category registered before.
    virtual void setCategories(const QList<NotificationCategory> &categories) = 0;
    [[nodiscard]] virtual QList<NotificationCategory> categories() const = 0;

    virtual void setDelegate(NotificationDelegate *delegate) = 0;
    [[nodiscard]] virtual NotificationDelegate *delegate() const = 0;
};

} // namespace tessel
