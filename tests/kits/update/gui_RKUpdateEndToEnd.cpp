#include "kits/update/SwapTestKit.h"
#include "platform/Paths.h"
#include "support/FakeServer.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QtTest>

#include <csignal>

using namespace tessel;

namespace {

// The lines of the updater log that `who` ("app" or "shim") wrote, without their stamps.
QStringList updaterLines(const QString &who)
{
    const QByteArray mark = ' ' + who.toUtf8() + ": ";
    QStringList lines;
    for (const QByteArray &line :
         test::readAll(Paths::stateDir() + QStringLiteral("/updater.log")).split('\n'))
        if (const qsizetype at = line.indexOf(mark); at >= 0)
            lines.append(QString::fromUtf8(line.mid(at + mark.size())));
    return lines;
}

// The processes running `executable`.
QList<qint64> processesOf(const QString &executable)
{
    QList<qint64> pids;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (number &&
            QFile::symLinkTarget(QStringLiteral("/proc/") + entry + QStringLiteral("/exe")) == executable)
            pids.append(pid);
    }
    return pids;
}

bool askForABackgroundCheck()
{
    QDBusMessage message = QDBusMessage::createSignal(QStringLiteral("/com/kestrano/rkupdate"),
                                                      QStringLiteral("com.kestrano.rkupdate"),
                                                      QStringLiteral("CheckForUpdates"));
    message << QStringLiteral("rkupdate.tessel-calendar.checkForUpdates");
    return QDBusConnection::sessionBus().send(message);
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

} // namespace

// The whole update as a person gets it: version 1.0 of the program installed in ~/.local/opt, a
// signed 1.1 on the feed over TLS; the running program checks, downloads, verifies, swaps its folder
// and comes back as 1.1.
class TestRKUpdateEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        for (qint64 pid : processesOf(m_executable))
            ::kill(pid_t(pid), SIGTERM);
        // Those that did not end on the asking by then are killed below.
        (void)QTest::qWaitFor([this] { return processesOf(m_executable).isEmpty(); }, 10000);
        for (qint64 pid : processesOf(m_executable))
            ::kill(pid_t(pid), SIGKILL);
    }

    void updatesTheRunningProgramToTheNextVersion()
    {
        QVERIFY(QDBusConnection::sessionBus().isConnected());
        const QString folder = QDir::homePath() + QStringLiteral("/.local/opt/tessel-calendar");
        m_executable = folder + QStringLiteral("/bin/tessel-calendar");
        const QString program = QStringLiteral(TESSEL_TRUSTING_APP);
        QVERIFY(test::makeAppFolder(folder, QStringLiteral("1.0"), QStringLiteral("1"), program));

        // The 1.1 archive, signed by a throwaway key that this test build of the program trusts, and
        // the feed entry naming it, served over TLS.
        test::TestSigner signer;
        QVERIFY(signer.ready());
        const QByteArray archive = test::tarGz(
            test::appMembers(QStringLiteral("tessel-calendar"), QStringLiteral("1.1"), QStringLiteral("2"),
                             AppBundle::identifier(), test::readAll(program)));
        test::FakeServer server(test::FakeServer::Mode::tls);
        QVERIFY(server.listening() && !server.certificate().isNull());
        server.on("GET", QStringLiteral("/files/tessel-calendar-1.1.tar.gz"), test::FakeReply::text(archive));
        const QJsonObject entry{
            {QStringLiteral("version"), QStringLiteral("1.1")},
            {QStringLiteral("build"), 2},
            {QStringLiteral("url"), server.baseUrl() + QStringLiteral("/files/tessel-calendar-1.1.tar.gz")},
            {QStringLiteral("sha256"), QString::fromLatin1(RKUpdate::sha256(archive).toHex())},
            {QStringLiteral("signature"), signer.sign(archive)}};
        server.on("GET", QStringLiteral("/tessel-calendar/appcast.json"),
                  test::FakeReply::json(QJsonDocument(entry).toJson()));
        QVERIFY(writeFile(QDir::homePath() + QStringLiteral("/.update-trust/key.b64"),
                          signer.publicKeyBase64().toLatin1()));
        QVERIFY(writeFile(QDir::homePath() + QStringLiteral("/.update-trust/server.pem"),
                          server.certificate().toPem()));
        // Installing even while someone is at the computer: the session's idle clock is young.
        QVERIFY(writeFile(Paths::configDir() + QStringLiteral("/defaults.json"),
                          R"({"RKUpdateSilentWhenActive": true})"));

        QProcess app;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TESSEL_UPDATE_FEED_URL"), server.baseUrl());
        app.setProcessEnvironment(environment);
        app.start(m_executable, {});
        QVERIFY(app.waitForStarted());
        const qint64 firstPid = app.processId();

        // The feed is asked once the program listens for the background-check request (asked again
        // each second until then).
        const auto checkStarted = [] {
            return !updaterLines(QStringLiteral("app"))
                        .filter(QStringLiteral("check started (interactive=false"))
                        .isEmpty();
        };
        for (int ask = 0; ask < 120 && !checkStarted(); ++ask) {
            QVERIFY(askForABackgroundCheck());
            (void)QTest::qWaitFor(checkStarted, 1000); // a second between asks; the loop checks the start
        }
        QVERIFY2(checkStarted(), qPrintable(updaterLines(QStringLiteral("app")).join('\n')));

        // The first process quits for the swap; the script puts 1.1 in place, relaunches it and ends.
        const auto swapped = [] {
            return !updaterLines(QStringLiteral("app"))
                        .filter(QStringLiteral("running v1.1 after a swap; update took "))
                        .isEmpty() &&
                   updaterLines(QStringLiteral("shim")).contains(QStringLiteral("done; relaunch requested"));
        };
        QVERIFY2(QTest::qWaitFor(swapped, 120000),
                 qPrintable(updaterLines(QStringLiteral("app")).join('\n') + QStringLiteral("\n--\n") +
                            updaterLines(QStringLiteral("shim")).join('\n')));
        QTRY_COMPARE(app.state(), QProcess::NotRunning);
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.exitCode(), 0);

        const QStringList appLines = updaterLines(QStringLiteral("app"));
        QVERIFY(appLines.contains(QStringLiteral("feed says v1.1 (2); running v1.0 (1) at ") + folder));
        QVERIFY(appLines.contains(QStringLiteral("sha256 matches the manifest")));
        QVERIFY(
            !appLines.filter(QRegularExpression(QStringLiteral("^verified .* and staged at "))).isEmpty());
        QVERIFY(appLines.contains(QStringLiteral("quit requested so the staged update can install")));
        const QStringList shimLines = updaterLines(QStringLiteral("shim"));
        QVERIFY2(shimLines.contains(QStringLiteral("installed ") + folder + QStringLiteral(" (build 2)")),
                 qPrintable(shimLines.join('\n')));
        QVERIFY(shimLines.filter(QStringLiteral("two renames")).isEmpty());
        QVERIFY(shimLines.contains(QStringLiteral("verified: a bundle is present at ") + folder));
        QVERIFY(shimLines.contains(QStringLiteral("relaunched OK (attempt 1)")));
        QCOMPARE(shimLines.last(), QStringLiteral("done; relaunch requested"));

        // One whole 1.1 folder in place, nothing left beside it, the staging gone; 1.1 runs from it.
        const QJsonObject manifest =
            QJsonDocument::fromJson(test::readAll(folder + QStringLiteral("/manifest.json"))).object();
        QCOMPARE(manifest.value(QStringLiteral("CFBundleShortVersionString")).toString(),
                 QStringLiteral("1.1"));
        QCOMPARE(
            QDir(QFileInfo(folder).path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList{QStringLiteral("tessel-calendar")});
        QVERIFY(!QFileInfo::exists(Paths::cacheDir() +
                                   QStringLiteral("/RKUpdate/RKUpdate-tessel-calendar-1.1-2")));
        const QList<qint64> running = processesOf(m_executable);
        QCOMPARE(running.size(), 1);
        QVERIFY(running.first() != firstPid);
        QVERIFY(test::readAll(QStringLiteral("/proc/%1/environ").arg(running.first()))
                    .split('\0')
                    .contains("RK_BACKGROUND_LAUNCH=1"));
    }

private:
    QString m_executable;
};

QTEST_MAIN(TestRKUpdateEndToEnd)
#include "gui_RKUpdateEndToEnd.moc"
