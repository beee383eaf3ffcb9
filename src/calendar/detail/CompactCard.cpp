/*
 * Works out how tall the compact card may grow and how its first button reads. The height comes
 * from a screen's available area, kept above a floor. The button title relies on the service
 * lookup, which matches a link's host against a shared list and falls back to "call".
 */
#include "calendar/detail/CompactCard.h"

#include "calendar/detail/LinkHosts.h"

#include <QGuiApplication>
#include <QScreen>

namespace tessel::calendar {

int CompactCard::maxHeight()
{
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen && !QGuiApplication::screens().isEmpty()) screen = QGuiApplication::screens().constFirst();
    if (!screen) return maxHeight(std::nullopt);
    return maxHeight(screen->availableGeometry().height());
}

int CompactCard::maxHeight(std::optional<int> visibleHeight)
{
    if (!visibleHeight) return noScreenHeight;
    // A height of 900 gives 852, while 400 would give 352 and is raised to 360.
    return std::max(*visibleHeight - screenMargin, leastHeight);
}

QString CompactCard::service(const QUrl &url)
{
    static const QStringList named{QStringLiteral("Zoom"), QStringLiteral("Meet"), QStringLiteral("Teams"),
                                   QStringLiteral("Webex"), QStringLiteral("FaceTime")};
    const QString host = url.host(QUrl::FullyEncoded).toLower();
    if (host.isEmpty()) return QStringLiteral("call");
    for (const LinkHosts::MeetingHost &entry : LinkHosts::meetingHosts()) {
        if (entry.host.isEmpty() || !named.contains(entry.service)) continue;
        // The added dot keeps the match on whole host labels: x.a.b belongs to a.b, but xa.b does
        // not. The first matching entry wins.
        if (host == entry.host || host.endsWith(QLatin1Char('.') + entry.host)) return entry.service;
    }
    return QStringLiteral("call");
}

QString CompactCard::leadTitle(const QString &title, const std::optional<QUrl> &callLink)
{
    if (title != QLatin1String("Join") || !callLink) return title;
    const QString name = service(*callLink);
    if (name == QLatin1String("call")) return QStringLiteral("Join call");
    return QStringLiteral("Join ") + name;
}

bool CompactCard::leads(const QString &title)
{
    return title == QLatin1String("Join") || title == QLatin1String("Event page") ||
           title == QLatin1String("Directions");
}

} // namespace tessel::calendar
