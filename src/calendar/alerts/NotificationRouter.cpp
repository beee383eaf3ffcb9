#include "calendar/alerts/NotificationRouter.h"

namespace tessel::calendar {

std::optional<QString> NotificationRouter::pendingOpen;
std::optional<NotificationRouter::Match> NotificationRouter::pendingMatch;

NotificationRouter &NotificationRouter::notices()
{
    static NotificationRouter router;
    return router;
}

void NotificationRouter::open(const QString &key)
{
    pendingOpen = key;
    emit notices().openMeeting();
}

void NotificationRouter::open(const QString &title, const QDateTime &start)
{
    pendingMatch = Match{title, start};
    emit notices().openMeeting();
}

} // namespace tessel::calendar
