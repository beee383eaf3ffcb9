/*
 * Tests how a second launch passes its URLs over a local socket to the instance that already runs,
 * and when either side refuses. The listener is the shared UrlHandoff, which works through the
 * main thread's event loop; the sender is forward(), run on another thread whenever that listener
 * has to answer it. Raw sockets, threads and forked children play peers that are slow, silent, too
 * long or of another user. Three results matter: `taken`, `notTaken` (the launch goes on as the
 * first instance) and `refused` (the launch ends). The listener is shared by the tests, so one
 * that opens it closes it again.
 */
#include "platform/HeapTuning.h"
#include "platform/InstanceLock.h"
#include "platform/SystemLog.h"
#include "platform/UrlHandoff.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace tessel;

namespace {
constexpr uid_t handoffStranger = 65534; // "nobody"
// All of a launch's arguments together, their ends included, on Linux (and its environment with them).
constexpr qint64 handoffLaunchCarries = 6 * 1024 * 1024;

// Uses lstat(), so a link is reported itself and not what it points to. The mask drops the file
// type and keeps the permission bits with setuid, setgid and sticky. A path that can't be read
// gives 0, which fails a comparison with 0700.
mode_t handoffModeOf(const QString &path)
{
    struct stat info
    {
    };
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) return 0;
    return info.st_mode & 07777;
}

// The hand-off lines of the system log while it lives.
struct HandoffLog
{
    // The tap captures `this`, so the object has to stay in place until its destructor puts an
    // empty tap there. Other log lines are left out, which lets the tests count exact numbers of
    // hand-off lines.
    HandoffLog()
    {
        SystemLog::setTap([this](const QString &line) {
            if (line.startsWith(QLatin1String("hand-off:"))) lines.append(line);
        });
    }
    ~HandoffLog() { SystemLog::setTap({}); }
    QStringList lines;
};

// A unix socket address for `path`.
sockaddr_un handoffAddress(const QString &path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray encoded = QFile::encodeName(path);
    // The address starts zeroed and the copy stops one byte short, so the path stays
    // null-terminated. Linux has 108 bytes here: a path over 107 bytes would be cut and name
    // another file, so the tests keep their socket paths short.
    std::memcpy(address.sun_path, encoded.constData(),
                std::min<size_t>(encoded.size(), sizeof address.sun_path - 1));
    return address;
}

// `count` sign-in returns of `length` bytes each, each its own.
QList<QUrl> handoffLongUrls(int count, int length)
{
    QList<QUrl> urls;
    for (int i = 0; i < count; ++i) {
        const QString head = QStringLiteral("tesselcalendar://auth?n=%1&state=").arg(i);
        // The padding brings the URL to exactly `length` characters, all ASCII and so as many
        // bytes: for i = 0 the head has 32, and a length of 102400 adds 102368 times 'a'. The
        // letter repeats after 26 URLs, but the number in `n` still tells them apart. `length`
        // must not be less than the head's.
        urls << QUrl(head + QString(length - head.size(), QChar(u'a' + i % 26)));
    }
    return urls;
}

// Waits for a forked child while the event loop runs; its exit status, or -1.
int handoffReap(pid_t child)
{
    int status = 0;
    // WNOHANG makes waitpid() return 0 while the child runs, so the wait can go on handling
    // events; a child that talks to the listener in this process would otherwise get no answer. A
    // child still there after 60 s is killed and reaped, so none is left behind. One ended by a
    // signal gives -1 too.
    const bool ended = QTest::qWaitFor([&] { return ::waitpid(child, &status, WNOHANG) == child; }, 60000);
    if (!ended) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A unix socket listening at `path`, or -1.
int handoffListen(const QString &path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_un address = handoffAddress(path);
    // A failed socket() needs no check of its own: bind() fails on -1 as well and takes this
    // branch. bind() also fails when a file already exists at the path.
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0 ||
        ::listen(fd, 4) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The memory the process holds in pages of its own, in bytes.
qint64 handoffResidentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    // The second field of statm is the resident set in pages, so 2500 pages of 4096 bytes give
    // 10240000. -1 means that it could not be read.
    return fields.size() > 1 ? fields.at(1).toLongLong() * ::sysconf(_SC_PAGESIZE) : -1;
}
} // namespace

// Handing a second launch's URL to the running instance.
class tst_UrlHandoff : public QObject
{
    Q_OBJECT
private slots:
    void urlsAmongArguments()
    {
        const QStringList args{
            "tessel-calendar",       "--demo",    "-fixtureCalendar", "TesselCalendar://auth?state=S&code=c",
            "https://example.com/x", "not a url", "tesselcalendar:"};
        const QList<QUrl> urls = UrlHandoff::urlsIn(args, {QStringLiteral("tesselcalendar")});
        // The two are the fourth argument, whose scheme matches though written in mixed case, and
        // the bare "tesselcalendar:". Options, plain text and other schemes are passed over, and
        // the order of the arguments is kept, as the host of the first shows.
        QCOMPARE(urls.size(), 2);
        QCOMPARE(urls.first().host(), QStringLiteral("auth"));
    }

    void forwardReachesTheRunningInstance()
    {
        const QString name = m_home.path() + QStringLiteral("/urls.sock");
        // Nobody listens at this name yet, so this has to come before listen(): it shows what the
        // very first launch gets.
        QCOMPARE(UrlHandoff::forward({QUrl(QStringLiteral("tesselcalendar://auth?x=1"))}, name, 300),
                 UrlHandoff::Sent::notTaken);
        QVERIFY(UrlHandoff::shared().listen(name));
        QSignalSpy received(&UrlHandoff::shared(), &UrlHandoff::urlReceived);
        UrlHandoff::Sent forwarded = UrlHandoff::Sent::notTaken;
        // The second launch blocks, so it runs off the main thread here.
        QThread *second = QThread::create([&] {
            forwarded = UrlHandoff::forward({QUrl(QStringLiteral("tesselcalendar://auth?state=S%201&code=c")),
                                             QUrl(QStringLiteral("tesselcalendar://open"))},
                                            name);
        });
        second->start();
        // qWaitFor() runs the event loop in which the listener accepts, reads and answers.
        // Blocking in QThread::wait() here would hold up the very answer that forward() waits for.
        // `forwarded` is read only once the thread has finished.
        QVERIFY(QTest::qWaitFor([&] { return second->isFinished(); }, 60000));
        delete second;
        QCOMPARE(forwarded, UrlHandoff::Sent::taken);
        QCOMPARE(received.count(), 2);
        QCOMPARE(received.at(0).at(0).toUrl(),
                 QUrl(QStringLiteral("tesselcalendar://auth?state=S%201&code=c")));
        UrlHandoff::shared().close();
        QVERIFY(!UrlHandoff::shared().isListening());
    }

    // 47 times 128 KiB is 6016 KiB of the 6144 KiB; a 48th URL would fill them exactly and leave
    // no room for the ends between the arguments.
    void longUrlsAreHandedOverWhole_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("length");
        QTest::addRow("one URL of 100 KiB") << 1 << 100 * 1024;
        // The longest one argument may be (128 KiB), as many as the 6 MiB of a launch's arguments hold.
        QTest::addRow("47 URLs of 128 KiB each") << 47 << 128 * 1024;
    }
    void longUrlsAreHandedOverWhole()
    {
        QFETCH(int, count);
        QFETCH(int, length);
        const QString name = m_home.path() + QStringLiteral("/long.sock");
        QVERIFY(UrlHandoff::shared().listen(name));
        QSignalSpy received(&UrlHandoff::shared(), &UrlHandoff::urlReceived);
        const QList<QUrl> urls = handoffLongUrls(count, length);
        UrlHandoff::Sent sent = UrlHandoff::Sent::notTaken;
        QThread *second = QThread::create([&] { sent = UrlHandoff::forward(urls, name); });
        second->start();
        QVERIFY(QTest::qWaitFor([&] { return second->isFinished(); }, 60000));
        delete second;
        // Closed before the comparisons, because a failed QCOMPARE returns from the test at once
        // and would leave the shared listener open for the next one.
        UrlHandoff::shared().close();
        QCOMPARE(sent, UrlHandoff::Sent::taken);
        QCOMPARE(received.count(), count);
        for (int i = 0; i < count; ++i)
            QVERIFY2(received.at(i).at(0).toUrl() == urls.at(i), qPrintable(QString::number(i)));
    }

    void urlsTooLongToTakeEndTheLaunch()
    {
        const QString name = m_home.path() + QStringLiteral("/refused.sock");
        QVERIFY(UrlHandoff::shared().listen(name));
        QSignalSpy received(&UrlHandoff::shared(), &UrlHandoff::urlReceived);
        HandoffLog log;
        const int length = 128 * 1024;
        // The division rounds down, so one URL more is sure to pass the limit: a limit of 300 KiB
        // would give 300 / 128 = 2, plus 1, or 3 URLs with 384 KiB in all.
        const QList<QUrl> urls = handoffLongUrls(int(UrlHandoff::maxMessageBytes / length) + 1, length);
        UrlHandoff::Sent sent = UrlHandoff::Sent::notTaken;
        QThread *second = QThread::create([&] { sent = UrlHandoff::forward(urls, name); });
        second->start();
        QVERIFY(QTest::qWaitFor([&] { return second->isFinished(); }, 60000));
        delete second;
        // Not a copy beside the running one: the launch ends, and says why.
        QCOMPARE(sent, UrlHandoff::Sent::refused);
        // Sender and listener both log in this process, so a count of one means that the refusal
        // is told once and not by each side.
        QCOMPARE(log.lines.size(), 1);
        QVERIFY2(log.lines.first().contains(QLatin1String("nothing was handed over")),
                 qPrintable(log.lines.first()));
        // The running instance takes the next launch as before.
        QThread *third = QThread::create([&] {
            sent = UrlHandoff::forward({QUrl(QStringLiteral("tesselcalendar://auth?state=S&code=c"))}, name);
        });
        third->start();
        QVERIFY(QTest::qWaitFor([&] { return third->isFinished(); }, 60000));
        delete third;
        UrlHandoff::shared().close();
        QCOMPARE(sent, UrlHandoff::Sent::taken);
        // Only the third launch's URL came through: of the refused request not even the URLs that
        // would have fitted were delivered.
        QCOMPARE(received.count(), 1);
    }

    void secondListenerIsRefusedWhileTheFirstLives()
    {
        const QString name = m_home.path() + QStringLiteral("/taken.sock");
        // The instance that launched first: it holds the claim and listens.
        InstanceLock claim(UrlHandoff::lockName(name));
        QCOMPARE(claim.take(), InstanceLock::Taken::taken);
        QLocalServer running;
        QVERIFY(running.listen(name));
        HandoffLog log;
        QVERIFY(!UrlHandoff::shared().listen(name));
        QCOMPARE(log.lines.size(), 1);
        QVERIFY(!UrlHandoff::shared().isListening());
        // The first listener keeps its socket: a later launch still reaches it.
        QLocalSocket later;
        // The refused listen() must not have removed or replaced the socket file: a new connection
        // by name still has to arrive at `running`.
        later.connectToServer(name);
        QVERIFY(later.waitForConnected(60000));
        QVERIFY(running.waitForNewConnection(60000));
    }

    void staleSocketIsReplaced()
    {
        const QString name = m_home.path() + QStringLiteral("/stale.sock");
        {
            QLocalServer dead;
            QVERIFY(dead.listen(name));
        } // closed: a file may remain, nobody answers
        // Unlike in the test before, nobody holds the claim to this name, so a file left at the
        // path must not keep the listener from taking it.
        QVERIFY(UrlHandoff::shared().listen(name));
        UrlHandoff::shared().close();
    }

    void socketFolder_data()
    {
        // The prefix tells which folder is prepared: "runtime-" sets the mode of the runtime
        // folder, "own-" puts something at the place of our own folder beforehand, and "none"
        // leaves that place empty.
        QTest::addColumn<QString>("setup");
        QTest::addColumn<bool>("withRuntime");
        QTest::addColumn<QString>("expected"); // "runtime", "own" or "refused"
        QTest::addRow("the runtime folder when it is ours and 0700") << "runtime-ok" << true << "runtime";
        QTest::addRow("a runtime folder open to others is passed over") << "runtime-0755" << true << "own";
        QTest::addRow("no runtime folder: our own folder is made 0700") << "none" << false << "own";
        QTest::addRow("our own 0700 folder is taken again") << "own-0700" << false << "own";
        QTest::addRow("our folder with mode 0755 is refused") << "own-0755" << false << "refused";
        QTest::addRow("our folder owned by another user is refused") << "own-stranger" << false << "refused";
        QTest::addRow("a link in its place is refused") << "own-link" << false << "refused";
        QTest::addRow("a file in its place is refused") << "own-file" << false << "refused";
    }
    void socketFolder()
    {
        QFETCH(QString, setup);
        QFETCH(bool, withRuntime);
        QFETCH(QString, expected);
        if (setup == QLatin1String("own-stranger") && ::geteuid() != 0)
            QSKIP("making a folder of another user needs root");
        QTemporaryDir base;
        const uint uid = uint(::geteuid());
        const QString runtime = base.path() + QStringLiteral("/run");
        const QString temp = base.path() + QStringLiteral("/tmp");
        // Has to be the name that socketFolder() builds itself, for user 1000
        // "tessel-calendar-1000" under the temporary folder; otherwise the "own-" rows would
        // prepare a place that it never looks at.
        const QString own = temp + QStringLiteral("/tessel-calendar-") + QString::number(uid);
        QVERIFY(QDir().mkpath(runtime));
        QVERIFY(QDir().mkpath(temp));
        ::chmod(QFile::encodeName(runtime).constData(), setup == QLatin1String("runtime-0755") ? 0755 : 0700);
        if (setup.startsWith(QLatin1String("own-"))) {
            if (setup == QLatin1String("own-link")) {
                // The link points to a folder that is ours and 0700, so its target would pass
                // every check: only being a link can get it refused.
                QVERIFY(QFile::link(runtime, own));
            } else if (setup == QLatin1String("own-file")) {
                QFile file(own);
                QVERIFY(file.open(QIODevice::WriteOnly));
            } else {
                // mkpath() makes the folder under the umask, so the chmod after it sets the exact
                // mode. The stranger's folder gets 0700 as well, which leaves its owner as the
                // only thing wrong with it.
                QVERIFY(QDir().mkpath(own));
                ::chmod(QFile::encodeName(own).constData(), setup == QLatin1String("own-0755") ? 0755 : 0700);
                if (setup == QLatin1String("own-stranger"))
                    QCOMPARE(::chown(QFile::encodeName(own).constData(), handoffStranger, handoffStranger),
                             0);
            }
        }
        // Without `withRuntime` the runtime folder still exists on disk; the empty string alone
        // says that there is none to use.
        const UrlHandoff::Folder folder =
            UrlHandoff::socketFolder(withRuntime ? runtime : QString(), temp, uid);
        if (expected == QLatin1String("refused")) {
            QVERIFY(folder.path.isEmpty());
            QVERIFY(!folder.refusal.isEmpty());
            return;
        }
        QVERIFY2(folder.refusal.isEmpty(), qPrintable(folder.refusal));
        QCOMPARE(folder.path, expected == QLatin1String("runtime") ? runtime : own);
        // Read back from the disk, so the row without any folder also proves the mode of the one
        // that was just made.
        QCOMPARE(handoffModeOf(folder.path), mode_t(0700));
    }

    void squattedFolderIsRefusedAndTheLaunchGoesOn()
    {
        QTemporaryDir temp;
        const QByteArray savedTmp = qgetenv("TMPDIR");
        const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("TMPDIR", QFile::encodeName(temp.path()));
        // Without a runtime folder the choice falls to the one under TMPDIR, which is the one
        // prepared here.
        qunsetenv("XDG_RUNTIME_DIR");
        // Someone made our folder first, open to all, and waits there for sign-in returns.
        const QString squatted =
            temp.path() + QStringLiteral("/tessel-calendar-") + QString::number(::geteuid());
        QVERIFY(QDir().mkpath(squatted));
        ::chmod(QFile::encodeName(squatted).constData(), 0777);
        QLocalServer squatter;
        QVERIFY(squatter.listen(squatted + QStringLiteral("/") + QLatin1String(UrlHandoff::socketName)));
        HandoffLog log;
        // The name is worked out from the environment, so this comes after the variables are set
        // and before they are restored. The folder's mode of 0777 gets it refused, and the name
        // comes back empty.
        const QString name = UrlHandoff::defaultName();
        const UrlHandoff::Sent forwarded =
            UrlHandoff::forward({QUrl(QStringLiteral("tesselcalendar://auth?state=S&code=c"))}, name, 300);
        const bool listening = UrlHandoff::shared().listen(name);
        // Restored before the checks that follow, since a failing one returns and would leave the
        // later tests with a temporary folder that is gone.
        qputenv("TMPDIR", savedTmp);
        if (savedRuntime.isEmpty())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", savedRuntime);
        QVERIFY(name.isEmpty());
        // Nothing was handed over, so this launch runs as the first instance; it just does not listen.
        QCOMPARE(forwarded, UrlHandoff::Sent::notTaken);
        QVERIFY(!listening);
        QVERIFY(!squatter.hasPendingConnections());
        // One line for the whole launch: defaultName() tells of the refusal, and the empty name
        // going through forward() and listen() adds nothing.
        QCOMPARE(log.lines.size(), 1);
        QVERIFY2(log.lines.first().contains(squatted), qPrintable(log.lines.first()));
    }

    void peerOfAnotherUserIsRefused()
    {
        if (::geteuid() != 0) QSKIP("a peer of another user needs root to make");
        // Under /tmp itself: the test's own temporary folder is private, and the stranger must reach the
        // socket through every folder above it.
        QTemporaryDir open(QStringLiteral("/tmp/tessel-handoff-XXXXXX"));
        ::chmod(QFile::encodeName(open.path()).constData(), 0777);
        const QString name = open.path() + QStringLiteral("/urls.sock");
        QVERIFY(UrlHandoff::shared().listen(name));
        // Even with the socket file opened up to everyone, a stranger's launch is turned away.
        ::chmod(QFile::encodeName(name).constData(), 0777);
        QSignalSpy received(&UrlHandoff::shared(), &UrlHandoff::urlReceived);
        HandoffLog log;
        // Filled in before the fork, so that the child is left with little more than system calls.
        const sockaddr_un address = handoffAddress(name);
        const pid_t child = ::fork();
        if (child == 0) {
            // The group goes first: once the user is changed, the process has no right left to
            // change its group. The exit codes tell the steps apart: 3 for the change of user, 4
            // for the connection, 1 for no "ok" and 0 for an answer.
            if (::setgid(handoffStranger) != 0 || ::setuid(handoffStranger) != 0) ::_exit(3);
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) ::_exit(4);
            // A complete request: the blank line ends it, and the null at the end of the array is
            // not sent. That leaves the sender's user as the only ground for turning it away.
            const char message[] = "tesselcalendar://auth?state=S&code=stolen\n\n";
            (void)!::write(fd, message, sizeof message - 1);
            char answer[8] = {};
            pollfd wait{fd, POLLIN, 0};
            ::poll(&wait, 1, 3000);
            const ssize_t got = ::read(fd, answer, sizeof answer);
            ::_exit(got >= 3 && std::memcmp(answer, "ok\n", 3) == 0 ? 0 : 1);
        }
        QVERIFY(child > 0);
        // 1 means that the stranger did connect and got no "ok"; 3 or 4 would mean that the
        // refusal was never put to the test. The wait inside runs the events the listener needs to
        // deal with the connection.
        QCOMPARE(handoffReap(child), 1);
        // Gives a late urlReceived the time to arrive, so that the count of 0 means something.
        QTest::qWait(50);
        QCOMPARE(received.count(), 0);
        UrlHandoff::shared().close();
        QVERIFY(log.lines.join(QLatin1Char('\n')).contains(QStringLiteral("user %1").arg(handoffStranger)));
    }

    void listenerOfAnotherUserGetsNothing()
    {
        if (::geteuid() != 0) QSKIP("a listener of another user needs root to make");
        // Under /tmp itself: the test's own temporary folder is private, and the stranger must reach the
        // socket through every folder above it.
        QTemporaryDir open(QStringLiteral("/tmp/tessel-handoff-XXXXXX"));
        ::chmod(QFile::encodeName(open.path()).constData(), 0777);
        const QString name = open.path() + QStringLiteral("/urls.sock");
        const sockaddr_un address = handoffAddress(name);
        // `ready` tells the parent that the child is listening, so forward() can't come too early;
        // `heard` brings back how many bytes the child received.
        int ready[2];
        int heard[2];
        QCOMPARE(::pipe(ready), 0);
        QCOMPARE(::pipe(heard), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            if (::setgid(handoffStranger) != 0 || ::setuid(handoffStranger) != 0) ::_exit(3);
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            ::umask(0);
            // With the umask cleared, the socket file is open to everyone, so its mode is no
            // reason for the launch to keep away; what counts is who listens.
            if (::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0 ||
                ::listen(fd, 4) != 0)
                ::_exit(4);
            (void)!::write(ready[1], "r", 1);
            pollfd incoming{fd, POLLIN, 0};
            // The child counts only after a connection has come, and exits with 5 if none does.
            // The test thus asks that forward() connects, looks at who is there, and leaves
            // without writing.
            if (::poll(&incoming, 1, 60000) <= 0) ::_exit(5);
            const int peer = ::accept(fd, nullptr, nullptr);
            (void)!::write(peer, "ok\n", 3); // answers as a running instance would
            char buffer[4096];
            long total = 0;
            pollfd data{peer, POLLIN, 0};
            // Counts until the sender closes or a whole second passes in silence, so data that
            // arrives late is still seen.
            while (::poll(&data, 1, 1000) > 0) {
                const ssize_t got = ::read(peer, buffer, sizeof buffer);
                if (got <= 0) break;
                total += got;
            }
            (void)!::write(heard[1], &total, sizeof total);
            ::_exit(0);
        }
        QVERIFY(child > 0);
        ::close(ready[1]);
        ::close(heard[1]);
        char byte = 0;
        // The parent has closed its own write ends, so a child that ends early makes this read
        // return 0 and the check fails instead of blocking for good. The same holds for the read
        // of `heard`.
        QCOMPARE(::read(ready[0], &byte, 1), ssize_t(1));
        HandoffLog log;
        const UrlHandoff::Sent forwarded =
            UrlHandoff::forward({QUrl(QStringLiteral("tesselcalendar://auth?state=S&code=mine"))}, name);
        long total = -1;
        QCOMPARE(::read(heard[0], &total, sizeof total), ssize_t(sizeof total));
        QCOMPARE(handoffReap(child), 0);
        ::close(ready[0]);
        ::close(heard[0]);
        QCOMPARE(forwarded, UrlHandoff::Sent::notTaken); // the launch goes on as the first instance
        QCOMPARE(total, 0L); // and the stranger heard nothing of the sign-in return
        QCOMPARE(log.lines.size(), 1);
        QVERIFY2(log.lines.first().contains(QStringLiteral("user %1").arg(handoffStranger)),
                 qPrintable(log.lines.first()));
    }

    void aSlowRunningInstanceIsWaitedFor_data()
    {
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<bool>("answers");
        // Its answer comes long after the message went out.
        QTest::newRow("slow but alive") << 1500 << true;
        // It ends without answering: the sender stops waiting when the connection closes (a sender that
        // waited for the limit would end `refused`).
        QTest::newRow("ends unanswered") << 300 << false;
    }

    void aSlowRunningInstanceIsWaitedFor()
    {
        QFETCH(int, delayMs);
        QFETCH(bool, answers);
        QTemporaryDir folder;
        const QString name = folder.path() + QStringLiteral("/urls.sock");
        const sockaddr_un address = handoffAddress(name);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        QVERIFY(fd >= 0);
        QCOMPARE(::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);
        // Listening starts before the fork, so a connection made before the child gets to accept()
        // waits in the queue and is not refused.
        QCOMPARE(::listen(fd, 4), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            const int peer = ::accept(fd, nullptr, nullptr);
            // Only system calls here: the child of a threaded process.
            char heard[1024];
            size_t total = 0;
            // Reads until the blank line that ends a request. The test for 2 bytes comes first, as
            // the comparison would otherwise look in front of the buffer. A sender that closes
            // early, or a request that fills the buffer, ends the child with 2, which the parent's
            // check of the exit status reports.
            while (total < 2 || std::memcmp(heard + total - 2, "\n\n", 2) != 0) {
                const ssize_t got = ::read(peer, heard + total, sizeof heard - total);
                if (got <= 0 || total + size_t(got) >= sizeof heard) ::_exit(2);
                total += size_t(got);
            }
            ::usleep(useconds_t(delayMs) * 1000);
            if (answers) (void)!::write(peer, "ok\n", 3);
            ::_exit(0);
        }
        QVERIFY(child > 0);
        ::close(fd);
        // This may block the main thread, because the answer comes from another process and not
        // from this event loop. The parent has closed its copy of the listening socket, so the
        // connection ends with the child even if it was never accepted.
        const UrlHandoff::Sent forwarded =
            UrlHandoff::forward({QUrl(QStringLiteral("tesselcalendar://auth?state=S&code=c"))}, name);
        QCOMPARE(handoffReap(child), 0);
        QCOMPARE(forwarded, answers ? UrlHandoff::Sent::taken : UrlHandoff::Sent::notTaken);
    }

    void aRunningInstanceThatDoesNotTakeTheRequestEndsTheLaunch_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("reads");
        // More than the socket keeps unread: the writes wait on it.
        QTest::addRow("it reads nothing of a long request") << 8 << false;
        QTest::addRow("it reads the request and never answers") << 1 << true;
    }
    void aRunningInstanceThatDoesNotTakeTheRequestEndsTheLaunch()
    {
        QFETCH(int, count);
        QFETCH(bool, reads);
        QTemporaryDir folder;
        const QString name = folder.filePath(QStringLiteral("urls.sock"));
        const int listener = handoffListen(name);
        QVERIFY(listener >= 0);
        int stop[2];
        QCOMPARE(::pipe(stop), 0);
        // The instance lives: it lets the launch in and keeps the connection open until told.
        std::thread instance([listener, reads, stop] {
            pollfd incoming{listener, POLLIN, 0};
            // Each wait has a limit of 30 s, so join() comes back even if the launch never
            // connects.
            if (::poll(&incoming, 1, 30000) <= 0) return;
            const int peer = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            pollfd waits[2] = {{stop[0], POLLIN, 0}, {peer, POLLIN, 0}};
            char buffer[65536];
            // Without `reads` only the stop pipe is watched, so the request stays unread and the
            // sender's writes fill up the socket. With it the peer is watched too, and is read
            // only while no stop has come.
            while (::poll(waits, reads ? 2 : 1, 30000) > 0 && !(waits[0].revents & POLLIN)) {
                if (::read(peer, buffer, sizeof buffer) <= 0) break;
            }
            ::close(peer);
        });
        HandoffLog log;
        // 8 URLs of 125 KiB make 1000 KiB, one makes 125 KiB. The connection stays open through
        // the limit of 1000 ms, so the result is `refused`; in the test before, a peer that closes
        // it without an answer gives `notTaken`.
        const UrlHandoff::Sent sent = UrlHandoff::forward(handoffLongUrls(count, 125 * 1024), name, 1000);
        (void)!::write(stop[1], "s", 1);
        // The thread uses the pipe and the listener, so it has to end before they are closed: a
        // number closed earlier could be given to another file while it still polls.
        instance.join();
        ::close(stop[0]);
        ::close(stop[1]);
        ::close(listener);
        // Not a second copy beside the one that lives: the launch ends, and says why.
        QCOMPARE(sent, UrlHandoff::Sent::refused);
        QCOMPARE(log.lines.size(), 1);
        QVERIFY2(log.lines.first().contains(QLatin1String("has not taken this launch's request")),
                 qPrintable(log.lines.first()));
    }

    void aConnectionLongerThanALaunchIsCut()
    {
        // As the program runs: freed memory stays in the heap unless given back.
        HeapTuning::apply();
        const QString name = m_home.path() + QStringLiteral("/cut.sock");
        QVERIFY(UrlHandoff::shared().listen(name));
        QSignalSpy received(&UrlHandoff::shared(), &UrlHandoff::urlReceived);
        // Lets the start of the listener settle, so that its own memory is part of the figure
        // taken next.
        QTest::qWait(50);
        const qint64 before = handoffResidentBytes();
        // Four connections, each sending a URL longer than a launch can carry, and waiting.
        constexpr int connections = 4;
        std::atomic<int> cut{0};
        std::atomic<int> finished{0};
        const sockaddr_un address = handoffAddress(name);
        std::vector<std::thread> senders;
        for (int i = 0; i < connections; ++i) {
            senders.emplace_back([&] {
                const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
                bool ended = false;
                if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0) {
                    static const QByteArray chunk(64 * 1024, 'a');
                    // One byte more than a launch can carry, 6291457 with the head counted in. No
                    // line end is ever sent, so the listener never sees a complete request and can
                    // only go by the length.
                    qint64 left = handoffLaunchCarries + 1;
                    const QByteArray head("tesselcalendar://auth?state=");
                    // MSG_NOSIGNAL turns a write to a closed connection into an error; the SIGPIPE
                    // it replaces would end the whole test program.
                    left -= ::send(fd, head.constData(), head.size(), MSG_NOSIGNAL);
                    while (left > 0) {
                        const ssize_t sent =
                            ::send(fd, chunk.constData(), size_t(std::min<qint64>(left, chunk.size())),
                                   MSG_NOSIGNAL);
                        if (sent <= 0) break;
                        left -= sent;
                    }
                    // Cut: the listener closes the connection.
                    char answer[16];
                    pollfd wait{fd, POLLIN, 0};
                    // A connection counts as cut in two cases: a send failed with bytes left over,
                    // or all was sent and the listener then closed within 60 s. An answer to read,
                    // or no end at all, does not count.
                    ended =
                        left > 0 || (::poll(&wait, 1, 60000) > 0 && ::read(fd, answer, sizeof answer) <= 0);
                }
                ::close(fd);
                if (ended) ++cut;
                // Raised last, so once all four have finished, `cut` has its final value too.
                ++finished;
            });
        }
        const bool over = QTest::qWaitFor([&] { return finished == connections; }, 90000);
        // Joined before the result is checked: a failing QVERIFY returns, and destroying a
        // std::thread that was not joined ends the program. The threads also use locals of this
        // function by reference.
        for (std::thread &sender : senders)
            sender.join();
        QVERIFY(over);
        QCOMPARE(cut.load(), connections);
        QCOMPARE(received.count(), 0);
        // What they held is given back, not kept for the life of the program.
        QTest::qWait(50);
        const qint64 after = handoffResidentBytes();
        // The four connections sent up to 24 MiB together, and the process may have grown by less
        // than 3 MiB: even one connection's text kept in full would show.
        QVERIFY2(after - before < handoffLaunchCarries / 2,
                 qPrintable(QStringLiteral("%1 bytes before, %2 after").arg(before).arg(after)));
        // And the next launch is taken as before.
        UrlHandoff::Sent sent = UrlHandoff::Sent::notTaken;
        QThread *next = QThread::create([&] {
            sent = UrlHandoff::forward({QUrl(QStringLiteral("tesselcalendar://auth?state=S&code=c"))}, name);
        });
        next->start();
        QVERIFY(QTest::qWaitFor([&] { return next->isFinished(); }, 60000));
        delete next;
        UrlHandoff::shared().close();
        QCOMPARE(sent, UrlHandoff::Sent::taken);
        QCOMPARE(received.count(), 1);
    }

private:
    // One home for all the tests of the class, which is why each test that listens in it uses a
    // socket name of its own.
    test::TempHome m_home;
};

QTEST_MAIN(tst_UrlHandoff)
#include "tst_UrlHandoff.moc"
