#include "calendar/alerts/AlertsWorld.h"
#include "support/FakeNotificationServer.h"
#include "support/XDesktop.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRect>
#include <QTest>

using tessel::test::FakeNotificationServer;
using namespace tessel::test::XDesktop;

namespace {
// A meeting with a guest on the user's own calendar, starting at `start`.
bool plannerMeetingFile(const QDateTime &start)
{
    const QByteArray utc = "yyyyMMddTHHmmss";
    return tessel::test::writeAlertsEvent(
        QStringLiteral("work"), QStringLiteral("Work"), QStringLiteral("soon.ics"),
        "UID:soon@example.com\nDTSTAMP:20260101T000000Z\nSUMMARY:Design review\nDTSTART:" +
            start.toUTC().toString(QString::fromLatin1(utc)).toUtf8() +
            "Z\nDTEND:" + start.addSecs(1800).toUTC().toString(QString::fromLatin1(utc)).toUtf8() +
            "Z\nATTENDEE;PARTSTAT=ACCEPTED:mailto:ann.lee@example.com\nATTENDEE:mailto:bo@example.com\n");
}
} // namespace

// The program itself, with a notification server on its bus, the meeting notifications switched on
// in its settings and a meeting on its calendar about to be announced: it makes no planner, installs
// no router and never calls the server; the tray panel's hand-over of a meeting still opens the
// calendar window.
class gui_PlannerNeverStarts : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void theProgramSchedulesNothingAndStillHandsOver();

private:
    QProcess m_app;
};

void gui_PlannerNeverStarts::cleanup()
{
    if (m_app.state() != QProcess::NotRunning) {
        m_app.kill();
        m_app.waitForFinished(5000);
    }
}

void gui_PlannerNeverStarts::theProgramSchedulesNothingAndStillHandsOver()
{
    FakeNotificationServer server;
    QVERIFY(server.start());
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/tessel-calendar");
    QVERIFY(QDir().mkpath(config));
    QFile defaults(config + QStringLiteral("/defaults.json"));
    QVERIFY(defaults.open(QIODevice::WriteOnly));
    defaults.write(
        QJsonDocument(QJsonObject{{"alerts.on", true}, {"alerts.lead", 2}, {"alerts.scope", "all"}})
            .toJson());
    defaults.close();
    // Its notification would fire 6 s from now.
    QVERIFY(plannerMeetingFile(QDateTime::currentDateTimeUtc().addSecs(126)));

    m_app.setProgram(QStringLiteral(TESSEL_APP_BINARY));
    m_app.setArguments({"--demo", "-launchedAtLogin"});
    m_app.start();
    QVERIFY(m_app.waitForStarted());
    qulonglong icon = 0;
    QVERIFY(QTest::qWaitFor(
        [&] {
            for (qulonglong w : visibleWindows(m_app.processId()))
                if (geometry(w).height() <= 32) icon = w;
            return icon != 0;
        },
        60000));

    // Past the fire time, then the file edited on disk (which a running planner would plan again).
    QTest::qWait(8000);
    QVERIFY(plannerMeetingFile(QDateTime::currentDateTimeUtc().addSecs(123)));
    QTest::qWait(6000);
    QCOMPARE(server.calls().size(), 0);
    QCOMPARE(server.capabilityAsks(), 0);

    // The panel's next meeting hands the meeting to the calendar window, which comes up.
    const QString pid = QString::number(m_app.processId());
    QCOMPARE(xdotool({"search", "--all", "--onlyvisible", "--pid", pid, "--name", "^Tessel Calendar$"}),
             QString());
    QTest::qWait(500);
    const QRect tray = geometry(icon);
    click(tray.center());
    qulonglong panel = 0;
    QVERIFY(QTest::qWaitFor(
        [&] {
            for (qulonglong w : visibleWindows(m_app.processId()))
                if (w != icon && geometry(w).width() >= 300) panel = w;
            return panel != 0;
        },
        60000));
    QTest::qWait(500);
    // The next meeting's row sits under the week strip: its title 103 px below the panel's top.
    const QRect drawn = geometry(panel);
    click(drawn.topLeft() + QPoint(110, 103));
    QVERIFY(QTest::qWaitFor(
        [&] {
            return !xdotool({"search", "--all", "--onlyvisible", "--pid", pid, "--name", "^Tessel Calendar$"})
                        .isEmpty();
        },
        60000));
    QTest::qWait(500);
    QCOMPARE(server.calls().size(), 0);
    QCOMPARE(server.capabilityAsks(), 0);
    QCOMPARE(m_app.state(), QProcess::Running);
}

QTEST_MAIN(gui_PlannerNeverStarts)
#include "gui_PlannerNeverStarts.moc"
