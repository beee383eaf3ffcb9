#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace tessel::calendar {

// The one table of the web hosts the event card knows by name: the hosts of the online-meeting
// services with their service names, Google Calendar's own page hosts, the search site, the suffix
// of its shared calendars' ids and the maps site that places open in. Host names are lower case,
// without scheme or path. The private meeting-link host is empty unless configured. Main thread.
class LinkHosts
{
public:
    struct MeetingHost
    {
        QString host;
        QString service;    // "Zoom", "Meet", "Teams", "Webex", ...
        bool zoomPathsOnly; // only paths "/zoom" and "/zoom/..." are meetings on this host
        friend bool operator==(const MeetingHost &, const MeetingHost &) = default;
    };

    // The 14 meeting hosts, in the order they are tried; the last is the private host.
    [[nodiscard]] static QList<MeetingHost> meetingHosts();
    // Where links whose path is "/zoom" or begins with "/zoom/" are Zoom meetings; empty disables it.
    static void setPrivateMeetingHost(const QString &host);
    [[nodiscard]] static QString privateMeetingHost();

    // The two hosts on which Google Calendar serves its own event pages.
    [[nodiscard]] static QStringList googleCalendarPageHosts();
    [[nodiscard]] static QString searchSiteHost();
    [[nodiscard]] static QString calendarSiteHost();
    // Group and resource calendars of Google Calendar have ids ending in this.
    [[nodiscard]] static QString sharedCalendarSuffix();
    // The maps web address a place opens with, as its "q" query item.
    [[nodiscard]] static QString mapsAddress();
};

} // namespace tessel::calendar
