// The real program over 10,000 events, pinned to two cores, quit with SIGTERM at once after every view
// of its window was paged while a calendar read runs, eight busy loops on the same cores through the
// paging and the quit. The quit meets the read by construction: the program's hold switch
// (TESSEL_HOLD_READ) holds the first read at its first record until the quit has begun, or for good, as
// a read stuck on a hung file is, and aborts the process should its teardown begin under the held read.
// Every launch must end with status 0, the read let go on at the quit must have stopped at its next
// record, and no launch may leave a crash report or record for the next one to send.
#include "BenchVdir.h"
#include "calendar/home/Tour.h"
#include "kits/diagnostics/DiagCenter.h"
#include "platform/Defaults.h"
#include "platform/Paths.h"
#include "support/AppLaunch.h"
#include "support/FakeServer.h"
#include "support/StallLog.h"
#include "support/XDesktop.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <sched.h>
#include <signal.h>
#include <vector>

using namespace tessel;
using tessel::test::StallLog::waitLine;
using tessel::test::XDesktop::xdotool;

namespace {
// Bounds on what must come: a launch over 10,000 events beside eight busy loops, a quit.
constexpr int quitReadStepMs = 120000;
constexpr int quitReadBusyLoops = 8;

QString quitReadText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The first two processors this test may run on, as taskset names them.
QString quitReadCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    QStringList cores;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        for (int cpu = 0; cpu < CPU_SETSIZE && cores.size() < 2; ++cpu)
            if (CPU_ISSET(cpu, &set)) cores.append(QString::number(cpu));
    return cores.isEmpty() ? QStringLiteral("0") : cores.join(QLatin1Char(','));
}
} // namespace

class gui_QuitDuringRead : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void quitMeetsARunningRead_data();
    void quitMeetsARunningRead();
    void cleanup();

private:
    // No crash report of the last launch waits, and the settings hold no crash record to send.
    void expectNoCrashLeft(const QString &after);
    // Eight loops that keep the program's two cores busy; the launch itself runs beside none.
    void startBusyLoops();
    void stopBusyLoops();

    QTemporaryDir m_dir;
    test::FakeServer m_web;
    QString m_cores;
    std::vector<std::unique_ptr<QProcess>> m_busy;
    QProcess m_app;
};

void gui_QuitDuringRead::initTestCase()
{
    QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "runs inside tests/support/x-session");
    // 10,000 events around today, and a person who has seen the walkthrough.
    benchvdir::Tree tree;
    tree.base = QDateTime(QDate::currentDate().addDays(-QDate::currentDate().dayOfWeek() + 1), QTime(9, 0),
                          QTimeZone("Europe/Berlin"));
    tree.write();
    Defaults::standard().setValue(QLatin1String(calendar::Tour::doneKey), true);
    Defaults::standard().sync();

    m_cores = quitReadCores();
}

void gui_QuitDuringRead::startBusyLoops()
{
    for (int i = 0; i < quitReadBusyLoops; ++i) {
        auto loop = std::make_unique<QProcess>();
        loop->start(QStringLiteral("taskset"), {QStringLiteral("-c"), m_cores, QStringLiteral("sh"),
                                                QStringLiteral("-c"), QStringLiteral("while :; do :; done")});
        QVERIFY(loop->waitForStarted());
        m_busy.push_back(std::move(loop));
    }
}

void gui_QuitDuringRead::stopBusyLoops()
{
    for (const std::unique_ptr<QProcess> &loop : m_busy) {
        loop->kill();
        loop->waitForFinished(5000);
    }
    m_busy.clear();
}

void gui_QuitDuringRead::quitMeetsARunningRead_data()
{
    QTest::addColumn<QString>("until");
    QTest::addRow("a read running as the quit begins") << QStringLiteral("quit");
    QTest::addRow("a read that never ends") << QStringLiteral("end");
}

void gui_QuitDuringRead::expectNoCrashLeft(const QString &after)
{
    QVERIFY2(!QFile::exists(DiagCenter::crashReportPath()),
             qPrintable(after + QStringLiteral(" left a crash report:\n") +
                        quitReadText(DiagCenter::crashReportPath()).left(2000)));
    const QJsonObject settings =
        QJsonDocument::fromJson(quitReadText(Defaults::standard().filePath()).toUtf8()).object();
    // The crash record a launch makes of a report, and sends.
    QVERIFY2(!settings.value(QStringLiteral("diag_pending_crash")).toBool(),
             qPrintable(after + QStringLiteral(" left a crash record to send")));
}

// Each row's launch meets the read by construction; the next row's launch is this one's next launch.
void gui_QuitDuringRead::quitMeetsARunningRead()
{
    QFETCH(QString, until);
    const QString row = QString::fromUtf8(QTest::currentDataTag());
    expectNoCrashLeft(QStringLiteral("the launch before \"%1\"").arg(row));
    if (QTest::currentTestFailed()) return;
    const QString hold = m_dir.filePath(until + QStringLiteral(".hold"));
    const QString log = m_dir.filePath(until + QStringLiteral(".log"));

    QProcessEnvironment env = test::AppLaunch::environment(log, m_web.baseUrl());
    env.insert(QStringLiteral("TESSEL_HOLD_READ"), hold);
    env.insert(QStringLiteral("TESSEL_HOLD_READ_UNTIL"), until);
    m_app.setProcessEnvironment(env);
    m_app.setProcessChannelMode(QProcess::ForwardedChannels);
    // taskset becomes the program: the process is the program's.
    m_app.start(QStringLiteral("taskset"),
                {QStringLiteral("-c"), m_cores, QStringLiteral(TESSEL_APP_BINARY)});
    QVERIFY(m_app.waitForStarted());
    const qint64 pid = m_app.processId();

    // The window maps and takes the keyboard; a read is held at its first record.
    const test::AppLaunch::Shown shown = test::AppLaunch::activateCalendarWindow(log, pid, quitReadStepMs);
    const double mapped = shown.mappedMs;
    QVERIFY2(mapped > 0, "the calendar window never showed");
    QVERIFY2(!shown.window.isEmpty(), "the calendar window has no name on screen");
    QVERIFY2(!waitLine(log, QStringLiteral("focus"),
                       QRegularExpression(QStringLiteral("focus tessel::calendar::")), mapped, quitReadStepMs)
                  .text.isEmpty(),
             "the calendar window never took the keyboard");
    QVERIFY2(QTest::qWaitFor([&] { return quitReadText(hold).startsWith(QLatin1String("held\n")); },
                             quitReadStepMs),
             "no calendar read was held");

    // Every view paged ahead on two busy cores, and SIGTERM as the last key goes.
    startBusyLoops();
    if (QTest::currentTestFailed()) return;
    QStringList keys{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("40")};
    for (const QString &view : {QStringLiteral("ctrl+1"), QStringLiteral("ctrl+2"), QStringLiteral("ctrl+3"),
                                QStringLiteral("ctrl+4"), QStringLiteral("ctrl+5")})
        keys << view << QStringLiteral("Right") << QStringLiteral("Right") << QStringLiteral("Right");
    xdotool(keys);
    ::kill(pid_t(pid), SIGTERM);
    QVERIFY2(m_app.waitForFinished(quitReadStepMs), "SIGTERM did not end the program");

    const QString held = quitReadText(hold);
    QVERIFY2(!held.contains(QLatin1String("torn down under a read")),
             "the process's teardown began while the read still ran");
    QCOMPARE(m_app.exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_app.exitCode(), 0);
    // The read went on at the quit, and stopped at its next record.
    QCOMPARE(held, QStringLiteral("held\n"));
    expectNoCrashLeft(QStringLiteral("\"%1\"").arg(row));
}

void gui_QuitDuringRead::cleanup()
{
    if (m_app.state() != QProcess::NotRunning) {
        m_app.kill();
        m_app.waitForFinished(5000);
    }
    stopBusyLoops();
}

QTEST_MAIN(gui_QuitDuringRead)
#include "gui_QuitDuringRead.moc"
