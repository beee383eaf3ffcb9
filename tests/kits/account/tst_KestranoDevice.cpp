/*
 * Checks how KestranoDevice names and classifies a computer, and how it reports the install to a
 * hub played by an in-process FakeServer. The suite first points DMI reads at a temporary folder
 * and the account address at the fake server, so both must be in place before the first test runs.
 * Every test then starts with a fresh keychain, no stored report record, and a note of how many
 * requests the server already holds. Report tests sign in first, turn the callback's answer into a
 * plain value, and look only at requests made since that note.
 */
#include "AccountTestKit.h"
#include "kits/account/KestranoDevice.h"
#include "kits/diagnostics/DiagDevice.h"
#include "platform/AppBundle.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "support/FakeServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace tessel;
using test::FakeReply;
using DeviceKind = KestranoDevice::Kind;
using Type = KestranoDevice::Outcome::Type;

namespace {
const QString reportPath = QStringLiteral("/api/devices/report");

// Values are written with a trailing newline, while the tests expect them without it, so the
// reader has to trim. WriteOnly truncates, so writing a name again replaces its earlier value.
void writeDmi(const QString &folder, const QString &name, const QByteArray &value)
{
    QFile file(folder + QLatin1Char('/') + name);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(value + "\n");
}
} // namespace

// This computer's identity and the install report against a fake hub.
class tst_KestranoDevice : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(m_server.listening());
        QVERIFY(m_dmi.isValid());
        DiagDevice::setDmiFolder(m_dmi.path());
        test::useCalendarAccount(m_server.baseUrl());
    }

    // Runs before each test function and again before each data row.
    void init()
    {
        test::drainMain();
        m_keychain = test::freshKeychain();
        // The record lives in the standard defaults, which outlast a single test. Left in place,
        // it would make an unforced report answer notDue instead of sent.
        Defaults::standard().remove(QString::fromLatin1(KestranoDevice::reportedKeyPrefix) + "cal");
        // Puts back the accepting reply, since refusalKeepsTheRecord swaps it for a 401.
        m_server.on("POST", reportPath, FakeReply::json("{}"));
        // The server's log keeps growing over the whole run, so its present length marks where
        // this test's requests begin.
        m_seen = int(m_server.requests().size());
    }

    void classify_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("platform");
        QTest::addColumn<DeviceKind>("kind");
        QTest::addRow("air with a description") << "MacBook Air (M2, 2022)"
                                                << "mac" << DeviceKind::portableLight;
        QTest::addRow("pro with a description") << "MacBook Pro (16-inch)"
                                                << "mac" << DeviceKind::portablePro;
        // A bare MacBook followed by a bracket counts as portablePro, not as unknown.
        QTest::addRow("plain MacBook (") << "MacBook (Retina)"
                                         << "mac" << DeviceKind::portablePro;
        QTest::addRow("studio with a space") << "Mac Studio 2023"
                                             << "mac" << DeviceKind::desktop;
        QTest::addRow("iMac with a space") << "iMac 24-inch"
                                           << "mac" << DeviceKind::desktop;
        QTest::addRow("mini alone") << "Mac mini"
                                    << "mac" << DeviceKind::desktop;
        // The family name must end at a word boundary: a simple prefix match on "MacBook Air"
        // would wrongly give portableLight here.
        QTest::addRow("air glued letters") << "MacBook Airy"
                                           << "mac" << DeviceKind::unknown;
        QTest::addRow("no name") << ""
                                 << "mac" << DeviceKind::unknown;
        QTest::addRow("leading spaces trimmed") << "  \tMacBook Air"
                                                << "mac" << DeviceKind::portableLight;
        // With this platform no name is needed to reach a kind, whereas the same empty name on
        // "mac" gives unknown.
        QTest::addRow("ios") << ""
                             << "ios" << DeviceKind::phone;
        QTest::addRow("windows") << "ThinkPad"
                                 << "windows" << DeviceKind::pc;
        // The name wins over the platform here: an iPad name gives tablet even with "linux", where
        // a ThinkPad name gives unknown.
        QTest::addRow("iPad by name") << "iPad Pro"
                                      << "linux" << DeviceKind::tablet;
        QTest::addRow("a Linux family") << "ThinkPad X1 Carbon"
                                        << "linux" << DeviceKind::unknown;
    }
    void classify()
    {
        QFETCH(QString, name);
        QFETCH(QString, platform);
        QFETCH(DeviceKind, kind);
        // An empty name in a row stands for a missing one and is passed as nullopt, so the rows
        // can keep a plain string column.
        QCOMPARE(
            KestranoDevice::classify(name.isEmpty() ? std::nullopt : std::optional<QString>(name), platform),
            kind);
    }

    void identityFromDmi()
    {
        writeDmi(m_dmi.path(), "product_serial", "PF123ABC");
        writeDmi(m_dmi.path(), "product_name", "20XW");
        writeDmi(m_dmi.path(), "product_family", "ThinkPad X1 Carbon Gen 9");
        const auto identity = KestranoDevice::read();
        // The id is derived from the serial through hash(), never the raw serial, and the next
        // check fixes its form at 32 lowercase hex digits.
        QCOMPARE(identity.deviceID, KestranoDevice::hash("PF123ABC"));
        QVERIFY(QRegularExpression("^[0-9a-f]{32}$").match(identity.deviceID).hasMatch());
        // The DMI names cross over: product_name becomes the model identifier, while
        // product_family becomes the readable product name.
        QCOMPARE(identity.modelIdentifier, QStringLiteral("20XW"));
        QCOMPARE(identity.productName, std::optional<QString>("ThinkPad X1 Carbon Gen 9"));
        QCOMPARE(identity.platform, QStringLiteral("linux"));
        QVERIFY(QRegularExpression("^\\d+\\.\\d+\\.\\d+$").match(identity.osVersion).hasMatch());
    }

    // Covers the order of fallback: a filler serial is skipped in favour of the product UUID, and
    // an all-zero UUID is skipped in turn.
    void placeholderSerialIsIgnored()
    {
        writeDmi(m_dmi.path(), "product_serial", "To Be Filled By O.E.M.");
        writeDmi(m_dmi.path(), "product_uuid", "4C4C4544-0042-3510-8052-B4C04F4A4E32");
        QCOMPARE(KestranoDevice::read().deviceID,
                 KestranoDevice::hash("4C4C4544-0042-3510-8052-B4C04F4A4E32"));
        writeDmi(m_dmi.path(), "product_uuid", "00000000-0000-0000-0000-000000000000");
        // The serial file still holds the filler text, so from here neither DMI value can supply
        // the id.
        QVERIFY(!KestranoDevice::dmiString("product_uuid"));
        // No serial: the same id over two reads.
        QCOMPARE(KestranoDevice::read().deviceID, KestranoDevice::read().deviceID);
    }

    void osVersions_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("version");
        QTest::addRow("major only") << "12"
                                    << "12.0.0";
        // Parts come out as numbers, so "04" loses its zero, and the missing third part is filled
        // with 0.
        QTest::addRow("two") << "22.04"
                             << "22.4.0";
        QTest::addRow("none") << ""
                              << "0.0.0";
    }
    void osVersions()
    {
        QFETCH(QString, id);
        QFETCH(QString, version);
        QCOMPARE(KestranoDevice::osVersionFrom(id), version);
    }

    void locations_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("location");
        QTest::addRow("opt") << "/opt/tessel/bin/tessel"
                             << "applications";
        QTest::addRow("user opt") << "/home/ann/.local/opt/tessel/tessel"
                                  << "user_applications";
        QTest::addRow("elsewhere") << "/usr/bin/tessel"
                                   << "other";
        // Same folder layout, but under a home other than the one passed in, so it does not count
        // as the user's own.
        QTest::addRow("another home") << "/home/bob/.local/opt/t"
                                      << "other";
    }
    void locations()
    {
        QFETCH(QString, path);
        QFETCH(QString, location);
        // The home folder is an argument, which keeps the result independent of the account
        // running the tests.
        QCOMPARE(KestranoDevice::installLocation(path, "/home/ann"), location);
    }

    // Four calls give three posts: the first is sent, a repeat is not due, a forced one is sent,
    // and one a day later is sent without force.
    void reportSendsOnceADay()
    {
        signIn();
        QCOMPARE(report(false).type, Type::sent);
        const auto sent = requests();
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().headers.value("authorization"), QByteArray("Bearer ") + m_token.toUtf8());
        const QJsonObject body = QJsonDocument::fromJson(sent.first().body).object();
        QCOMPARE(body.value("kind").toString(), QStringLiteral("app"));
        const QJsonObject install = body.value("installs").toArray().first().toObject();
        QCOMPARE(install.value("source").toString(), QStringLiteral("archive"));
        QCOMPARE(install.value("product_key").toString(), QStringLiteral("cal"));
        // This copy's own bundle keys, and a build folder lies in neither install root.
        QCOMPARE(install.value("bundle_id").toString(), AppBundle::identifier());
        QCOMPARE(install.value("version").toString(), AppBundle::shortVersion());
        QCOMPARE(install.value("build").toString(), AppBundle::buildNumber());
        QCOMPARE(install.value("location").toString(), QStringLiteral("other"));
        QCOMPARE(body.value("device").toObject().value("device_id").toString(),
                 KestranoDevice::current().deviceID);
        QCOMPARE(report(false).type, Type::notDue);
        QCOMPARE(report(true).type, Type::sent);
        QCOMPARE(requests().size(), 2);
        {
            // 86401 seconds is one second over 24 hours. It is counted from after both earlier
            // sends, so a full day has passed whichever of them the record holds.
            Clock::Override later(QDateTime::currentDateTimeUtc().addSecs(86401));
            QCOMPARE(report(false).type, Type::sent);
        }
        QCOMPARE(requests().size(), 3);
    }

    // A successful report comes first so that there is a record to compare. The refused one must
    // leave it untouched, or a failure would count as a report made.
    void refusalKeepsTheRecord()
    {
        signIn();
        QCOMPARE(report(true).type, Type::sent);
        const auto before = Defaults::standard().dictionaryValue(
            QString::fromLatin1(KestranoDevice::reportedKeyPrefix) + "cal");
        // Registering the same method and path again replaces the accepting reply from init().
        m_server.on("POST", reportPath, FakeReply::json(R"({"error":"unauthorized"})", 401));
        const auto outcome = report(true);
        // The outcome carries the HTTP status and the hub's error text. The outer parentheses keep
        // the commas inside the braces from splitting the macro's arguments.
        QCOMPARE(outcome, (KestranoDevice::Outcome{Type::refused, {}, 401, "unauthorized"}));
        QCOMPARE(Defaults::standard().dictionaryValue(QString::fromLatin1(KestranoDevice::reportedKeyPrefix) +
                                                      "cal"),
                 before);
    }

    // Uses the short overload, which takes no source, force flag or defaults store, and shows that
    // it reports "archive" and is not forced.
    void defaultSourceAndDefaults()
    {
        signIn();
        std::optional<KestranoDevice::Outcome> result;
        KestranoDevice::reportThisApp(
            "cal", [&result](const KestranoDevice::Outcome &outcome) { result = outcome; });
        QVERIFY(test::waitUntil([&] { return result.has_value(); }));
        QCOMPARE(*result, KestranoDevice::Outcome::sent(KestranoDevice::raw(KestranoDevice::current().kind)));
        const QJsonObject body = QJsonDocument::fromJson(requests().last().body).object();
        QCOMPARE(body.value("installs").toArray().first().toObject().value("source").toString(),
                 QStringLiteral("archive"));
        // Not forced: the same day answers not due.
        result.reset();
        KestranoDevice::reportThisApp(
            "cal", [&result](const KestranoDevice::Outcome &outcome) { result = outcome; });
        // The reset above matters: with the first answer still in place, this wait would end at
        // once and check the old outcome.
        QVERIFY(test::waitUntil([&] { return result.has_value(); }));
        QCOMPARE(result->type, Type::notDue);
    }

    void kinds()
    {
        const auto kinds = KestranoDevice::allKinds();
        // The count and both ends of the list are pinned, so adding or reordering kinds means
        // updating this test.
        QCOMPARE(kinds.size(), 9);
        QCOMPARE(kinds.first(), DeviceKind::portableLight);
        QCOMPARE(kinds.last(), DeviceKind::unknown);
        for (DeviceKind kind : kinds) {
            // Each kind must survive the trip to its raw string and back.
            QCOMPARE(KestranoDevice::kindFromRaw(KestranoDevice::raw(kind)), std::optional<DeviceKind>(kind));
            QCOMPARE(KestranoDevice::isPortable(kind),
                     kind == DeviceKind::portableLight || kind == DeviceKind::portablePro);
            QCOMPARE(KestranoDevice::isDesktop(kind), kind == DeviceKind::desktop);
        }
        // Raw strings are matched with regard to case.
        QVERIFY(!KestranoDevice::kindFromRaw(QStringLiteral("Desktop")));
    }

    void notSignedInSendsNothing()
    {
        // Forced, so that a report not being due cannot hide the sign-in check. The fresh keychain
        // from init() holds no account.
        QCOMPARE(report(true).type, Type::notSignedIn);
        QCOMPARE(requests().size(), 0);
    }

private:
    // Stores a token whose expiry lies far in the future, and keeps it in m_token so a test can
    // compare the bearer header with it.
    void signIn()
    {
        m_token = test::accountToken({{"cid", "abcdefgh"}, {"exp", 4102444800.0}});
        QVERIFY(KestranoPro::storeSignIn(QJsonObject{{"account_token", m_token}}, std::nullopt));
    }

    // Makes the callback form usable in one expression by waiting until the outcome arrives.
    KestranoDevice::Outcome report(bool force)
    {
        std::optional<KestranoDevice::Outcome> result;
        KestranoDevice::reportThisApp(
            "cal", "archive", force, Defaults::standard(),
            [&result](const KestranoDevice::Outcome &outcome) { result = outcome; });
        (void)test::waitUntil([&] { return result.has_value(); });
        // The wait's own result is dropped because a timeout shows up here as a failed outcome
        // with status -1, which a test expecting another type will reject.
        return result.value_or(KestranoDevice::Outcome{Type::failed, {}, -1, "no answer"});
    }

    // Returns this test's report posts, oldest first. If 5 requests were logged before the test,
    // the scan starts at index 5, and calls to other paths are left out.
    QList<test::RecordedRequest> requests() const
    {
        QList<test::RecordedRequest> mine;
        const auto all = m_server.requests();
        for (qsizetype i = m_seen; i < all.size(); ++i)
            if (all[i].path == reportPath) mine.append(all[i]);
        return mine;
    }

    test::FakeServer m_server;
    QTemporaryDir m_dmi;
    std::shared_ptr<MemoryKeychain> m_keychain;
    QString m_token;
    int m_seen = 0;
};

// The test class is declared in a source file, so the moc output has to be included below for its
// Q_OBJECT code to be built.
QTEST_MAIN(tst_KestranoDevice)
#include "tst_KestranoDevice.moc"
