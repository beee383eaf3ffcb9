/*
 * Proves that a process whose account gate was never opened answers account calls as signed out
 * and leaves the keychain alone, and that opening the gate lets reads through. The checks share
 * the kit's process-wide refusal and keychain counters, an in-memory keychain and the captured
 * log, so most of them compare a counter with the value it had when they started. Order matters:
 * the self-test has to meet an unconfigured kit, the log check depends on the refusal the
 * self-test caused, and opening the gate ends the shut half.
 */
#include "AccountTestKit.h"
#include "kits/account/KestranoAccountGate.h"
#include "kits/account/KestranoDevice.h"
#include "kits/account/KestranoLog.h"
#include "kits/account/KestranoPro.h"
#include "kits/account/KestranoTeam.h"
#include "platform/Defaults.h"
#include "support/FakeServer.h"
#include "support/TempHome.h"

#include <QSignalSpy>
#include <QTest>

using namespace tessel;

// The gate in one process: the shut checks run first (slots run in declaration order), then the gate
// opens for good and the open-process checks follow.
class tst_KestranoAccountGate : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Held by the test as well, so that checks can look into the store directly, past the gate
        // and its counters.
        m_keychain = test::freshKeychain();
        // Set before any account call: the refusal line is logged once per process, and a capture
        // installed later would miss it.
        KestranoLog::setCapture([this](const QString &line) { m_log << line; });
    }
    // The capture points at this object, so it is taken out before the object goes away.
    void cleanupTestCase() { KestranoLog::setCapture({}); }

    void selfTestInAShutProcessPassesAndConfiguresTheKit()
    {
        // True only before the self-test, which configures the kit itself; the checks below see
        // the product and scheme it chose.
        QVERIFY(!KestranoPro::isConfigured());
        QStringList labels;
        QList<bool> passes;
        const int failed = KestranoAccountGate::selfTest([&](const QString &label, bool passed) {
            labels << label;
            passes << passed;
        });
        QCOMPARE(failed, 0);
        QVERIFY(!passes.contains(false));
        QVERIFY(KestranoPro::isConfigured());
        QCOMPARE(KestranoPro::product(), QStringLiteral("kestrano-account-gate-selftest"));
        QCOMPARE(KestranoPro::urlScheme(), QStringLiteral("kestranogateselftest"));
        // One label for the shut gate, one for the control, twelve for the refused calls and two
        // totals make 16, at indexes 0 to 15. Each refused call takes two labels, its answer and
        // its refusal count: signedIn has 2 and 3, and signOut starts at 12.
        QCOMPARE(labels.size(), 1 + 1 + 12 + 2);
        QCOMPARE(labels.first(),
                 QStringLiteral("the gate is SHUT on this path (only an app's launch line opens it)"));
        QVERIFY(labels.at(1).startsWith(
            QStringLiteral("the control reaches SecItemCopyMatching and the counter moves (")));
        QCOMPARE(labels.at(2), QStringLiteral("a shut gate answers signedIn without the keychain"));
        QCOMPARE(labels.at(3), QStringLiteral("and counted 1 refusal for signedIn (got 1)"));
        QCOMPARE(labels.at(12), QStringLiteral("a shut gate answers signOut without the keychain"));
        QVERIFY(labels.at(14).startsWith(
            QStringLiteral("the refusal count is exactly what the reads above cost (")));
        QCOMPARE(labels.at(15),
                 QStringLiteral("NOTHING above touched the account keychain (0 calls; this goes red if "
                                "the gate is removed from kcLoad/kcSave)"));
        // The control really reached the store; nothing else did.
        QCOMPARE(m_keychain->calls(), 1);
    }

    // Depends on the slot before it, whose self-test caused the one line looked at here.
    void firstRefusalLogsOnceNamingItsLabel()
    {
        // The self-test above made the process's first refusal, for "keychain read of token"?
        // It asked signedIn first, which reads the token item.
        QCOMPARE(m_log.size(), 1);
        QVERIFY(m_log.first().startsWith(QStringLiteral(
            "KestranoAccount: the account gate is shut in this process, so \"keychain read of token\" was "
            "answered as signed out and the keychain was not read.")));
        QVERIFY(m_log.first().endsWith(
            QStringLiteral("after the command-line dispatch and before the app object is created.")));
        (void)KestranoPro::token();
        (void)KestranoPro::email();
        // Two more refused reads leave the log at one line: refusals are counted each time but
        // logged once.
        QCOMPARE(m_log.size(), 1);
    }

    // The number picks the case in the switch below; the row name only serves the test output.
    void shutCallsEachCostOneRefusalAndNoKeychainCall_data()
    {
        QTest::addColumn<int>("which");
        QTest::addRow("signedIn") << 0;
        QTest::addRow("email") << 1;
        QTest::addRow("token") << 2;
        QTest::addRow("syncToken") << 3;
        QTest::addRow("signedInLine") << 4;
        QTest::addRow("signOut") << 5;
        QTest::addRow("renewToken") << 6;
    }
    void shutCallsEachCostOneRefusalAndNoKeychainCall()
    {
        QFETCH(int, which);
        // Earlier slots have already moved both counters, so only the difference counts.
        const qint64 r0 = KestranoAccountGate::refusals();
        const qint64 k0 = KestranoAccountGate::keychainCalls();
        std::optional<KestranoPro::RenewResult> renewed;
        switch (which) {
        case 0:
            QVERIFY(!KestranoPro::signedIn());
            break;
        case 1:
            QVERIFY(KestranoPro::email().isEmpty());
            break;
        case 2:
            QVERIFY(!KestranoPro::token());
            break;
        case 3:
            QVERIFY(!KestranoPro::syncToken());
            break;
        case 4:
            QCOMPARE(KestranoPro::signedInLine(), QStringLiteral("Not signed in on this computer."));
            break;
        case 5:
            KestranoPro::signOut();
            break;
        case 6:
            KestranoPro::renewToken([&](const KestranoPro::RenewResult &r) { renewed = r; });
            // The renewal answers through its callback, so its result is awaited before it is
            // compared.
            QVERIFY(test::waitUntil([&] { return renewed.has_value(); }));
            QCOMPARE(*renewed, KestranoPro::RenewResult::notSignedIn());
            break;
        }
        // Exactly one, so a call that asked the gate twice on its way, or not at all, fails here.
        QCOMPARE(KestranoAccountGate::refusals() - r0, qint64(1));
        QCOMPARE(KestranoAccountGate::keychainCalls(), k0);
    }

    void shutSignOutChangesNothing()
    {
        QSignalSpy changed(&KestranoAccountEvents::shared(), &KestranoAccountEvents::accountDidChange);
        // Put straight into the store, past the gate, so that a sign-out that got through would
        // have something to remove.
        m_keychain->add({KestranoPro::service(), QStringLiteral("token"), std::nullopt}, "t", {});
        KestranoPro::signOut();
        // A queued change signal would arrive only now; counting before this could miss it.
        test::drainMain();
        QCOMPARE(changed.count(), 0);
        QVERIFY(m_keychain->find(KestranoPro::service(), QStringLiteral("token")));
        QVERIFY(!Defaults::standard().contains(QString::fromLatin1(KestranoPro::declinedDefaultsKey)));
        // The next slot expects an empty store.
        m_keychain->clear();
    }

    // Keyring calls are refused too, but silently: neither counter moves, unlike the account reads
    // above.
    void shutKeyringOperationsCountNoRefusal()
    {
        const qint64 r0 = KestranoAccountGate::refusals();
        const qint64 k0 = KestranoAccountGate::keychainCalls();
        QVERIFY(!KestranoPro::keyringLoad());
        KestranoPro::keyringSave(QStringLiteral("kes_x"));
        KestranoPro::keyringDelete();
        QVERIFY(!KestranoPro::keyringAvailable());
        QCOMPARE(KestranoAccountGate::refusals(), r0);
        QCOMPARE(KestranoAccountGate::keychainCalls(), k0);
        // The save left nothing behind, so it was dropped and not merely left uncounted.
        QVERIFY(m_keychain->items().isEmpty());
    }

    void shutBrowserSignInAnswersTheClosedMessage()
    {
        std::optional<QString> error;
        bool called = false;
        KestranoPro::signInInBrowserByScheme(std::nullopt,
                                             [&](std::optional<QString> token, std::optional<QString> e) {
                                                 QVERIFY(!token);
                                                 error = e;
                                                 called = true;
                                             });
        QVERIFY(!called); // answered later, on the main thread
        QVERIFY(test::waitUntil([&] { return called; }));
        QCOMPARE(*error, QStringLiteral("Sign-in is only available in the running app."));
    }

    void shutGateAnswersReportsAndTeamCallsAsSignedOut()
    {
        // A listening server, so that a request slipping past the gate would be recorded and seen
        // at the end.
        test::FakeServer hub;
        KestranoPro::setHub(hub.baseUrl());
        const qint64 k0 = KestranoAccountGate::keychainCalls();
        std::optional<KestranoDevice::Outcome> reported;
        KestranoDevice::reportThisApp(QStringLiteral("cal"),
                                      [&](const KestranoDevice::Outcome &outcome) { reported = outcome; });
        QVERIFY(test::waitUntil([&] { return reported.has_value(); }));
        QCOMPARE(*reported, KestranoDevice::Outcome::of(KestranoDevice::Outcome::Type::notSignedIn));
        std::optional<KestranoTeam::TeamError> teamError;
        KestranoTeam::fetchLayer(std::nullopt, std::nullopt,
                                 [&](const KestranoTeam::Result<KestranoTeam::Delivery> &r) {
                                     if (!r.ok()) teamError = r.error();
                                 });
        QVERIFY(test::waitUntil([&] { return teamError.has_value(); }));
        QCOMPARE(teamError->kind, KestranoTeam::TeamError::Kind::notSignedIn);
        std::optional<QString> passkeySentence;
        KestranoPro::signInWithPasskey(nullptr, [&](std::optional<QString>, std::optional<QString> sentence) {
            // With no sentence this stores "none", so the wait below still ends and the comparison
            // shows what was missing.
            passkeySentence = sentence.value_or(QStringLiteral("none"));
        });
        std::optional<QString> codeSentence;
        KestranoPro::signInWithDeviceCode(
            QStringLiteral("Desk"),
            [](const KestranoPro::DeviceCode &) { QFAIL("no code in a shut process"); },
            [&](std::optional<QString>, std::optional<QString> sentence) {
                codeSentence = sentence.value_or(QStringLiteral("none"));
            });
        QVERIFY(test::waitUntil([&] { return passkeySentence && codeSentence; }));
        QCOMPARE(*passkeySentence, QStringLiteral("Sign-in is only available in the running app."));
        QCOMPARE(*codeSentence, QStringLiteral("Sign-in is only available in the running app."));
        // Gives queued work a chance to send something before the server's record is checked.
        test::drainMain();
        QVERIFY(hub.requests().isEmpty());
        QCOMPARE(KestranoAccountGate::keychainCalls(), k0);
    }

    // ---- From here on the gate is open.

    void openingTwiceLeavesItOpen()
    {
        // The second call must neither fail nor close the gate again.
        KestranoAccountGate::openForTheRunningApp();
        KestranoAccountGate::openForTheRunningApp();
        QVERIFY(KestranoAccountGate::isOpen());
        test::drainMain();
        const qint64 r0 = KestranoAccountGate::refusals();
        // An open gate admits the caller and counts no refusal.
        QVERIFY(KestranoAccountGate::admit([] { return QStringLiteral("x"); }));
        QCOMPARE(KestranoAccountGate::refusals(), r0);
    }

    void selfTestInAnOpenedProcessIsNotMeasured()
    {
        QStringList failedLabels;
        const int result = KestranoAccountGate::selfTest([&](const QString &label, bool passed) {
            if (!passed) failedLabels << label;
        });
        // Two failures: the shut-gate check itself and the line saying that the rest was not
        // measured. An open gate therefore never passes as a clean run.
        QCOMPARE(result, 2);
        QCOMPARE(
            failedLabels,
            (QStringList{
                QStringLiteral("the gate is SHUT on this path (only an app's launch line opens it)"),
                QStringLiteral("NOT MEASURED: the gate is open, so the closed-path checks were not run")}));
    }

    void openReadsCountKeychainCalls()
    {
        const qint64 k0 = KestranoAccountGate::keychainCalls();
        (void)KestranoPro::email();
        // One read of the email costs one keychain call, the counterpart of the shut rows, where
        // the count stood still.
        QCOMPARE(KestranoAccountGate::keychainCalls(), k0 + 1);
    }

private:
    // Declared first, so it is set up before the other members and goes away after them.
    test::TempHome m_home;
    std::shared_ptr<MemoryKeychain> m_keychain;
    QStringList m_log;
};

QTEST_MAIN(tst_KestranoAccountGate)
#include "tst_KestranoAccountGate.moc"
