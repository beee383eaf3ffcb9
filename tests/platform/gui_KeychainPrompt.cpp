#include "platform/Keychain.h"
#include "support/PromptingKeyring.h"
#include "support/TempHome.h"

#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>

using namespace tessel;

namespace {
// Held open longer than a call's budget, so that only a call that waits for the person sees the answer.
constexpr int pastTheBudgetMs = Keychain::budgetMs + 1500;

const KeychainItem promptItem{QStringLiteral("tessel.test.prompt"), QStringLiteral("acct"), std::nullopt};

// One keychain call on a thread of its own, as the program's keychain worker makes them.
class KeychainCall
{
public:
    explicit KeychainCall(std::function<KeychainResult()> call)
        : m_thread(QThread::create([this, call = std::move(call)] {
              m_result = call();
              m_done = true;
          }))
    {
        m_thread->start();
    }
    ~KeychainCall() { m_thread->wait(30000); }
    // Waits for the answer, turning the event loop.
    bool waitDone(int timeoutMs)
    {
        return QTest::qWaitFor([this] { return m_done.load(); }, timeoutMs);
    }
    [[nodiscard]] KeychainResult result() const { return m_result; }

private:
    KeychainResult m_result;
    std::atomic<bool> m_done{false};
    std::unique_ptr<QThread> m_thread;
};
} // namespace

// The keychain over a secret service whose keyring must be unlocked or created first: the call shows the
// service's prompt and waits for the person's answer rather than its time budget (tests/support/
// prompt-secrets is the service, in this test's private D-Bus session).
class gui_KeychainPrompt : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"), "runs inside a D-Bus session");
    }

    void readOfALockedItemWaitsForThePrompt()
    {
        test::PromptingKeyring keyring(QStringLiteral(TESSEL_PROMPT_SECRETS),
                                       {QStringLiteral("--keyring"), QStringLiteral("unlocked"),
                                        QStringLiteral("--hold"), QString::number(pastTheBudgetMs)});
        QVERIFY(keyring.start());
        QVERIFY(useTheService());
        QVERIFY(Keychain::add(promptItem, "stored before the lock").ok());
        QCOMPARE(Keychain::read(promptItem).data, QByteArray("stored before the lock"));
        keyring.send("lock");
        QVERIFY(!keyring.takeLine(QStringLiteral("locked"), tessel::test::mustComeMs).isEmpty());

        KeychainCall read([] { return Keychain::read(promptItem); });
        const QString prompt = keyring.takeLine(QStringLiteral("prompt "), tessel::test::mustComeMs);
        QVERIFY(!prompt.isEmpty());
        QVERIFY(read.waitDone(pastTheBudgetMs + 20000));
        QCOMPARE(read.result().status, Keychain::success);
        QCOMPARE(read.result().data, QByteArray("stored before the lock"));
    }

    void writeWaitsWhileTheKeyringIsCreated()
    {
        test::PromptingKeyring keyring(QStringLiteral(TESSEL_PROMPT_SECRETS),
                                       {QStringLiteral("--keyring"), QStringLiteral("none"),
                                        QStringLiteral("--hold"), QString::number(pastTheBudgetMs)});
        QVERIFY(keyring.start());
        QVERIFY(useTheService());
        KeychainCall add([] { return Keychain::add(promptItem, "into a new keyring"); });
        QVERIFY(!keyring.takeLine(QStringLiteral("prompt "), tessel::test::mustComeMs).isEmpty());
        QVERIFY(add.waitDone(pastTheBudgetMs + 20000));
        QCOMPARE(add.result().status, Keychain::success);
        QCOMPARE(Keychain::read(promptItem).data, QByteArray("into a new keyring"));
    }

    void serviceThatLeavesEndsTheWait()
    {
        test::PromptingKeyring keyring(QStringLiteral(TESSEL_PROMPT_SECRETS),
                                       {QStringLiteral("--keyring"), QStringLiteral("none")});
        QVERIFY(keyring.start());
        QVERIFY(useTheService());
        KeychainCall add([] { return Keychain::add(promptItem, "never kept"); });
        QVERIFY(!keyring.takeLine(QStringLiteral("prompt "), tessel::test::mustComeMs).isEmpty());
        // The prompt is never answered: the service goes away with it open.
        keyring.kill();
        QVERIFY(add.waitDone(tessel::test::mustComeMs));
        QVERIFY(!add.result().ok());
    }

    void guiThreadKeepsItsBoundWhileAPromptIsOpen()
    {
        test::PromptingKeyring keyring(QStringLiteral(TESSEL_PROMPT_SECRETS),
                                       {QStringLiteral("--keyring"), QStringLiteral("none")});
        QVERIFY(keyring.start());
        QVERIFY(useTheService());
        // The prompt stays open until this test answers it, which it does only after the call returned:
        // a call that waited for the person here would never return.
        const KeychainResult added = Keychain::add(promptItem, "from the GUI thread");
        QVERIFY(!keyring.takeLine(QStringLiteral("prompt "), tessel::test::mustComeMs).isEmpty());
        QVERIFY(!added.ok());
        keyring.send("approve");
        QVERIFY(!keyring.takeLine(QStringLiteral("approved "), tessel::test::mustComeMs).isEmpty());
    }

private:
    static bool useTheService()
    {
        Keychain::setBackend(Keychain::secretServiceBackend());
        return Keychain::backendName() == QLatin1String("secret-service");
    }

    // The stand-in's items are written from the test's own thread, the GUI thread, where a call keeps its
    // budget.
    const Keychain::GuiThreadAllowance m_directCalls;
    test::TempHome m_home;
};

QTEST_MAIN(gui_KeychainPrompt)
#include "gui_KeychainPrompt.moc"
