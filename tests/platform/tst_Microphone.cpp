/*
 * Checks how Microphone decides that the default input is recording, from a sound server and from
 * ALSA status files. The server tests start a private server, let Recorder objects open and close
 * streams on it, and wait for the reading to follow. The ALSA tests need no sound hardware: they
 * write a status file into a temporary folder laid out like ALSA's proc tree and pass that folder
 * in. The server must be started before a Recorder is made, and the home and server objects must
 * outlive the recorders.
 */
#include "platform/Microphone.h"
#include "support/SoundServer.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace tessel;
using test::Recorder;
using test::SoundServer;

namespace {
// Makes the card, device and substream folders first, as the temporary root starts empty and
// opening a file does not create them.
void writeStatus(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}
} // namespace

// Whether the default microphone records: the sound server's default source, else ALSA's default
// capture device.
class tst_Microphone : public QObject
{
    Q_OBJECT

private slots:
    void noSoundServerIsNotInUse();
    void captureOnTheServer();
    void onlyTheDefaultInputCounts();
    void alsaSubstreams_data();
    void alsaSubstreams();
};

void tst_Microphone::noSoundServerIsNotInUse()
{
    test::TempHome home;
    SoundServer none; // its runtime folder, with no server started in it
    // With no server the answer is nullopt, not false: "cannot tell" is kept apart from "nothing
    // records", which the tests below expect from a running server.
    QCOMPARE(Microphone::serverCaptureRunning(), std::nullopt);
    QTemporaryDir noAlsa;
    QVERIFY(!Microphone::alsaCaptureRunning(noAlsa.path()));
}

void tst_Microphone::captureOnTheServer()
{
    if (!SoundServer::available())
        QFAIL("pulseaudio and pulseaudio-utils are needed (scripts/setup installs them)");
    test::TempHome home;
    SoundServer server;
    QVERIFY(server.start());
    // A running server with no recording gives a definite false, which also shows that it was
    // reached.
    QCOMPARE(Microphone::serverCaptureRunning(), std::optional<bool>(false));
    QVERIFY(!Microphone::inUse());

    {
        // The recording lasts as long as this block. Its end stops the stream, and the wait after
        // it checks that the reading falls back.
        Recorder recording(QStringLiteral("mic"));
        QVERIFY(QTest::qWaitFor([] { return Microphone::inUse(); }, tessel::test::mustComeMs));
    }
    QVERIFY(QTest::qWaitFor([] { return !Microphone::inUse(); }, tessel::test::mustComeMs));

    // Recording what an output plays is not a microphone: once the server lists the monitor's
    // capture stream, it still reads as no microphone in use.
    Recorder monitor(QStringLiteral("spk.monitor"));
    // Without this wait the next check could pass merely because the stream had not appeared yet.
    QVERIFY(
        QTest::qWaitFor([] { return !SoundServer::captureStreams().isEmpty(); }, tessel::test::mustComeMs));
    QCOMPARE(Microphone::serverCaptureRunning(), std::optional<bool>(false));
    // Nor when that monitor is the default input.
    QVERIFY(server.setDefaultSource(QStringLiteral("spk.monitor")));
    QCOMPARE(Microphone::serverCaptureRunning(), std::optional<bool>(false));
}

void tst_Microphone::onlyTheDefaultInputCounts()
{
    if (!SoundServer::available())
        QFAIL("pulseaudio and pulseaudio-utils are needed (scripts/setup installs them)");
    test::TempHome home;
    SoundServer server;
    QVERIFY(server.start());

    // Another program records from the second input: the default one ("mic") is not in use.
    Recorder other(QStringLiteral("mic2"));
    // The stream must be listed first, or "not in use" would prove nothing about which input it
    // records from.
    QVERIFY(
        QTest::qWaitFor([] { return !SoundServer::captureStreams().isEmpty(); }, tessel::test::mustComeMs));
    QCOMPARE(Microphone::serverCaptureRunning(), std::optional<bool>(false));
    QVERIFY(!Microphone::inUse());

    // The same recording counts once its input is the default.
    QVERIFY(server.setDefaultSource(QStringLiteral("mic2")));
    QVERIFY(QTest::qWaitFor([] { return Microphone::inUse(); }, tessel::test::mustComeMs));
    // Stopped by hand, since the object itself lives to the end of the test.
    other.stop();
    QVERIFY(QTest::qWaitFor([] { return !Microphone::inUse(); }, tessel::test::mustComeMs));
}

void tst_Microphone::alsaSubstreams_data()
{
    QTest::addColumn<QString>("card"); // ALSA_CARD, empty for none
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("status");
    QTest::addColumn<bool>("running");
    QTest::addRow("default capture running")
        << QString() << "card0/pcm0c/sub0/status" << QByteArray("state: RUNNING\nowner_pid   : 42\n") << true;
    QTest::addRow("default capture prepared")
        << QString() << "card0/pcm0c/sub0/status" << QByteArray("state: PREPARED\n") << false;
    // A closed substream has no "state:" line at all, just the one word.
    QTest::addRow("default capture closed")
        << QString() << "card0/pcm0c/sub1/status" << QByteArray("closed\n") << false;
    // The folder's last letter tells the direction: pcm0p is playback and pcm0c is capture on the
    // same device.
    QTest::addRow("playback running is not capture")
        << QString() << "card0/pcm0p/sub0/status" << QByteArray("state: RUNNING\n") << false;
    QTest::addRow("another card's capture is not the default")
        << QString() << "card1/pcm0c/sub0/status" << QByteArray("state: RUNNING\n") << false;
    QTest::addRow("another device of the card is not the default")
        << QString() << "card0/pcm3c/sub0/status" << QByteArray("state: RUNNING\n") << false;
    QTest::addRow("the card ALSA_CARD names")
        << QStringLiteral("1") << "card1/pcm0c/sub0/status" << QByteArray("state: RUNNING\n") << true;
    // The folder here bears the id itself, so the value of ALSA_CARD has to serve as a folder name
    // as well as a number.
    QTest::addRow("the card ALSA_CARD names by its id")
        << QStringLiteral("USB") << "USB/pcm0c/sub0/status" << QByteArray("state: RUNNING\n") << true;
}

void tst_Microphone::alsaSubstreams()
{
    QFETCH(QString, card);
    QFETCH(QString, path);
    QFETCH(QByteArray, status);
    QFETCH(bool, running);
    const QByteArray saved = qgetenv("ALSA_CARD");
    // An empty card means the variable is removed, not set to an empty value, so a setting from
    // the person's own session cannot change the default card.
    if (card.isEmpty())
        qunsetenv("ALSA_CARD");
    else
        qputenv("ALSA_CARD", card.toUtf8());
    QTemporaryDir root;
    writeStatus(root.filePath(path), status);
    const bool read = Microphone::alsaCaptureRunning(root.path());
    // The environment is put back before the comparison, which returns on failure. isNull tells a
    // variable that was unset from one that was set but empty.
    if (saved.isNull())
        qunsetenv("ALSA_CARD");
    else
        qputenv("ALSA_CARD", saved);
    QCOMPARE(read, running);
}

QTEST_GUILESS_MAIN(tst_Microphone)
#include "tst_Microphone.moc"
