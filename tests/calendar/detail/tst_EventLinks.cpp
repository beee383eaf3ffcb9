#include "calendar/detail/EventDetailModel.h"
#include "calendar/detail/LinkHosts.h"
#include "calendar/understanding/EventKinds.h"
#include "support/CardWorld.h"
#include "support/TempHome.h"

#include <QTest>

#include <ctime>

using namespace tessel;
using namespace tessel::calendar;
using tessel::test::CardWorld;

// The card's two links and the one rule for what a meeting link is.
class tst_EventLinks : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void isMeeting_data();
    void isMeeting();
    void meetingHostsTable();
    void callLinkOrder_data();
    void callLinkOrder();
    void webLink_data();
    void webLink();
    void pageLink_data();
    void pageLink();

private:
    test::TempHome m_home;
};

namespace {
const QString linksPrivateHost = QStringLiteral("meet.example.org");

QDateTime linksStart()
{
    return QDateTime(QDate(2026, 3, 10), QTime(14, 0), QTimeZone("Europe/Berlin"));
}

QString linksText(const std::optional<QUrl> &url)
{
    return url ? url->toString(QUrl::FullyEncoded) : QStringLiteral("<none>");
}

// One card's inputs as a table row: "-" leaves a field out.
struct LinksRow
{
    QString eventUrl = QStringLiteral("-");
    QString eventNotes = QStringLiteral("-");
    QString location = QStringLiteral("-");
    QString meetLink = QStringLiteral("-");
    QString htmlLink = QStringLiteral("-");
    QString rowNotes = QStringLiteral("-");
};

CardWorld linksWorld(const LinksRow &in)
{
    CardWorld world = CardWorld::at(linksStart());
    const auto given = [](const QString &s) { return s != QLatin1String("-"); };
    if (given(in.location)) world.occurrence.location = in.location;
    if (given(in.eventUrl)) world.withEvent().url = in.eventUrl;
    if (given(in.eventNotes)) world.withEvent().notes = in.eventNotes;
    if (given(in.meetLink)) world.withRow().meetLink = QUrl(in.meetLink);
    if (given(in.htmlLink)) world.withRow().htmlLink = QUrl(in.htmlLink);
    if (given(in.rowNotes)) world.withRow().notes = in.rowNotes;
    return world;
}
} // namespace

void tst_EventLinks::initTestCase()
{
    qputenv("TZ", "Europe/Berlin");
    tzset();
    LinkHosts::setPrivateMeetingHost(linksPrivateHost);
}

void tst_EventLinks::cleanup()
{
    EventKinds::setVirtualPlaceForTesting({});
}

void tst_EventLinks::isMeeting_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("meeting");
    QTest::addRow("zoom") << QStringLiteral("https://zoom.us/j/123") << true;
    QTest::addRow("zoom's other host") << QStringLiteral("https://zoom.com/j/123") << true;
    QTest::addRow("regional subdomain") << QStringLiteral("https://us02web.zoom.us/j/123") << true;
    QTest::addRow("host case ignored") << QStringLiteral("https://Meet.Google.com/abc-defg-hij") << true;
    QTest::addRow("glued suffix is another host") << QStringLiteral("https://notzoom.us/j/123") << false;
    QTest::addRow("user name") << QStringLiteral("https://ann@zoom.us/j/123") << false;
    QTest::addRow("user and password") << QStringLiteral("https://ann:secret@zoom.us/j/123") << false;
    QTest::addRow("http counts") << QStringLiteral("http://teams.microsoft.com/l/meetup-join/1") << true;
    QTest::addRow("teams personal") << QStringLiteral("https://teams.live.com/meet/1") << true;
    QTest::addRow("facetime") << QStringLiteral("https://facetime.apple.com/join#v=1") << true;
    QTest::addRow("custom scheme") << QStringLiteral("zoommtg://zoom.us/join?confno=1") << false;
    QTest::addRow("mail to a meeting host") << QStringLiteral("mailto:help@zoom.us") << false;
    QTest::addRow("no host") << QStringLiteral("https:///j/1") << false;
    QTest::addRow("plain web page") << QStringLiteral("https://example.com/zoom") << false;
    QTest::addRow("private host, zoom path") << QStringLiteral("https://meet.example.org/zoom") << true;
    QTest::addRow("private host, under zoom, any case")
        << QStringLiteral("https://meet.example.org/ZOOM/abc") << true;
    QTest::addRow("private host subdomain, zoom path")
        << QStringLiteral("https://eu.meet.example.org/zoom/1") << true;
    QTest::addRow("private host, zoom glued to more")
        << QStringLiteral("https://meet.example.org/zoomx") << false;
    QTest::addRow("private host, other path")
        << QStringLiteral("https://meet.example.org/team/zoom") << false;
    QTest::addRow("private host, root") << QStringLiteral("https://meet.example.org/") << false;
}

void tst_EventLinks::isMeeting()
{
    QFETCH(QString, address);
    QFETCH(bool, meeting);
    QCOMPARE(EventDetailModel::isMeeting(QUrl(address)), meeting);
}

void tst_EventLinks::meetingHostsTable()
{
    const QList<LinkHosts::MeetingHost> hosts = LinkHosts::meetingHosts();
    QCOMPARE(hosts.size(), 14);
    QCOMPARE(hosts.first().host, QStringLiteral("zoom.us"));
    QCOMPARE(hosts.last().host, linksPrivateHost);
    QVERIFY(hosts.last().zoomPathsOnly);
    for (const LinkHosts::MeetingHost &h : hosts.mid(0, 13)) {
        QVERIFY(!h.zoomPathsOnly);
        QCOMPARE(h.host, h.host.toLower());
        QVERIFY(!h.host.contains(QLatin1Char('/')));
    }
    // Without a configured private host its paths are ordinary pages.
    LinkHosts::setPrivateMeetingHost(QString());
    QVERIFY(LinkHosts::meetingHosts().last().host.isEmpty());
    QVERIFY(!EventDetailModel::isMeeting(QUrl(QStringLiteral("https://meet.example.org/zoom"))));
    LinkHosts::setPrivateMeetingHost(linksPrivateHost);
}

void tst_EventLinks::callLinkOrder_data()
{
    QTest::addColumn<LinksRow>("in");
    QTest::addColumn<QString>("call");
    const QString zoom = QStringLiteral("https://zoom.us/j/1");
    const QString meet = QStringLiteral("https://meet.google.com/abc");
    LinksRow r;
    QTest::addRow("nothing") << r << QStringLiteral("<none>");
    r = {};
    r.eventUrl = zoom;
    r.meetLink = meet;
    QTest::addRow("the event's meeting address wins") << r << zoom;
    r = {};
    r.eventUrl = QStringLiteral("https://example.com/page");
    r.meetLink = QStringLiteral("https://example.com/call");
    QTest::addRow("an event address that is no meeting gives way to the feed, unchecked")
        << r << QStringLiteral("https://example.com/call");
    r = {};
    r.meetLink = QStringLiteral("zoommtg://zoom.us/join?confno=1");
    r.rowNotes = QStringLiteral("Dial in: ") + zoom;
    QTest::addRow("a feed link of another scheme is no link") << r << zoom;
    r = {};
    r.location = meet;
    r.eventNotes = QStringLiteral("Fallback ") + zoom;
    QTest::addRow("place before notes") << r << meet;
    r = {};
    r.location = QStringLiteral("Room 4");
    r.eventNotes = QStringLiteral("Agenda https://example.com/a then ") + zoom + QStringLiteral(".");
    QTest::addRow("first meeting link of the notes, past a page") << r << zoom;
    r = {};
    r.eventNotes = QStringLiteral("Event notes ") + zoom;
    r.rowNotes = QStringLiteral("Feed notes ") + meet;
    QTest::addRow("event notes over the feed's") << r << zoom;
    r = {};
    r.rowNotes = QStringLiteral("Feed notes ") + meet;
    QTest::addRow("feed notes when the event has none") << r << meet;
    r = {};
    r.eventNotes = QStringLiteral("zoommtg://zoom.us/join?confno=1 and https://ann@zoom.us/j/1");
    QTest::addRow("no link passes the rule") << r << QStringLiteral("<none>");
}

void tst_EventLinks::callLinkOrder()
{
    QFETCH(LinksRow, in);
    QFETCH(QString, call);
    CardWorld world = linksWorld(in);
    QCOMPARE(linksText(world.card().callLink()), call);
}

void tst_EventLinks::webLink_data()
{
    QTest::addColumn<LinksRow>("in");
    QTest::addColumn<QString>("web");
    LinksRow r;
    r.eventUrl = QStringLiteral("https://example.com/event");
    r.htmlLink = QStringLiteral("https://example.org/other");
    QTest::addRow("the event's address") << r << QStringLiteral("https://example.com/event");
    r = {};
    r.eventUrl = QStringLiteral("https://zoom.us/j/1");
    r.htmlLink = QStringLiteral("https://example.org/other");
    QTest::addRow("an event meeting address gives none, no fallback") << r << QStringLiteral("<none>");
    r = {};
    r.htmlLink = QStringLiteral("https://example.org/event/7");
    QTest::addRow("the feed's page") << r << QStringLiteral("https://example.org/event/7");
    r = {};
    r.htmlLink = QStringLiteral("https://www.google.com/calendar/event?eid=abc");
    QTest::addRow("a Google Calendar page on the search host") << r << QStringLiteral("<none>");
    r = {};
    r.htmlLink = QStringLiteral("https://calendar.google.com/calendar/event?eid=abc");
    QTest::addRow("a Google Calendar page on its own host") << r << QStringLiteral("<none>");
    r = {};
    r.htmlLink = QStringLiteral("https://meet.google.com/abc");
    QTest::addRow("a meeting page") << r << QStringLiteral("<none>");
    r = {};
    r.eventUrl = QStringLiteral("ftp://example.com/file");
    QTest::addRow("another scheme") << r << QStringLiteral("<none>");
    r = {};
    QTest::addRow("nothing") << r << QStringLiteral("<none>");
}

void tst_EventLinks::webLink()
{
    QFETCH(LinksRow, in);
    QFETCH(QString, web);
    CardWorld world = linksWorld(in);
    QCOMPARE(linksText(world.card().webLink()), web);
}

void tst_EventLinks::pageLink_data()
{
    QTest::addColumn<LinksRow>("in");
    QTest::addColumn<QString>("page");
    LinksRow r;
    r.htmlLink = QStringLiteral("https://example.org/event/7");
    r.rowNotes = QStringLiteral("https://example.com/else");
    QTest::addRow("the web link first") << r << QStringLiteral("https://example.org/event/7");
    r = {};
    r.eventNotes = QStringLiteral("Join https://zoom.us/j/1 or read www.example.com/page");
    QTest::addRow("past a meeting link to the event page")
        << r << QStringLiteral("http://www.example.com/page");
    r = {};
    r.eventNotes = QStringLiteral("zoommtg://zoom.us/join?confno=1 and mailto:bo@example.com");
    QTest::addRow("only other schemes") << r << QStringLiteral("<none>");
    r = {};
    QTest::addRow("no notes") << r << QStringLiteral("<none>");
}

void tst_EventLinks::pageLink()
{
    QFETCH(LinksRow, in);
    QFETCH(QString, page);
    CardWorld world = linksWorld(in);
    QCOMPARE(linksText(world.card().pageLink()), page);
}

QTEST_GUILESS_MAIN(tst_EventLinks)
#include "tst_EventLinks.moc"
