/*
 * Runs the update kit's download, check, unpack and staging against a local TLS fake server,
 * comparing the staged path or the exact refusal text. A test sets up an UpdateWorld with 1.4.2
 * build 58 installed, makes a TestSigner's key the trusted one, packs an archive in memory and
 * lets DownloadRun publish it as a feed entry. The entry then goes through download(), which
 * refusal() and staged() unwrap into the one outcome a test expects. Trusted key, trusted
 * certificates and library names are process-wide settings, so they must be set before the
 * download starts.
 */
#include "kits/update/RKUpdateError.h"
#include "kits/update/SwapTestKit.h"
#include "kits/update/UpdateTestKit.h"
#include "platform/OnDemandLibrary.h"
#include "support/FakeServer.h"

#include <QFuture>
#include <QtConcurrent>
#include <QtTest>

#include <sys/stat.h>
#include <variant>

using namespace tessel;

namespace {

// Both the route on the fake server and the end of the entry's URL, so the two can't drift apart.
// Its file name also shows up in the log sentence that the staging test expects.
const QString archivePath = QStringLiteral("/tc-1.4.3.tar.gz");

// One download against the TLS fake server: the archive served, its feed entry signed by `signer`
// (the trusted key unless the row says otherwise).
struct DownloadRun
{
    // The server lives as long as this object, so a DownloadRun must stay in scope until the
    // download it published has finished.
    test::FakeServer server{test::FakeServer::Mode::tls};

    // Publishes the archive and returns a feed entry whose digest matches it. Signature and key
    // are taken as given, so a row with a bad signature still gets past the digest check and is
    // refused for the signature alone. Callers that want another failure change the returned entry
    // or the server's route afterwards.
    RKUpdate::Appcast entry(const QByteArray &archive, const QString &signature,
                            const QString &key = QString(), const QString &version = QStringLiteral("1.4.3"))
    {
        server.on("GET", archivePath, test::FakeReply::text(archive));
        // The fake server's certificate has to be trusted before the download connects; cleanup()
        // takes that trust away again.
        RKUpdate::setTrustedCertificatesForTests({server.certificate()});
        RKUpdate::Appcast made;
        made.version = version;
        // Tests that work out the staging folder themselves pass the same 59 to stagingFolder(),
        // so a change here has to be made there too.
        made.build = 59;
        made.url = QUrl(server.baseUrl() + archivePath);
        made.sha256 = QString::fromLatin1(RKUpdate::sha256(archive).toHex());
        made.signature = signature;
        // An empty key means the entry doesn't name its signer. That decides the refusal for a
        // foreign signature: unnamed gives "code signature invalid", named gives "wrong signer".
        made.signingKey = key;
        return made;
    }
};

// The download runs on a worker, as the kit runs it, while this thread serves the fake server.
// The staged folder, or the refusal's message.
std::variant<QUrl, QString> download(const RKUpdate::Appcast &entry)
{
    // The entry is captured by value because the worker may outlive this call when the wait below
    // gives up. The refusal is caught inside the worker and turned into its message, so result()
    // hands over a plain value instead of rethrowing.
    QFuture<std::variant<QUrl, QString>> future = QtConcurrent::run([entry]() -> std::variant<QUrl, QString> {
        try {
            return RKUpdate::downloadAndVerify(entry);
        } catch (const RKUpdateError &error) {
            return error.description();
        }
    });
    // A download still running by then is itself the answer the callers check.
    (void)QTest::qWaitFor([&] { return future.isFinished(); }, 60000);
    // result() blocks until the worker is done, so it is asked only after isFinished(); blocking
    // here would also stop this thread from answering the worker's requests.
    return future.isFinished() ? future.result()
                               : std::variant<QUrl, QString>(QStringLiteral("still running"));
}

// An accepted update comes back as "ACCEPTED", so a test expecting a refusal fails with a readable
// comparison.
QString refusal(const RKUpdate::Appcast &entry)
{
    const auto outcome = download(entry);
    return std::holds_alternative<QString>(outcome) ? std::get<QString>(outcome) : QStringLiteral("ACCEPTED");
}

// A refusal is wrapped in a QUrl without a file scheme. Its toLocalFile() is empty, so the
// callers' path checks fail rather than pass by accident.
QUrl staged(const RKUpdate::Appcast &entry)
{
    const auto outcome = download(entry);
    return std::holds_alternative<QUrl>(outcome) ? std::get<QUrl>(outcome) : QUrl(std::get<QString>(outcome));
}

} // namespace

class TestRKUpdateDownload : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this after every test function and data row, even when a check returned early,
    // so one row's certificate never carries over to the next.
    void cleanup() { RKUpdate::setTrustedCertificatesForTests({}); }

    void stagesAVerifiedAppFolder()
    {
        test::UpdateWorld world;
        world.installApp(QStringLiteral("1.4.2"), QStringLiteral("58"));
        test::TestSigner signer;
        QVERIFY(signer.ready());
        signer.trust();
        DownloadRun run;
        const QByteArray archive = test::tarGz(test::appMembers(
            QStringLiteral("tessel-calendar"), QStringLiteral("1.4.3"), QStringLiteral("59")));
        // The local variable hides the function of the same name from its own initializer on,
        // hence the leading colons.
        const QUrl staged = ::staged(run.entry(archive, signer.sign(archive)));
        const QString folder = RKUpdate::stagingFolder(QStringLiteral("1.4.3"), 59);
        QCOMPARE(staged.toLocalFile(), folder + QStringLiteral("/tessel-calendar"));
        QCOMPARE(test::readAll(folder + QStringLiteral("/tessel-calendar/resources/notes.txt")),
                 QByteArray("notes 1.4.3"));
        QVERIFY(QFileInfo(folder + QStringLiteral("/tessel-calendar/bin/tessel-calendar")).isExecutable());
        // The staging is the person's alone, inside their cache, not the shared /tmp.
        QVERIFY(folder.startsWith(world.home()));
        // Qt's permission flags use one hex digit per class of user: 0x0070 covers the group and
        // 0x0007 everyone else. A folder with mode 0700 leaves nothing under this mask, while 0755
        // would leave 0x0055.
        QCOMPARE(QFileInfo(RKUpdate::stagingRoot()).permissions() & 0x0077, QFile::Permissions());
        QCOMPARE(QFileInfo(folder).permissions() & 0x0077, QFile::Permissions());
        const QStringList log = world.logSentences();
        QVERIFY(log.contains(QStringLiteral("downloaded %1 bytes from tc-1.4.3.tar.gz").arg(archive.size())));
        QVERIFY(log.contains(QStringLiteral("sha256 matches the manifest")));
        QVERIFY(log.contains(QStringLiteral("verified (Ed25519 signature, TeamIdentifier ") +
                             RKUpdate::teamID() + QStringLiteral(", start check) and staged at ") +
                             staged.toLocalFile()));
        // The identifier is derived from the trusted key: the first ten hex digits of the SHA-256
        // of the public key. It therefore changes with each signer a test trusts.
        QCOMPARE(RKUpdate::teamID(),
                 QString::fromLatin1(RKUpdate::sha256(signer.publicKey()).toHex().left(10)));
    }

    // The kind selects how refusals() spoils an otherwise good update, and the message is compared
    // whole. A %1 stands for the team identifier, which isn't known until the row has made its
    // signer.
    void refusals_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::addRow("half an archive") << "half"
                                         << "unzip failed";
        QTest::addRow("a member named with ..") << "dotdot"
                                                << "unzip failed";
        QTest::addRow("an absolute member name") << "absolute"
                                                 << "unzip failed";
        QTest::addRow("a write through a link") << "link"
                                                << "unzip failed";
        QTest::addRow("the app folder nested one level down") << "nested"
                                                              << "no .app in the archive";
        QTest::addRow("unsigned") << "unsigned"
                                  << "code signature invalid";
        QTest::addRow("signature not base64") << "garbled"
                                              << "code signature invalid";
        QTest::addRow("tampered after signing") << "tampered"
                                                << "code signature invalid";
        QTest::addRow("signed by another key, key not named") << "otherkey"
                                                              << "code signature invalid";
        QTest::addRow("signed by another key, key named") << "otherkeynamed"
                                                          << "wrong signer (TeamIdentifier != %1)";
        QTest::addRow("another app's identifier") << "identifier"
                                                  << "different app in the feed (com.example.other is not "
                                                     "com.kestrano.tessel.calendar.mac); keeping this one";
        QTest::addRow("a build that cannot start")
            << "nostart"
            << "the new build does not start on this system; keeping this one";
    }
    // Member changes come first, then packing, cutting and signing, so the digest and, unless the
    // row spoils it, the signature fit the bytes served. Each row thus reaches the one check it is
    // about.
    void refusals()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        test::UpdateWorld world;
        world.installApp(QStringLiteral("1.4.2"), QStringLiteral("58"));
        test::TestSigner signer;
        test::TestSigner stranger;
        QVERIFY(signer.ready() && stranger.ready());
        signer.trust();
        const QString top = QStringLiteral("tessel-calendar");
        QList<test::ArchiveMember> members =
            test::appMembers(top, QStringLiteral("1.4.3"), QStringLiteral("59"));
        // Unpacked in the staging folder, this name climbs out of the app folder and then out of
        // the staging folder, ending at escaped.txt directly under the staging root. The last
        // check of this test looks there.
        if (kind == QLatin1String("dotdot"))
            members.append({top + QStringLiteral("/../../escaped.txt"), "x"});
        if (kind == QLatin1String("absolute"))
            members.append({world.home() + QStringLiteral("/escaped.txt"), "x"});
        if (kind == QLatin1String("link")) {
            // The link must come before the file that goes through it: if the unpacker followed
            // it, out/escaped.txt would land in the home folder.
            members.append(
                {top + QStringLiteral("/out"), world.home().toUtf8(), test::ArchiveMember::Kind::link});
            members.append({top + QStringLiteral("/out/escaped.txt"), "x"});
        }
        if (kind == QLatin1String("nested")) {
            members = test::appMembers(QStringLiteral("outer/tessel-calendar"), QStringLiteral("1.4.3"),
                                       QStringLiteral("59"));
            members.prepend({QStringLiteral("outer"), {}, test::ArchiveMember::Kind::folder, 0755});
        }
        if (kind == QLatin1String("identifier"))
            members = test::appMembers(top, QStringLiteral("1.4.3"), QStringLiteral("59"),
                                       QStringLiteral("com.example.other"));
        // The identifier stays the right one and the program is a script that kills itself at
        // once, so only actually launching it shows the build to be unusable.
        if (kind == QLatin1String("nostart"))
            members = test::appMembers(top, QStringLiteral("1.4.3"), QStringLiteral("59"),
                                       AppBundle::identifier(), QByteArray("#!/bin/sh\nkill -KILL $$\n"));
        QByteArray archive = test::tarGz(members);
        // Cut before signing, so digest and signature are good for the half archive and the
        // refusal has to come from unpacking.
        if (kind == QLatin1String("half")) archive = archive.left(archive.size() / 2);
        QString signature = signer.sign(archive);
        QString key;
        if (kind == QLatin1String("unsigned")) signature.clear();
        if (kind == QLatin1String("garbled")) signature = QStringLiteral("not*base64");
        // The signature covers one byte more than what is served, while the digest is taken from
        // the served bytes and still matches.
        if (kind == QLatin1String("tampered")) signature = signer.sign(archive + "x");
        if (kind == QLatin1String("otherkey")) signature = stranger.sign(archive);
        if (kind == QLatin1String("otherkeynamed")) {
            signature = stranger.sign(archive);
            key = stranger.publicKeyBase64();
        }
        DownloadRun run;
        // Must follow signer.trust(), since teamID() depends on the trusted key.
        if (message.contains(QLatin1String("%1"))) message = message.arg(RKUpdate::teamID());
        QCOMPARE(refusal(run.entry(archive, signature, key)), message);
        // Nothing was written outside the staging.
        QVERIFY(!QFileInfo::exists(world.home() + QStringLiteral("/escaped.txt")));
        QVERIFY(!QFileInfo::exists(RKUpdate::stagingRoot() + QStringLiteral("/escaped.txt")));
    }

    // libcrypto and libarchive are opened at the first update; a system without one refuses the update with
    // a sentence naming it, and the same update stages once the library is there.
    void aMissingLibraryIsNamed_data()
    {
        // The enum travels as an int, which Qt Test can store without a metatype registration, and
        // is cast back in the test.
        QTest::addColumn<int>("library");
        QTest::addColumn<QString>("message");
        QTest::addRow("no libcrypto") << int(OnDemandLibrary::Name::crypto) << "cannot verify the update: ";
        QTest::addRow("no libarchive") << int(OnDemandLibrary::Name::archive) << "cannot unpack the update: ";
    }
    void aMissingLibraryIsNamed()
    {
        QFETCH(int, library);
        QFETCH(QString, message);
        const auto name = OnDemandLibrary::Name(library);
        test::UpdateWorld world;
        world.installApp(QStringLiteral("1.4.2"), QStringLiteral("58"));
        test::TestSigner signer;
        QVERIFY(signer.ready());
        signer.trust();
        DownloadRun run;
        const QByteArray archive = test::tarGz(test::appMembers(
            QStringLiteral("tessel-calendar"), QStringLiteral("1.4.3"), QStringLiteral("59")));
        const RKUpdate::Appcast entry = run.entry(archive, signer.sign(archive));
        // The override covers just this one attempt. It is undone before the first check, because
        // a failing QVERIFY2 returns at once and would leave the library missing for later tests.
        OnDemandLibrary::setSonameForTests(name, "libtessel-absent.so.0");
        const QString refused = refusal(entry);
        OnDemandLibrary::setSonameForTests(name, {});
        // Only the start is compared; the bracket holds the reason for the failed load, whose
        // wording isn't fixed here.
        QVERIFY2(
            refused.startsWith(message + QStringLiteral("The system library libtessel-absent.so.0 could not "
                                                        "be loaded (")),
            qPrintable(refused));
        const QString folder = RKUpdate::stagingFolder(QStringLiteral("1.4.3"), 59);
        QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/tessel-calendar")));
        // The very same entry is used again, which shows that the failed load isn't remembered.
        QCOMPARE(staged(entry).toLocalFile(), folder + QStringLiteral("/tessel-calendar"));
    }

    void digestMismatchLeavesOnlyTheEmptiedStaging()
    {
        test::UpdateWorld world;
        world.installApp(QStringLiteral("1.4.2"), QStringLiteral("58"));
        test::TestSigner signer;
        QVERIFY(signer.ready());
        signer.trust();
        DownloadRun run;
        const QByteArray archive = test::tarGz(test::appMembers(
            QStringLiteral("tessel-calendar"), QStringLiteral("1.4.3"), QStringLiteral("59")));
        // A leftover of an earlier attempt for the same build goes first.
        const QString folder = RKUpdate::stagingFolder(QStringLiteral("1.4.3"), 59);
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/leftover")));
        RKUpdate::Appcast entry = run.entry(archive, signer.sign(archive));
        // Well formed at 64 hex digits but not the archive's digest; the signature stays good. The
        // message quotes the first twelve digits of both values, hence left(12) below.
        entry.sha256 = QString(64, QLatin1Char('0'));
        const QString got = QString::fromLatin1(RKUpdate::sha256(archive).toHex().left(12));
        QCOMPARE(refusal(entry), QStringLiteral("sha256 mismatch (got ") + got +
                                     QStringLiteral("…, manifest 000000000000…)"));
        QVERIFY(QFileInfo(folder).isDir());
        // Hidden entries are listed too, so neither the leftover nor a partial download can go
        // unnoticed.
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList());
    }

    void downloadFailed()
    {
        test::UpdateWorld world;
        world.installApp(QStringLiteral("1.4.2"), QStringLiteral("58"));
        DownloadRun run;
        RKUpdate::Appcast entry = run.entry(QByteArray("x"), QString());
        // Registered after entry() has set up the same route, so the 404 has to replace the good
        // reply. Otherwise the unsigned "x" would be fetched and refused with a different message.
        run.server.on("GET", archivePath, test::FakeReply::text("gone", 404));
        QCOMPARE(refusal(entry), QStringLiteral("download failed"));
    }

    // Slashes and spaces each become one underscore, while dots and plus signs stay: "../../x"
    // turns into ".._.._x", a single path component that can't climb.
    void stagingStaysInsideItsRoot_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("name");
        QTest::addRow("climbing out") << "../../x"
                                      << "RKUpdate-tessel-calendar-.._.._x-59";
        QTest::addRow("a slash and a space") << "1.4/3 beta"
                                             << "RKUpdate-tessel-calendar-1.4_3_beta-59";
        QTest::addRow("plain") << "1.4.3+rc1"
                               << "RKUpdate-tessel-calendar-1.4.3+rc1-59";
    }
    void stagingStaysInsideItsRoot()
    {
        QFETCH(QString, version);
        QFETCH(QString, name);
        test::UpdateWorld world;
        QCOMPARE(RKUpdate::stagingFolder(version, 59), RKUpdate::stagingRoot() + QLatin1Char('/') + name);
        // Dots are kept elsewhere, but a name that is nothing but "." or ".." would still mean a
        // folder, so it is replaced whole.
        QCOMPARE(RKUpdate::safeFileName(QStringLiteral("..")), QStringLiteral("_"));
        QCOMPARE(RKUpdate::safeFileName(QStringLiteral(".")), QStringLiteral("_"));
    }

    void stagingOfAClimbingVersionIsUsedInsideTheRoot()
    {
        test::UpdateWorld world;
        world.installApp(QStringLiteral("1.4.2"), QStringLiteral("58"));
        test::TestSigner signer;
        QVERIFY(signer.ready());
        signer.trust();
        DownloadRun run;
        // The packed app calls itself 9 while the feed says "../../x"; the staging is named after
        // the feed's version, and the difference doesn't stop the update.
        const QByteArray archive = test::tarGz(
            test::appMembers(QStringLiteral("tessel-calendar"), QStringLiteral("9"), QStringLiteral("59")));
        const QUrl staged =
            ::staged(run.entry(archive, signer.sign(archive), QString(), QStringLiteral("../../x")));
        QVERIFY(staged.toLocalFile().startsWith(RKUpdate::stagingRoot() + QLatin1Char('/')));
        QVERIFY(!QFileInfo::exists(Paths::cacheHome() + QStringLiteral("/x")));
    }

    void noKeyInTheBuild()
    {
        test::UpdateWorld world;
        world.installApp(QStringLiteral("1.4.2"), QStringLiteral("58"));
        RKUpdate::setTrustedKeyForTests(std::nullopt);
        // Without a test key a built-in one could still count as trusted, so the rest holds only
        // for a build that has none.
        if (RKUpdate::builtInPublicKey()) QSKIP("this build carries an update signing key");
        // A build made without TESSEL_UPDATE_PUBKEY trusts nothing, and the kit stays off.
        RKUpdate::start();
        QVERIFY(world.systemLog().contains(
            QStringLiteral("[RKUpdate] no update signing key in this build; updater disabled")));
        DownloadRun run;
        const QByteArray archive = test::tarGz(test::appMembers(
            QStringLiteral("tessel-calendar"), QStringLiteral("1.4.3"), QStringLiteral("59")));
        // "AAAA" is valid base64, so the text does decode; with no key to check it against, the
        // refusal reads the same as for a bad signature.
        QCOMPARE(refusal(run.entry(archive, QStringLiteral("AAAA"))),
                 QStringLiteral("code signature invalid"));
    }
};

// Supplies main() with an application object, which the event loop in download() needs. The moc
// output is included below because the Q_OBJECT class is defined in a source file, not a header.
QTEST_MAIN(TestRKUpdateDownload)
#include "tst_RKUpdateDownload.moc"
