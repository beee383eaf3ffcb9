/*
 * Hands a chosen meeting to whoever listens for the signal, and turns a notification response into
 * that hand-over or an opened link. The signal carries no data, so the statics must be set before
 * it is emitted. A response may have two parts, the action and the handled mark, and a shared
 * count ends it after the last.
 */
#include "calendar/alerts/NotificationRouter.h"

#include "calendar/alerts/HandledSync.h"
#include "kits/diagnostics/Usage.h"

#include <QDesktopServices>
#include <QUrl>

#include <memory>

namespace tessel::calendar {

std::optional<QString> NotificationRouter::pendingOpen;
std::optional<NotificationRouter::Match> NotificationRouter::pendingMatch;

namespace {
QString routerText(const QVariantMap &info, const char *key)
{
    // A number is not converted: anything but text, like a missing entry, reads as empty.
    const QVariant value = info.value(QString::fromLatin1(key));
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}
} // namespace

NotificationRouter &NotificationRouter::shared()
{
    static NotificationRouter router;
    return router;
}

NotificationRouter &NotificationRouter::notices()
{
    return shared();
}

void NotificationRouter::open(const QString &key)
{
    pendingOpen = key;
    emit notices().openMeeting();
}

void NotificationRouter::open(const QString &title, const QDateTime &start)
{
    // Leaves a stored key untouched, so both statics can be set at once.
    pendingMatch = Match{title, start};
    emit notices().openMeeting();
}

QList<NotificationCategory> NotificationRouter::categories()
{
    const NotificationAction join{QString::fromLatin1(joinAction), QString::fromLatin1(joinTitle), true};
    return {NotificationCategory{QString::fromLatin1(withJoin), {join}, true},
            NotificationCategory{QString::fromLatin1(plain), {}, true}};
}

void NotificationRouter::install(NotificationCenter &centre)
{
    centre.setCategories(categories());
    centre.setDelegate(this);
}

NotificationPresentations NotificationRouter::willPresent(const NotificationRequest &)
{
    return NotificationPresentations(NotificationPresentation::banner) | NotificationPresentation::list |
           NotificationPresentation::sound;
}

void NotificationRouter::didReceive(const NotificationResponse &response, std::function<void()> done)
{
    const QVariantMap &info = response.request.content.userInfo;
    // The response ends when both the action below and the handled mark's send are done.
    auto waiting = std::make_shared<int>(1);
    // The count starts at 1 for the action; a mark makes it 2, so either part may finish first.
    auto finish = [waiting, done] {
        if (--*waiting == 0 && done) done();
    };

    // The mark is kept and counted at once, and sent without holding up the action.
    const QString share = routerText(info, "share");
    if (!share.isEmpty()) {
        // Raised before the call, in case the callback runs at once.
        ++*waiting;
        HandledSync::record(share, finish);
        Usage::record(Usage::Feature::alertHandled);
    }

    const QString &action = response.actionIdentifier;
    // Other responses stop here, with the mark already made.
    if (action != QLatin1String(joinAction) && action != QLatin1String(NotificationResponse::defaultAction)) {
        finish();
        return;
    }
    const QUrl link(routerText(info, "join"), QUrl::StrictMode);
    // A missing, malformed or non-https link falls through to the key.
    if (link.isValid() && link.scheme().toLower() == QLatin1String("https")) {
        QDesktopServices::openUrl(link);
        finish();
        return;
    }
    // The type is tested because routerText() cannot tell a missing key from an empty one.
    if (info.value(QStringLiteral("key")).typeId() == QMetaType::QString) open(routerText(info, "key"));
    finish();
}

} // namespace tessel::calendar
