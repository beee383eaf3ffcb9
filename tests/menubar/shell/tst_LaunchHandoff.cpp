#include "platform/InstanceLock.h"
#include "platform/UrlHandoff.h"
#include "support/OpenWatch.h"
#include "support/TempHome.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

using namespace tessel;

namespace {
// The running copy as a busy machine holds it: it listens on the hand-off socket, lets a launch in,
// and once the launch's first bytes are there reads nothing for a while (the launch, with more to say
// than the socket holds, waits on it all that while, however slowly this machine runs it); then it
// reads the message whole and answers "ok". Its thread only waits on its socket, each wait bounded.
class HeldCopy
{
public:
    HeldCopy(const QString &path, int holdMs) : m_holdMs(holdMs)
    {
        m_listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray encoded = path.toLocal8Bit();
        std::memcpy(address.sun_path, encoded.constData(),
                    std::min<size_t>(encoded.size(), sizeof address.sun_path - 1));
        m_listening = ::bind(m_listener, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0 &&
                      ::listen(m_listener, 4) == 0;
        if (m_listening) m_thread = std::thread([this] { serve(); });
    }
    ~HeldCopy()
    {
        if (m_thread.joinable()) m_thread.join();
        ::close(m_listener);
    }
    HeldCopy(const HeldCopy &) = delete;
    HeldCopy &operator=(const HeldCopy &) = delete;

    [[nodiscard]] bool listening() const { return m_listening; }
    [[nodiscard]] bool done() const { return m_done; }
    // What it read, when it read a whole message (its empty line included) and answered.
    [[nodiscard]] QByteArray message() const { return m_done && m_answered ? m_heard : QByteArray(); }

private:
    void serve()
    {
        pollfd incoming{m_listener, POLLIN, 0};
        if (::poll(&incoming, 1, 60000) > 0) {
            const int peer = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            pollfd data{peer, POLLIN, 0};
            if (m_holdMs > 0 && ::poll(&data, 1, 60000) > 0) ::usleep(useconds_t(m_holdMs) * 1000);
            char buffer[65536];
            while (!m_heard.endsWith("\n\n") && ::poll(&data, 1, 60000) > 0) {
                const ssize_t got = ::read(peer, buffer, sizeof buffer);
                if (got <= 0) break;
                m_heard.append(buffer, got);
            }
            if (m_heard.endsWith("\n\n")) m_answered = ::send(peer, "ok\n", 3, MSG_NOSIGNAL) == 3;
            ::close(peer);
        }
        m_done = true;
    }

    int m_listener = -1;
    int m_holdMs = 0;
    bool m_listening = false;
    QByteArray m_heard;
    bool m_answered = false;
    std::atomic<bool> m_done{false};
    std::thread m_thread;
};

// Ends `launch` when it has not ended by itself within a while; whether it had. A launch already seen to
// end (its end is taken in by any turn of the loop, such as a wait for the running copy) has ended,
// though Qt's wait answers false for a process that no longer runs.
bool launchEnded(QProcess &launch)
{
    if (launch.state() == QProcess::NotRunning || launch.waitForFinished(60000)) return true;
    launch.kill();
    launch.waitForFinished(5000);
    return false;
}
} // namespace

// A later launch of the real program meeting a running copy that is slow to take its request.
class tst_LaunchHandoff : public QObject
{
    Q_OBJECT
private slots:
    void aHeldRunningCopyIsWaitedFor();
    void aCopyStillStartingIsWaitedFor();
};

void tst_LaunchHandoff::aHeldRunningCopyIsWaitedFor()
{
    // A launch of 1 MB of sign-in returns (eight arguments near the longest one may be), more than the
    // socket holds unread, while the running copy reads nothing for 4 s from its first bytes on.
    test::TempHome home;
    QTemporaryDir runtime; // made 0700
    QVERIFY(runtime.isValid());
    HeldCopy held(runtime.filePath(QLatin1String(UrlHandoff::socketName)), 4000);
    QVERIFY(held.listening());
    QStringList urls;
    for (int i = 0; i < 8; ++i) {
        const QString head = QStringLiteral("tesselcalendar://auth?n=%1&state=").arg(i);
        urls << head + QString(125 * 1024 - head.size(), QChar(u'a' + i));
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    QProcess launch;
    launch.setProcessEnvironment(environment);
    launch.start(QStringLiteral(TESSEL_APP_BINARY), urls);
    QVERIFY(launch.waitForStarted());
    QVERIFY(QTest::qWaitFor([&] { return held.done(); }, 90000));
    // A launch that gave up while the copy was held would now run as a second copy and never end.
    QVERIFY2(launchEnded(launch), "the launch runs beside the running copy");
    QCOMPARE(launch.exitStatus(), QProcess::NormalExit);
    QCOMPARE(launch.exitCode(), 0);
    QCOMPARE(held.message(), urls.join(QLatin1Char('\n')).toUtf8() + "\n\n");
}

void tst_LaunchHandoff::aCopyStillStartingIsWaitedFor()
{
    // The running copy has claimed the session and does not listen yet, as a copy launched a moment
    // earlier stands: the launch hands its sign-in return over once the socket is there, and ends.
    test::TempHome home;
    QTemporaryDir runtime; // made 0700
    QVERIFY(runtime.isValid());
    const QString socket = runtime.filePath(QLatin1String(UrlHandoff::socketName));
    InstanceLock starting(UrlHandoff::lockName(socket));
    QCOMPARE(starting.take(), InstanceLock::Taken::taken);
    test::OpenWatch opens(runtime.path());
    QVERIFY(opens.watching());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    const QString url = QStringLiteral("tesselcalendar://auth?state=S&code=c");
    QProcess launch;
    launch.setProcessEnvironment(environment);
    launch.start(QStringLiteral(TESSEL_APP_BINARY), {url});
    QVERIFY(launch.waitForStarted());
    // The launch has found the claim held once it opened the claim's file; only then does the socket come.
    const bool looked = opens.waitForOpen(QFileInfo(starting.path()).fileName(), 60000);
    if (!looked) launchEnded(launch);
    QVERIFY2(looked, "the launch never looked for the running copy's claim");
    HeldCopy held(socket, 0);
    QVERIFY(held.listening());
    QVERIFY(QTest::qWaitFor([&] { return held.done(); }, 60000));
    QVERIFY2(launchEnded(launch), "the launch runs beside the running copy");
    QCOMPARE(launch.exitStatus(), QProcess::NormalExit);
    QCOMPARE(launch.exitCode(), 0);
    QCOMPARE(held.message(), url.toUtf8() + "\n\n");
}

QTEST_MAIN(tst_LaunchHandoff)
#include "tst_LaunchHandoff.moc"
