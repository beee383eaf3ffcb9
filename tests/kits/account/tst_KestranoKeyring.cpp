/*
 * Checks how apps share one sign-in through a keychain item, and how an app turns that item into a
 * session of its own by a hand-off request to the hub. The access group comes first: it is read
 * from the manifest or worked out from a probe item, then remembered, and without it saving and
 * loading do nothing. The hand-off sends the shared token to a fake server and stores the session
 * it gets back, unless a sign-in or sign-out happened meanwhile. Each test starts with a fresh
 * in-memory keychain, no remembered group and an empty log, because these would otherwise carry
 * over from test to test.
 */
#include "AccountTestKit.h"
#include "kits/account/KestranoLog.h"
#include "kits/account/KestranoPro.h"
#include "platform/AppInfo.h"
#include "platform/Defaults.h"
#include "support/FakeServer.h"
#include "support/TempHome.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

using namespace tessel;
using test::FakeReply;

namespace {
const QString handoffPath = QStringLiteral("/native/handoff");
// The group an item lands in when a test sets no override for the manifest value.
const QString keyringGroup = QStringLiteral("KESTRANO01.app.kestrano.keyring");

// Looks into the keychain itself instead of going through keyringLoad(), so a test can see an item
// that loading refuses to return.
std::optional<MemoryKeychain::Stored> keyringItem(const MemoryKeychain &keychain)
{
    return keychain.find(QString::fromLatin1(KestranoPro::keyringService), QStringLiteral("keyring"));
}
} // namespace

// The shared keyring item, its access group, and the zero-click hand-off against a fake hub.
class tst_KestranoKeyring : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(m_server.listening());
        test::useCalendarAccount(m_server.baseUrl());
        KestranoLog::setCapture([this](const QString &line) { m_log << line; });
    }
    // The capture holds a pointer to this object, so it is taken off before the object goes away.
    void cleanupTestCase() { KestranoLog::setCapture({}); }

    void init()
    {
        // Pending callbacks of the last test are run first, so they can't write to the keychain or
        // the log that this test is about to use.
        test::drainMain();
        m_keychain = test::freshKeychain();
        AppInfo::clearOverrides();
        // The group is worked out once and then kept. Without this call a test would get the
        // answer of the one before it, whatever its manifest value or keychain.
        KestranoPro::forgetKeyringAccessGroupForTests();
        // A sign-out leaves a mark that stops later hand-offs, and it lives in the defaults and
        // not in the keychain, so a fresh keychain doesn't clear it.
        Defaults::standard().remove(QString::fromLatin1(KestranoPro::declinedDefaultsKey));
        m_log.clear();
    }

    // A plain manifest value is used as it is. One with an unexpanded setting, or none, leads to a
    // probe, and the part of the probe's group before the first dot becomes the prefix:
    // "ABCDE12345.com.x" gives "ABCDE12345.app.kestrano.keyring". A group with no dot, or with
    // nothing before it, gives no prefix and so no access group.
    void accessGroup_data()
    {
        QTest::addColumn<QJsonValue>("plist");
        QTest::addColumn<QString>("defaultGroup");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("probed");
        QTest::addRow("plain manifest group, no probe")
            << QJsonValue(QStringLiteral("TEAM.app.kestrano.keyring")) << QStringLiteral("ABCDE12345.com.x")
            << QStringLiteral("TEAM.app.kestrano.keyring") << false;
        QTest::addRow("unexpanded setting: probe")
            << QJsonValue(QStringLiteral("$(AppIdentifierPrefix)app.kestrano.keyring"))
            << QStringLiteral("ABCDE12345.com.x") << QStringLiteral("ABCDE12345.app.kestrano.keyring")
            << true;
        QTest::addRow("no manifest value: probe")
            << QJsonValue(QJsonValue::Undefined)
            << QStringLiteral("ABCDE12345.com.kestrano.tessel.calendar.mac")
            << QStringLiteral("ABCDE12345.app.kestrano.keyring") << true;
        QTest::addRow("probe group without a dot")
            << QJsonValue(QJsonValue::Undefined) << QStringLiteral("nogroup") << QString() << true;
        QTest::addRow("probe group starting with a dot")
            << QJsonValue(QJsonValue::Undefined) << QStringLiteral(".com.x") << QString() << true;
        QTest::addRow("probe with no group (secret service)")
            << QJsonValue(QJsonValue::Undefined) << QString() << QString() << true;
    }
    void accessGroup()
    {
        QFETCH(QJsonValue, plist);
        QFETCH(QString, defaultGroup);
        QFETCH(QString, expected);
        QFETCH(bool, probed);
        // Replaces the keychain from init() with one that files new items under the row's default
        // group, which is what the probe finds out.
        m_keychain = test::freshKeychain(defaultGroup);
        AppInfo::setOverride(QStringLiteral("KestranoKeyringAccessGroup"), plist);
        // The rows write "no group" as an empty string, so a missing value is turned into one
        // before comparing.
        QCOMPARE(KestranoPro::keyringAccessGroup().value_or(QString()), expected);
        // The manifest is enough for the first row, so the keychain must not be touched at all
        // there; the other rows have to ask it.
        QCOMPARE(m_keychain->calls() > 0, probed);
        QVERIFY(m_log.isEmpty()); // no line unless the probe's keychain call failed
        // Answered once: a second use asks nothing.
        const int calls = m_keychain->calls();
        (void)KestranoPro::keyringAccessGroup();
        // Also holds for the rows that end without a group: "none" is remembered like a real
        // answer.
        QCOMPARE(m_keychain->calls(), calls);
    }

    void probeItemIsMadeOnceAndKept()
    {
        // Undefined stands for a manifest without the key, which forces the probe.
        AppInfo::setOverride(QStringLiteral("KestranoKeyringAccessGroup"), QJsonValue(QJsonValue::Undefined));
        QCOMPARE(KestranoPro::keyringAccessGroup(), QStringLiteral("ABCDE12345.app.kestrano.keyring"));
        QCOMPARE(m_keychain->calls(), 2); // read (not found), add
        const auto probe =
            m_keychain->find(QStringLiteral("app.kestrano.teamprobe"), QStringLiteral("probe"));
        QVERIFY(probe);
        QCOMPARE(probe->data, QByteArray("probe"));
        // Next launch: found, nothing added.
        KestranoPro::forgetKeyringAccessGroupForTests();
        QCOMPARE(KestranoPro::keyringAccessGroup(), QStringLiteral("ABCDE12345.app.kestrano.keyring"));
        QCOMPARE(m_keychain->calls(), 3);
        QCOMPARE(m_keychain->items().size(), 1);
    }

    void failedProbeTurnsTheKeyringOff()
    {
        AppInfo::setOverride(QStringLiteral("KestranoKeyringAccessGroup"), QJsonValue(QJsonValue::Undefined));
        // Makes the keychain calls that follow fail with this status, so the probe can neither
        // read nor add its item.
        m_keychain->setFailure(-25308);
        QVERIFY(!KestranoPro::keyringAccessGroup());
        QCOMPARE(m_log,
                 QStringList{QStringLiteral("Kestrano keyring off in this build (keychain OSStatus -25308): "
                                            "the app signs in on its own.")});
        // The keychain works again from here, so the empty result below comes from the remembered
        // "off" and not from a failing call. One failed probe keeps the keyring off until the
        // group is forgotten.
        m_keychain->setFailure(std::nullopt);
        KestranoPro::keyringSave(QStringLiteral("kes_x"));
        QVERIFY(!KestranoPro::keyringLoad());
        QVERIFY(m_keychain->items().isEmpty());
    }

    void saveAddsThenReplaces()
    {
        KestranoPro::keyringSave(QStringLiteral("kes_first"));
        auto item = keyringItem(*m_keychain);
        QVERIFY(item);
        QCOMPARE(item->label, QStringLiteral("Kestrano account"));
        QCOMPARE(item->accessGroup, keyringGroup);
        QCOMPARE(KestranoPro::keyringLoad(), QStringLiteral("kes_first"));
        // The second save has to change the existing item: there is still one item afterwards,
        // with its label kept and just the token new.
        KestranoPro::keyringSave(QStringLiteral("kes_second"));
        QCOMPARE(m_keychain->items().size(), 1);
        QCOMPARE(keyringItem(*m_keychain)->label, QStringLiteral("Kestrano account"));
        QCOMPARE(KestranoPro::keyringLoad(), QStringLiteral("kes_second"));
        QVERIFY(KestranoPro::keyringAvailable());
        KestranoPro::keyringDelete();
        QVERIFY(!keyringItem(*m_keychain));
    }

    // Only a token that starts with a lower-case "kes_" and is valid UTF-8 is returned. The last
    // row has the right prefix followed by two bytes that can't occur in UTF-8, so it fails on the
    // encoding alone.
    void loadWantsThePrefixAndUtf8_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<bool>("found");
        QTest::addRow("prefixed") << QByteArray("kes_abc") << true;
        QTest::addRow("no prefix") << QByteArray("abc") << false;
        QTest::addRow("capital prefix") << QByteArray("KES_abc") << false;
        QTest::addRow("not UTF-8") << QByteArray("kes_\xff\xfe") << false;
    }
    void loadWantsThePrefixAndUtf8()
    {
        QFETCH(QByteArray, stored);
        QFETCH(bool, found);
        // Written straight into the keychain, so the stored bytes are exactly those of the row and
        // keyringSave() has no say in them.
        m_keychain->add(
            {QString::fromLatin1(KestranoPro::keyringService), QStringLiteral("keyring"), keyringGroup},
            stored, {});
        QCOMPARE(KestranoPro::keyringLoad().has_value(), found);
        QVERIFY(keyringItem(*m_keychain)); // never deleted for being unreadable
    }

    void failedSaveLogs()
    {
        (void)KestranoPro::keyringAccessGroup();
        m_keychain->setFailure(-25308);
        KestranoPro::keyringSave(QStringLiteral("kes_x"));
        m_keychain->setFailure(std::nullopt);
        QCOMPARE(m_log, QStringList{QStringLiteral(
                            "Kestrano keyring not saved (OSStatus -25308); other apps will ask "
                            "for a sign-in.")});
    }

    // ---- The hand-off

    void handoffSendsNothingWhenItShouldNotRun_data()
    {
        QTest::addColumn<int>("situation");
        QTest::addRow("already signed in") << 0;
        QTest::addRow("declined by signing out") << 1;
        QTest::addRow("no keyring token") << 2;
    }
    // Apart from the one obstacle of its row, a situation is ready for a hand-off: 0 and 1 both
    // have a shared token, so it is the session or the declined mark that stops them.
    void handoffSendsNothingWhenItShouldNotRun()
    {
        QFETCH(int, situation);
        if (situation != 2) KestranoPro::keyringSave(QStringLiteral("kes_shared"));
        if (situation == 0) KestranoPro::storeSignIn({{"account_token", "mine.s"}}, std::nullopt);
        if (situation == 1)
            Defaults::standard().setValue(QString::fromLatin1(KestranoPro::declinedDefaultsKey), true);
        const int before = m_server.requests().size();
        std::optional<bool> answer;
        KestranoPro::signInFromKeyring([&](bool ok) { answer = ok; });
        // The answer is never given inside the call, even when there is nothing to send. A caller
        // can rely on its own code after the call running first.
        QVERIFY(!answer);
        QVERIFY(test::waitUntil([&] { return answer.has_value(); }));
        QCOMPARE(*answer, false);
        QCOMPARE(m_server.requests().size(), before);
    }

    void handoffStoresTheSession()
    {
        KestranoPro::keyringSave(QStringLiteral("kes_shared"));
        // The reply carries a new shared token as well, which has to replace "kes_shared" in the
        // keychain for the other apps.
        m_server.on("POST", handoffPath,
                    FakeReply::json(R"({"account_token":"acct.s","email":"ada@example.com","sync_token":"sy",
                                        "keyring_token":"kes_rotated"})"));
        const int before = m_server.requests().size();
        // The ledger counts sign-in attempts and changes of the session. Its value is noted here
        // so that the steps of one hand-off can be counted.
        const quint64 ledger = KestranoPro::ledgerCurrent();
        std::optional<bool> answer;
        KestranoPro::signInFromKeyring([&](bool ok) { answer = ok; });
        QVERIFY(test::waitUntil([&] { return answer.has_value(); }));
        QCOMPARE(*answer, true);
        QCOMPARE(KestranoPro::token(), QStringLiteral("acct.s"));
        QCOMPARE(KestranoPro::email(), QStringLiteral("ada@example.com"));
        QCOMPARE(KestranoPro::keyringLoad(), QStringLiteral("kes_rotated"));
        // An answer is stored only if the ledger hasn't moved since its request began, so code
        // that changes the session has to move it too.
        QCOMPARE(KestranoPro::ledgerCurrent(), ledger + 2); // begun, then stored
        // The log still holds requests of earlier tests; mid() leaves those sent since `before`.
        const auto sent = m_server.requests().mid(before);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().path, handoffPath);
        QCOMPARE(sent.first().headers.value("authorization"), QByteArray("Bearer kes_shared"));
        QCOMPARE(sent.first().headers.value("content-type"), QByteArray("application/json"));
        const QJsonObject body = QJsonDocument::fromJson(sent.first().body).object();
        QCOMPARE(body.value("app").toString(), QStringLiteral("tessel-calendar"));
        QCOMPARE(body.value("platform").toString(), QStringLiteral("linux"));
        QCOMPARE(body.value("device_label").toString(), KestranoPro::deviceLabel());
        QVERIFY(!body.value("device_label").toString().isEmpty());
    }

    // Three reasons say that the shared token is no longer good, and they delete it. With another
    // reason, or none, it stays, since it may work next time. In both cases the hand-off fails and
    // no session is stored.
    void handoffRefusals_data()
    {
        QTest::addColumn<QByteArray>("reason");
        QTest::addColumn<bool>("deletes");
        QTest::addRow("revoked") << QByteArray("revoked") << true;
        QTest::addRow("max_session_age") << QByteArray("max_session_age") << true;
        QTest::addRow("unknown") << QByteArray("unknown") << true;
        QTest::addRow("another reason") << QByteArray("busy") << false;
        QTest::addRow("no reason") << QByteArray() << false;
    }
    void handoffRefusals()
    {
        QFETCH(QByteArray, reason);
        QFETCH(bool, deletes);
        KestranoPro::keyringSave(QStringLiteral("kes_shared"));
        // The pieces join to `{"reason":"revoked"}` in the first row. An empty reason gives `{}`,
        // so the field is missing and not just blank.
        m_server.on(
            "POST", handoffPath,
            FakeReply::json(reason.isEmpty() ? QByteArray("{}") : R"({"reason":")" + reason + R"("})", 401));
        std::optional<bool> answer;
        KestranoPro::signInFromKeyring([&](bool ok) { answer = ok; });
        QVERIFY(test::waitUntil([&] { return answer.has_value(); }));
        QCOMPARE(*answer, false);
        QCOMPARE(KestranoPro::keyringLoad().has_value(), !deletes);
        QVERIFY(!KestranoPro::token());
    }

    // The refusal is about "kes_shared", but another token is in the keychain by the time it
    // arrives. The delete has to compare the stored token with the one that was sent, or it would
    // throw away a sign-in made by another app.
    void revokedHandoffLeavesANewerKeyring()
    {
        std::optional<bool> answer;
        slowHandoff(
            FakeReply::json(R"({"reason":"revoked"})", 401),
            [] { KestranoPro::keyringSave(QStringLiteral("kes_from_another_app")); }, answer);
        // A failed QVERIFY in slowHandoff() leaves only the helper, so the test has to stop by
        // itself. In the tests below this also keeps an empty `answer` from being read.
        if (QTest::currentTestFailed()) return;
        QCOMPARE(KestranoPro::keyringLoad(), QStringLiteral("kes_from_another_app"));
    }

    void handoffLosesToASignInMeanwhile()
    {
        std::optional<bool> answer;
        slowHandoff(
            FakeReply::json(R"({"account_token":"handoff.s"})"),
            [] {
                // Stored without an attempt number, so it isn't checked for being stale; it takes
                // effect at once and overtakes the hand-off on its way.
                KestranoPro::storeSignIn({{"account_token", "browser.s"}}, std::nullopt);
            },
            answer);
        if (QTest::currentTestFailed()) return;
        QCOMPARE(*answer, false);
        QCOMPARE(KestranoPro::token(), QStringLiteral("browser.s"));
    }

    // Signing out counts as a change as well. If the late answer were stored, the user would be
    // signed in again right after signing out.
    void handoffAfterASignOutIsStale()
    {
        std::optional<bool> answer;
        slowHandoff(
            FakeReply::json(R"({"account_token":"handoff.s"})"), [] { KestranoPro::signOut(); }, answer);
        if (QTest::currentTestFailed()) return;
        QCOMPARE(*answer, false);
        QVERIFY(!KestranoPro::token());
    }

    // The status counts here: a 500 fails although its body has a token. With a 200, the token has
    // to be there and not be empty.
    void otherAnswersFail_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addRow("500") << 500 << QByteArray(R"({"account_token":"x.s"})");
        QTest::addRow("200 without a token") << 200 << QByteArray(R"({"email":"a@example.com"})");
        QTest::addRow("200 with an empty token") << 200 << QByteArray(R"({"account_token":""})");
    }
    void otherAnswersFail()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        KestranoPro::keyringSave(QStringLiteral("kes_shared"));
        m_server.on("POST", handoffPath, FakeReply::json(body, status));
        std::optional<bool> answer;
        KestranoPro::signInFromKeyring([&](bool ok) { answer = ok; });
        QVERIFY(test::waitUntil([&] { return answer.has_value(); }));
        QCOMPARE(*answer, false);
        QVERIFY(!KestranoPro::token());
        // Such failures say nothing about the shared token, so it is kept for another try.
        QCOMPARE(KestranoPro::keyringLoad(), QStringLiteral("kes_shared"));
    }

    void forgetKeyringWithoutTokenAnswersAtOnce()
    {
        const int before = m_server.requests().size();
        bool called = false;
        KestranoPro::forgetKeyring([&] { called = true; });
        // With no token to revoke, the callback runs inside the call, unlike that of
        // signInFromKeyring(), which comes later.
        QVERIFY(called);
        // Leaves time for a request sent by mistake to reach the server before the count is
        // compared.
        QTest::qWait(50);
        QCOMPARE(m_server.requests().size(), before);
    }

    void forgetKeyringDeletesThenRevokes()
    {
        KestranoPro::keyringSave(QStringLiteral("kes_shared"));
        KestranoPro::storeSignIn({{"account_token", "mine.s"}}, std::nullopt);
        // The hub refuses the revoke with a 503, and the callback still has to come: forgetting is
        // complete on this device whatever the hub answers.
        m_server.on("POST", QStringLiteral("/native/keyring/revoke"), FakeReply::json("{}", 503));
        const int before = m_server.requests().size();
        bool called = false;
        KestranoPro::forgetKeyring([&] { called = true; });
        QVERIFY(!called);
        QVERIFY(!keyringItem(*m_keychain)); // gone before anything is sent
        QVERIFY(test::waitUntil([&] { return called; }));
        const auto sent = m_server.requests().mid(before);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().path, QStringLiteral("/native/keyring/revoke"));
        // The token is gone from the keychain by now, so it has to be read before the delete and
        // kept for this header.
        QCOMPARE(sent.first().headers.value("authorization"), QByteArray("Bearer kes_shared"));
        QVERIFY(sent.first().body.isEmpty());
        QCOMPARE(KestranoPro::token(), QStringLiteral("mine.s")); // this app's session stays
    }

    void launchCheckTriesTheHandoffOnce()
    {
        // The launch check acts once until it is reset, so it is made ready here and the two calls
        // below count as first and second.
        KestranoPro::resetLaunchCheckForTests();
        const int before = m_server.requestsTo(handoffPath).size();
        KestranoPro::keyringSave(QStringLiteral("kes_shared"));
        m_server.on("POST", handoffPath, FakeReply::json(R"({"account_token":"launch.s"})"));
        KestranoPro::keyringLaunchCheck();
        KestranoPro::keyringLaunchCheck();
        QVERIFY(test::waitUntil([] { return KestranoPro::token().has_value(); }));
        QCOMPARE(KestranoPro::token(), QStringLiteral("launch.s"));
        // The first hand-off is done by now. The pause lets a second one show up in the log before
        // the count is checked.
        QTest::qWait(100);
        QCOMPARE(m_server.requestsTo(handoffPath).size(), before + 1);
    }

private:
    // Starts a keyring hand-off from "kes_shared" that the hub answers `reply` to after a pause, runs
    // `meanwhile` once the request is out, and waits until the hand-off has answered into `answer`.
    void slowHandoff(FakeReply reply, const std::function<void()> &meanwhile, std::optional<bool> &answer)
    {
        KestranoPro::keyringSave(QStringLiteral("kes_shared"));
        // The delay is the window in which `meanwhile` acts: the request is out and carries
        // "kes_shared", but the answer isn't back yet.
        reply.delayMs = 300;
        m_server.on("POST", handoffPath, reply);
        const int before = m_server.requests().size();
        KestranoPro::signInFromKeyring([&answer](bool ok) { answer = ok; });
        // Waits until the server has the request. If `meanwhile` ran sooner, the hand-off could
        // start from the changed state, and the race would not be tested.
        QVERIFY(m_server.waitForRequests(before + 1));
        meanwhile();
        QVERIFY(test::waitUntil([&] { return answer.has_value(); }));
    }

    // Members are built in the order of declaration and destroyed in reverse, so this one is there
    // before the server and the keychain and outlives both.
    test::TempHome m_home;
    test::FakeServer m_server;
    std::shared_ptr<MemoryKeychain> m_keychain;
    // Lines from KestranoLog in the order they came, emptied by init(), so a test can compare the
    // whole list and notice an extra line.
    QStringList m_log;
};

QTEST_MAIN(tst_KestranoKeyring)
#include "tst_KestranoKeyring.moc"
