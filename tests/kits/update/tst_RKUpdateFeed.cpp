/*
 * Checks how an update feed is parsed, how versions are compared, and how the feed is fetched from
 * a local server. feedJson() builds a valid feed and changes single fields, so each parsing row
 * departs from a good answer in one point. The network tests point setFeedBase() at a FakeServer
 * and fetch on a worker thread, while the test thread keeps its event loop running and reads the
 * result only after the worker has finished. The last tests read the installed version from a
 * manifest on disk.
 */
#include "kits/update/UpdateTestKit.h"
#include "support/FakeServer.h"

#include <QElapsedTimer>
#include <QNetworkRequest>
#include <QtTest>

#include <gnu/libc-version.h>

using namespace tessel;

namespace {

// 64 characters, the length of a SHA-256 digest in hex, and already in lower case, so the parser
// should return it unchanged.
const QByteArray digest = QByteArray(64, 'a');

// Starts from a feed that parses and applies the changes on top, so a refused row can be blamed on
// the changed field.
QByteArray feedJson(const QJsonObject &changes)
{
    QJsonObject object{{QStringLiteral("version"), QStringLiteral("1.4.2")},
                       {QStringLiteral("url"), QStringLiteral("https://updates.example.com/tc-1.4.2.zip")},
                       {QStringLiteral("sha256"), QString::fromLatin1(digest)},
                       {QStringLiteral("build"), 57}};
    for (auto it = changes.begin(); it != changes.end(); ++it) {
        // A null removes the field instead of writing a JSON null, which is how the rows for
        // missing fields are made.
        if (it.value().isNull())
            object.remove(it.key());
        else
            object.insert(it.key(), it.value());
    }
    return QJsonDocument(object).toJson();
}

} // namespace

// There is no init() here: a test that needs a world or a server makes its own as a local. The
// world is declared first, so it is still there when the server is destroyed.
class TestRKUpdateFeed : public QObject
{
    Q_OBJECT

private slots:
    // Sets each optional field once, so that one feed shows all of them arriving in the entry.
    void entry()
    {
        const auto entry = RKUpdate::parseAppcast(
            feedJson({{QStringLiteral("notes"), QStringLiteral("Faster")},
                      {QStringLiteral("notes_url"), QStringLiteral("https://example.com/n")},
                      {QStringLiteral("min_glibc"), QStringLiteral("2.31")},
                      {QStringLiteral("critical"), true},
                      {QStringLiteral("pubdate"), QStringLiteral("2026-03-01T09:30:00Z")}}));
        QVERIFY(entry);
        QCOMPARE(entry->version, QStringLiteral("1.4.2"));
        QCOMPARE(entry->build, 57);
        QCOMPARE(entry->url, QUrl(QStringLiteral("https://updates.example.com/tc-1.4.2.zip")));
        QCOMPARE(entry->notes, std::optional<QString>(QStringLiteral("Faster")));
        QCOMPARE(entry->minGlibc, std::optional<QString>(QStringLiteral("2.31")));
        QVERIFY(entry->critical);
        // Compares seconds since the epoch, so the result does not depend on the time zone form
        // the parser keeps.
        QCOMPARE(entry->published->toSecsSinceEpoch(),
                 QDateTime(QDate(2026, 3, 1), QTime(9, 30), Qt::UTC).toSecsSinceEpoch());
    }

    // The fields fall into two groups. A bad version, archive address or digest refuses the whole
    // feed, while a bad build counts as 0 and a bad notes link is dropped with the entry kept. The
    // later columns of a refused row are fillers that the test does not reach.
    void readingRules_data()
    {
        QTest::addColumn<QJsonObject>("changes");
        QTest::addColumn<bool>("present");
        QTest::addColumn<qint64>("build");
        QTest::addColumn<QString>("sha");
        QTest::addColumn<bool>("notesUrl");
        const QString lower = QString::fromLatin1(digest);
        QTest::addRow("upper-case digest kept lower-case")
            << QJsonObject{{QStringLiteral("sha256"), QString(64, QLatin1Char('A'))}} << true << qint64(57)
            << lower << false;
        // One character too few and, in the next row, one too many: the length has to be exactly
        // 64.
        QTest::addRow("63 characters")
            << QJsonObject{{QStringLiteral("sha256"), QString(63, QLatin1Char('a'))}} << false << qint64(0)
            << QString() << false;
        QTest::addRow("65 characters")
            << QJsonObject{{QStringLiteral("sha256"), QString(65, QLatin1Char('a'))}} << false << qint64(0)
            << QString() << false;
        QTest::addRow("build as a number")
            << QJsonObject{{QStringLiteral("build"), 57}} << true << qint64(57) << lower << false;
        QTest::addRow("build as a string") << QJsonObject{{QStringLiteral("build"), QStringLiteral("57")}}
                                           << true << qint64(57) << lower << false;
        QTest::addRow("build missing") << QJsonObject{{QStringLiteral("build"), QJsonValue::Null}} << true
                                       << qint64(0) << lower << false;
        // The text must be a number as a whole. The leading 57 is not picked out, so the build
        // becomes 0 as if it were missing.
        QTest::addRow("build 57b") << QJsonObject{{QStringLiteral("build"), QStringLiteral("57b")}} << true
                                   << qint64(0) << lower << false;
        QTest::addRow("https notes link kept")
            << QJsonObject{{QStringLiteral("notes_url"), QStringLiteral("https://example.com/n")}} << true
            << qint64(57) << lower << true;
        QTest::addRow("http notes link dropped")
            << QJsonObject{{QStringLiteral("notes_url"), QStringLiteral("http://example.com/n")}} << true
            << qint64(57) << lower << false;
        // Unlike the notes link, the archive address is required, so plain http refuses the feed
        // instead of dropping the field.
        QTest::addRow("http archive address")
            << QJsonObject{{QStringLiteral("url"), QStringLiteral("http://updates.example.com/a.zip")}}
            << false << qint64(0) << QString() << false;
        QTest::addRow("version missing") << QJsonObject{{QStringLiteral("version"), QJsonValue::Null}}
                                         << false << qint64(0) << QString() << false;
        // A JSON number is not converted to text, so 2 is refused although "2" would be a usable
        // version.
        QTest::addRow("version not a string")
            << QJsonObject{{QStringLiteral("version"), 2}} << false << qint64(0) << QString() << false;
    }
    void readingRules()
    {
        QFETCH(QJsonObject, changes);
        QFETCH(bool, present);
        QFETCH(qint64, build);
        QFETCH(QString, sha);
        QFETCH(bool, notesUrl);
        const auto entry = RKUpdate::parseAppcast(feedJson(changes));
        QCOMPARE(entry.has_value(), present);
        // Refused rows end here, because there is no entry to compare.
        if (!entry) return;
        QCOMPARE(entry->build, build);
        QCOMPARE(entry->sha256, sha);
        QCOMPARE(entry->notesURL.has_value(), notesUrl);
    }

    // A valid JSON array and text that is no JSON at all are both refused: the top level has to be
    // an object.
    void notAnObject()
    {
        QVERIFY(!RKUpdate::parseAppcast("[1,2]"));
        QVERIFY(!RKUpdate::parseAppcast("not json"));
    }

    // Versions are compared piece by piece as numbers, with missing pieces counted as 0. So 10
    // comes after 9, and 2.0 equals 2.
    void compareVersions_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("order"); // -1 ascending, 0 same, 1 descending
        QTest::addRow("1.10 after 1.9") << "1.10"
                                        << "1.9" << 1;
        QTest::addRow("2.0 is 2") << "2.0"
                                  << "2" << 0;
        QTest::addRow("empty pieces dropped") << "1..2"
                                              << "1.2" << 0;
        // The last piece "3-beta" is not a number and counts 0, so 1.2.0 is compared with 1.2.3
        // and comes first.
        QTest::addRow("a piece with a suffix counts 0") << "1.2.3-beta"
                                                        << "1.2.3" << -1;
        // An empty version has no pieces at all, so every position counts 0, just as "0" does.
        QTest::addRow("empty is 0") << ""
                                    << "0" << 0;
        QTest::addRow("older minor") << "1.4.1"
                                     << "1.4.2" << -1;
        QTest::addRow("signs allowed") << "+2"
                                       << "2" << 0;
    }
    void compareVersions()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, order);
        // The table holds a plain int, so its sign is mapped to the enum here.
        const RKUpdate::VersionOrder expected = order < 0   ? RKUpdate::VersionOrder::ascending
                                                : order > 0 ? RKUpdate::VersionOrder::descending
                                                            : RKUpdate::VersionOrder::same;
        QCOMPARE(RKUpdate::compareVersions(a, b), expected);
    }

    // No requirement is met by any system. The running glibc version is compared with itself,
    // which proves that an equal version is enough.
    void osAtLeast()
    {
        QVERIFY(RKUpdate::osAtLeast(QString()));
        QVERIFY(!RKUpdate::osAtLeast(QStringLiteral("99")));
        QVERIFY(RKUpdate::osAtLeast(QString::fromLatin1(gnu_get_libc_version())));
        QVERIFY(RKUpdate::versionAtLeast(QStringLiteral("15.0.1"), QStringLiteral("15.0.1")));
        QVERIFY(!RKUpdate::versionAtLeast(QStringLiteral("15.0.1"), QStringLiteral("15.0.2")));
    }

    void fetchesTheFeed()
    {
        test::UpdateWorld world;
        test::FakeServer server;
        QVERIFY(server.listening());
        server.on("GET", QStringLiteral("/tessel-calendar/appcast.json"),
                  test::FakeReply::json(feedJson({})));
        RKUpdate::setFeedBase(server.baseUrl());
        std::optional<RKUpdate::Appcast> entry;
        // fetchAppcast() returns only when the fetch is over, so it gets its own thread while
        // QTRY_VERIFY keeps this thread's event loop turning.
        QThread *worker = QThread::create([&] { entry = RKUpdate::fetchAppcast(); });
        worker->start();
        // The worker must be finished before it is deleted, since Qt does not allow deleting a
        // running QThread. It also means that nothing writes to the entry any more.
        QTRY_VERIFY(worker->isFinished());
        delete worker;
        QVERIFY(entry);
        QCOMPARE(entry->build, 57);
    }

    void refusesAnErrorStatus()
    {
        test::UpdateWorld world;
        test::FakeServer server;
        // The body is a valid feed, so only the status 500 can be the reason for refusing it.
        server.on("GET", QStringLiteral("/tessel-calendar/appcast.json"),
                  test::FakeReply::json(feedJson({}), 500));
        RKUpdate::setFeedBase(server.baseUrl());
        // Starts with a value, so that an empty result proves the fetch returned nothing; an entry
        // left untouched would fail.
        std::optional<RKUpdate::Appcast> entry = RKUpdate::Appcast{};
        QThread *worker = QThread::create([&] { entry = RKUpdate::fetchAppcast(); });
        worker->start();
        QTRY_VERIFY(worker->isFinished());
        delete worker;
        QVERIFY(!entry);
    }

    void fetchesOverTls()
    {
        test::UpdateWorld world;
        test::FakeServer server(test::FakeServer::Mode::tls);
        QVERIFY(server.listening());
        QVERIFY(server.baseUrl().startsWith(QLatin1String("https://127.0.0.1:")));
        server.on("GET", QStringLiteral("/tessel-calendar/appcast.json"),
                  test::FakeReply::json(feedJson({})));
        RKUpdate::setFeedBase(server.baseUrl());
        // The two results start out opposite to what is expected, so neither check can pass unless
        // its fetch really ran.
        std::optional<RKUpdate::Appcast> untrusted = RKUpdate::Appcast{};
        std::optional<RKUpdate::Appcast> trusted;
        // The order matters: the first fetch has to run before the server's certificate is
        // accepted, the second after it. The list is emptied again at the end, because it is
        // static and would reach later tests.
        QThread *worker = QThread::create([&] {
            untrusted = RKUpdate::fetchAppcast();
            RKUpdate::setTrustedCertificatesForTests({server.certificate()});
            trusted = RKUpdate::fetchAppcast();
            RKUpdate::setTrustedCertificatesForTests({});
        });
        worker->start();
        // Allows more time than the default of QTRY_VERIFY, as two fetches with TLS run one after
        // the other.
        QTRY_VERIFY_WITH_TIMEOUT(worker->isFinished(), 30000);
        delete worker;
        QVERIFY(!untrusted);
        QVERIFY(trusted);
        QCOMPARE(trusted->version, QStringLiteral("1.4.2"));
    }

    // The feed is read through the same bound as every other answer: one longer than the limit is
    // refused as it arrives, whatever it would have parsed to.
    void boundsTheAnswer_data()
    {
        QTest::addColumn<qint64>("padding");
        QTest::addColumn<bool>("read");
        QTest::addRow("a feed of ordinary length") << qint64(1000) << true;
        // The notes alone fill the whole limit, so the surrounding JSON is what pushes the answer
        // over it.
        QTest::addRow("a feed longer than the limit") << RKUpdate::feedLimitBytes << false;
    }
    void boundsTheAnswer()
    {
        QFETCH(qint64, padding);
        QFETCH(bool, read);
        test::UpdateWorld world;
        test::FakeServer server;
        // The feed stays valid at both lengths, so the size is the only thing that can refuse it.
        server.on(
            "GET", QStringLiteral("/tessel-calendar/appcast.json"),
            test::FakeReply::json(feedJson({{QStringLiteral("notes"), QString(padding, QLatin1Char('n'))}})));
        RKUpdate::setFeedBase(server.baseUrl());
        std::optional<RKUpdate::Appcast> entry;
        QThread *worker = QThread::create([&] { entry = RKUpdate::fetchAppcast(); });
        worker->start();
        QTRY_VERIFY_WITH_TIMEOUT(worker->isFinished(), 30000);
        delete worker;
        RKUpdate::setFeedBase(QString());
        QCOMPARE(entry.has_value(), read);
        // A refusal gives the same empty result as any other failure, so the log sentence is
        // checked to prove that the limit was the reason.
        if (read)
            QCOMPARE(entry->version, QStringLiteral("1.4.2"));
        else
            QVERIFY2(world.logSentences().contains(
                         QStringLiteral("refused appcast.json: the answer is longer than 4 MB")),
                     qPrintable(world.logSentences().join('\n')));
    }

    void givesUpOnAHangingServer()
    {
        test::UpdateWorld world;
        test::FakeServer server;
        // The server never answers, so the fetch can only end by its own bound, however slow the
        // machine is to wake the thread that waits.
        server.on("GET", QStringLiteral("/tessel-calendar/appcast.json"), test::FakeReply::noAnswer());
        QNetworkRequest request(QUrl(server.baseUrl() + QStringLiteral("/tessel-calendar/appcast.json")));
        // With a time-out of 1 s the fetch gives up after 1 + 2 = 3 s, the figure named in the log
        // sentence below.
        request.setTransferTimeout(1000);
        // Begins with a value for the same reason as in refusesAnErrorStatus: an empty result must
        // come from the fetch.
        std::optional<QByteArray> bytes = QByteArray("unset");
        qint64 waitedMs = 0;
        QThread *worker = QThread::create([&] {
            QElapsedTimer waited;
            waited.start();
            bytes = RKUpdate::syncFetch(request, RKUpdate::feedLimitBytes);
            // Measured inside the worker, so the time this thread takes to notice the end is not
            // included.
            waitedMs = waited.elapsed();
        });
        worker->start();
        QTRY_VERIFY_WITH_TIMEOUT(worker->isFinished(), 15000);
        delete worker;
        QVERIFY(!bytes);
        // The wait is the time-out plus 2 s.
        QVERIFY2(waitedMs >= 2900, qPrintable(QString::number(waitedMs)));
        QVERIFY(world.logSentences().contains(
            QStringLiteral("gave up on appcast.json after 3 s; the request was canceled")));
        // The canceled request is not sent again.
        QTest::qWait(1500);
        // One request, even after a further 1.5 s, shows that giving up does not lead to another
        // try.
        QCOMPARE(server.requests().size(), 1);
    }

    // A build of "1.0" is a number but no integer, so it counts 0 and a warning is logged. The
    // version text is kept as it stands.
    void manifestBuildNotAnInteger()
    {
        test::UpdateWorld world;
        world.installApp(QStringLiteral("1.4.2"), QStringLiteral("1.0"));
        const RKUpdate::VersionPair pair = RKUpdate::currentVersion();
        QCOMPARE(pair, (RKUpdate::VersionPair{QStringLiteral("1.4.2"), 0}));
        QVERIFY(world.logSentences().contains(
            QStringLiteral("warning: CFBundleVersion is '1.0' (not an integer); comparing as build 0")));
    }

    void versionsOfTheTarget()
    {
        test::UpdateWorld world;
        const QString folder = world.installApp(QStringLiteral("1.4.2"), QStringLiteral("58"));
        // The running version is read once before the manifest is rewritten below, so the two
        // builds can be told apart afterwards.
        QCOMPARE(RKUpdate::currentVersionString(), QStringLiteral("v1.4.2 (58)"));
        // A build swapped in behind the running copy shows on disk only.
        test::UpdateWorld::writeManifest(folder, QStringLiteral("1.4.3"), QStringLiteral("59"));
        QCOMPARE(RKUpdate::diskVersion(),
                 std::optional<RKUpdate::VersionPair>({QStringLiteral("1.4.3"), 59}));
        // The running copy still reports build 58, although the manifest on disk now says 59. This
        // difference is what reveals a newer build on disk.
        QCOMPARE(RKUpdate::currentVersion(), (RKUpdate::VersionPair{QStringLiteral("1.4.2"), 58}));
    }

    // With no bundle at the path the two readers differ: currentVersion() falls back to version
    // "0" with build 0, while diskVersion() returns nothing. A caller can thus tell an unreadable
    // bundle from an old one.
    void unreadableTarget()
    {
        test::UpdateWorld world;
        RKUpdate::setTargetBundlePath(world.home() + QStringLiteral("/.local/opt/missing"));
        QCOMPARE(RKUpdate::currentVersion(), (RKUpdate::VersionPair{QStringLiteral("0"), 0}));
        QVERIFY(!RKUpdate::diskVersion());
        QVERIFY(world.systemLog().contains(QStringLiteral("[RKUpdate] target bundle unreadable at ") +
                                           world.home() + QStringLiteral("/.local/opt/missing")));
    }
};

// The moc output is included after the class because Q_OBJECT is used in a source file, not in a
// header.
QTEST_MAIN(TestRKUpdateFeed)
#include "tst_RKUpdateFeed.moc"
