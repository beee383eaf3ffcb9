// The real program over a home of ordinary events beside one kind of odd calendar file that a
// subscription, a sync tool or an invitation can leave: a rule that repeats every second (with no end,
// or a billion times), every minute, or every second of the week by its BY parts; hundreds or
// thousands of copies of one meeting at one hour; two thousand all-day events on one day; and all of
// them together beside 10,000 events, each view paged 12 pages out and back. It walks it as a person
// would, by keys: every view of the calendar window paged ahead and back, today, a search, the tray
// panel. The program must stay up, keep its resident memory within 100 MB of the same walk over the
// home without the odd files (measured first, in the same run), and end with status 0 on SIGTERM. How
// long a page turn takes beside every odd file is a figure: bench_week_pages prints it.
#include "BenchVdir.h"
#include "calendar/home/Tour.h"
#include "support/FakeServer.h"
#include "support/ShotFolder.h"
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
constexpr qint64 oddMemoryMarginKiB = 100 * 1024;
constexpr int oddStepMs = 60000;
constexpr int oddQuitMs = 15000;
// How far a home of 10,000 events pages every view, ahead and back.
constexpr int busyPages = 12;

QString oddUtc(const QDateTime &t)
{
    return t.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
}

void oddWrite(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(text);
}

QByteArray oddEvent(const QString &uid, const QStringList &lines)
{
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//odd//EN\r\nBEGIN:VEVENT\r\nUID:" + uid.toUtf8() +
           "\r\nDTSTAMP:20260101T000000Z\r\n" + lines.join(QStringLiteral("\r\n")).toUtf8() +
           "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
}

// A calendar folder of the account "me@example.com" under the data home `data`.
QString oddCalendar(const QString &data, const QString &name)
{
    const QString folder = data + QStringLiteral("/tessel-calendar/calendars/me@example.com/") + name;
    QDir().mkpath(folder);
    oddWrite(folder + QStringLiteral("/displayname"), name.toUtf8());
    return folder;
}

QString oddNumbers(int count)
{
    QStringList out;
    for (int i = 0; i < count; ++i)
        out.append(QString::number(i));
    return out.join(QLatin1Char(','));
}

// 60 ordinary hour-long meetings over the month around today.
void oddOrdinaryHome(const QString &data)
{
    const QString work = oddCalendar(data, QStringLiteral("work"));
    const QDate today = QDate::currentDate();
    for (int i = 0; i < 60; ++i) {
        const QDateTime start(today.addDays(i % 30 - 7), QTime(8 + i % 9, 0), QTimeZone::utc());
        oddWrite(work + QStringLiteral("/ordinary-%1.ics").arg(i),
                 oddEvent(QStringLiteral("ordinary-%1@odd").arg(i),
                          {QStringLiteral("DTSTART:") + oddUtc(start),
                           QStringLiteral("DTEND:") + oddUtc(start.addSecs(3600)),
                           QStringLiteral("SUMMARY:Ordinary %1").arg(i),
                           QStringLiteral("LOCATION:Room %1").arg(i % 7)}));
    }
}

// The store benches' 10,000 events around today, beside the calendars of `data`.
void oddBusyHome(const QString &data)
{
    benchvdir::Tree tree;
    tree.root = data + QStringLiteral("/tessel-calendar/calendars");
    tree.base = QDateTime(QDate::currentDate().addDays(-QDate::currentDate().dayOfWeek() + 1), QTime(9, 0),
                          QTimeZone("Europe/Berlin"));
    tree.write();
}

// One series file `name` in the calendar "odd".
void oddSeries(const QString &data, const QString &name, const QStringList &lines)
{
    oddWrite(
        oddCalendar(data, QStringLiteral("odd")) + QLatin1Char('/') + name + QStringLiteral(".ics"),
        oddEvent(name + QStringLiteral("@odd"), QStringList{QStringLiteral("SUMMARY:Odd rule")} + lines));
}

QDateTime oddStart(int daysFromToday)
{
    return QDateTime(QDate::currentDate().addDays(daysFromToday), QTime(9, 0), QTimeZone::utc());
}

enum class OddSet { secondly, secondlyCounted, weeklyEverySecond, minutely, copies, allDay, all };

// The odd calendar files of `set` (`count` of them where a set has many) under the data home `data`;
// `all` writes every set together, with both numbers of copies.
void oddFiles(const QString &data, OddSet set, int count)
{
    const QString since = oddUtc(oddStart(-3));
    const QString oneSecond = QStringLiteral("DURATION:PT1S");
    switch (set) {
    case OddSet::secondly:
        oddSeries(data, QStringLiteral("secondly"),
                  {QStringLiteral("DTSTART:") + since, oneSecond, QStringLiteral("RRULE:FREQ=SECONDLY")});
        break;
    case OddSet::secondlyCounted:
        oddSeries(data, QStringLiteral("secondly-counted"),
                  {QStringLiteral("DTSTART:") + oddUtc(oddStart(-400)), oneSecond,
                   QStringLiteral("RRULE:FREQ=SECONDLY;COUNT=1000000000")});
        break;
    case OddSet::weeklyEverySecond:
        oddSeries(data, QStringLiteral("weekly-every-second"),
                  {QStringLiteral("DTSTART:") + since, oneSecond,
                   QStringLiteral("RRULE:FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR,SA,SU;BYHOUR=%1;BYMINUTE=%2;"
                                  "BYSECOND=%3")
                       .arg(oddNumbers(24), oddNumbers(60), oddNumbers(60))});
        break;
    case OddSet::minutely:
        oddSeries(data, QStringLiteral("minutely"),
                  {QStringLiteral("DTSTART:") + since, QStringLiteral("DURATION:PT1M"),
                   QStringLiteral("RRULE:FREQ=MINUTELY")});
        break;
    case OddSet::copies: {
        // What a sync loop leaves of one invitation: the same meeting again and again, each copy
        // its own file and its own UID, numbered as some tools number their copies.
        const QString folder = oddCalendar(data, QStringLiteral("copies-%1").arg(count));
        const QDateTime at(QDate::currentDate().addDays(1), QTime(10, 0), QTimeZone::utc());
        for (int i = 0; i < count; ++i)
            oddWrite(folder + QStringLiteral("/copy-%1.ics").arg(i),
                     oddEvent(QStringLiteral("copy-%1-%2@odd").arg(count).arg(i),
                              {QStringLiteral("DTSTART:") + oddUtc(at),
                               QStringLiteral("DTEND:") + oddUtc(at.addSecs(3600)),
                               QStringLiteral("SUMMARY:Design review %1").arg(i),
                               QStringLiteral("LOCATION:https://meet.example.com/abc-defg-hij"),
                               QStringLiteral("ORGANIZER:mailto:lead@example.com"),
                               QStringLiteral("ATTENDEE;PARTSTAT=NEEDS-ACTION:mailto:me@example.com")}));
        break;
    }
    case OddSet::allDay: {
        const QString folder = oddCalendar(data, QStringLiteral("all-day"));
        const QDate day = QDate::currentDate().addDays(2);
        for (int i = 0; i < count; ++i)
            oddWrite(
                folder + QStringLiteral("/day-%1.ics").arg(i),
                oddEvent(QStringLiteral("day-%1@odd").arg(i),
                         {QStringLiteral("DTSTART;VALUE=DATE:") + day.toString(QStringLiteral("yyyyMMdd")),
                          QStringLiteral("DTEND;VALUE=DATE:") +
                              day.addDays(1).toString(QStringLiteral("yyyyMMdd")),
                          QStringLiteral("SUMMARY:Holiday %1 in place %2").arg(i).arg(i * 7919 % 1000)}));
        break;
    }
    case OddSet::all:
        for (const OddSet each : {OddSet::secondly, OddSet::secondlyCounted, OddSet::weeklyEverySecond,
                                  OddSet::minutely, OddSet::allDay})
            oddFiles(data, each, 2000);
        oddFiles(data, OddSet::copies, 300);
        oddFiles(data, OddSet::copies, 2000);
        break;
    }
}
} // namespace

class gui_OddCalendarFiles : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void staysUsable_data();
    void staysUsable();
    void cleanupTestCase();

private:
    struct Walked
    {
        qint64 peakKiB = 0;
    };
    // Launches the program over the home `home`, walks it and ends it with SIGTERM. Each view is paged
    // `far` pages ahead and back when given, else as far as a person would browse it.
    Walked walk(const QString &home, const QString &log, const QString &shot, int far = 0);
    void press(const QString &log, const QStringList &keys);
    void shoot(const QString &name);

    test::FakeServer m_web;
    test::ShotFolder m_shots{QStringLiteral("gui_OddCalendarFiles")};
    QTemporaryDir m_dir;
    qint64 m_ordinaryPeakKiB = 0;
    QProcess m_app;
};

void gui_OddCalendarFiles::initTestCase()
{
    QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "runs inside tests/support/x-session");
    // The walk over the ordinary home alone: the memory every odd home is held against.
    const QString home = m_dir.filePath(QStringLiteral("ordinary"));
    oddOrdinaryHome(home + QStringLiteral("/data"));
    const Walked ordinary =
        walk(home, m_dir.filePath(QStringLiteral("ordinary.log")), QStringLiteral("ordinary"));
    if (QTest::currentTestFailed()) return;
    m_ordinaryPeakKiB = ordinary.peakKiB;
    QVERIFY(m_ordinaryPeakKiB > 0);
    qInfo("the ordinary home peaked at %lld MB", m_ordinaryPeakKiB / 1024);
}

void gui_OddCalendarFiles::staysUsable_data()
{
    QTest::addColumn<OddSet>("set");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("busy");
    QTest::addRow("every second, no end") << OddSet::secondly << 1 << false;
    QTest::addRow("every second, a billion times from a year ago") << OddSet::secondlyCounted << 1 << false;
    QTest::addRow("every second of the week by hours, minutes and seconds")
        << OddSet::weeklyEverySecond << 1 << false;
    QTest::addRow("every minute, no end") << OddSet::minutely << 1 << false;
    QTest::addRow("300 copies of one meeting at one hour") << OddSet::copies << 300 << false;
    QTest::addRow("2,000 copies of one meeting at one hour") << OddSet::copies << 2000 << false;
    QTest::addRow("2,000 all-day events on one day") << OddSet::allDay << 2000 << false;
    QTest::addRow("all of them beside 10,000 events") << OddSet::all << 0 << true;
}

void gui_OddCalendarFiles::staysUsable()
{
    QFETCH(OddSet, set);
    QFETCH(int, count);
    QFETCH(bool, busy);
    const QString name = QString::fromUtf8(QTest::currentDataTag());
    const QString home = m_dir.filePath(QStringLiteral("home-%1").arg(int(set) * 10000 + count));
    const QString data = home + QStringLiteral("/data");
    qint64 ordinaryPeakKiB = m_ordinaryPeakKiB;
    if (busy) {
        // The busy home alone first: the memory this row is held against.
        const QString alone = m_dir.filePath(QStringLiteral("busy"));
        oddBusyHome(alone + QStringLiteral("/data"));
        const Walked walkedAlone =
            walk(alone, m_dir.filePath(QStringLiteral("busy.log")), QStringLiteral("busy"), busyPages);
        if (QTest::currentTestFailed()) return;
        ordinaryPeakKiB = walkedAlone.peakKiB;
        QVERIFY(ordinaryPeakKiB > 0);
        oddBusyHome(data);
    } else {
        oddOrdinaryHome(data);
    }
    oddFiles(data, set, count);

    const int far = busy ? busyPages : 0;
    const Walked walked = walk(home, m_dir.filePath(name + QStringLiteral(".log")), name, far);
    if (QTest::currentTestFailed()) return;
    qInfo("%s peaked at %lld MB beside %lld MB", qPrintable(name), walked.peakKiB / 1024,
          ordinaryPeakKiB / 1024);
    QVERIFY2(walked.peakKiB <= ordinaryPeakKiB + oddMemoryMarginKiB,
             qPrintable(QStringLiteral("resident memory peaked at %1 MB, the home without odd files at %2 MB")
                            .arg(walked.peakKiB / 1024)
                            .arg(ordinaryPeakKiB / 1024)));
}

void gui_OddCalendarFiles::shoot(const QString &name)
{
    if (qEnvironmentVariableIsEmpty("TESSEL_SHOT_DIR")) return;
    QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"),
                                                 m_shots.file(name + QStringLiteral(".png"))});
}

void gui_OddCalendarFiles::press(const QString &log, const QStringList &keys)
{
    for (const QString &key : keys) {
        xdotool({QStringLiteral("key"), key});
        // The next key once the program has taken this one: the log stays still a moment.
        qint64 size = -1;
        double stillSince = test::StallLog::nowMs();
        (void)QTest::qWaitFor(
            [&] {
                const qint64 now = QFileInfo(log).size();
                if (now != size) {
                    size = now;
                    stillSince = test::StallLog::nowMs();
                }
                return test::StallLog::nowMs() - stillSince > 250;
            },
            oddStepMs);
    }
}

gui_OddCalendarFiles::Walked gui_OddCalendarFiles::walk(const QString &home, const QString &log,
                                                        const QString &shot, int far)
{
    Walked walked;
    const QString config = home + QStringLiteral("/config");
    // A person who has seen the walkthrough.
    oddWrite(config + QStringLiteral("/tessel-calendar/defaults.json"),
             QByteArray("{\"") + calendar::Tour::doneKey + "\": true}");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_STATE_HOME"), home + QStringLiteral("/state"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
    env.insert(QStringLiteral("TESSEL_STALL_LOG"), log);
    env.insert(QStringLiteral("TESSEL_STALL_MS"), QStringLiteral("100"));
    env.insert(QStringLiteral("RK_UPDATE_OFF"), QStringLiteral("1"));
    for (const char *service : {"TESSEL_WEB_URL", "TESSEL_HUB_URL", "TESSEL_FEEDBACK_URL", "TESSEL_AI_URL",
                                "TESSEL_UPDATE_FEED_URL", "TESSEL_WEATHER_URL", "TESSEL_PLACES_URL"})
        env.insert(QString::fromLatin1(service), m_web.baseUrl());
    m_app.setProcessEnvironment(env);
    m_app.setProcessChannelMode(QProcess::ForwardedChannels);
    m_app.start(QStringLiteral(TESSEL_APP_BINARY), {});
    [&] { QVERIFY(m_app.waitForStarted()); }();
    if (QTest::currentTestFailed()) return walked;
    const qint64 pid = m_app.processId();

    const QRegularExpression mainWindow(QStringLiteral(" shown \\S*MainWindow \"TesselCalendarMainWindow\""));
    const double mapped = waitLine(log, QStringLiteral("shown"), mainWindow, 0, oddStepMs).atMs;
    [&] {
        QVERIFY2(mapped > 0, "the calendar window never showed");
        const QString window =
            xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                     QString::number(pid), QStringLiteral("--name"), QStringLiteral("^Tessel Calendar$")})
                .section(QLatin1Char('\n'), 0, 0);
        QVERIFY2(!window.isEmpty(), "the calendar window has no name on screen");
        xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), window});
        QVERIFY2(!waitLine(log, QStringLiteral("focus"),
                           QRegularExpression(QStringLiteral("focus tessel::calendar::")), mapped, oddStepMs)
                      .text.isEmpty(),
                 "the calendar window never took the keyboard");
    }();
    if (QTest::currentTestFailed()) return walked;

    // Every view, paged far ahead and back; today; a search.
    const auto pages = [far](const QString &key, int count) {
        return QStringList(far > 0 ? far : count, key);
    };
    press(log, QStringList{QStringLiteral("ctrl+1")} + pages(QStringLiteral("Right"), 8) +
                   pages(QStringLiteral("Left"), 8));
    shoot(shot + QStringLiteral("-day"));
    press(log, QStringList{QStringLiteral("ctrl+2")} + pages(QStringLiteral("Right"), 8) +
                   pages(QStringLiteral("Left"), 8));
    press(log, QStringList{QStringLiteral("ctrl+3")} + pages(QStringLiteral("Right"), 6) +
                   pages(QStringLiteral("Left"), 6));
    shoot(shot + QStringLiteral("-month"));
    press(log, QStringList{QStringLiteral("ctrl+4")} + pages(QStringLiteral("Right"), 4) +
                   pages(QStringLiteral("Left"), 4));
    press(log, QStringList{QStringLiteral("ctrl+5")} + pages(QStringLiteral("Right"), 2) +
                   pages(QStringLiteral("Left"), 2));
    shoot(shot + QStringLiteral("-year"));
    press(log, {QStringLiteral("ctrl+2"), QStringLiteral("ctrl+t")});
    shoot(shot + QStringLiteral("-week"));
    press(log, {QStringLiteral("ctrl+f")});
    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("80"), QStringLiteral("odd")});
    press(log, {QStringLiteral("Return")});
    shoot(shot + QStringLiteral("-search"));
    press(log, {QStringLiteral("Escape"), QStringLiteral("Escape")});

    // The tray panel, opened with a click on the docked icon and closed with Escape.
    [&] {
        QRect icon;
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         for (const qulonglong w : test::XDesktop::visibleWindows(pid)) {
                             const QRect g = test::XDesktop::geometry(w);
                             if (g.width() > 0 && g.width() <= 96 && g.height() <= 96) icon = g;
                         }
                         return !icon.isEmpty();
                     },
                     oddStepMs),
                 "no tray icon docked");
        const double before = test::StallLog::nowMs();
        xdotool({QStringLiteral("mousemove"), QString::number(icon.center().x()),
                 QString::number(icon.center().y()), QStringLiteral("click"), QStringLiteral("1")});
        QVERIFY2(!waitLine(log, QStringLiteral("shown"), QRegularExpression(QStringLiteral("PanelWindow")),
                           before, oddStepMs)
                      .text.isEmpty(),
                 "the tray panel never showed");
        shoot(shot + QStringLiteral("-panel"));
        press(log, {QStringLiteral("Escape")});
    }();
    if (QTest::currentTestFailed()) return walked;

    // Still up; its peak so far; then SIGTERM ends it well.
    [&] {
        QVERIFY2(m_app.state() == QProcess::Running, "the program ended during the walk");
        QFile status(QStringLiteral("/proc/%1/status").arg(pid));
        QVERIFY(status.open(QIODevice::ReadOnly));
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("VmHWM:"))
                walked.peakKiB = line.mid(6).trimmed().split(' ').value(0).toLongLong();
        QVERIFY(walked.peakKiB > 0);
        ::kill(pid_t(pid), SIGTERM);
        QVERIFY2(m_app.waitForFinished(oddQuitMs), "SIGTERM did not end the program");
        QCOMPARE(m_app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(m_app.exitCode(), 0);
    }();
    return walked;
}

void gui_OddCalendarFiles::cleanupTestCase()
{
    if (m_app.state() != QProcess::NotRunning) {
        m_app.kill();
        m_app.waitForFinished(5000);
    }
}

QTEST_MAIN(gui_OddCalendarFiles)
#include "gui_OddCalendarFiles.moc"
