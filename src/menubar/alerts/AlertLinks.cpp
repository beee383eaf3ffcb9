/*
 * Turns a join link into the address to open, builds the sample alert's event, and passes on the
 * microphone state. A link is vetted first and then goes through a chain of checks; the first one
 * that fails returns the vetted web address, so an application link comes out only when every
 * check holds. Whether the application is present comes from the caller, a hook, or the last
 * background lookup, in that order.
 */
#include "menubar/alerts/AlertLinks.h"

#include "menubar/alerts/AlertSettings.h"
#include "menubar/kit/SafeLink.h"
#include "platform/DesktopApps.h"
#include "platform/Microphone.h"

#include <QUrlQuery>

#include <algorithm>
#include <cmath>

namespace tessel::menubar {

namespace {
constexpr qint64 linksSampleEndSeconds = 1800;

// QChar::isDigit() would also accept digits of other scripts. An empty text passes, so the caller
// checks the length.
bool linksAsciiDigits(const QString &text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// A passcode the application link may carry: letters, digits, ".", "-" and "_" only.
bool linksPlainPasscode(const QString &text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) {
        return c.isLetter() || c.isDigit() || c == u'.' || c == u'-' || c == u'_';
    });
}

// The path's components the way the platform splits them: "/" first, then each named part.
QStringList linksPathComponents(const QString &path)
{
    // A path of "/j/123456789" gives "/", "j" and "123456789". Empty parts are skipped, so doubled
    // slashes change nothing.
    QStringList parts;
    if (path.startsWith(u'/')) parts.append(QStringLiteral("/"));
    for (const QString &part : path.split(u'/', Qt::SkipEmptyParts))
        parts.append(part);
    return parts;
}
} // namespace

// Returned by reference so that a caller can assign the hook; an empty function means none is set.
std::function<bool()> &AlertLinks::zoomLookup()
{
    static std::function<bool()> lookup;
    return lookup;
}

bool AlertLinks::zoomAppPresent()
{
    if (zoomLookup()) return zoomLookup()();
    // A Join never waits for the desktop: the answer last found, looked up again for the next time.
    return !DesktopApps::lastDefaultHandler(QString::fromLatin1(zoomScheme)).isEmpty();
}

void AlertLinks::prepareInBackground()
{
    DesktopApps::lookUpInBackground(QString::fromLatin1(zoomScheme));
}

std::optional<QUrl> AlertLinks::joinURL(const JoinLink &link, std::optional<bool> zoomInstalled)
{
    const std::optional<QUrl> safe = SafeLink::https(link);
    if (!safe) return std::nullopt;
    const QUrl &url = *safe;
    const QString host = url.host().toLower();

    const bool present = zoomInstalled ? *zoomInstalled : zoomAppPresent();
    if (!AlertSettings::openZoomInApp() || !present) return url;

    const QString domain = QString::fromLatin1(zoomDomain);
    // The added dot demands a true subdomain: a host that merely ends in the same letters does not
    // match.
    if (host != domain && !host.endsWith(QLatin1Char('.') + domain)) return url;
    const QStringList parts = linksPathComponents(url.path());
    // Index 0 is the leading slash, so the meeting number is the third part and further parts are
    // ignored.
    if (parts.size() <= 2 || parts.at(1) != QStringLiteral("j")) return url;
    const QString meeting = parts.at(2);
    if (meeting.size() < 9 || meeting.size() > 12 || !linksAsciiDigits(meeting)) return url;

    QUrlQuery query;
    query.addQueryItem(QStringLiteral("action"), QStringLiteral("join"));
    query.addQueryItem(QStringLiteral("confno"), meeting);
    const QUrlQuery given(url);
    if (given.hasQueryItem(QStringLiteral("pwd"))) {
        // Decoded before the check, so an escaped character is judged as what it stands for. A
        // passcode that fails is left out and the application link is still built.
        const QString pwd = given.queryItemValue(QStringLiteral("pwd"), QUrl::FullyDecoded);
        if (linksPlainPasscode(pwd)) query.addQueryItem(QStringLiteral("pwd"), pwd);
    }
    QUrl app;
    app.setScheme(QStringLiteral("zoommtg"));
    app.setHost(domain);
    app.setPath(QStringLiteral("/join"));
    app.setQuery(query);
    if (!app.isValid()) return url;
    return app;
}

QVariantMap AlertLinks::sampleEvent(const QDateTime &at, double leadMinutes)
{
    // A lead of 5 minutes starts the sample 280 seconds from now, 20 seconds inside the lead, so
    // the alert is due at once. A lead of 0 counts as 1 minute and gives 40 seconds.
    const double startSeconds = std::max(leadMinutes, 1.0) * 60 - 20;
    const QString start =
        at.addMSecs(qint64(std::llround(startSeconds * 1000))).toUTC().toString(Qt::ISODate);
    // Counted from the moment of arming, not from the sample's start.
    const QString end = at.addSecs(linksSampleEndSeconds).toUTC().toString(Qt::ISODate);
    // The "alertTest" mark makes `AlertHorizon` hand such an event over whatever its start.
    return QVariantMap{
        {QStringLiteral("id"), QStringLiteral("alert-test")},
        {QStringLiteral("alertTest"), true},
        {QStringLiteral("title"), QStringLiteral("TEST: Sample meeting")},
        {QStringLiteral("start"), start},
        {QStringLiteral("end"), end},
        {QStringLiteral("where"),
         QStringLiteral("https://") + QString::fromLatin1(zoomDomain) + QStringLiteral("/test")},
        {QStringLiteral("attendeeCount"), 2},
        {QStringLiteral("attendees"),
         QVariantList{QVariantMap{{QStringLiteral("name"), QStringLiteral("Test Guest")}}}},
        {QStringLiteral("calendarName"), QStringLiteral("Test calendar")},
        {QStringLiteral("layer"), QStringLiteral("going")},
    };
}

bool AlertLinks::microphoneInUse()
{
    return Microphone::inUse();
}

} // namespace tessel::menubar
