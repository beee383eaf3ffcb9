#include "platform/HeapTuning.h"
#include "platform/UrlHandoff.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <cstring>
#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

using namespace tessel;

namespace {
constexpr double pendingMiB = 1024.0 * 1024.0;

// The memory the process holds in pages of its own, in bytes.
qint64 pendingResident()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() * ::sysconf(_SC_PAGESIZE) : -1;
}

// A launch's connection whose message never ends.
struct Unfinished
{
    int fd = -1;
    bool sent = false; // all its bytes went out, and the listener read them or cut it
};

// Connects to the listener at `path` and sends `bytes` of a message that never ends: a URL's start and
// no line's end. Returns once the listener has read all of it (nothing of it is left in the socket) or
// has cut the connection; the connection stays open. Off the main thread: the listener reads there.
Unfinished pendingSend(const QString &path, qint64 bytes)
{
    Unfinished connection;
    connection.fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray encoded = QFile::encodeName(path);
    std::memcpy(address.sun_path, encoded.constData(),
                std::min<size_t>(encoded.size(), sizeof address.sun_path - 1));
    if (::connect(connection.fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0)
        return connection;
    static const QByteArray chunk(64 * 1024, 'a');
    const QByteArray head("tesselcalendar://auth?state=");
    qint64 left = bytes - ::send(connection.fd, head.constData(),
                                 size_t(std::min<qint64>(bytes, head.size())), MSG_NOSIGNAL);
    while (left > 0) {
        const ssize_t sent = ::send(connection.fd, chunk.constData(),
                                    size_t(std::min<qint64>(left, chunk.size())), MSG_NOSIGNAL);
        if (sent <= 0) break; // cut
        left -= sent;
    }
    // Read or thrown away, the bytes leave the socket's queue; a cut connection reads its end.
    for (;;) {
        int queued = 0;
        if (::ioctl(connection.fd, SIOCOUTQ, &queued) == 0 && queued == 0) break;
        pollfd end{connection.fd, POLLIN, 0};
        if (::poll(&end, 1, 10) > 0) break;
    }
    connection.sent = true;
    return connection;
}

// Whether the listener has closed `fd`'s connection.
bool pendingCut(int fd)
{
    pollfd end{fd, POLLIN, 0};
    if (::poll(&end, 1, 0) <= 0) return false;
    char byte = 0;
    return ::recv(fd, &byte, 1, MSG_DONTWAIT) <= 0;
}
} // namespace

// Later launches that never finish their message: the running instance reads only so many at once and
// holds only so many bytes for them, and what they held goes back to the system when they close.
class tst_UrlHandoffPending : public QObject
{
    Q_OBJECT
private slots:
    void unfinishedLaunchesAreBounded_data();
    void unfinishedLaunchesAreBounded();
};

void tst_UrlHandoffPending::unfinishedLaunchesAreBounded_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<qint64>("bytes");
    QTest::addRow("24 connections of a URL's first 40 bytes") << 24 << qint64(40);
    QTest::addRow("24 connections of 5 MiB each, each under a launch's limit")
        << 24 << qint64(5 * 1024 * 1024);
}

void tst_UrlHandoffPending::unfinishedLaunchesAreBounded()
{
    QFETCH(int, count);
    QFETCH(qint64, bytes);
    // As the program runs: freed memory stays in the heap unless given back.
    HeapTuning::apply();
    QTemporaryDir runtime;
    const QString name = runtime.filePath(QLatin1String(UrlHandoff::socketName));
    UrlHandoff &handoff = UrlHandoff::shared();
    QVERIFY(handoff.listen(name));
    QSignalSpy received(&handoff, &UrlHandoff::urlReceived);
    const qint64 before = pendingResident();

    // One after another, each once the listener has read it (or cut it to make room for it).
    std::vector<Unfinished> connections;
    QThread *senders = QThread::create([&] {
        for (int i = 0; i < count; ++i)
            connections.push_back(pendingSend(name, bytes));
    });
    // The listener reads as long as the loop runs, not in a poll's turns.
    QSignalSpy finished(senders, &QThread::finished);
    senders->start();
    const bool over = finished.wait(60000);
    if (!over) handoff.close(); // cuts every connection: the senders end
    senders->wait();
    delete senders;
    QVERIFY(over);
    QCOMPARE(int(connections.size()), count);
    QVERIFY(std::all_of(connections.begin(), connections.end(), [](const Unfinished &c) { return c.sent; }));
    const qint64 waiting = pendingResident();
    std::vector<bool> cut;
    for (const Unfinished &connection : connections)
        cut.push_back(pendingCut(connection.fd));
    const int kept = int(std::count(cut.begin(), cut.end(), false));

    // A launch still gets in beside them.
    UrlHandoff::Sent sent = UrlHandoff::Sent::notTaken;
    QThread *launch = QThread::create([&] {
        sent = UrlHandoff::forward({QUrl(QStringLiteral("tesselcalendar://auth?state=S&code=c"))}, name);
    });
    launch->start();
    QVERIFY(QTest::qWaitFor([&] { return launch->isFinished(); }, tessel::test::mustComeMs));
    delete launch;

    for (const Unfinished &connection : connections)
        ::close(connection.fd);
    // What the listener held for them goes back once it has seen them close.
    const bool givenBack = QTest::qWaitFor([&] { return pendingResident() - before < 4 * 1024 * 1024; },
                                           tessel::test::mustComeMs);
    const qint64 after = pendingResident();
    handoff.close();
    qInfo("%d connections of %lld bytes: %d kept, %d cut; resident %.1f MiB before, %.1f MiB while they "
          "waited, %.1f MiB after they closed",
          count, bytes, kept, count - kept, double(before) / pendingMiB, double(waiting) / pendingMiB,
          double(after) / pendingMiB);

    QCOMPARE(sent, UrlHandoff::Sent::taken);
    QCOMPARE(received.count(), 1);
    // Within both bounds, and those kept are the latest: the one waiting longest made room.
    QVERIFY2(kept <= UrlHandoff::maxPendingLaunches, qPrintable(QString::number(kept)));
    QVERIFY2(kept * bytes <= UrlHandoff::maxPendingBytes, qPrintable(QString::number(kept)));
    QVERIFY(std::is_partitioned(cut.begin(), cut.end(), [](bool c) { return c; }));
    QVERIFY2(waiting - before < 2 * UrlHandoff::maxPendingBytes,
             qPrintable(QStringLiteral("%1 bytes before, %2 while they waited").arg(before).arg(waiting)));
    QVERIFY2(givenBack, qPrintable(QStringLiteral("%1 bytes before, %2 after").arg(before).arg(after)));
}

QTEST_MAIN(tst_UrlHandoffPending)
#include "tst_UrlHandoffPending.moc"
