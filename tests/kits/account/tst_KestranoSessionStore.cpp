/*
 * Tests what the account session keeps on this computer: items in the keychain, a copy of the
 * address and some flags in the defaults, and a ledger number that tells a current sign-in attempt
 * from a stale one. Tests write through calls such as storeSignIn() and signOut(), then look at
 * the getters and also directly at the in-memory keychain, since a getter can hide a stored item.
 * Change notices are queued, so earlier ones are drained before a spy is attached and new ones are
 * waited for. The clock is fixed, and each test starts with a new keychain.
 */
#include "AccountTestKit.h"
#include "kits/account/KestranoAccountEvents.h"
#include "kits/account/KestranoAccountGate.h"
#include "kits/account/KestranoLog.h"
#include "kits/account/KestranoPro.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/MemoryKeychain.h"
#include "support/TempHome.h"

#include <QSignalSpy>
#include <QTest>

using namespace tessel;

namespace {
const QDateTime storeNow = QDateTime::fromSecsSinceEpoch(1800000000, Qt::UTC);

// An in-memory store that reads and removes but refuses every new item.
class AddRefusingKeychain : public KeychainBackend
{
public:
    // Shares the given store instead of copying it, so a test that keeps its own pointer sees the
    // removals made through this wrapper.
    explicit AddRefusingKeychain(std::shared_ptr<MemoryKeychain> store) : m_store(std::move(store)) {}
    KeychainResult read(const KeychainItem &item) override { return m_store->read(item); }
    KeychainResult add(const KeychainItem &, const QByteArray &, const QString &) override
    {
        // Updates give the same status, so a new value cannot get in either way while old ones can
        // still be read and removed.
        return {Keychain::interactionNotAllowed, {}, {}};
    }
    int update(const KeychainItem &, const QByteArray &) override { return Keychain::interactionNotAllowed; }
    int remove(const KeychainItem &item) override { return m_store->remove(item); }
    [[nodiscard]] bool persistent() const override { return false; }
    [[nodiscard]] QString name() const override { return QStringLiteral("add-refusing-test"); }

private:
    std::shared_ptr<MemoryKeychain> m_store;
};
} // namespace

// The session store: configuration, the token's expiry margin, the account line, storing a sign-in
// against the ledger, and signing out.
class tst_KestranoSessionStore : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        Clock::setForTests([] { return storeNow; });
        KestranoAccountGate::openForTheRunningApp();
    }

    void init()
    {
        test::drainMain(); // notices queued by earlier tests
        m_keychain = test::freshKeychain();
        // The defaults outlive the keychain replaced above, so the address copy and the declined
        // flag are removed separately, or one test's sign-in would show in the next.
        Defaults::standard().remove(QString::fromLatin1(KestranoPro::emailDefaultsKey));
        Defaults::standard().remove(QString::fromLatin1(KestranoPro::declinedDefaultsKey));
    }

    void productBeforeConfigureLogsOnEveryRead()
    {
        KestranoPro::restoreConfiguration(std::nullopt, std::nullopt);
        QStringList log;
        KestranoLog::setCapture([&log](const QString &line) { log << line; });
        // The product is read twice on purpose. Each read has to log, so two product lines and one
        // scheme line make three, with the scheme line at index 2.
        QCOMPARE(KestranoPro::product(), QStringLiteral("UNCONFIGURED-com.kestrano.tessel.calendar.mac"));
        QCOMPARE(KestranoPro::product(), QStringLiteral("UNCONFIGURED-com.kestrano.tessel.calendar.mac"));
        QCOMPARE(KestranoPro::urlScheme(), QStringLiteral("unconfigured"));
        // The capture refers to the local list, so it is removed as soon as the reads are done.
        KestranoLog::setCapture({});
        QCOMPARE(log.size(), 3);
        QCOMPARE(log.at(0), QStringLiteral("KestranoAccount: product read before configure(). Call "
                                           "KestranoPro.configure(product:urlScheme:) at launch."));
        QCOMPARE(log.at(2), QStringLiteral("KestranoAccount: urlScheme read before configure()."));
        QVERIFY(!KestranoPro::isConfigured());
        KestranoPro::setProduct(QStringLiteral("p"));
        QVERIFY(!KestranoPro::isConfigured());
        KestranoPro::configure(QStringLiteral("tessel-calendar"), QStringLiteral("tesselcalendar"));
        QVERIFY(KestranoPro::isConfigured());
        QCOMPARE(KestranoPro::service(), QStringLiteral("com.kestrano.tessel.calendar.mac.account"));
    }

    void tokenKeepsAOneMinuteMargin_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<bool>("answered");
        const qint64 now = storeNow.toSecsSinceEpoch();
        // A token needs more than 60 seconds of life: 61 is answered and exactly 60 is not.
        QTest::addRow("expires in 61 s") << test::accountToken({{"exp", now + 61}}) << true;
        QTest::addRow("expires in 60 s") << test::accountToken({{"exp", now + 60}}) << false;
        QTest::addRow("expired") << test::accountToken({{"exp", now - 10}}) << false;
        // 60.5 passes only if the fraction is kept; cut down to 60 it would be refused.
        QTest::addRow("fractional 60.5 s") << test::accountToken({{"exp", double(now) + 60.5}}) << true;
        // This row and the next two have no expiry that can be read, and such a token is answered.
        // The text in the second names a time 100 seconds past, yet has no effect because it is
        // not a number.
        QTest::addRow("no exp claim") << test::accountToken({{"iat", now}}) << true;
        QTest::addRow("exp written as text")
            << test::accountToken({{"exp", QString::number(now - 100)}}) << true;
        QTest::addRow("claims unreadable") << QStringLiteral("plain-opaque-token") << true;
        // Both extremes have to be brought into the range of a date without changing sides: a
        // 1e300 that wrapped round could look expired.
        QTest::addRow("exp 1e300 is a far future") << test::accountToken({{"exp", 1e300}}) << true;
        QTest::addRow("exp -1e300 is long past") << test::accountToken({{"exp", -1e300}}) << false;
    }
    void tokenKeepsAOneMinuteMargin()
    {
        QFETCH(QString, token);
        QFETCH(bool, answered);
        QVERIFY(KestranoPro::storeSignIn({{"account_token", token}}, std::nullopt));
        QCOMPARE(KestranoPro::token().has_value(), answered);
        QCOMPARE(KestranoPro::signedIn(), answered);
        // The item itself is never touched by the margin.
        QCOMPARE(test::sessionItem(*m_keychain, QStringLiteral("token")), token);
    }

    // The line has three forms: no token, a token without an address, and both. The short tokens
    // carry no readable expiry, so they count as live.
    void signedInLineTexts()
    {
        QCOMPARE(KestranoPro::signedInLine(), QStringLiteral("Not signed in on this computer."));
        KestranoPro::storeSignIn({{"account_token", "t.s"}}, std::nullopt);
        QCOMPARE(KestranoPro::signedInLine(), QStringLiteral("Signed into your Kestrano account."));
        KestranoPro::storeSignIn({{"account_token", "t.s"}, {"email", "ada@example.com"}}, std::nullopt);
        QCOMPARE(KestranoPro::signedInLine(),
                 QStringLiteral("Signed into your Kestrano account with ada@example.com."));
    }

    // Passing no attempt number stores whatever the ledger says; passing one stores only while it
    // is the current number.
    void staleAttemptStoresNothing()
    {
        KestranoPro::storeSignIn({{"account_token", "old.s"}, {"email", "old@example.com"}}, std::nullopt);
        // Raises the ledger to at least 6, so that current - 1 is an ordinary earlier number; from
        // an unsigned 0 it would wrap round to the largest value.
        while (KestranoPro::ledgerCurrent() < 6)
            (void)KestranoPro::beginAuthAttempt();
        const quint64 current = KestranoPro::ledgerCurrent();
        QVERIFY(!KestranoPro::storeSignIn({{"account_token", "new.s"}}, current - 1));
        QCOMPARE(test::sessionItem(*m_keychain, QStringLiteral("token")), QStringLiteral("old.s"));
        QCOMPARE(test::sessionItem(*m_keychain, QStringLiteral("email")), QStringLiteral("old@example.com"));
        // The current attempt stores once; the same number again is stale.
        QVERIFY(KestranoPro::storeSignIn({{"account_token", "new.s"}}, current));
        // A successful store moves the ledger on by one, which is what makes the same number stale
        // in the next call.
        QCOMPARE(KestranoPro::ledgerCurrent(), current + 1);
        QVERIFY(!KestranoPro::storeSignIn({{"account_token", "newer.s"}}, current));
        QCOMPARE(test::sessionItem(*m_keychain, QStringLiteral("token")), QStringLiteral("new.s"));
    }

    // A sign-in replaces the session as a whole, so a field missing from the reply deletes the
    // stored item rather than keeping the old value.
    void replyFieldsReplaceOrDeleteItems()
    {
        KestranoPro::storeSignIn({{"account_token", "a.s"},
                                  {"email", "a@example.com"},
                                  {"sync_token", "sy"},
                                  {"keyring_token", "kes_one"}},
                                 std::nullopt);
        QCOMPARE(KestranoPro::syncToken(), QStringLiteral("sy"));
        QCOMPARE(KestranoPro::keyringLoad(), QStringLiteral("kes_one"));
        // No sync token: the old one goes. An empty keyring token leaves the shared item alone. A
        // non-text e-mail counts as missing.
        KestranoPro::storeSignIn({{"account_token", "b.s"}, {"email", 7}, {"keyring_token", ""}},
                                 std::nullopt);
        // The getter and the keychain are checked separately, so the item is shown to be deleted
        // and not just hidden.
        QVERIFY(!KestranoPro::syncToken());
        QVERIFY(!m_keychain->find(KestranoPro::service(), QStringLiteral("sync")));
        QCOMPARE(KestranoPro::email(), QString());
        QCOMPARE(KestranoPro::keyringLoad(), QStringLiteral("kes_one"));
        // A reply without a token still stores: signed out.
        KestranoPro::storeSignIn({{"email", "c@example.com"}}, std::nullopt);
        QVERIFY(!KestranoPro::token());
        QCOMPARE(KestranoPro::email(), QStringLiteral("c@example.com"));
    }

    void storeClearsTheDeclinedFlagAndMirrorsTheAddress()
    {
        Defaults::standard().setValue(QString::fromLatin1(KestranoPro::declinedDefaultsKey), true);
        QSignalSpy changed(&KestranoAccountEvents::shared(), &KestranoAccountEvents::accountDidChange);
        QVERIFY(
            KestranoPro::storeSignIn({{"account_token", "a.s"}, {"email", "ada@example.com"}}, std::nullopt));
        QCOMPARE(changed.count(), 0); // queued to the main thread
        QVERIFY(changed.wait(tessel::test::mustComeMs));
        QCOMPARE(changed.count(), 1);
        QVERIFY(!Defaults::standard().contains(QString::fromLatin1(KestranoPro::declinedDefaultsKey)));
        QCOMPARE(Defaults::standard().stringValue(QString::fromLatin1(KestranoPro::emailDefaultsKey)),
                 QStringLiteral("ada@example.com"));
        // The same address again writes nothing.
        QSignalSpy defaultsChanged(&Defaults::standard(), &Defaults::changed);
        QVERIFY(
            KestranoPro::storeSignIn({{"account_token", "b.s"}, {"email", "ada@example.com"}}, std::nullopt));
        test::drainMain();
        // The defaults may report other keys, so the loop only rules out the address key and does
        // not require silence.
        for (const QList<QVariant> &args : defaultsChanged)
            QVERIFY(args.value(0).toString() != QLatin1String(KestranoPro::emailDefaultsKey));
    }

    void signOutClearsTheSessionButKeepsTheKeyring()
    {
        KestranoPro::storeSignIn({{"account_token", "a.s"},
                                  {"email", "ada@example.com"},
                                  {"sync_token", "sy"},
                                  {"keyring_token", "kes_shared"}},
                                 std::nullopt);
        test::drainMain();
        const quint64 before = KestranoPro::ledgerCurrent();
        QSignalSpy changed(&KestranoAccountEvents::shared(), &KestranoAccountEvents::accountDidChange);
        KestranoPro::signOut();
        // The wait catches the first notice and the drain lets through any further one, so a count
        // of 1 means a single notice for all the deleted items.
        QVERIFY(changed.wait(tessel::test::mustComeMs));
        test::drainMain();
        QCOMPARE(changed.count(), 1);
        for (const char *account : {"token", "email", "sync"})
            QVERIFY(!m_keychain->find(KestranoPro::service(), QString::fromLatin1(account)));
        QVERIFY(!Defaults::standard().contains(QString::fromLatin1(KestranoPro::emailDefaultsKey)));
        QCOMPARE(Defaults::standard().boolValue(QString::fromLatin1(KestranoPro::declinedDefaultsKey)), true);
        QCOMPARE(KestranoPro::keyringLoad(), QStringLiteral("kes_shared"));
        // The ledger moves on here too, so a sign-in attempt begun before the sign-out can no
        // longer store its reply.
        QCOMPARE(KestranoPro::ledgerCurrent(), before + 1);
    }

    void failedWriteLogsItsStatus()
    {
        QStringList log;
        KestranoLog::setCapture([&log](const QString &line) { log << line; });
        m_keychain->setFailure(-25308);
        KestranoPro::storeSignIn({{"account_token", "a.s"}}, std::nullopt);
        KestranoLog::setCapture({});
        // Normal answers are restored before token() is read, so its empty result means that
        // nothing was stored, not that the read failed.
        m_keychain->setFailure(std::nullopt);
        QVERIFY(log.contains(QStringLiteral("Kestrano account keychain write failed: OSStatus -25308")));
        QVERIFY(!KestranoPro::token());
    }

    void failedTokenWriteAfterTheOldOneWentIsAnAccountChange()
    {
        QVERIFY(KestranoPro::storeSignIn(
            {{"account_token", "old.s"}, {"email", "a@example.com"}, {"sync_token", "sy"}}, std::nullopt));
        test::drainMain();
        const quint64 before = KestranoPro::ledgerCurrent();
        // The store takes removals but refuses every new item, as a locked collection does.
        auto refusing = std::make_shared<AddRefusingKeychain>(m_keychain);
        Keychain::setBackend(refusing);
        QSignalSpy changed(&KestranoAccountEvents::shared(), &KestranoAccountEvents::accountDidChange);
        // The old token is removed, the new one cannot be added, and the call reports false.
        // Neither session is complete any more, so the old address and sync token have to go too,
        // or they would be left without a token.
        QVERIFY(!KestranoPro::storeSignIn({{"account_token", "new.s"}, {"email", "b@example.com"}},
                                          std::nullopt));
        Keychain::setBackend(m_keychain);
        QVERIFY(!KestranoPro::token());
        QVERIFY(!m_keychain->find(KestranoPro::service(), QStringLiteral("email")));
        QVERIFY(!m_keychain->find(KestranoPro::service(), QStringLiteral("sync")));
        QVERIFY(!Defaults::standard().contains(QString::fromLatin1(KestranoPro::emailDefaultsKey)));
        // The failed sign-in's own attempt is not made stale: its caller still hears the failure.
        QCOMPARE(KestranoPro::ledgerCurrent(), before);
        QTRY_COMPARE(changed.size(), 1);
    }

    void valuesThatAreNotUtf8ReadAsAbsent()
    {
        // Written straight to the store, since the sign-in reply can only carry text. The bytes
        // 0xFF and 0xFE never occur in UTF-8, and the explicit length stores exactly these two.
        m_keychain->add({KestranoPro::service(), QStringLiteral("email"), std::nullopt},
                        QByteArray("\xff\xfe", 2), {});
        QCOMPARE(KestranoPro::email(), QString());
    }

    void accountPages()
    {
        KestranoPro::setHub(QStringLiteral("https://hub.example.com"));
        QCOMPARE(KestranoPro::accountURL(), QUrl(QStringLiteral("https://hub.example.com/account")));
        // The query has to stand before the fragment; after the # the app name would be part of
        // the fragment and would not be sent to the server. The browser address carries no app
        // name.
        QCOMPARE(KestranoPro::yourDataURL().toString(),
                 QStringLiteral("https://hub.example.com/account?app=tessel-calendar#data"));
        QCOMPARE(KestranoPro::yourDataBrowserURL().toString(),
                 QStringLiteral("https://hub.example.com/account#data"));
        QCOMPARE(QString::fromLatin1(KestranoPro::accountDeletedLine),
                 QStringLiteral("Your Kestrano account is deleted and this app is signed out."));
    }

    void dataPageCompletesFalseWithoutASheet()
    {
        // This system has no embedded browser: the page does not start and completes false.
        std::optional<bool> deleted;
        KestranoPro::openYourData(nullptr, [&](bool value) { deleted = value; });
        // The callback must not run inside the call, even though the outcome is already settled:
        // the value is still empty here and is filled once the event loop runs.
        QVERIFY(!deleted);
        QVERIFY(test::waitUntil([&] { return deleted.has_value(); }));
        QCOMPARE(*deleted, false);
        QVERIFY(!KestranoPro::sheetIsLive());
    }

    void lastSignInMethodIsExact()
    {
        KestranoPro::setLastSignInMethod(KestranoSignInMethod::apple);
        QCOMPARE(Defaults::standard().stringValue(QString::fromLatin1(KestranoPro::lastSignInMethodKey)),
                 QStringLiteral("apple"));
        QCOMPARE(KestranoPro::lastSignInMethod(), KestranoSignInMethod::apple);
        // Written past the setter to plant a spelling it does not produce. The capital letter
        // makes the method unknown, so the match is case-sensitive and gives no value.
        Defaults::standard().setValue(QString::fromLatin1(KestranoPro::lastSignInMethodKey),
                                      QStringLiteral("Apple"));
        QVERIFY(!KestranoPro::lastSignInMethod());
        KestranoPro::setLastSignInMethod(std::nullopt);
        QVERIFY(!Defaults::standard().contains(QString::fromLatin1(KestranoPro::lastSignInMethodKey)));
    }

private:
    test::TempHome m_home;
    std::shared_ptr<MemoryKeychain> m_keychain;
};

QTEST_MAIN(tst_KestranoSessionStore)
#include "tst_KestranoSessionStore.moc"
