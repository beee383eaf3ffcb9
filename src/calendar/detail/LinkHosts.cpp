/*
 * Supplies the host names and addresses used to recognise meeting, calendar and map links. All
 * values are constants except the private meeting host, which is kept once for the whole process
 * and joined to the public list on each request.
 */
#include "calendar/detail/LinkHosts.h"

namespace tessel::calendar {

namespace {
// Created on first use and returned by reference so the setter can assign to it. There is no lock,
// so calls from several threads need their own ordering.
QString &linkHostsPrivateHost()
{
    static QString host;
    return host;
}
} // namespace

QList<LinkHosts::MeetingHost> LinkHosts::meetingHosts()
{
    static const QList<MeetingHost> publicHosts{
        {QStringLiteral("zoom.us"), QStringLiteral("Zoom"), false},
        {QStringLiteral("zoom.com"), QStringLiteral("Zoom"), false},
        {QStringLiteral("meet.google.com"), QStringLiteral("Meet"), false},
        {QStringLiteral("teams.microsoft.com"), QStringLiteral("Teams"), false},
        {QStringLiteral("teams.live.com"), QStringLiteral("Teams"), false},
        {QStringLiteral("webex.com"), QStringLiteral("Webex"), false},
        {QStringLiteral("whereby.com"), QStringLiteral("Whereby"), false},
        {QStringLiteral("gotomeeting.com"), QStringLiteral("GoTo Meeting"), false},
        {QStringLiteral("gotomeet.me"), QStringLiteral("GoTo Meeting"), false},
        {QStringLiteral("bluejeans.com"), QStringLiteral("BlueJeans"), false},
        {QStringLiteral("chime.aws"), QStringLiteral("Amazon Chime"), false},
        {QStringLiteral("around.co"), QStringLiteral("Around"), false},
        {QStringLiteral("facetime.apple.com"), QStringLiteral("FaceTime"), false},
    };
    // The append works on a copy, so the static table stays public-only. The private entry is last
    // and read anew on each call; a list fetched earlier keeps the old host.
    QList<MeetingHost> out = publicHosts;
    out.append({linkHostsPrivateHost(), QStringLiteral("Zoom"), true});
    return out;
}

void LinkHosts::setPrivateMeetingHost(const QString &host)
{
    // " Calls.Example " is stored as "calls.example", and the getter returns that form.
    linkHostsPrivateHost() = host.trimmed().toLower();
}

QString LinkHosts::privateMeetingHost()
{
    return linkHostsPrivateHost();
}

QStringList LinkHosts::googleCalendarPageHosts()
{
    return {calendarSiteHost(), searchSiteHost()};
}

QString LinkHosts::searchSiteHost()
{
    return QStringLiteral("www.google.com");
}

QString LinkHosts::calendarSiteHost()
{
    return QStringLiteral("calendar.google.com");
}

// Same text as calendarSiteHost() but a separate value, so a change to one does not reach the
// other.
QString LinkHosts::sharedCalendarSuffix()
{
    return QStringLiteral("calendar.google.com");
}

QString LinkHosts::mapsAddress()
{
    // A full address with scheme and closing slash, unlike the bare host names above.
    return QStringLiteral("https://maps.google.com/");
}

} // namespace tessel::calendar
