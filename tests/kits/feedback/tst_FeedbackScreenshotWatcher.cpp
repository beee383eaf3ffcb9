#include "FeedbackImages.h"
#include "FeedbackTestKit.h"
#include "kits/feedback/FeedbackScreenshotWatcher.h"
#include "platform/Clock.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <condition_variable>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace tessel;
using Watcher = tessel::FeedbackScreenshotWatcher;

namespace {
const QDateTime base = QDateTime(QDate(2026, 3, 2), QTime(10, 0), Qt::UTC);

// A process `pid` named `name` in a stand-in for /proc.
bool fakeProcess(const QTemporaryDir &proc, const QString &pid, const QByteArray &name)
{
    QFile comm(proc.filePath(pid + QStringLiteral("/comm")));
    return QDir(proc.path()).mkpath(pid) && comm.open(QIODevice::WriteOnly) &&
           comm.write(name) == name.size();
}

// A screenshot folder in a fresh home with a started watcher on it, the clock running `offset` ms ahead
// of the real one (files are stamped by the real one) or standing at `stopped`, the log lines and
// screenshot calls collected.
class WatcherWorld
{
public:
    // `procRoot`: the tools are found in that process list instead of through a probe. `shots`: the
    // screenshot folder set for the test, made before the start; `{}`: the desktop's own, not made.
    explicit WatcherWorld(bool active = true, bool helperAtStart = false, const QString &procRoot = {},
                          const std::optional<QString> &shots = QStringLiteral("Pictures/Screenshots"))
        : clock([this] { return stopped ? *stopped : QDateTime::currentDateTime().addMSecs(offset); }),
          helper(helperAtStart)
    {
        if (shots) {
            folder = QDir(home.path()).filePath(*shots);
            QDir().mkpath(folder);
            Watcher::setScreenshotFolder(folder);
        } else {
            const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
            QDir().mkpath(pictures);
            folder = pictures + QStringLiteral("/Screenshots");
        }
        Feedback::configure([this](FeedbackConfiguration &configuration) {
            configuration.logHandler = [this](const QString &line) { log.append(line); };
        });
        watcher.onScreenshot = [this] { ++calls; };
        watcher.setActivityProbe([this] { return this->active; });
        if (procRoot.isEmpty())
            watcher.setHelperProbe([this] { return helper; });
        else
            Watcher::setProcRoot(procRoot);
        this->active = active;
        watcher.start();
        // The tools there now are the ones running from before the start: the first look tells them.
        if (!QTest::qWaitFor([this] { return !watcher.lookingAtTools(); }, tessel::test::mustComeMs))
            qWarning("the first look at the processes did not end");
    }
    ~WatcherWorld()
    {
        Watcher::setScreenshotFolder({});
        Watcher::setProcRoot({});
    }

    void write(const QString &relative, const QByteArray &bytes = {})
    {
        QFile file(QDir(folder).filePath(relative));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes.isEmpty() ? test::encoded(test::gradientImage(40, 30), "png") : bytes);
    }
    // When the file was made, as the watcher reads it.
    [[nodiscard]] QDateTime made(const QString &relative) const
    {
        const QFileInfo file(QDir(folder).filePath(relative));
        const QDateTime born = file.birthTime();
        return born.isValid() ? born : file.lastModified();
    }
    // Waits out a batch and more.
    static void settle() { QTest::qWait(Watcher::batchMs * 3); }

    test::FeedbackWorld feedback;
    test::TempHome &home = feedback.home;
    qint64 offset = 0;
    std::optional<QDateTime> stopped;
    Clock::Override clock;
    QString folder;
    bool helper;
    Watcher watcher;
    bool active = true;
    int calls = 0;
    QStringList log;
};
} // namespace

// Noticing a fresh screenshot of this program in the screenshot folder.
class tst_FeedbackScreenshotWatcher : public QObject
{
    Q_OBJECT
private slots:
    void stillCaptures_data();
    void stillCaptures();
    void freshness_data();
    void freshness();
    void screenshotTools_data();
    void screenshotTools();
    void helperIsRunningScansProcessNames();
    void screenshotFolderPrefersItsScreenshotsSubfolder();
    void startingTwiceWatchesOnce();
    void aNewPictureWhileActiveFiresOnce();
    void nothingFires_data();
    void nothingFires();
    void screenshotsCloseTogetherCountOnce_data();
    void screenshotsCloseTogetherCountOnce();
    void aPauseReasonIsLoggedInsteadOfAnOffer();
    void whileAToolRunsTheActivityAtItsAppearanceDecides_data();
    void whileAToolRunsTheActivityAtItsAppearanceDecides();
    void theToolsPollNeverHoldsTheLoop();
    void toolsAreLookedAtWhenThisProgramComesToTheFrontOrLeavesIt_data();
    void toolsAreLookedAtWhenThisProgramComesToTheFrontOrLeavesIt();
    void aFolderMadeAfterTheStartIsWatched_data();
    void aFolderMadeAfterTheStartIsWatched();
    void aToolRunningSinceBeforeLaunchIsNoScreenshotTool_data();
    void aToolRunningSinceBeforeLaunchIsNoScreenshotTool();
    void inHostModeAToolStillRunningWhenTheOwnerComesToTheFrontIsSetAside();
};

void tst_FeedbackScreenshotWatcher::stillCaptures_data()
{
    QTest::addColumn<std::optional<QStringList>>("types");
    QTest::addColumn<bool>("still");
    QTest::addRow("no tree") << std::optional<QStringList>() << true;
    QTest::addRow("png") << std::optional<QStringList>(QStringList{"image/png"}) << true;
    QTest::addRow("webm") << std::optional<QStringList>(QStringList{"video/webm", "application/octet-stream"})
                          << false;
    QTest::addRow("wav") << std::optional<QStringList>(QStringList{"audio/x-wav"}) << false;
    QTest::addRow("sound as an ancestor")
        << std::optional<QStringList>(QStringList{"application/x-ogg-voice", "audio/ogg"}) << false;
    QTest::addRow("video as an ancestor")
        << std::optional<QStringList>(QStringList{"application/x-matroska", "video/x-matroska"}) << false;
    QTest::addRow("empty tree") << std::optional<QStringList>(QStringList()) << true;
}

void tst_FeedbackScreenshotWatcher::stillCaptures()
{
    QFETCH(std::optional<QStringList>, types);
    QFETCH(bool, still);
    QCOMPARE(Watcher::isStillCapture(types), still);
}

void tst_FeedbackScreenshotWatcher::freshness_data()
{
    QTest::addColumn<std::optional<QString>>("path");
    QTest::addColumn<int>("ageMs");
    QTest::addColumn<bool>("fresh");
    const std::optional<QString> inFolder = QStringLiteral("/home/u/Pictures/Screenshots/a.png");
    QTest::addRow("15 s old") << inFolder << 15000 << true;
    QTest::addRow("15.5 s old") << inFolder << 15500 << false;
    QTest::addRow("2 s ahead") << inFolder << -2000 << true;
    QTest::addRow("2.5 s ahead") << inFolder << -2500 << false;
    QTest::addRow("just made") << inFolder << 0 << true;
    QTest::addRow("in a subfolder") << std::optional<QString>(
                                           QStringLiteral("/home/u/Pictures/Screenshots/old/a.png"))
                                    << 1000 << false;
    QTest::addRow("beside the folder")
        << std::optional<QString>(QStringLiteral("/home/u/Pictures/a.png")) << 1000 << false;
    QTest::addRow("dot segments") << std::optional<QString>(
                                         QStringLiteral("/home/u/Pictures/x/../Screenshots/a.png"))
                                  << 1000 << true;
    QTest::addRow("no path") << std::optional<QString>() << 1000 << false;
}

void tst_FeedbackScreenshotWatcher::freshness()
{
    QFETCH(std::optional<QString>, path);
    QFETCH(int, ageMs);
    QFETCH(bool, fresh);
    const QString folder = QStringLiteral("/home/u/Pictures/Screenshots");
    QCOMPARE(Watcher::isFreshScreenshot(path, base, folder, base.addMSecs(ageMs)), fresh);
    QVERIFY(!Watcher::isFreshScreenshot(path, std::nullopt, folder, base));
}

void tst_FeedbackScreenshotWatcher::screenshotTools_data()
{
    QTest::addColumn<QString>("comm");
    QTest::addColumn<bool>("tool");
    QTest::addRow("gnome-screenshot, cut to 15") << "gnome-screensho\n" << true;
    QTest::addRow("spectacle") << "spectacle\n" << true;
    QTest::addRow("flameshot") << "flameshot" << true;
    QTest::addRow("xfce4-screenshooter, cut to 15") << "xfce4-screensho\n" << true;
    QTest::addRow("ksnip") << "ksnip\n" << true;
    QTest::addRow("a shorter prefix") << "gnome-screen\n" << false;
    QTest::addRow("another program") << "bash\n" << false;
    QTest::addRow("empty") << "" << false;
}

void tst_FeedbackScreenshotWatcher::screenshotTools()
{
    QFETCH(QString, comm);
    QFETCH(bool, tool);
    QCOMPARE(Watcher::isScreenshotTool(comm), tool);
}

void tst_FeedbackScreenshotWatcher::helperIsRunningScansProcessNames()
{
    QTemporaryDir proc;
    QVERIFY(fakeProcess(proc, QStringLiteral("1"), "systemd\n"));
    QVERIFY(fakeProcess(proc, QStringLiteral("self"), "flameshot\n")); // not a process number
    QVERIFY(!Watcher::helperIsRunning(proc.path()));
    QVERIFY(fakeProcess(proc, QStringLiteral("4242"), "flameshot\n"));
    QVERIFY(Watcher::helperIsRunning(proc.path()));
    QVERIFY(!Watcher::helperIsRunning(proc.filePath(QStringLiteral("missing"))));
}

void tst_FeedbackScreenshotWatcher::screenshotFolderPrefersItsScreenshotsSubfolder()
{
    test::TempHome home;
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    QCOMPARE(Watcher::screenshotFolder(), QDir::cleanPath(pictures));
    QDir().mkpath(pictures + QStringLiteral("/Screenshots"));
    QCOMPARE(Watcher::screenshotFolder(), QDir::cleanPath(pictures + QStringLiteral("/Screenshots")));
    Watcher::setScreenshotFolder(QStringLiteral("~/Shots//new/../"));
    QCOMPARE(Watcher::screenshotFolder(), QDir::homePath() + QStringLiteral("/Shots"));
    Watcher::setScreenshotFolder({});
}

void tst_FeedbackScreenshotWatcher::startingTwiceWatchesOnce()
{
    WatcherWorld world;
    world.watcher.start();
    QCOMPARE(world.watcher.watchedFolders(), QStringList{world.folder});
    QCOMPARE(world.watcher.findChildren<QTimer *>(Qt::FindDirectChildrenOnly).size(),
             2); // the batch and the tools' poll
    world.write(QStringLiteral("a.png"));
    QTRY_COMPARE(world.calls, 1);
    WatcherWorld::settle();
    QCOMPARE(world.calls, 1);
}

void tst_FeedbackScreenshotWatcher::aNewPictureWhileActiveFiresOnce()
{
    WatcherWorld world;
    world.write(QStringLiteral("Screenshot from 2026-03-02.png"));
    QTRY_COMPARE(world.calls, 1);
    QCOMPARE(world.log, QStringList{QStringLiteral("screenshot detected (file)")});
    WatcherWorld::settle();
    QCOMPARE(world.calls, 1);
}

void tst_FeedbackScreenshotWatcher::nothingFires_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("active");
    QTest::addColumn<qint64>("offset");
    QTest::addRow("in a subfolder") << "old/a.png" << QByteArray() << true << qint64(0);
    QTest::addRow("a video") << "recording.webm" << QByteArray("\x1A\x45\xDF\xA3 webm", 9) << true
                             << qint64(0);
    QTest::addRow("a sound") << "voice memo.wav"
                             << QByteArray("RIFF\x24\x00\x00\x00WAVEfmt \x10\x00\x00\x00\x01\x00\x01\x00"
                                           "\x40\x1f\x00\x00\x80\x3e\x00\x00\x02\x00\x10\x00"
                                           "data\x00\x00\x00\x00",
                                           44)
                             << true << qint64(0);
    QTest::addRow("an older file") << "a.png" << QByteArray() << true << qint64(16000);
    QTest::addRow("while inactive") << "a.png" << QByteArray() << false << qint64(0);
    QTest::addRow("a hidden file being written") << ".a.png.part" << QByteArray() << true << qint64(0);
}

void tst_FeedbackScreenshotWatcher::nothingFires()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, active);
    QFETCH(qint64, offset);
    WatcherWorld world(active);
    QDir(world.folder).mkpath(QStringLiteral("old"));
    world.offset = offset;
    world.write(name, bytes);
    WatcherWorld::settle();
    QCOMPARE(world.calls, 0);
    QVERIFY(world.log.isEmpty());
}

void tst_FeedbackScreenshotWatcher::screenshotsCloseTogetherCountOnce_data()
{
    QTest::addColumn<qint64>("apartMs");
    QTest::addColumn<int>("calls");
    QTest::addRow("3 s apart") << qint64(3000) << 1;
    QTest::addRow("5 s apart") << qint64(5000) << 2;
}

void tst_FeedbackScreenshotWatcher::screenshotsCloseTogetherCountOnce()
{
    QFETCH(qint64, apartMs);
    QFETCH(int, calls);
    WatcherWorld world;
    // The clock stands still, set from the first picture's stamp: the two are judged `apartMs` apart
    // whatever the real time between them, and the second a second short of the end of the fresh
    // window after the first was made, so it is fresh too, however long it is in coming.
    const qint64 secondAtMs = qint64(Watcher::freshFileSeconds - 1) * 1000;
    world.write(QStringLiteral("first.png"));
    world.stopped = world.made(QStringLiteral("first.png")).addMSecs(secondAtMs - apartMs);
    QTRY_COMPARE(world.calls, 1);
    world.stopped = world.stopped->addMSecs(apartMs);
    world.write(QStringLiteral("second.png"));
    if (calls > 1) QTRY_COMPARE(world.calls, calls);
    WatcherWorld::settle();
    QCOMPARE(world.calls, calls);
}

void tst_FeedbackScreenshotWatcher::aPauseReasonIsLoggedInsteadOfAnOffer()
{
    WatcherWorld world;
    Feedback::configure([](FeedbackConfiguration &configuration) {
        configuration.screenshotOffersPaused = [] {
            return std::optional<QString>(QStringLiteral("in a call"));
        };
    });
    world.write(QStringLiteral("a.png"));
    QTRY_COMPARE(world.log,
                 QStringList{QStringLiteral("screenshot detected (file), offer paused: in a call")});
    QCOMPARE(world.calls, 0);
}

void tst_FeedbackScreenshotWatcher::whileAToolRunsTheActivityAtItsAppearanceDecides_data()
{
    QTest::addColumn<bool>("toolAtStart");
    QTest::addColumn<int>("quitMsBeforeCapture"); // -1: still running at the capture
    QTest::addColumn<int>("calls");
    // The tool appears while this program is in front; at the capture the program is not.
    QTest::addRow("running") << false << -1 << 1;
    QTest::addRow("quit 2 s ago") << false << 2000 << 1;
    QTest::addRow("quit 3 s ago") << false << 3000 << 0;
    // Already running at the start: the recorded activity starts false.
    QTest::addRow("running since the start") << true << -1 << 0;
}

void tst_FeedbackScreenshotWatcher::whileAToolRunsTheActivityAtItsAppearanceDecides()
{
    QFETCH(bool, toolAtStart);
    QFETCH(int, quitMsBeforeCapture);
    QFETCH(int, calls);
    auto world = std::make_unique<WatcherWorld>(true, toolAtStart);
    // The picture is written first, so that the clock can stand still at times set from its stamp; the
    // watcher looks at it only when the loop next turns, once the tool has come and gone below.
    world->write(QStringLiteral("a.png"));
    const QDateTime capture = world->made(QStringLiteral("a.png"));
    if (!toolAtStart) {
        world->helper = true;
        world->watcher.helperMaybeChanged();
        world->active = false;
    }
    if (quitMsBeforeCapture >= 0) {
        world->stopped = capture.addMSecs(-quitMsBeforeCapture);
        world->helper = false;
        world->watcher.helperMaybeChanged();
    }
    world->stopped = capture;
    if (calls > 0) QTRY_COMPARE(world->calls, calls);
    WatcherWorld::settle();
    QCOMPARE(world->calls, calls);
}

void tst_FeedbackScreenshotWatcher::theToolsPollNeverHoldsTheLoop()
{
    // A process list whose one process gives its name only when the test lets it.
    QTemporaryDir proc;
    QDir(proc.path()).mkpath(QStringLiteral("4242"));
    const QByteArray comm = QFile::encodeName(proc.filePath(QStringLiteral("4242/comm")));
    QCOMPARE(::mkfifo(comm.constData(), 0600), 0);
    Watcher::setProcRoot(proc.path());
    // The name comes after 20 s whatever happens, and at once from then on, so a poll that holds the
    // loop ends too; once let go, the look waiting for it gets it.
    std::mutex lock;
    std::condition_variable wake;
    bool letGo = false;
    std::atomic<bool> timedOut{false};
    std::thread namer([&] {
        const auto name = [&comm] {
            const int fd = ::open(comm.constData(), O_WRONLY | O_NONBLOCK);
            if (fd < 0) return;
            (void)::write(fd, "flameshot\n", 10);
            ::close(fd);
        };
        std::unique_lock held(lock);
        if (!wake.wait_for(held, std::chrono::seconds(20), [&] { return letGo; })) {
            timedOut = true;
            while (!wake.wait_for(held, std::chrono::milliseconds(10), [&] { return letGo; }))
                name();
        }
        for (int i = 0; i < 100; ++i) {
            name();
            held.unlock();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            held.lock();
        }
    });

    int turns = 0;
    QTimer tick;
    connect(&tick, &QTimer::timeout, [&turns] { ++turns; });
    tick.start(10);
    {
        Watcher watcher;
        watcher.start();
        // The loop goes on while the look at the processes waits for the name.
        QTRY_VERIFY_WITH_TIMEOUT(turns >= 10, 30000);
        const bool held = timedOut.load();
        {
            std::lock_guard guard(lock);
            letGo = true;
        }
        wake.notify_all();
        namer.join();
        QVERIFY2(!held, "the poll held the event loop until the process list answered");
    }
    Watcher::setProcRoot({});
}

void tst_FeedbackScreenshotWatcher::toolsAreLookedAtWhenThisProgramComesToTheFrontOrLeavesIt_data()
{
    QTest::addColumn<bool>("inFront"); // this program, while the tool appears
    QTest::addColumn<int>("calls");
    QTest::addColumn<bool>("followed"); // the tool, every second
    QTest::addRow("a tool that came in front, then took the front") << true << 1 << true;
    // Still running when this program comes to the front, it is set aside as a tool running since
    // before the start: the activity as the picture appears decides.
    QTest::addRow("a tool that came behind, then this program came in front") << false << 1 << false;
}

void tst_FeedbackScreenshotWatcher::toolsAreLookedAtWhenThisProgramComesToTheFrontOrLeavesIt()
{
    QFETCH(bool, inFront);
    QFETCH(int, calls);
    QFETCH(bool, followed);
    QTemporaryDir proc;
    QVERIFY(fakeProcess(proc, QStringLiteral("1"), "systemd\n"));
    WatcherWorld world(inFront, false, proc.path());
    auto *poll = world.watcher.findChild<QTimer *>(QStringLiteral("toolPoll"));
    QVERIFY(poll);
    // No tool runs: the processes are not looked at every second.
    QVERIFY(!poll->isActive());

    QVERIFY(fakeProcess(proc, QStringLiteral("4242"), "flameshot\n"));
    world.active = !inFront;
    emit qGuiApp->applicationStateChanged(world.active ? Qt::ApplicationActive : Qt::ApplicationInactive);
    // The look at the change finds the tool, and follows it every second from then on, unless it sets
    // the tool aside.
    QTRY_VERIFY_WITH_TIMEOUT(!world.watcher.lookingAtTools(), 20000);
    if (followed) QTRY_VERIFY_WITH_TIMEOUT(poll->isActive(), 20000);
    QCOMPARE(poll->isActive(), followed);
    world.write(QStringLiteral("a.png"));
    if (calls) QTRY_COMPARE_WITH_TIMEOUT(world.calls, calls, 20000);
    WatcherWorld::settle();
    QCOMPARE(world.calls, calls);

    // The tool quits: the looks stop.
    QVERIFY(QDir(proc.filePath(QStringLiteral("4242"))).removeRecursively());
    QTRY_VERIFY_WITH_TIMEOUT(!poll->isActive(), 20000);
}

void tst_FeedbackScreenshotWatcher::aFolderMadeAfterTheStartIsWatched_data()
{
    QTest::addColumn<std::optional<QString>>("shots"); // none: the desktop's own, missing at the start
    QTest::addColumn<QString>("removed");              // what is removed after the start, to be made again
    QTest::addRow("the desktop's folder, made by its first screenshot")
        << std::optional<QString>() << QString();
    QTest::addRow("a folder removed and made again")
        << std::optional(QStringLiteral("Pictures/Screenshots")) << QStringLiteral("Pictures/Screenshots");
    QTest::addRow("a folder removed with its parent and made again")
        << std::optional(QStringLiteral("Shots/new")) << QStringLiteral("Shots");
}

void tst_FeedbackScreenshotWatcher::aFolderMadeAfterTheStartIsWatched()
{
    QFETCH(std::optional<QString>, shots);
    QFETCH(QString, removed);
    WatcherWorld world(true, false, QString(), shots);
    if (!removed.isEmpty()) {
        QVERIFY(QDir(QDir(world.home.path()).filePath(removed)).removeRecursively());
        WatcherWorld::settle();
    }
    QVERIFY(!QFileInfo::exists(world.folder));
    // The screenshot comes with its folder.
    QVERIFY(QDir().mkpath(world.folder));
    world.write(QStringLiteral("Screenshot from 2026-03-02.png"));
    QTRY_COMPARE_WITH_TIMEOUT(world.calls, 1, 20000);
    QVERIFY(world.watcher.watchedFolders().contains(world.folder));
    // And the next one there too.
    world.offset = qint64(Watcher::fireSpacingSeconds * 1000) + 1000;
    world.write(QStringLiteral("Screenshot from 2026-03-02 again.png"));
    QTRY_COMPARE_WITH_TIMEOUT(world.calls, 2, 20000);
}

void tst_FeedbackScreenshotWatcher::aToolRunningSinceBeforeLaunchIsNoScreenshotTool_data()
{
    QTest::addColumn<bool>("active");
    QTest::addColumn<int>("calls");
    QTest::addRow("this program in front") << true << 1;
    QTest::addRow("another program in front") << false << 0;
}

void tst_FeedbackScreenshotWatcher::aToolRunningSinceBeforeLaunchIsNoScreenshotTool()
{
    QFETCH(bool, active);
    QFETCH(int, calls);
    // A tray tool running all session, there before this program started.
    QTemporaryDir proc;
    QVERIFY(fakeProcess(proc, QStringLiteral("1"), "systemd\n"));
    QVERIFY(fakeProcess(proc, QStringLiteral("4242"), "flameshot\n"));
    WatcherWorld world(active, false, proc.path());
    WatcherWorld::settle();
    // It is not followed every second, and the activity as the picture appears decides.
    auto *poll = world.watcher.findChild<QTimer *>(QStringLiteral("toolPoll"));
    QVERIFY(poll);
    QVERIFY(!poll->isActive());
    world.write(QStringLiteral("a.png"));
    if (calls) QTRY_COMPARE_WITH_TIMEOUT(world.calls, calls, 20000);
    WatcherWorld::settle();
    QCOMPARE(world.calls, calls);
    // The tool still counts as running for whoever asks.
    QVERIFY(Watcher::helperIsRunning(proc.path()));
}

void tst_FeedbackScreenshotWatcher::inHostModeAToolStillRunningWhenTheOwnerComesToTheFrontIsSetAside()
{
    test::FeedbackWorld feedback;
    qint64 offset = 0; // ms the clock runs ahead of the real one, which stamps the files
    const Clock::Override clock([&offset] { return QDateTime::currentDateTime().addMSecs(offset); });
    const QString folder = QDir(feedback.home.path()).filePath(QStringLiteral("Pictures/Screenshots"));
    QVERIFY(QDir().mkpath(folder));
    Watcher::setScreenshotFolder(folder);
    QTemporaryDir proc;
    QVERIFY(fakeProcess(proc, QStringLiteral("1"), "systemd\n"));
    Watcher::setProcRoot(proc.path());
    bool ownerInFront = false;
    int calls = 0;
    {
        Watcher watcher;
        watcher.ownerPID = 4000;
        watcher.setActivityProbe([&ownerInFront] { return ownerInFront; });
        watcher.onScreenshot = [&calls] { ++calls; };
        watcher.start();
        auto *poll = watcher.findChild<QTimer *>(QStringLiteral("toolPoll"));
        QVERIFY(poll && poll->isActive());
        // In host mode the tools are looked at every second: the next look, done.
        const auto nextLook = [poll, &watcher] {
            QSignalSpy ticks(poll, &QTimer::timeout);
            return ticks.wait(tessel::test::mustComeMs) &&
                   QTest::qWaitFor([&watcher] { return !watcher.lookingAtTools(); },
                                   tessel::test::mustComeMs);
        };
        QVERIFY(nextLook());
        // A tray tool starts while another program is in front, and stays.
        QVERIFY(fakeProcess(proc, QStringLiteral("4242"), "flameshot\n"));
        QVERIFY(nextLook());
        // The owner comes to the front with the tool still running: past the tool's last 3 s, a
        // picture taken then is the owner's.
        ownerInFront = true;
        QVERIFY(nextLook());
        offset = qint64(Watcher::helperGraceSeconds * 1000) + 1000;
        QFile file(QDir(folder).filePath(QStringLiteral("a.png")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(test::encoded(test::gradientImage(40, 30), "png"));
        file.close();
        QTRY_COMPARE_WITH_TIMEOUT(calls, 1, 20000);
    }
    Watcher::setScreenshotFolder({});
    Watcher::setProcRoot({});
}

QTEST_MAIN(tst_FeedbackScreenshotWatcher)
#include "tst_FeedbackScreenshotWatcher.moc"
