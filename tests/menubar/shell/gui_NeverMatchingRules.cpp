// The real program over a week of ordinary meetings beside calendar files whose rules almost never
// match, or that pile one instance up: a rule every second, minute, hour or day of a 30 February, every
// second of a year's 366th day, 10,000 overrides of one instance and an hourly series with 100,000
// dates left out. Working out such a file once held every read of the calendar up for minutes; the
// meetings must reach the sidebar's list while the window is still new, and the program end with
// status 0 on SIGTERM.
#include "calendar/home/Tour.h"
#include "support/AppLaunch.h"
#include "support/FakeServer.h"
#include "support/StallLog.h"
#include "support/XDesktop.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <signal.h>

using namespace tessel;
using tessel::test::StallLog::waitLine;
using tessel::test::XDesktop::xdotool;

namespace {
constexpr int neverStepMs = 60000;
// A read of the ordinary files takes well under a second; the odd ones held it up for minutes.
constexpr int neverListMs = 30000;
constexpr int neverQuitMs = 15000;

QByteArray neverUtc(const QDateTime &t)
{
    return t.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")).toLatin1();
}

void neverWrite(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(text);
}

QByteArray neverEvent(const QByteArray &uid, const QByteArray &lines)
{
    return "BEGIN:VEVENT\r\nUID:" + uid + "\r\nDTSTAMP:20260101T000000Z\r\n" + lines + "END:VEVENT\r\n";
}

QByteArray neverCalendar(const QByteArray &events)
{
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//never//EN\r\n" + events + "END:VCALENDAR\r\n";
}

QString neverFolder(const QString &data, const QString &name)
{
    const QString folder = data + QStringLiteral("/tessel-calendar/calendars/me@example.com/") + name;
    QDir().mkpath(folder);
    neverWrite(folder + QStringLiteral("/displayname"), name.toUtf8());
    return folder;
}
} // namespace

class gui_NeverMatchingRules : public QObject
{
    Q_OBJECT
private slots:
    void meetingsShowBesideRulesThatNeverMatch();
    void cleanupTestCase();

private:
    void press(const QString &key);

    test::FakeServer m_web;
    QTemporaryDir m_dir;
    QString m_log;
    QProcess m_app;
};

void gui_NeverMatchingRules::press(const QString &key)
{
    xdotool({QStringLiteral("key"), key});
}

void gui_NeverMatchingRules::meetingsShowBesideRulesThatNeverMatch()
{
    QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "runs inside tests/support/x-session");
    const QString home = m_dir.path();
    const QString data = home + QStringLiteral("/data");
    // A meeting each hour of the working day, every day of the coming week.
    const QString work = neverFolder(data, QStringLiteral("work"));
    const QDate today = QDate::currentDate();
    for (int i = 0; i < 70; ++i) {
        const QDateTime start(today.addDays(1 + i / 10), QTime(8 + i % 10, 0), QTimeZone::utc());
        neverWrite(work + QStringLiteral("/meeting-%1.ics").arg(i),
                   neverCalendar(neverEvent(
                       "meeting-" + QByteArray::number(i),
                       "DTSTART:" + neverUtc(start) + "\r\nDTEND:" + neverUtc(start.addSecs(1800)) +
                           "\r\nSUMMARY:Ordinary meeting " + QByteArray::number(i) + "\r\n")));
    }
    const QString odd = neverFolder(data, QStringLiteral("odd"));
    const QByteArray since = neverUtc(QDateTime(today.addDays(-3), QTime(0, 0), QTimeZone::utc()));
    int n = 0;
    for (const char *rule : {"FREQ=SECONDLY;BYMONTH=2;BYMONTHDAY=30", "FREQ=SECONDLY;BYMONTH=2;BYMONTHDAY=31",
                             "FREQ=SECONDLY;BYMONTH=4;BYMONTHDAY=31", "FREQ=SECONDLY;BYMONTH=6;BYMONTHDAY=31",
                             "FREQ=SECONDLY;BYMONTH=9;BYMONTHDAY=31",
                             "FREQ=SECONDLY;BYMONTH=11;BYMONTHDAY=31", "FREQ=SECONDLY;BYYEARDAY=366,-366",
                             "FREQ=MINUTELY;BYMONTH=2;BYMONTHDAY=30", "FREQ=HOURLY;BYMONTH=2;BYMONTHDAY=30",
                             "FREQ=DAILY;BYMONTH=2;BYMONTHDAY=30", "FREQ=MONTHLY;BYMONTH=2;BYMONTHDAY=30"}) {
        ++n;
        neverWrite(odd + QStringLiteral("/never-%1.ics").arg(n),
                   neverCalendar(neverEvent("never-" + QByteArray::number(n),
                                            "DTSTART:" + since + "\r\nDURATION:PT1S\r\nSUMMARY:Never " +
                                                QByteArray::number(n) + "\r\nRRULE:" + rule + "\r\n")));
    }
    QByteArray overrides = neverEvent(
        "piled", "DTSTART:" + since + "\r\nDURATION:PT1H\r\nRRULE:FREQ=DAILY\r\nSUMMARY:Piled\r\n");
    const QByteArray rid = neverUtc(QDateTime(today.addDays(2), QTime(0, 0), QTimeZone::utc()));
    for (int i = 0; i < 10000; ++i)
        overrides += neverEvent("piled", "RECURRENCE-ID:" + rid + "\r\nDTSTART:" + rid +
                                             "\r\nDURATION:PT2H\r\nSUMMARY:Piled moved\r\n");
    neverWrite(odd + QStringLiteral("/piled.ics"), neverCalendar(overrides));
    QByteArray excluded = "DTSTART:" + since + "\r\nDURATION:PT5M\r\nRRULE:FREQ=HOURLY\r\nSUMMARY:Sparse\r\n";
    const QDateTime first(today.addDays(-3), QTime(0, 0), QTimeZone::utc());
    for (int i = 0; i < 100000; ++i)
        excluded += "EXDATE:" + neverUtc(first.addSecs(3600LL * (2 * i + 1))) + "\r\n";
    neverWrite(odd + QStringLiteral("/sparse.ics"), neverCalendar(neverEvent("sparse", excluded)));

    const QString config = home + QStringLiteral("/config");
    neverWrite(config + QStringLiteral("/tessel-calendar/defaults.json"),
               QByteArray("{\"") + calendar::Tour::doneKey + "\": true}");
    m_log = home + QStringLiteral("/stalls.log");
    QProcessEnvironment env = test::AppLaunch::environment(m_log, m_web.baseUrl());
    test::AppLaunch::moveHome(env, home, config, data);
    m_app.setProcessEnvironment(env);
    m_app.setProcessChannelMode(QProcess::ForwardedChannels);
    m_app.start(QStringLiteral(TESSEL_APP_BINARY), {});
    QVERIFY(m_app.waitForStarted());
    const qint64 pid = m_app.processId();

    const test::AppLaunch::Shown shown = test::AppLaunch::activateCalendarWindow(m_log, pid, neverStepMs);
    const double mapped = shown.mappedMs;
    QVERIFY2(mapped > 0, "the calendar window never showed");
    QVERIFY2(!shown.window.isEmpty(), "the calendar window has no name on screen");

    // Tab goes round the window until the keyboard comes to a meeting in the sidebar's list: one
    // is there once the calendar is read.
    const QRegularExpression any(QStringLiteral("."));
    const QRegularExpression meeting(QStringLiteral("focus \\S*SidebarRow .*\"Ordinary meeting "));
    bool found = false;
    while (!found && test::StallLog::nowMs() - mapped < neverListMs) {
        const double before = test::StallLog::nowMs();
        press(QStringLiteral("Tab"));
        const test::StallLine line = waitLine(m_log, QStringLiteral("focus"), any, before, neverStepMs);
        QVERIFY2(!line.text.isEmpty(), "Tab moved the keyboard nowhere");
        found = meeting.match(line.text).hasMatch();
    }
    QVERIFY2(found, "no ordinary meeting reached the sidebar's list while the window was new");

    QVERIFY2(m_app.state() == QProcess::Running, "the program ended");
    ::kill(pid_t(pid), SIGTERM);
    QVERIFY2(m_app.waitForFinished(neverQuitMs), "SIGTERM did not end the program");
    QCOMPARE(m_app.exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_app.exitCode(), 0);
}

void gui_NeverMatchingRules::cleanupTestCase()
{
    if (m_app.state() != QProcess::NotRunning) {
        m_app.kill();
        m_app.waitForFinished(5000);
    }
}

QTEST_MAIN(gui_NeverMatchingRules)
#include "gui_NeverMatchingRules.moc"
