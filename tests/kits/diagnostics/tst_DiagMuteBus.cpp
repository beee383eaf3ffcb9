#include "kits/diagnostics/DiagUpload.h"
#include "menubar/shell/DiagConfig.h"
#include "support/FakeServer.h"
#include "support/TempHome.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace tessel;

namespace {
// A socket that takes connections and never says a word: a D-Bus client stays in its handshake.
int muteBusListen(const QString &path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    if (size_t(name.size()) >= sizeof address.sun_path) return -1;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || ::listen(fd, 64) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A completion's answer, handed over from whichever thread calls it.
struct MuteBusAnswer
{
    QMutex lock;
    bool done = false;
    std::optional<QString> value;

    DiagUpload::Completion completion()
    {
        return [this](const std::optional<QString> &answer) {
            QMutexLocker locked(&lock);
            value = answer;
            done = true;
        };
    }
    bool finished()
    {
        QMutexLocker locked(&lock);
        return done;
    }
};
} // namespace

// Diagnostics uploads while the session bus and the system bus take connections and never answer (no
// time limit of D-Bus ever ends that): nothing the uploads send waits on either bus beyond the short
// bound of the low-power fact.
class tst_DiagMuteBus : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { menubar::DiagConfig::install(); }
    void init()
    {
        m_home = std::make_unique<test::TempHome>();
        m_server = std::make_unique<test::FakeServer>();
        DiagServer::setBase(m_server->baseUrl());
    }
    void cleanup()
    {
        DiagServer::setBase(QString());
        m_server.reset();
        m_home.reset();
    }
    void bundleGoesOut();
    void screenshotGoesOutBesideABundle();

private:
    std::unique_ptr<test::TempHome> m_home;
    std::unique_ptr<test::FakeServer> m_server;
};

void tst_DiagMuteBus::bundleGoesOut()
{
    m_server->on("POST", QStringLiteral("/diagnostics"), test::FakeReply::json(R"({"code":"MUTE1234"})"));
    MuteBusAnswer answer;
    DiagUpload::sendBundle(QStringLiteral("crash"), answer.completion());
    // D-Bus's own call limit is 25 s; a bundle that waited on a bus would not be back in twice the
    // low-power bound and the round trip.
    QTRY_VERIFY_WITH_TIMEOUT(answer.finished(), 10000);
    QCOMPARE(answer.value, std::optional<QString>(QStringLiteral("MUTE1234")));
    const auto requests = m_server->requestsTo(QStringLiteral("/diagnostics"));
    QCOMPARE(requests.size(), 1);
    const QJsonObject hardware =
        QJsonDocument::fromJson(requests.first().body).object().value(QStringLiteral("hardware")).toObject();
    // No answer from the bus: not in low power, as when the daemon is missing.
    QCOMPARE(hardware.value(QStringLiteral("low_power_mode")), QJsonValue(false));
    QVERIFY(hardware.value(QStringLiteral("ram_gb")).toInteger() >= 0);
}

void tst_DiagMuteBus::screenshotGoesOutBesideABundle()
{
    m_server->on("POST", QStringLiteral("/diagnostics"), test::FakeReply::json(R"({"code":"MUTE5678"})"));
    m_server->on("POST", QStringLiteral("/screenshot"), test::FakeReply::json(R"({"id":"img-9"})"));
    MuteBusAnswer bundle;
    MuteBusAnswer shot;
    DiagUpload::sendBundle(QStringLiteral("manual"), bundle.completion());
    DiagUpload::sendScreenshot("\x89PNG", QStringLiteral("bug"), QStringLiteral("panel"), std::nullopt,
                               shot.completion());
    QTRY_VERIFY_WITH_TIMEOUT(shot.finished() && bundle.finished(), 10000);
    QCOMPARE(shot.value, std::optional<QString>(QStringLiteral("img-9")));
    QCOMPARE(bundle.value, std::optional<QString>(QStringLiteral("MUTE5678")));
}

int main(int argc, char **argv)
{
    // Both buses are mute before anything in the process could reach either.
    QTemporaryDir buses;
    const QString session = buses.filePath(QStringLiteral("session"));
    const QString system = buses.filePath(QStringLiteral("system"));
    if (!buses.isValid() || muteBusListen(session) < 0 || muteBusListen(system) < 0) {
        std::fprintf(stderr, "tst_DiagMuteBus: cannot listen on %s\n", qPrintable(buses.path()));
        return 2;
    }
    qputenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + session).toUtf8());
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + system).toUtf8());
    // Never destroyed: Qt's D-Bus thread is still in its handshake with the mute bus, and the clean-up
    // of the application and the library at exit would wait for it for ever. The process ends here,
    // its results written.
    auto *app = new QApplication(argc, argv);
    Q_UNUSED(app);
    tst_DiagMuteBus test;
    const int status = QTest::qExec(&test, argc, argv);
    std::fflush(nullptr);
    ::_exit(status);
}

#include "tst_DiagMuteBus.moc"
