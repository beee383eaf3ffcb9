#include "ComposerTestKit.h"
#include "kits/feedback/FeedbackExternalHost.h"
#include "platform/UrlHandoff.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace tessel;

namespace {
// The host-mode harness as a child of this test: this process is its owner.
class Host
{
public:
    explicit Host(const QStringList &environment = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        for (const QString &pair : environment)
            env.insert(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(TESSEL_FEEDBACK_HOST), {});
        QVERIFY(process.waitForStarted(-1));
    }
    ~Host()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
    }

    void send(const QByteArray &bytes)
    {
        process.write(bytes);
        process.waitForBytesWritten(-1);
    }
    // The next JSON line on standard output, however long the harness takes to write it (the test's
    // own time limit is the bound), or an empty object once it has ended without one.
    QJsonObject next()
    {
        while (!process.canReadLine() && process.waitForReadyRead(-1)) {
        }
        return lineRead();
    }
    // The next JSON line, when one comes within `quietMs`; an empty object otherwise (for a line that
    // must not come).
    QJsonObject nextWithin(int quietMs)
    {
        QElapsedTimer clock;
        clock.start();
        while (!process.canReadLine() && clock.elapsed() < quietMs)
            process.waitForReadyRead(50);
        return lineRead();
    }
    // Waits until standard error holds `line`, however long that takes, or until the harness has ended.
    bool saysOnError(const QString &line)
    {
        while (!hasSaidOnError(line) && process.state() != QProcess::NotRunning)
            QTest::qWait(20);
        return hasSaidOnError(line);
    }
    // Whether standard error, as far as it has come in, holds `line`.
    bool hasSaidOnError(const QString &line)
    {
        errors += QString::fromUtf8(process.readAllStandardError());
        return errors.split(QLatin1Char('\n')).contains(line);
    }
    [[nodiscard]] int composersOpened()
    {
        errors += QString::fromUtf8(process.readAllStandardError());
        return int(errors.count(QStringLiteral("composer ")));
    }

    QProcess process;
    QString errors;

private:
    QJsonObject lineRead()
    {
        if (!process.canReadLine()) return {};
        return QJsonDocument::fromJson(process.readLine()).object();
    }
};

QJsonObject want(int id)
{
    return {{QStringLiteral("want"), QStringLiteral("snapshot")}, {QStringLiteral("id"), id}};
}

QByteArray answer(int id, const QByteArray &picture)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("id"), id},
                                     {QStringLiteral("snapshot"), QString::fromLatin1(picture.toBase64())}})
               .toJson(QJsonDocument::Compact) +
           '\n';
}

const QByteArray compose = R"({"cmd":"compose"})"
                           "\n";
} // namespace

// Another program driving the feedback hub over JSON lines on this program's standard input and output.
class tst_FeedbackHostMode : public QObject
{
    Q_OBJECT
private slots:
    void theParentIsTheOwner_data();
    void theParentIsTheOwner();
    void configurationIsAnsweredReadyAndLogLinesFollow();
    void composeAsksForASnapshotAndOpensWithIt();
    void anUnansweredRequestOpensWithoutAPictureAfterThreeSeconds();
    void answersOutOfOrderCompleteOnlyTheirOwnRequest();
    void linesSplitAndJoinedAcrossReads();
    void badLinesAndAnOversizeLineAreDropped();
    void theEndOfInputEndsTheProcess();
    void aLaterLaunchReopens();
};

void tst_FeedbackHostMode::theParentIsTheOwner_data()
{
    QTest::addColumn<QByteArray>("owner");
    QTest::addColumn<bool>("taken");
    QTest::addRow("1") << QByteArray("1") << false;
    QTest::addRow("0") << QByteArray("0") << false;
    QTest::addRow("beyond 32 bits") << QByteArray("8589934593") << false;
    QTest::addRow("a fraction") << QByteArray("4242.5") << false;
    QTest::addRow("a text") << QByteArray("\"4242\"") << false;
    QTest::addRow("4242") << QByteArray("4242") << true;
}

void tst_FeedbackHostMode::theParentIsTheOwner()
{
    QFETCH(QByteArray, owner);
    QFETCH(bool, taken);
    Host host;
    QVERIFY(host.saysOnError(QStringLiteral("owner %1").arg(::getpid())));
    host.send(R"({"config":{"appKey":"x","ownerPID":)" + owner + "}}\n");
    QCOMPARE(host.next(), (QJsonObject{{QStringLiteral("event"), QStringLiteral("ready")}}));
    if (taken) {
        QVERIFY(host.saysOnError(QStringLiteral("owner 4242")));
        return;
    }
    QTest::qWait(300);
    [[maybe_unused]] const int opened = host.composersOpened(); // reads what the harness said so far
    QCOMPARE(host.errors.count(QStringLiteral("owner ")), 1);
}

void tst_FeedbackHostMode::configurationIsAnsweredReadyAndLogLinesFollow()
{
    // Muted, with the forced offer: the offer's log line is the first the hub writes.
    Host host({QStringLiteral("FEEDBACK_QA_MUTE=1"), QStringLiteral("FEEDBACK_QA_OFFER=1")});
    host.send(R"({"config":{"appKey":"tesselcalendar","ingestKey":"k","productName":"Owner"}})"
              "\n");
    QCOMPARE(host.next(), (QJsonObject{{QStringLiteral("event"), QStringLiteral("ready")}}));
    QCOMPARE(host.next(),
             (QJsonObject{{QStringLiteral("log"), QStringLiteral("screenshot: feedback banner MUTED")}}));
    // Each configuration is answered again.
    host.send(R"({"config":{}})"
              "\n");
    QCOMPARE(host.next(), (QJsonObject{{QStringLiteral("event"), QStringLiteral("ready")}}));
}

void tst_FeedbackHostMode::composeAsksForASnapshotAndOpensWithIt()
{
    Host host;
    host.send(compose);
    QCOMPARE(host.next(), want(1));
    const QByteArray picture = test::composerJpeg();
    host.send(answer(1, picture));
    QVERIFY(host.saysOnError(QStringLiteral("composer idea %1").arg(picture.size())));
}

void tst_FeedbackHostMode::anUnansweredRequestOpensWithoutAPictureAfterThreeSeconds()
{
    const QString opened = QStringLiteral("composer idea none");
    Host host;
    // Timed from before the ask goes out, so from before the harness starts its wait: a line read
    // before `quietMs` had passed was written before then, however late this test comes to look.
    // (A coarse timer may fire up to a twentieth early.)
    constexpr qint64 quietMs = FeedbackExternalHost::snapshotTimeoutMs * 9 / 10;
    QElapsedTimer sinceAsked;
    sinceAsked.start();
    host.send(compose);
    QCOMPARE(host.next(), want(1));
    for (;;) {
        const bool early = host.hasSaidOnError(opened);
        if (sinceAsked.elapsed() >= quietMs) break;
        QVERIFY2(!early, "the composer opened while the picture could still come");
        QTest::qWait(20);
    }
    QVERIFY(host.saysOnError(opened));
    // A late answer is ignored.
    host.send(answer(1, test::composerJpeg()));
    QTest::qWait(300);
    QCOMPARE(host.composersOpened(), 1);
}

void tst_FeedbackHostMode::answersOutOfOrderCompleteOnlyTheirOwnRequest()
{
    Host host;
    host.send(compose);
    host.send(compose);
    QCOMPARE(host.next(), want(1));
    QCOMPARE(host.next(), want(2));
    const QByteArray second = test::composerJpeg() + QByteArray(7, '\0');
    host.send(answer(2, second));
    QVERIFY(host.saysOnError(QStringLiteral("composer idea %1").arg(second.size())));
    // The first, answered later, only brings the open composer forward.
    host.send(answer(1, test::composerJpeg()));
    QTest::qWait(300);
    QCOMPARE(host.composersOpened(), 1);
}

void tst_FeedbackHostMode::linesSplitAndJoinedAcrossReads()
{
    Host host;
    host.send(R"({"cmd":"com)");
    QTest::qWait(200);
    QCOMPARE(host.nextWithin(200), QJsonObject());
    host.send(R"(pose"})"
              "\n"
              R"({"config":{}})"
              "\n"
              R"({"cmd":"compose"})"
              "\n");
    QCOMPARE(host.next(), want(1));
    QCOMPARE(host.next(), (QJsonObject{{QStringLiteral("event"), QStringLiteral("ready")}}));
    QCOMPARE(host.next(), want(2));
}

void tst_FeedbackHostMode::badLinesAndAnOversizeLineAreDropped()
{
    Host host;
    host.send("not json\n[1,2]\n{\"cmd\":7}\n");
    const QByteArray chunk(1024 * 1024, 'x');
    for (int i = 0; i < 33; ++i)
        host.send(chunk);
    host.send("\"}\n" + compose);
    QCOMPARE(host.next(), want(1));
    QCOMPARE(host.nextWithin(300), QJsonObject());
}

void tst_FeedbackHostMode::theEndOfInputEndsTheProcess()
{
    Host host;
    host.send(R"({"config":{}})"
              "\n");
    QCOMPARE(host.next(), (QJsonObject{{QStringLiteral("event"), QStringLiteral("ready")}}));
    host.process.closeWriteChannel();
    QVERIFY(host.process.waitForFinished(-1));
    QCOMPARE(host.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(host.process.exitCode(), 0);
}

void tst_FeedbackHostMode::aLaterLaunchReopens()
{
    QTemporaryDir runtime;
    QVERIFY(runtime.isValid());
    QFile::setPermissions(runtime.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString socket = runtime.path() + QStringLiteral("/") + QLatin1String(UrlHandoff::socketName);
    const QStringList environment{QStringLiteral("XDG_RUNTIME_DIR=") + runtime.path()};
    Host host(environment);
    host.send(R"({"config":{}})"
              "\n");
    QCOMPARE(host.next(), (QJsonObject{{QStringLiteral("event"), QStringLiteral("ready")}}));
    // A second instance started later finds the hand-off taken: launches still go to the first.
    Host later(environment);
    later.send(R"({"config":{}})"
               "\n");
    QCOMPARE(later.next(), (QJsonObject{{QStringLiteral("event"), QStringLiteral("ready")}}));

    // Composer closed: it opens as a compose command opens it, with the owner's picture.
    QCOMPARE(UrlHandoff::forwardReopen(false, socket), UrlHandoff::Sent::taken);
    QCOMPARE(host.next(), want(1));
    const QByteArray picture = test::composerJpeg();
    host.send(answer(1, picture));
    QVERIFY(host.saysOnError(QStringLiteral("composer idea %1").arg(picture.size())));
    // Composer open: it only comes forward; the owner is not asked again, no second window opens.
    QCOMPARE(UrlHandoff::forwardReopen(false, socket), UrlHandoff::Sent::taken);
    QCOMPARE(host.nextWithin(800), QJsonObject());
    QCOMPARE(host.composersOpened(), 1);
    QCOMPARE(later.nextWithin(100), QJsonObject());
    QCOMPARE(later.composersOpened(), 0);
}

QTEST_GUILESS_MAIN(tst_FeedbackHostMode)
#include "tst_FeedbackHostMode.moc"
