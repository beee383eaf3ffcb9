#include "calendar/alerts/AlertsWorld.h"
#include "calendar/alerts/MeetingAlerts.h"
#include "calendar/alerts/NotificationRouter.h"
#include "calendar/shell/WindowTestWorld.h"
#include "kits/diagnostics/Usage.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/DesktopNotificationCenter.h"
#include "support/ShotFolder.h"
#include "support/XDesktop.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDesktopServices>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace tessel;
using namespace tessel::calendar;
using namespace tessel::test::XDesktop;
using tessel::test::WindowWorld;

namespace {
// The desktop's notification server as a person runs it: dunst, light colours, a click on a
// notification runs its default action and closes it, a right click closes it.
const QByteArray meetingNotificationsDunstrc = R"([global]
    monitor = 0
    follow = none
    width = 380
    height = 200
    origin = top-right
    offset = 12x40
    font = DejaVu Sans 10
    markup = full
    format = "<b>%s</b>\n%b"
    sort = no
    frame_width = 1
    padding = 10
    horizontal_padding = 12
    mouse_left_click = do_action, close_current
    mouse_middle_click = close_all
    mouse_right_click = close_current
[urgency_low]
    background = "#ffffff"
    foreground = "#1d1d1f"
    frame_color = "#c7c7cc"
    timeout = 0
[urgency_normal]
    background = "#ffffff"
    foreground = "#1d1d1f"
    frame_color = "#c7c7cc"
    timeout = 0
[urgency_critical]
    background = "#ffffff"
    foreground = "#1d1d1f"
    frame_color = "#d70015"
    timeout = 0
)";

// How many notifications dunst shows on screen now; -1 when it does not answer.
int meetingNotificationsShown()
{
    QProcess ctl;
    ctl.start(QStringLiteral("dunstctl"), {QStringLiteral("count"), QStringLiteral("displayed")});
    if (!ctl.waitForFinished(tessel::test::mustComeMs) || ctl.exitCode() != 0) return -1;
    bool ok = false;
    const int count = QString::fromUtf8(ctl.readAllStandardOutput()).trimmed().toInt(&ok);
    return ok ? count : -1;
}

// The visible dunst window, or 0.
qulonglong meetingNotificationsWindow()
{
    const QString found = xdotool({"search", "--onlyvisible", "--class", "Dunst"});
    return found.isEmpty() ? 0 : found.section(QLatin1Char('\n'), 0, 0).toULongLong();
}

QSize meetingNotificationsScreen()
{
    const QStringList size = xdotool({"getdisplaygeometry"}).split(QLatin1Char(' '));
    return size.size() == 2 ? QSize(size.at(0).toInt(), size.at(1).toInt()) : QSize();
}

void meetingNotificationsShoot(const QString &file)
{
    QProcess::execute(QStringLiteral("import"), {"-window", "root", file});
}

// Records the links the router opens instead of starting a browser.
class MeetingLinkCatcher : public QObject
{
    Q_OBJECT
public:
    MeetingLinkCatcher() { QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open"); }
    ~MeetingLinkCatcher() override { QDesktopServices::unsetUrlHandler(QStringLiteral("https")); }
    QList<QUrl> opened;
public slots:
    void open(const QUrl &url) { opened.append(url); }
};
} // namespace

// The meeting notifications on a real desktop: the dunst notification server in the session's
// private bus, the desktop notification centre with the router installed on it, and a planner over a
// vdir calendar. The sample and a planned meeting appear on screen at their fire times; a click on
// the sample opens its join link, a right click on the meeting dismisses it and marks it handled.
class gui_MeetingNotifications : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void theSampleAndAMeetingShowAndAnswer();

private:
    QTemporaryDir m_config;
    QProcess m_server;
};

void gui_MeetingNotifications::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    if (QStandardPaths::findExecutable(QStringLiteral("dunst")).isEmpty())
        QSKIP("dunst is not installed (scripts/setup installs it)");
    QVERIFY(m_config.isValid());
    QFile rc(m_config.filePath(QStringLiteral("dunstrc")));
    QVERIFY(rc.open(QIODevice::WriteOnly));
    rc.write(meetingNotificationsDunstrc);
    rc.close();
    m_server.setProgram(QStringLiteral("dunst"));
    m_server.setArguments({QStringLiteral("-config"), rc.fileName()});
    m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_server.start();
    QVERIFY(m_server.waitForStarted(60000));
    QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
    QVERIFY(bus);
    QVERIFY(QTest::qWaitFor(
        [&] {
            return bus->isServiceRegistered(QString::fromLatin1(DesktopNotificationCenter::service)).value();
        },
        60000));
}

void gui_MeetingNotifications::cleanupTestCase()
{
    if (m_server.state() != QProcess::NotRunning) {
        m_server.terminate();
        if (!m_server.waitForFinished(5000)) m_server.kill();
    }
}

void gui_MeetingNotifications::theSampleAndAMeetingShowAndAnswer()
{
    static const test::ShotFolder shots(QStringLiteral("gui_MeetingNotifications"));
    WindowWorld w;
    // The real time: the centre shows each request when its fire time passes.
    Clock::setForTests([] { return QDateTime::currentDateTimeUtc(); });
    MeetingLinkCatcher links;

    Defaults::standard().setValue(QString::fromLatin1(MeetingAlerts::scopeKey), QStringLiteral("all"));
    // A meeting with a guest whose notification fires about 25 s from now, well after the sample's.
    const QDateTime start = QDateTime::currentDateTimeUtc().addSecs(145);
    const QByteArray utc = "yyyyMMddTHHmmss";
    QVERIFY(test::writeAlertsEvent(
        QStringLiteral("work"), QStringLiteral("Work"), QStringLiteral("review.ics"),
        "UID:review@example.com\nDTSTAMP:20260101T000000Z\nSUMMARY:Design review\nLOCATION:Room 4\n"
        "DTSTART:" +
            start.toString(QString::fromLatin1(utc)).toUtf8() +
            "Z\nDTEND:" + start.addSecs(1800).toString(QString::fromLatin1(utc)).toUtf8() +
            "Z\nATTENDEE;PARTSTAT=ACCEPTED:mailto:ann.lee@example.com\nATTENDEE:mailto:bo@example.com\n"));

    DesktopNotificationCenter centre;
    NotificationRouter::shared().install(centre);
    MeetingAlerts alerts(centre);
    bool sent = false;
    alerts.sendTest([&] { sent = true; });
    QVERIFY(QTest::qWaitFor([&] { return sent; }, 60000));
    // Turning on re-plans: the meeting joins the sample among the pending requests.
    QTRY_COMPARE(alerts.notifications(), NotificationAuthorization::authorized);
    QTRY_COMPARE(alerts.scheduled(), 1);
    QCOMPARE(centre.pending().size(), 2);
    QVERIFY(alerts.nextUp().has_value());
    const QString share = alerts.nextUp()->share;
    QVERIFY(!share.isEmpty());

    // The sample appears on screen after about five seconds, alone, and fully inside the screen.
    QTRY_COMPARE(meetingNotificationsShown(), 1);
    QTest::qWait(500);
    const qulonglong sampleWindow = meetingNotificationsWindow();
    QVERIFY(sampleWindow != 0);
    const QRect drawn = geometry(sampleWindow);
    QVERIFY2(QRect(QPoint(0, 0), meetingNotificationsScreen()).contains(drawn),
             qPrintable(QStringLiteral("the notification lies at %1,%2 %3x%4")
                            .arg(drawn.x())
                            .arg(drawn.y())
                            .arg(drawn.width())
                            .arg(drawn.height())));
    meetingNotificationsShoot(shots.file(QStringLiteral("sample.png")));

    // A click on it opens the sample's meeting link; it closes, and that close is no second answer.
    const int before = int(Usage::recorded().size());
    const std::optional<QString> openBefore = NotificationRouter::pendingOpen;
    click(drawn.center());
    QTRY_COMPARE(links.opened, QList<QUrl>{QUrl(QStringLiteral("https://zoom.us/j/123456789"))});
    QTRY_COMPARE(meetingNotificationsShown(), 0);
    QCOMPARE(NotificationRouter::pendingOpen, openBefore);
    // The sample has no share, so nothing is marked handled.
    QVERIFY(!Usage::recorded().mid(before).contains(QStringLiteral("alerts.handled")));

    // The meeting appears at its own fire time.
    QTRY_COMPARE_WITH_TIMEOUT(meetingNotificationsShown(), 1, 40000);
    QTest::qWait(500);
    const qulonglong meetingWindow = meetingNotificationsWindow();
    QVERIFY(meetingWindow != 0);
    const QRect meetingDrawn = geometry(meetingWindow);
    QVERIFY(QRect(QPoint(0, 0), meetingNotificationsScreen()).contains(meetingDrawn));
    meetingNotificationsShoot(shots.file(QStringLiteral("meeting.png")));
    QVERIFY(centre.pending().isEmpty());

    // A right click dismisses it: the alert is marked handled and nothing opens.
    xdotool({"mousemove", QString::number(meetingDrawn.center().x()),
             QString::number(meetingDrawn.center().y()), "click", "3"});
    QTRY_VERIFY(Usage::recorded().mid(before).contains(QStringLiteral("alerts.handled")));
    QTRY_COMPARE(meetingNotificationsShown(), 0);
    QCOMPARE(links.opened.size(), 1);
    QCOMPARE(NotificationRouter::pendingOpen, openBefore);

    centre.setDelegate(nullptr);
}

QTEST_MAIN(gui_MeetingNotifications)
#include "gui_MeetingNotifications.moc"
