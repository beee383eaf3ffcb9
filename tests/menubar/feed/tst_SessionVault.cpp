#include "kits/account/KestranoPro.h"
#include "menubar/feed/AccountDoor.h"
#include "menubar/feed/SessionVault.h"
#include "menubar/feed/SignIn.h"
#include "platform/Defaults.h"
#include "platform/Keychain.h"
#include "platform/MemoryKeychain.h"
#include "support/TempHome.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace tessel;
using namespace tessel::menubar;

namespace {
const QString vaultService = QString::fromLatin1(SessionVault::service);

void putItem(MemoryKeychain &keychain, const QByteArray &data)
{
    keychain.add(KeychainItem{vaultService, QStringLiteral("session"), std::nullopt}, data, {});
}
} // namespace

// The session vault's item, its shut switch, the sign-in state values and the account door's check.
class tst_SessionVault : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        m_keychain = std::make_shared<MemoryKeychain>();
        Keychain::setBackend(m_keychain);
        SessionVault::allowed = true;
    }
    void shutVaultNeitherReadsNorWrites();
    void storedItems_data();
    void storedItems();
    void saveReplacesInPlaceOrAdds();
    void findSaysWhenTheItemIsLocked_data();
    void findSaysWhenTheItemIsLocked();
    void removalHoldsWhileTheKeyringIsLocked();
    void signInValues();
    void accountDoorSelftest();

private:
    std::shared_ptr<MemoryKeychain> m_keychain;
};

void tst_SessionVault::shutVaultNeitherReadsNorWrites()
{
    putItem(*m_keychain, R"({"t":"tok","e":"a@b.example","x":5})");
    SessionVault::allowed = false;
    const int calls = m_keychain->calls();
    QVERIFY(!SessionVault::load());
    SessionVault::save(QStringLiteral("other"), QString(), 0);
    SessionVault::clear();
    QCOMPARE(m_keychain->calls(), calls);
    QCOMPARE(m_keychain->find(vaultService, QStringLiteral("session"))->data,
             QByteArray(R"({"t":"tok","e":"a@b.example","x":5})"));

    SessionVault::allowed = true;
    QCOMPARE(SessionVault::load(),
             (SessionVault::Session{QStringLiteral("tok"), QStringLiteral("a@b.example"), 5}));
    SessionVault::clear();
    QVERIFY(!m_keychain->find(vaultService, QStringLiteral("session")));
}

void tst_SessionVault::storedItems_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("present");
    QTest::addColumn<QString>("email");
    QTest::addColumn<double>("exp");
    QTest::addRow("all three") << QByteArray(R"({"t":"tok","e":"a@b.example","x":1760000000.5})") << true
                               << QStringLiteral("a@b.example") << 1760000000.5;
    QTest::addRow("no x reads 0") << QByteArray(R"({"t":"tok","e":"a@b.example"})") << true
                                  << QStringLiteral("a@b.example") << 0.0;
    QTest::addRow("text x reads 0") << QByteArray(R"({"t":"tok","x":"later"})") << true << QString() << 0.0;
    QTest::addRow("huge x is clamped")
        << QByteArray(R"({"t":"tok","x":1e300})") << true << QString() << 253402300799.0;
    QTest::addRow("number e reads empty")
        << QByteArray(R"({"t":"tok","e":7,"x":1})") << true << QString() << 1.0;
    QTest::addRow("empty t is no session")
        << QByteArray(R"({"t":"","e":"a@b.example","x":1})") << false << QString() << 0.0;
    QTest::addRow("number t is no session") << QByteArray(R"({"t":5})") << false << QString() << 0.0;
    QTest::addRow("array is no session") << QByteArray(R"([{"t":"tok"}])") << false << QString() << 0.0;
    QTest::addRow("not JSON") << QByteArray("tok") << false << QString() << 0.0;
}

void tst_SessionVault::storedItems()
{
    QFETCH(QByteArray, data);
    QFETCH(bool, present);
    QFETCH(QString, email);
    QFETCH(double, exp);
    putItem(*m_keychain, data);
    const auto session = SessionVault::load();
    QCOMPARE(session.has_value(), present);
    if (session) QCOMPARE(*session, (SessionVault::Session{QStringLiteral("tok"), email, exp}));
}

void tst_SessionVault::saveReplacesInPlaceOrAdds()
{
    SessionVault::save(QStringLiteral("one"), QStringLiteral("a@b.example"), 1760000000);
    QCOMPARE(m_keychain->items().size(), 1);
    const QJsonObject first = QJsonDocument::fromJson(m_keychain->items().first().data).object();
    QCOMPARE(first, QJsonObject({{QStringLiteral("t"), QStringLiteral("one")},
                                 {QStringLiteral("e"), QStringLiteral("a@b.example")},
                                 {QStringLiteral("x"), 1760000000.0}}));
    SessionVault::save(QStringLiteral("two"), QString(), 0);
    QCOMPARE(m_keychain->items().size(), 1);
    QCOMPARE(SessionVault::load()->token, QStringLiteral("two"));

    // A failing keychain never surfaces: the vault just reads empty.
    m_keychain->setFailure(-25308);
    QVERIFY(!SessionVault::load());
    SessionVault::save(QStringLiteral("three"), QString(), 0);
    m_keychain->setFailure(std::nullopt);
    QCOMPARE(SessionVault::load()->token, QStringLiteral("two"));
}

void tst_SessionVault::findSaysWhenTheItemIsLocked_data()
{
    QTest::addColumn<bool>("stored");
    // The status every keychain call answers; 0: none, the store answers as it holds.
    QTest::addColumn<int>("failure");
    QTest::addColumn<bool>("session");
    QTest::addColumn<bool>("locked");
    QTest::addRow("stored and readable") << true << 0 << true << false;
    QTest::addRow("nothing stored") << false << 0 << false << false;
    // The keychain's answer for an item in a keyring the person left locked.
    QTest::addRow("in a locked keyring") << true << -25308 << false << true;
    QTest::addRow("keychain not available") << true << -25291 << false << false;
}

void tst_SessionVault::findSaysWhenTheItemIsLocked()
{
    QFETCH(bool, stored);
    QFETCH(int, failure);
    QFETCH(bool, session);
    QFETCH(bool, locked);
    if (stored) putItem(*m_keychain, R"({"t":"tok","e":"a@b.example","x":5})");
    if (failure != 0) m_keychain->setFailure(failure);
    const SessionVault::Found found = SessionVault::find();
    QCOMPARE(found.session.has_value(), session);
    QCOMPARE(found.locked, locked);
    QCOMPARE(SessionVault::load().has_value(), session);
}

// A removal the locked keyring refuses still signs the session out: no read gives it back, in this run or
// the next, the first read that reaches it removes it, and a session saved later is read as usual.
void tst_SessionVault::removalHoldsWhileTheKeyringIsLocked()
{
    test::TempHome home;
    putItem(*m_keychain, R"({"t":"tok","e":"a@b.example","x":5})");
    // The keychain's answer for an item in a keyring the person left locked.
    m_keychain->setFailure(-25308);
    SessionVault::clear();
    // Not a session kept in the locked keyring: one signed out.
    QVERIFY(!SessionVault::find().session);
    QVERIFY(!SessionVault::find().locked);

    // The next launch, the keyring unlocked: the session goes at the first read and is not read back.
    Defaults::reopenAll();
    m_keychain->setFailure(std::nullopt);
    QVERIFY(m_keychain->find(vaultService, QStringLiteral("session")));
    QVERIFY(!SessionVault::load());
    QVERIFY(!m_keychain->find(vaultService, QStringLiteral("session")));
    QVERIFY(!SessionVault::load());

    // A removal that went through leaves nothing behind, and a new session is kept and read.
    SessionVault::save(QStringLiteral("new"), QString(), 0);
    QCOMPARE(SessionVault::load()->token, QStringLiteral("new"));
    SessionVault::clear();
    QVERIFY(!SessionVault::load());
    SessionVault::save(QStringLiteral("newer"), QString(), 0);
    QCOMPARE(SessionVault::load()->token, QStringLiteral("newer"));

    // Signed out while locked, then a new session saved once the keyring opened: the new one holds.
    m_keychain->setFailure(-25308);
    SessionVault::clear();
    m_keychain->setFailure(std::nullopt);
    SessionVault::save(QStringLiteral("newest"), QString(), 0);
    QCOMPARE(SessionVault::load()->token, QStringLiteral("newest"));
}

void tst_SessionVault::signInValues()
{
    QCOMPARE(SignIn::refused(QStringLiteral("r")), SignIn::refused(QStringLiteral("r")));
    QVERIFY(SignIn::refused(QStringLiteral("r")) != SignIn::offline(QStringLiteral("r")));
    QVERIFY(SignIn::unknown() != SignIn::noKeyring());
    QCOMPARE(SignIn(), SignIn::unknown());
    QVERIFY(SignIn::signedIn(QStringLiteral("a")) != SignIn::signedIn(QStringLiteral("b")));
    QVERIFY(SignIn::refused(QStringLiteral("r")).needsSignIn());
    QVERIFY(SignIn::noKeyring().needsSignIn());
    // Not saved: nothing is kept, so the way on is to sign in again, not to unlock.
    QVERIFY(SignIn::notSaved().needsSignIn());
    QVERIFY(!SignIn::notSaved().needsUnlock());
    QVERIFY(SignIn::keyringLocked().needsUnlock());
    // No keyring was made for it: nothing is kept, so the way on is to sign in again.
    QVERIFY(SignIn::keyringNotCreated().needsSignIn());
    QVERIFY(!SignIn::keyringNotCreated().needsUnlock());
    QVERIFY(SignIn::keyringCreating().waitsForKeyring());
    QVERIFY(SignIn::keyringWaiting().waitsForKeyring());
    QVERIFY(SignIn::keyringCreating() != SignIn::keyringWaiting());
    QVERIFY(!SignIn::keyringLocked().needsSignIn());
    QVERIFY(!SignIn::offline(QStringLiteral("r")).needsSignIn());
    QVERIFY(!SignIn::unknown().needsSignIn());
    QVERIFY(SignIn::signedIn(QString()).signedIn());
    QVERIFY(!SignIn::refused(QStringLiteral("r")).signedIn());
}

void tst_SessionVault::accountDoorSelftest()
{
    test::TempHome home;
    QCOMPARE(AccountDoor::selftest(false), QStringList());
    QCOMPARE(KestranoPro::product(), QStringLiteral("tesselcal"));
    QCOMPARE(KestranoPro::urlScheme(), QStringLiteral("tesselcalendar"));
    QVERIFY(KestranoPro::browserReturnWired());
    QCOMPARE(AccountDoor::selftest(true),
             QStringList{QStringLiteral("product key is tesselcal, the hub row is tesselcal")});

    // A build whose browser return is not wired, or whose manifest lacks the scheme, says so.
    KestranoPro::setUrlScheme(QStringLiteral("other"));
    KestranoPro::setBrowserReturnWired(false);
    QVERIFY(KestranoPro::macOneClickProblems(QStringLiteral("tesselcalendar")).size() == 1);
    // selftest configures first, so it mends both and passes again.
    QCOMPARE(AccountDoor::selftest(false), QStringList());
}

QTEST_GUILESS_MAIN(tst_SessionVault)
#include "tst_SessionVault.moc"
