#include "kits/diagnostics/Diag.h"
#include "kits/diagnostics/DiagCenter.h"
#include "kits/diagnostics/DiagLog.h"
#include "menubar/shell/DiagConfig.h"
#include "platform/Defaults.h"
#include "support/FakeServer.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

using namespace tessel;

namespace {
const QStringList recordKeys{QStringLiteral("diag_pending_crash"), QStringLiteral("diag_crash_text"),
                             QStringLiteral("diag_crash_log"), QStringLiteral("diag_crash_attempts")};

QStringList frameLinesOf(const QString &text)
{
    return text.section(QLatin1Char('\n'), 1).split(QLatin1Char('\n'));
}

bool logHas(const QString &line)
{
    return Diag::lines().contains(line);
}

double nowSeconds()
{
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

// The signal report a crash left, checked to be one of `signal` with its backtrace.
void signalReportLeft(int signal, QByteArray *written)
{
    QFile report(DiagCenter::crashReportPath());
    QVERIFY(report.open(QIODevice::ReadOnly));
    *written = report.readAll();
    const QByteArray firstLine = "Crash report: v1.0.0 (1) signal " + QByteArray::number(signal) + '\n';
    QVERIFY2(written->startsWith(firstLine), written->left(80).constData());
    QVERIFY(written->count('\n') > 3);
}

// The helper crashes as `mode` says and leaves a signal report of `signal`: `written`.
void crashLeavesAReport(const QString &mode, int signal, QByteArray *written)
{
    QProcess helper;
    helper.start(QStringLiteral(TESSEL_CRASH_HELPER), {mode});
    QVERIFY(helper.waitForFinished(tessel::test::mustComeMs));
    QCOMPARE(helper.exitStatus(), QProcess::CrashExit);
    signalReportLeft(signal, written);
}

// A segfault leaves a report `written`, and a crash was sent moments ago, so the launches that follow
// send nothing: the tests that start here are about what those launches keep.
void crashLeftAReportJustAfterASend(QByteArray *written)
{
    crashLeavesAReport(QStringLiteral("segv"), SIGSEGV, written);
    if (QTest::currentTestFailed()) return;
    Defaults::reopenAll();
    Defaults &defaults = Defaults::standard();
    defaults.setValue(QStringLiteral("diag_crash_last_upload"), nowSeconds());
    QVERIFY(defaults.sync());
}

// The settings file, read again, keeps the segfault's record, and its report is gone.
void recordKeptAndReportGone(const QByteArray &said)
{
    Defaults::reopenAll();
    Defaults &defaults = Defaults::standard();
    QCOMPARE(defaults.boolValue(QStringLiteral("diag_pending_crash")), std::optional<bool>(true));
    QVERIFY(defaults.stringOr(QStringLiteral("diag_crash_text"), QString())
                .startsWith(QStringLiteral("Crash report: v1.0.0 (1) signal 11\n")));
    QVERIFY2(!QFile::exists(DiagCenter::crashReportPath()), said.constData());
}

// Takes the settings folder's lock in this process, as another process would hold it from a helper's
// view; let go when the descriptor is closed. -1 when it could not be taken.
int holdSettingsFolder()
{
    const QString folder = QFileInfo(Defaults::standard().filePath()).absolutePath();
    const int held = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (held >= 0 && ::flock(held, LOCK_EX) != 0) {
        ::close(held);
        return -1;
    }
    return held;
}

// Reads a helper's output into `said` until it has said `what` (or any of `orElse`) or has ended; true
// when it said `what`.
bool helperSays(QProcess &helper, QByteArray &said, const QByteArray &what, const QByteArrayList &orElse = {})
{
    // Whether the wait ended by the helper's words or its end, the words decide.
    (void)QTest::qWaitFor(
        [&] {
            said += helper.readAllStandardOutput();
            return said.contains(what) || helper.state() == QProcess::NotRunning ||
                   std::any_of(orElse.cbegin(), orElse.cend(),
                               [&said](const QByteArray &other) { return said.contains(other); });
        },
        tessel::test::mustComeMs);
    said += helper.readAllStandardOutput();
    return said.contains(what);
}

// A bus at `path` that takes connections and says nothing: a D-Bus client stays in its handshake until
// the connection is closed. -1 when it cannot listen.
int mutedBusListen(const QString &path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    if (fd < 0 || size_t(name.size()) >= sizeof address.sun_path) return -1;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || ::listen(fd, 8) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}
} // namespace

class TestDiagCenter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { menubar::DiagConfig::install(); }

    void init()
    {
        m_home = std::make_unique<test::TempHome>();
        m_server = std::make_unique<test::FakeServer>();
        QVERIFY(m_server->listening());
        qputenv("TESSEL_FEEDBACK_URL", m_server->baseUrl().toUtf8());
        DiagCenter::shared()._resetForTests();
        DiagCenter::setCrashUploadDelay(3600);
        DiagLog::shared().clearForTests();
    }

    void cleanup()
    {
        qunsetenv("TESSEL_FEEDBACK_URL");
        m_server.reset();
        m_home.reset();
    }

    void uncaughtExceptionLeavesARecord_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("firstLine");
        QTest::addRow("runtime_error") << "throw"
                                       << "std::runtime_error: boom in the helper";
        QTest::addRow("no reason") << "throw-int"
                                   << "int: ";
    }
    void uncaughtExceptionLeavesARecord()
    {
        QFETCH(QString, mode);
        QFETCH(QString, firstLine);
        QProcess helper;
        helper.start(QStringLiteral(TESSEL_CRASH_HELPER), {mode});
        QVERIFY(helper.waitForFinished(tessel::test::mustComeMs));
        QCOMPARE(helper.exitStatus(), QProcess::CrashExit);

        Defaults::reopenAll();
        Defaults &defaults = Defaults::standard();
        QCOMPARE(defaults.boolValue(QStringLiteral("diag_pending_crash")), std::optional<bool>(true));
        QCOMPARE(defaults.intValue(QStringLiteral("diag_crash_attempts")), std::optional<qint64>(0));
        const QString text = defaults.stringOr(QStringLiteral("diag_crash_text"), QString());
        QCOMPARE(text.section(QLatin1Char('\n'), 0, 0), firstLine);
        // More than 100 frames deep; 60 are kept.
        QCOMPARE(frameLinesOf(text).size(), DiagCenter::crashFrameCap);
        const QStringList log =
            defaults.stringOr(QStringLiteral("diag_crash_log"), QString()).split(QLatin1Char('\n'));
        QCOMPARE(log.size(), DiagCenter::crashLogLines);
        QVERIFY(log.last().endsWith(QStringLiteral("  helper line 299")));
        QVERIFY(log.first().endsWith(QStringLiteral("  helper line 220")));
        // The terminate record is the whole story: the abort after it writes no signal report.
        QVERIFY(!QFile::exists(DiagCenter::crashReportPath()));
    }

    void uncaughtExceptionWithTheSettingsLockedElsewhere_data()
    {
        QTest::addColumn<bool>("released");
        QTest::addRow("let go while the handler waits") << true;
        QTest::addRow("held past the wait") << false;
    }
    // Another process holds the settings folder's lock as the main thread throws: the handler waits
    // for it as the exit flush does. Let go in time, the record is stored and the abort writes no
    // signal report; held past the wait, there is no record, so the signal report is written instead.
    void uncaughtExceptionWithTheSettingsLockedElsewhere()
    {
        QFETCH(bool, released);
        Defaults &defaults = Defaults::standard();
        defaults.setValue(QStringLiteral("kept"), 1);
        QVERIFY(defaults.sync());
        // The lock is this test process's; the helper is another process.
        int held = holdSettingsFolder();
        QVERIFY(held >= 0);
        const auto letGo = [&held] {
            if (held >= 0) ::close(held);
            held = -1;
        };

        QProcess helper;
        helper.start(QStringLiteral(TESSEL_CRASH_HELPER), {QStringLiteral("throw")});
        QByteArray said;
        // The helper says when its handler begins to wait for the folder.
        const bool waiting = helperSays(helper, said, "waiting");
        if (released) letGo();
        const bool ended = helper.waitForFinished(tessel::test::mustComeMs);
        letGo();
        QVERIFY(waiting);
        QVERIFY2(
            said.contains("settings: another process holds the folder of defaults.json; waiting up to 3 s"),
            said.constData());
        QVERIFY(ended);
        QCOMPARE(helper.exitStatus(), QProcess::CrashExit);

        Defaults::reopenAll();
        if (released) {
            QCOMPARE(defaults.boolValue(QStringLiteral("diag_pending_crash")), std::optional<bool>(true));
            QCOMPARE(defaults.intValue(QStringLiteral("diag_crash_attempts")), std::optional<qint64>(0));
            const QString text = defaults.stringOr(QStringLiteral("diag_crash_text"), QString());
            QCOMPARE(text.section(QLatin1Char('\n'), 0, 0),
                     QStringLiteral("std::runtime_error: boom in the helper"));
            QCOMPARE(frameLinesOf(text).size(), DiagCenter::crashFrameCap);
            const QStringList log =
                defaults.stringOr(QStringLiteral("diag_crash_log"), QString()).split(QLatin1Char('\n'));
            QCOMPARE(log.size(), DiagCenter::crashLogLines);
            QVERIFY(log.last().endsWith(QStringLiteral("  helper line 299")));
            QVERIFY(!QFile::exists(DiagCenter::crashReportPath()));
            return;
        }
        for (const QString &key : recordKeys)
            QVERIFY2(!defaults.contains(key), qPrintable(key));
        QCOMPARE(defaults.intValue(QStringLiteral("kept")), std::optional<qint64>(1));
        QByteArray written;
        signalReportLeft(SIGABRT, &written);
    }

    void fatalSignalLeavesAReportTheNextStartTurnsIntoARecord()
    {
        QByteArray written;
        crashLeavesAReport(QStringLiteral("segv"), SIGSEGV, &written);
        if (QTest::currentTestFailed()) return;

        m_server->on("POST", QStringLiteral("/diagnostics"), test::FakeReply::json("{}", 500));
        Defaults::reopenAll();
        DiagCenter::shared().start();
        QVERIFY(!QFile::exists(DiagCenter::crashReportPath()));
        Defaults &defaults = Defaults::standard();
        QVERIFY(defaults.stringOr(QStringLiteral("diag_crash_text"), QString())
                    .startsWith(QStringLiteral("Crash report: v1.0.0 (1) signal 11\n")));
        QCOMPARE(defaults.stringOr(QStringLiteral("diag_crash_log"), QString()),
                 QStringLiteral("(reported by the crash handler after relaunch)"));
        // The record goes out at once; a failed send keeps it for the next launch.
        QVERIFY(m_server->waitForRequests(1));
        const QJsonObject bundle = QJsonDocument::fromJson(m_server->requests().first().body).object();
        QVERIFY(bundle.value(QStringLiteral("prior_crash"))
                    .toString()
                    .startsWith(QStringLiteral("Crash report: ")));
        QCOMPARE(bundle.value(QStringLiteral("reason")).toString(), QStringLiteral("crash"));
        QTRY_VERIFY_WITH_TIMEOUT(logHas(QStringLiteral("crash upload failed; kept for the next launch")),
                                 10000);
        QCOMPARE(defaults.intValue(QStringLiteral("diag_crash_attempts")), std::optional<qint64>(1));
        QCOMPARE(defaults.boolValue(QStringLiteral("diag_pending_crash")), std::optional<bool>(true));
    }

    // After a crash, the next launch runs from start to end while another process holds the settings
    // folder: the record cannot reach the settings file, so the report stays on disk. The launch after
    // it, with the folder free, saves the record and only then removes the report: at its settings
    // save's rename the report is still there.
    void crashReportStaysUntilItsRecordIsSaved()
    {
        QByteArray written;
        crashLeftAReportJustAfterASend(&written);
        if (QTest::currentTestFailed()) return;
        Defaults &defaults = Defaults::standard();

        // The lock is this test process's; each launch is another process.
        const int held = holdSettingsFolder();
        QVERIFY(held >= 0);
        QProcess blocked;
        blocked.start(QStringLiteral(TESSEL_CRASH_HELPER), {QStringLiteral("launch")});
        const bool blockedEnded = blocked.waitForFinished(tessel::test::mustComeMs);
        ::close(held);
        QVERIFY(blockedEnded);
        QCOMPARE(blocked.exitStatus(), QProcess::NormalExit);
        QCOMPARE(blocked.exitCode(), 0);
        const QByteArray blockedSaid = blocked.readAllStandardOutput();
        QVERIFY2(blockedSaid.contains("defaults.json was not saved at quit"), blockedSaid.constData());
        QFile report(DiagCenter::crashReportPath());
        QVERIFY(report.open(QIODevice::ReadOnly));
        QCOMPARE(report.readAll(), written);
        report.close();
        Defaults::reopenAll();
        for (const QString &key : recordKeys)
            QVERIFY2(!defaults.contains(key), qPrintable(key));

        QProcess next;
        next.start(QStringLiteral(TESSEL_CRASH_HELPER), {QStringLiteral("launch-held")});
        QByteArray said;
        const bool atRename = helperSays(next, said, "at rename");
        const bool reportAtRename = QFile::exists(DiagCenter::crashReportPath());
        next.write("go\n");
        QVERIFY(next.waitForFinished(tessel::test::mustComeMs));
        QVERIFY2(atRename, said.constData());
        QVERIFY(reportAtRename);
        QCOMPARE(next.exitStatus(), QProcess::NormalExit);
        QCOMPARE(next.exitCode(), 0);
        recordKeptAndReportGone(said);
    }

    // The launch after a crash finds the settings folder held by another process until just before it
    // quits: its record reaches the settings file only through the flush as it ends, and the report
    // goes then all the same, so the launch after it does not report the crash again.
    void aRecordSavedAsTheLaunchEndsTakesItsReportAway()
    {
        QByteArray written;
        crashLeftAReportJustAfterASend(&written);
        if (QTest::currentTestFailed()) return;

        // The lock is this test process's; the launch is another process.
        const int held = holdSettingsFolder();
        QVERIFY(held >= 0);
        QProcess next;
        next.start(QStringLiteral(TESSEL_CRASH_HELPER), {QStringLiteral("launch-quit")});
        QByteArray said;
        const bool launched = helperSays(next, said, "launched");
        ::close(held);
        const bool reportBeforeTheQuit = QFile::exists(DiagCenter::crashReportPath());
        next.write("quit\n");
        const bool ended = next.waitForFinished(tessel::test::mustComeMs);
        said += next.readAllStandardOutput();
        QVERIFY2(launched, said.constData());
        QVERIFY(ended);
        QCOMPARE(next.exitStatus(), QProcess::NormalExit);
        QCOMPARE(next.exitCode(), 0);
        QVERIFY(reportBeforeTheQuit);
        recordKeptAndReportGone(said);
    }

    // A launch quits at once, while the device's worker is still being let into the system bus (which
    // has taken its connection and says nothing yet): the quit says it waits for that question, and the
    // application object goes only once the bus has turned the worker away; the program ends well.
    void aQuitWaitsForTheSystemBusQuestionOnItsWay()
    {
        QTemporaryDir buses;
        QVERIFY(buses.isValid());
        const QString system = buses.filePath(QStringLiteral("system"));
        const int listener = mutedBusListen(system);
        QVERIFY(listener >= 0);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), QStringLiteral("unix:path=") + system);
        QProcess helper;
        helper.setProcessEnvironment(environment);
        helper.start(QStringLiteral(TESSEL_CRASH_HELPER), {QStringLiteral("launch-quit")});
        // The worker has connected, and waits in its handshake.
        pollfd incoming{listener, POLLIN, 0};
        const bool connected = ::poll(&incoming, 1, tessel::test::mustComeMs) == 1;
        const int worker = connected ? ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC) : -1;
        helper.write("quit\n");
        QByteArray said;
        const bool waiting = helperSays(helper, said, "diag.device: the quit waits", {"application gone"});
        // The bus turns the worker away.
        if (worker >= 0) ::close(worker);
        ::close(listener);
        const bool ended = helper.waitForFinished(tessel::test::mustComeMs);
        said += helper.readAllStandardOutput();
        QVERIFY(connected);
        QVERIFY2(waiting, said.constData());
        QVERIFY(ended);
        QCOMPARE(helper.exitStatus(), QProcess::NormalExit);
        QCOMPARE(helper.exitCode(), 0);
        QVERIFY2(said.contains("diag.device: the quit waits up to 60 s for the system bus's power profile\n"
                               "application gone\n"),
                 said.constData());
    }

    // An uncaught std::bad_alloc with the memory still taken: the record cannot be made, so the
    // abort writes the signal report, which needs no memory, instead of nothing at all.
    void outOfMemoryStillLeavesTheSignalReport()
    {
        QByteArray written;
        crashLeavesAReport(QStringLiteral("out-of-memory"), SIGABRT, &written);
    }

    void signalReportIsCutAndAnExceptionRecordWins()
    {
        const QString report =
            QStringLiteral("Crash report: v1 (1) signal 6\n") + QString(13000, QLatin1Char('f'));
        const QString text = DiagCenter::signalReportText(report);
        QCOMPARE(text.size(), QStringLiteral("Crash report: v1 (1) signal 6\n").size() + 12000);

        DiagCenter::storeExceptionRecord(QStringLiteral("std::logic_error"), QStringLiteral("bad"), {}, {});
        QFile file(DiagCenter::crashReportPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("Crash report: v1 (1) signal 11\nframe\n");
        file.close();
        DiagCenter::shared().start();
        QVERIFY(!QFile::exists(DiagCenter::crashReportPath()));
        QCOMPARE(Defaults::standard().stringOr(QStringLiteral("diag_crash_text"), QString()),
                 QStringLiteral("std::logic_error: bad\n"));
    }

    void crashRecordReachesTheSettingsRedactedAndPrivate()
    {
        const QString home = QDir::homePath();
        const QString report =
            QStringLiteral("Crash report: v1 (1) signal 11\n") + home +
            QStringLiteral("/src/tessel/a.cpp:12 tesselcalendar://auth?state=S&code=c0de\n");
        QFile file(DiagCenter::crashReportPath());
        QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(report.toUtf8());
        file.close();
        DiagCenter::shared().start();
        const QString stored = Defaults::standard().stringOr(QStringLiteral("diag_crash_text"), QString());
        QVERIFY2(stored.contains(QLatin1String("~/src/tessel/a.cpp:12")), qPrintable(stored));
        QVERIFY2(!stored.contains(home), qPrintable(stored));
        QVERIFY2(stored.contains(QLatin1String("code=[redacted]")), qPrintable(stored));
        QVERIFY(Defaults::standard().sync());
        QCOMPARE(QFileInfo(Defaults::standard().filePath()).permissions() &
                     (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup |
                      QFileDevice::WriteOther),
                 QFileDevice::Permissions());
        // The record went out at once; its send ends here (this server knows no such request), not in the
        // next test, whose server it would otherwise reach once the device's facts are gathered.
        QTRY_VERIFY_WITH_TIMEOUT(logHas(QStringLiteral("crash upload failed; kept for the next launch")),
                                 20000);
    }

    void successfulUploadClearsTheRecord()
    {
        QStringList frames;
        for (int i = 0; i < 100; ++i)
            frames.append(QStringLiteral("frame %1").arg(i));
        QStringList log;
        for (int i = 0; i < 10; ++i)
            log.append(QStringLiteral("log %1").arg(i));
        DiagCenter::storeExceptionRecord(QStringLiteral("std::bad_alloc"), QStringLiteral("std::bad_alloc"),
                                         frames, log);
        QCOMPARE(
            frameLinesOf(Defaults::standard().stringOr(QStringLiteral("diag_crash_text"), QString())).size(),
            60);
        QCOMPARE(Defaults::standard()
                     .stringOr(QStringLiteral("diag_crash_log"), QString())
                     .split(QLatin1Char('\n'))
                     .size(),
                 10);

        m_server->on("POST", QStringLiteral("/diagnostics"),
                     test::FakeReply::json(R"({"code":"K7Q2M9XP"})", 201));
        DiagCenter::setCrashUploadDelay(0.05);
        DiagCenter::shared().start();
        QTRY_VERIFY_WITH_TIMEOUT(logHas(QStringLiteral("crash upload OK code=K7Q2M9XP")), 10000);
        QVERIFY(logHas(QStringLiteral("prior crash detected, uploading (attempt 1)")));
        for (const QString &key : recordKeys)
            QVERIFY2(!Defaults::standard().contains(key), qPrintable(key));
        QVERIFY(Defaults::standard().doubleOr(QStringLiteral("diag_crash_last_upload"), 0) > 0);
        QCOMPARE(DiagCenter::shared().lastAutoCode(), std::optional<QString>(QStringLiteral("K7Q2M9XP")));
        QVERIFY(DiagCenter::shared().lastCrash()->contains(
            QStringLiteral("frame 59\n--- log at crash ---\nlog 0")));
        QCOMPARE(m_server->requestsTo(QStringLiteral("/diagnostics")).size(), 1);
    }

    void spacingAndAttemptLimit()
    {
        Defaults &defaults = Defaults::standard();
        DiagCenter::storeExceptionRecord(QStringLiteral("E"), QString(), {}, {});
        const QDateTime now = QDateTime::currentDateTimeUtc();

        defaults.setValue(QStringLiteral("diag_crash_last_upload"), nowSeconds() - 30);
        DiagCenter::shared().uploadPriorCrashIfNeeded(now);
        QCOMPARE(defaults.intValue(QStringLiteral("diag_crash_attempts")), std::optional<qint64>(0));

        defaults.setValue(QStringLiteral("diag_crash_attempts"), 3);
        defaults.setValue(QStringLiteral("diag_crash_last_upload"), nowSeconds() - 61);
        DiagCenter::shared().uploadPriorCrashIfNeeded(now);
        QVERIFY(!defaults.contains(QStringLiteral("diag_pending_crash")));
        QVERIFY(defaults.contains(QStringLiteral("diag_crash_last_upload")));
        QTest::qWait(200);
        QCOMPARE(m_server->requests().size(), 0);
    }

    void twoCallersCountOneAttempt()
    {
        m_server->on("POST", QStringLiteral("/diagnostics"), test::FakeReply::json("{}", 503));
        DiagCenter::storeExceptionRecord(QStringLiteral("E"), QString(), {}, {});
        const QDateTime now = QDateTime::currentDateTimeUtc();
        std::thread other([now] { DiagCenter::shared().uploadPriorCrashIfNeeded(now); });
        DiagCenter::shared().uploadPriorCrashIfNeeded(now);
        other.join();
        QCOMPARE(Defaults::standard().intValue(QStringLiteral("diag_crash_attempts")),
                 std::optional<qint64>(1));
        QVERIFY(m_server->waitForRequests(1));
        QTest::qWait(200);
        QCOMPARE(m_server->requests().size(), 1);
    }

    void startTwiceLogsOneLaunchLine()
    {
        DiagCenter::shared().start();
        DiagCenter::shared().start();
        int launches = 0;
        for (const QString &line : Diag::lines())
            if (line.startsWith(QStringLiteral("launch v1.0.0 (1) [tessel-calendar-mac]"))) ++launches;
        QCOMPARE(launches, 1);
    }

    void recordErrorKeepsAndLogsIt()
    {
        DiagCenter::shared().recordError(QStringLiteral("feed refused"));
        QCOMPARE(DiagCenter::shared().lastError(), std::optional<QString>(QStringLiteral("feed refused")));
        QVERIFY(logHas(QStringLiteral("error: feed refused")));
    }

private:
    std::unique_ptr<test::TempHome> m_home;
    std::unique_ptr<test::FakeServer> m_server;
};

QTEST_MAIN(TestDiagCenter)
#include "tst_DiagCenter.moc"
