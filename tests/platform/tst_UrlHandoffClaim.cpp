#include "platform/InstanceLock.h"
#include "platform/UrlHandoff.h"
#include "support/OpenWatch.h"
#include "support/UnopenableEntry.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <array>
#include <fcntl.h>
#include <memory>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace tessel;

namespace {
// How long a launch may take to say its next line on a busy machine.
constexpr int claimLineMs = tessel::test::mustComeMs;

// The next line `launch` says, once it is whole; empty when none comes (it ended, or took too long).
QString claimLine(QProcess &launch)
{
    const QDeadlineTimer deadline(claimLineMs);
    while (!launch.canReadLine() && !deadline.hasExpired()) {
        if (!launch.waitForReadyRead(int(std::max<qint64>(deadline.remainingTime(), 1)))) break;
    }
    return launch.canReadLine() ? QString::fromUtf8(launch.readLine()).trimmed() : QString();
}

// A pipe whose read end the launches started next inherit and wait on; closing `open` lets every one of
// them go at once.
struct ClaimBarrier
{
    ClaimBarrier()
    {
        if (::pipe2(ends, O_CLOEXEC) == 0) ::fcntl(ends[0], F_SETFD, 0);
    }
    ~ClaimBarrier()
    {
        shut();
        open();
    }
    ClaimBarrier(const ClaimBarrier &) = delete;
    ClaimBarrier &operator=(const ClaimBarrier &) = delete;
    [[nodiscard]] QString argument() const { return QString::number(ends[0]); }
    // Once the launches are started: the test keeps no reader.
    void shut()
    {
        if (ends[0] >= 0) ::close(std::exchange(ends[0], -1));
    }
    void open()
    {
        if (ends[1] >= 0) ::close(std::exchange(ends[1], -1));
    }
    int ends[2] = {-1, -1};
};

// Starts the hand-off helper in `environment`, waiting at `barrier`.
void claimStart(QProcess &launch, const QProcessEnvironment &environment, const ClaimBarrier &barrier)
{
    launch.setProcessEnvironment(environment);
    launch.start(QStringLiteral(TESSEL_HANDOFF_LAUNCH), {barrier.argument()});
}

// Ends `launch` however it stands.
void claimEnd(QProcess &launch)
{
    if (launch.state() == QProcess::NotRunning) return;
    launch.kill();
    launch.waitForFinished(claimLineMs);
}

// Starts `count` launches in `environment` at one barrier and lets them go at the same moment; empty when
// exactly one runs and every other hands over to it and ends with status 0 (the one running is then told
// each of their reopens, and quits), else what went wrong.
QString claimRace(const QProcessEnvironment &environment, int count)
{
    ClaimBarrier barrier;
    if (barrier.ends[0] < 0) return QStringLiteral("no barrier");
    std::vector<std::unique_ptr<QProcess>> launches;
    for (int i = 0; i < count; ++i) {
        launches.push_back(std::make_unique<QProcess>());
        claimStart(*launches.back(), environment, barrier);
    }
    barrier.shut();
    QString fault;
    for (const auto &launch : launches)
        if (claimLine(*launch) != QLatin1String("ready")) fault = QStringLiteral("a launch never got ready");
    barrier.open();
    QStringList said;
    QProcess *running = nullptr;
    for (const auto &launch : launches) {
        said << claimLine(*launch);
        if (said.last() == QLatin1String("running")) running = launch.get();
    }
    if (fault.isEmpty() && (said.count(QStringLiteral("running")) != 1 ||
                            said.count(QStringLiteral("handed over")) != count - 1))
        fault = QStringLiteral("the launches said: ") + said.join(QStringLiteral(", "));
    for (const auto &launch : launches) {
        if (!fault.isEmpty() || launch.get() == running) continue;
        if (!launch->waitForFinished(claimLineMs) || launch->exitCode() != 0)
            fault = QStringLiteral("a launch that handed over did not end with status 0");
    }
    for (int i = 1; fault.isEmpty() && i < count; ++i)
        if (claimLine(*running) != QLatin1String("reopen"))
            fault =
                QStringLiteral("the running launch was handed %1 reopens of %2").arg(i - 1).arg(count - 1);
    if (fault.isEmpty()) {
        running->closeWriteChannel();
        if (!running->waitForFinished(claimLineMs) || running->exitCode() != 0)
            fault = QStringLiteral("the running launch did not quit");
    }
    for (const auto &launch : launches)
        claimEnd(*launch);
    return fault;
}

} // namespace

// Launches of the program that meet: of launches made at the same moment exactly one runs, and the
// others hand over to it and end, however near together they come.
class tst_UrlHandoffClaim : public QObject
{
    Q_OBJECT
private slots:
    void launchesAtOnceLeaveOneRunning();
    void aLaunchWaitsWhileTheClaimIsHeld_data();
    void aLaunchWaitsWhileTheClaimIsHeld();
    void launchesAtOnceMendTheClaimsFile_data();
    void launchesAtOnceMendTheClaimsFile();
    void aCopyThatCannotListenEndsLaterLaunchesAtOnce();
};

void tst_UrlHandoffClaim::launchesAtOnceLeaveOneRunning()
{
    // Two launches wait at one barrier and go at the same moment, thirty times over, in one session. The
    // one that runs ends as a quit ends it, or, every other time, as a crash does: its socket stays for
    // the next two to find.
    constexpr int pairs = 30;
    QTemporaryDir runtime; // made 0700
    QVERIFY(runtime.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    QStringList faults;
    for (int pair = 0; pair < pairs; ++pair) {
        ClaimBarrier barrier;
        QVERIFY(barrier.ends[0] >= 0);
        std::array<QProcess, 2> launches;
        for (QProcess &launch : launches)
            claimStart(launch, environment, barrier);
        barrier.shut();
        for (QProcess &launch : launches)
            QCOMPARE(claimLine(launch), QStringLiteral("ready"));
        barrier.open();
        const std::array<QString, 2> said{claimLine(launches[0]), claimLine(launches[1])};
        const int runner = said[0].startsWith(QLatin1String("running")) ? 0 : 1;
        QProcess &running = launches[size_t(runner)];
        QProcess &later = launches[size_t(1 - runner)];
        QString fault;
        if (said[size_t(runner)] != QLatin1String("running") ||
            said[size_t(1 - runner)] != QLatin1String("handed over")) {
            fault = QStringLiteral("the launches said \"%1\" and \"%2\"").arg(said[0], said[1]);
        } else if (!later.waitForFinished(claimLineMs) || later.exitCode() != 0) {
            fault = QStringLiteral("the launch that handed over did not end with status 0");
        } else if (claimLine(running) != QLatin1String("reopen")) {
            fault = QStringLiteral("the running launch was handed no reopen");
        } else if (pair % 2 == 0) {
            running.closeWriteChannel();
            if (!running.waitForFinished(claimLineMs) || running.exitCode() != 0)
                fault = QStringLiteral("the running launch did not quit");
        }
        for (QProcess &launch : launches)
            claimEnd(launch);
        if (!fault.isEmpty()) faults << QStringLiteral("pair %1: %2").arg(pair + 1).arg(fault);
    }
    qInfo("%d pairs of launches at once, %lld with a fault", pairs, qlonglong(faults.size()));
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
}

void tst_UrlHandoffClaim::aLaunchWaitsWhileTheClaimIsHeld_data()
{
    QTest::addColumn<bool>("listens");
    // The running copy took the claim and is still starting: its socket is not there yet.
    QTest::addRow("the holder comes to listen: the launch hands over") << true;
    QTest::addRow("the holder ends first: the launch runs") << false;
}

void tst_UrlHandoffClaim::aLaunchWaitsWhileTheClaimIsHeld()
{
    QFETCH(bool, listens);
    QTemporaryDir runtime;
    QVERIFY(runtime.isValid());
    const QString socket = runtime.filePath(QLatin1String(UrlHandoff::socketName));
    InstanceLock holder(UrlHandoff::lockName(socket));
    QCOMPARE(holder.take(), InstanceLock::Taken::taken);
    // The launch has looked for the claim once it opened the claim's file.
    test::OpenWatch opens(runtime.path());
    QVERIFY(opens.watching());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    ClaimBarrier barrier;
    QProcess launch;
    claimStart(launch, environment, barrier);
    barrier.shut();
    QCOMPARE(claimLine(launch), QStringLiteral("ready"));
    barrier.open();
    const bool looked = opens.waitForOpen(QFileInfo(holder.path()).fileName(), claimLineMs);
    if (!looked) claimEnd(launch);
    QVERIFY2(looked, "the launch never looked for the claim");
    if (!listens) {
        holder.release();
        const QString said = claimLine(launch);
        launch.closeWriteChannel();
        QVERIFY(launch.waitForFinished(claimLineMs));
        QCOMPARE(said, QStringLiteral("running"));
        return;
    }
    QLocalServer running;
    QVERIFY(running.listen(socket));
    QByteArray message;
    if (running.waitForNewConnection(claimLineMs)) {
        QLocalSocket *peer = running.nextPendingConnection();
        while (!message.endsWith("\n\n") && peer->waitForReadyRead(claimLineMs))
            message += peer->readAll();
        peer->write("ok\n");
        peer->waitForBytesWritten(claimLineMs);
    }
    const QString said = claimLine(launch);
    const bool ended = launch.waitForFinished(claimLineMs);
    claimEnd(launch);
    QCOMPARE(message, QByteArray("!reopen\n\n"));
    QCOMPARE(said, QStringLiteral("handed over"));
    QVERIFY(ended);
    QCOMPARE(launch.exitCode(), 0);
}

void tst_UrlHandoffClaim::launchesAtOnceMendTheClaimsFile_data()
{
    QTest::addColumn<int>("kind");
    for (const test::UnopenableEntry::Kind kind : test::UnopenableEntry::kinds())
        QTest::newRow(qPrintable(test::UnopenableEntry::name(kind))) << int(kind);
}

void tst_UrlHandoffClaim::launchesAtOnceMendTheClaimsFile()
{
    // What stands where the claim's file goes cannot be opened as it: four launches at once put it right
    // in the session's own folder, and one of them runs (each would otherwise run as its own copy). The
    // launches go without the superuser's overrides, as a user's do.
    constexpr int launches = 4;
    QFETCH(int, kind);
    QTemporaryDir runtime; // made 0700
    QVERIFY(runtime.isValid());
    const QString socket = runtime.filePath(QLatin1String(UrlHandoff::socketName));
    const test::UnopenableEntry entry(test::UnopenableEntry::Kind(kind), UrlHandoff::lockName(socket));
    if (!entry.problem().isEmpty()) QSKIP(qPrintable(entry.problem()));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    const QString fault = claimRace(environment, launches);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    QCOMPARE(entry.afterwards(), QString());
}

void tst_UrlHandoffClaim::aCopyThatCannotListenEndsLaterLaunchesAtOnce()
{
    // A folder holding a file where the socket goes: the copy that holds the claim cannot listen. It
    // keeps the claim, and a later launch ends at once, saying why, instead of waiting a minute for a
    // socket that never comes; nothing runs beside the copy.
    QTemporaryDir runtime;
    QVERIFY(runtime.isValid());
    const QString socket = runtime.filePath(QLatin1String(UrlHandoff::socketName));
    const test::UnopenableEntry blocked(test::UnopenableEntry::folderWithAFile, socket);
    QVERIFY2(blocked.problem().isEmpty(), qPrintable(blocked.problem()));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    // One after the other: the later launch starts once the first has said how it runs.
    std::array<QProcess, 2> launches;
    QStringList said;
    for (QProcess &launch : launches) {
        ClaimBarrier barrier;
        claimStart(launch, environment, barrier);
        barrier.shut();
        const QString ready = claimLine(launch);
        barrier.open();
        said << ready + QLatin1Char(' ') + claimLine(launch);
    }
    QProcess &first = launches[0];
    QProcess &later = launches[1];
    const bool ended = later.waitForFinished(claimLineMs);
    const QString why = QString::fromLocal8Bit(later.readAllStandardError());
    const bool firstRuns = first.state() == QProcess::Running;
    for (QProcess &launch : launches)
        claimEnd(launch);
    QCOMPARE(said, (QStringList{"ready running unreachable", "ready refused"}));
    QVERIFY(ended);
    QCOMPARE(later.exitCode(), 1);
    QVERIFY2(why.contains(QLatin1String("could not listen")), qPrintable(why));
    QVERIFY(firstRuns);
    QCOMPARE(blocked.untouched(), QString());
}

QTEST_MAIN(tst_UrlHandoffClaim)
#include "tst_UrlHandoffClaim.moc"
