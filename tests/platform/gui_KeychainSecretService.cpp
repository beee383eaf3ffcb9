#include "kits/account/KestranoAccountGate.h"
#include "kits/account/KestranoPro.h"
#include "kits/account/KestranoSharedKeyring.h"
#include "platform/Keychain.h"
#include "platform/SecretItemLabel.h"
#include "support/TempHome.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTest>

using namespace tessel;

// The keychain over a real Secret Service: a gnome-keyring daemon started in this test's private D-Bus
// session (tests/support/x-session runs gui tests inside dbus-run-session with a fresh HOME), with an
// empty password so its login collection is unlocked without a prompt.
class gui_KeychainSecretService : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"), "runs inside a D-Bus session");
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon")).isEmpty(),
                 "gnome-keyring is installed by scripts/setup");
        QProcess daemon;
        daemon.start(QStringLiteral("sh"),
                     {QStringLiteral("-c"),
                      QStringLiteral(
                          "printf '\\n' | gnome-keyring-daemon --unlock --daemonize --components=secrets")});
        QVERIFY(daemon.waitForFinished(60000));
        for (const QByteArray &line : daemon.readAllStandardOutput().split('\n')) {
            const qsizetype eq = line.indexOf('=');
            if (eq > 0) qputenv(line.left(eq).constData(), line.mid(eq + 1));
        }
        QVERIFY(QTest::qWaitFor([] { return Keychain::secretServiceBackend() != nullptr; }, 60000));
        m_backend = Keychain::secretServiceBackend();
        Keychain::setBackend(m_backend);
        QVERIFY(Keychain::persistent());
        QCOMPARE(Keychain::backendName(), QStringLiteral("secret-service"));
    }

    void itemsRoundTrip()
    {
        const KeychainItem item{QStringLiteral("tessel.test.roundtrip"), QStringLiteral("acct"),
                                std::nullopt};
        QCOMPARE(Keychain::read(item).status, Keychain::itemNotFound);
        QCOMPARE(Keychain::update(item, "x"), Keychain::itemNotFound);
        QVERIFY(Keychain::add(item, "first", QStringLiteral("Kestrano account")).ok());
        // A keyring manager lists the item under the label it was given.
        QCOMPARE(SecretItemLabel::read(item.service, item.account, 5000), QStringLiteral("Kestrano account"));
        QCOMPARE(Keychain::add(item, "again").status, Keychain::duplicateItem);
        QCOMPARE(Keychain::read(item).data, QByteArray("first"));
        QCOMPARE(Keychain::update(item, "second"), Keychain::success);
        QCOMPARE(Keychain::read(item).data, QByteArray("second"));
        // Another account under the same service is another item.
        QCOMPARE(Keychain::read({item.service, QStringLiteral("other"), std::nullopt}).status,
                 Keychain::itemNotFound);
        QCOMPARE(Keychain::remove(item), Keychain::success);
        QCOMPARE(Keychain::read(item).status, Keychain::itemNotFound);
        QCOMPARE(Keychain::remove(item), Keychain::itemNotFound);
    }

    void sessionAndKeyringThroughTheService()
    {
        KestranoPro::configure(QStringLiteral("tessel-calendar"), QStringLiteral("tesselcalendar"));
        KestranoAccountGate::openForTheRunningApp();
        QVERIFY(KestranoPro::storeSignIn({{"account_token", "acct.sig"},
                                          {"email", "ada@example.com"},
                                          {"sync_token", "sync-1"},
                                          {"keyring_token", "kes_shared"}},
                                         std::nullopt));
        // A fresh backend reads what the first one wrote: the items live in the service, not in memory.
        Keychain::setBackend(Keychain::secretServiceBackend());
        QCOMPARE(KestranoPro::token(), QStringLiteral("acct.sig"));
        QCOMPARE(KestranoPro::email(), QStringLiteral("ada@example.com"));
        QCOMPARE(KestranoPro::syncToken(), QStringLiteral("sync-1"));
        QCOMPARE(KestranoPro::keyringLoad(), QStringLiteral("kes_shared"));
        // The shared item carries its label in the keyring.
        QCOMPARE(SecretItemLabel::read(QString::fromLatin1(KestranoSharedKeyring::service),
                                       QString::fromLatin1(KestranoSharedKeyring::account), 5000),
                 QStringLiteral("Kestrano account"));
        KestranoPro::keyringSave(QStringLiteral("kes_rotated"));
        QCOMPARE(KestranoPro::keyringLoad(), QStringLiteral("kes_rotated"));

        KestranoPro::signOut();
        QVERIFY(!KestranoPro::token());
        QCOMPARE(KestranoPro::email(), QString());
        QVERIFY(!KestranoPro::syncToken());
        QCOMPARE(KestranoPro::keyringLoad(), QStringLiteral("kes_rotated"));
        KestranoPro::keyringDelete();
        QVERIFY(!KestranoPro::keyringLoad());
    }

    void callsFromAnotherThreadWork()
    {
        const KeychainItem item{QStringLiteral("tessel.test.thread"), QStringLiteral("acct"), std::nullopt};
        int status = -1;
        QByteArray data;
        QThread *worker = QThread::create([&] {
            Keychain::add(item, "from a worker");
            const KeychainResult read = Keychain::read(item);
            status = read.status;
            data = read.data;
            Keychain::remove(item);
        });
        worker->start();
        QVERIFY(worker->wait(tessel::test::mustComeMs));
        delete worker;
        QCOMPARE(status, Keychain::success);
        QCOMPARE(data, QByteArray("from a worker"));
    }

private:
    // The round trips run on the test's own thread, the GUI thread, on purpose: they are about the
    // service, not about where the program calls it.
    const Keychain::GuiThreadAllowance m_directCalls;
    test::TempHome m_home;
    std::shared_ptr<KeychainBackend> m_backend;
};

QTEST_MAIN(gui_KeychainSecretService)
#include "gui_KeychainSecretService.moc"
