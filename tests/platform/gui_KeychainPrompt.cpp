#include "platform/Keychain.h"
#include "platform/KeychainPrompts.h"
#include "support/PromptingKeyring.h"
#include "support/SessionBusDaemon.h"
#include "support/TempHome.h"

#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>

using namespace tessel;

namespace {
// Held open longer than a call's budget, so that only a call that waits for the person sees the answer.
constexpr int pastTheBudgetMs = Keychain::budgetMs + 1500;
// Well within a question's budget, with room for a busy machine; two such answers in a row still take
// longer than a caller waits after any one question (the budget and two seconds), so only a budget per
// question sees both.
constexpr int slowQuestionMs = Keychain::budgetMs * 4 / 5;
// Within a question's budget, and two in a row past what a caller waits after one question.
constexpr int slowPromptStepMs = Keychain::budgetMs * 4 / 5;

const KeychainItem promptItem{QStringLiteral("tessel.test.prompt"), QStringLiteral("acct"), std::nullopt};
const KeychainItem otherItem{QStringLiteral("tessel.test.prompt"), QStringLiteral("other"), std::nullopt};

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
// prompt-secrets is the service, on a D-Bus session bus of this test's own).
class gui_KeychainPrompt : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        const test::SessionBusDaemon::Started started = m_bus.start(test::SessionBusDaemon::Services::none);
        if (started == test::SessionBusDaemon::Started::notInstalled) QSKIP("dbus-daemon is not installed");
        QVERIFY2(started == test::SessionBusDaemon::Started::running, "the bus daemon named no address");
    }
    // Each case starts as a launch does: nothing declined yet.
    void init() { KeychainPrompts::askAgain(); }

    void readOfALockedItemWaitsForThePrompt()
    {
        test::PromptingKeyring keyring(QStringLiteral(TESSEL_PROMPT_SECRETS),
                                       {QStringLiteral("--keyring"), QStringLiteral("unlocked"),
                                        QStringLiteral("--hold"), QString::number(pastTheBudgetMs)});
        QVERIFY(keyring.startAsTheKeychain());
        QVERIFY(Keychain::add(promptItem, "stored before the lock").ok());
        QCOMPARE(Keychain::read(promptItem).data, QByteArray("stored before the lock"));
        QVERIFY(keyring.lock());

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
        QVERIFY(keyring.startAsTheKeychain());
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
        QVERIFY(keyring.startAsTheKeychain());
        KeychainCall add([] { return Keychain::add(promptItem, "never kept"); });
        QVERIFY(!keyring.takeLine(QStringLiteral("prompt "), tessel::test::mustComeMs).isEmpty());
        // The prompt is never answered: the service goes away with it open.
        keyring.kill();
        QVERIFY(add.waitDone(tessel::test::mustComeMs));
        QVERIFY(!add.result().ok());
    }

    // The GUI thread gives up at its bound with the prompt still open: the prompt goes with it, since no
    // answer could reach a caller that has reported its failure, and it counts as nobody's dismissal.
    void guiThreadKeepsItsBoundWhileAPromptIsOpen()
    {
        test::PromptingKeyring keyring(QStringLiteral(TESSEL_PROMPT_SECRETS),
                                       {QStringLiteral("--keyring"), QStringLiteral("none")});
        QVERIFY(keyring.startAsTheKeychain());
        // The prompt stays open until this test answers it, which it does only after the call returned:
        // a call that waited for the person here would never return.
        const KeychainResult added = Keychain::add(promptItem, "from the GUI thread");
        QVERIFY(!added.ok());
        QVERIFY(!keyring.takeLine(QStringLiteral("prompt "), tessel::test::mustComeMs).isEmpty());
        QVERIFY(!keyring.takeLine(QStringLiteral("dismissed "), tessel::test::mustComeMs).isEmpty());
        QTRY_VERIFY(!KeychainPrompts::open());
        QVERIFY(!KeychainPrompts::declined());
        // Nothing was written after the failure: the keyring was never made.
        QCOMPARE(Keychain::read(promptItem).status, Keychain::itemNotFound);

        // The person said nothing, so the next call asks them, and their answer lands.
        KeychainCall add([] { return Keychain::add(promptItem, "asked again"); });
        QVERIFY(!keyring.takeLine(QStringLiteral("prompt "), tessel::test::mustComeMs).isEmpty());
        keyring.send("approve");
        QVERIFY(add.waitDone(tessel::test::mustComeMs));
        QCOMPARE(add.result().status, Keychain::success);
        QCOMPARE(Keychain::read(promptItem).data, QByteArray("asked again"));
        QCOMPARE(keyring.count(QStringLiteral("prompt ")), 2);
    }

    // The question that puts the prompt on screen has a budget of its own: a service slow to answer the
    // question before it and then that one (each within the budget, the two together past what a caller
    // waits after one) still shows the prompt to a caller that waits, and the person's answer is the
    // call's.
    void promptQuestionHasABudgetOfItsOwn()
    {
        test::PromptingKeyring keyring(QStringLiteral(TESSEL_PROMPT_SECRETS),
                                       {QStringLiteral("--keyring"), QStringLiteral("none")});
        QVERIFY(keyring.startAsTheKeychain());
        keyring.send("delay CreateCollection " + QByteArray::number(slowPromptStepMs));
        keyring.send("delay Prompt " + QByteArray::number(slowPromptStepMs));
        KeychainCall add([] { return Keychain::add(promptItem, "after a slow prompt"); });
        QVERIFY(!keyring.takeLine(QStringLiteral("delayed CreateCollection"), tessel::test::mustComeMs)
                     .isEmpty());
        QVERIFY(!keyring.takeLine(QStringLiteral("delayed Prompt"), tessel::test::mustComeMs).isEmpty());
        QVERIFY(!keyring.takeLine(QStringLiteral("prompt "), tessel::test::mustComeMs).isEmpty());
        keyring.send("approve");
        QVERIFY(add.waitDone(tessel::test::mustComeMs));
        QCOMPARE(add.result().status, Keychain::success);
        QCOMPARE(Keychain::read(promptItem).data, QByteArray("after a slow prompt"));
    }

    // A service that does not answer the question that puts the prompt on screen within its budget fails
    // the call, and is told to take the prompt away: a dialog it shows late would ask for a call that
    // has already failed.
    void promptNotShownInTimeIsTakenAway()
    {
        test::PromptingKeyring keyring(QStringLiteral(TESSEL_PROMPT_SECRETS),
                                       {QStringLiteral("--keyring"), QStringLiteral("none")});
        QVERIFY(keyring.startAsTheKeychain());
        keyring.send("delay Prompt " + QByteArray::number(Keychain::budgetMs + 1500));
        KeychainCall add([] { return Keychain::add(promptItem, "never shown"); });
        QVERIFY(!keyring.takeLine(QStringLiteral("delayed Prompt"), tessel::test::mustComeMs).isEmpty());
        QVERIFY(add.waitDone(tessel::test::mustComeMs));
        QVERIFY(!add.result().ok());
        QVERIFY(!keyring.takeLine(QStringLiteral("dismissed "), tessel::test::mustComeMs).isEmpty());
        QVERIFY(!keyring.takeLine(QStringLiteral("answered Prompt"), tessel::test::mustComeMs).isEmpty());
        QCOMPARE(keyring.count(QStringLiteral("prompt ")), 0);
        QVERIFY(!KeychainPrompts::declined());
        QCOMPARE(Keychain::read(promptItem).status, Keychain::itemNotFound);
    }

    // The person dismisses the keyring's prompt once: every later call that meets the locked keyring
    // (reads of other items, a removal, a write) fails at once with no prompt of its own, and nothing
    // stored goes. Once the person asks again, the next call asks again, and what was kept is all there.
    void dismissedPromptIsNotAskedAgainUntilThePersonAsks()
    {
        test::PromptingKeyring keyring(QStringLiteral(TESSEL_PROMPT_SECRETS),
                                       {QStringLiteral("--keyring"), QStringLiteral("unlocked")});
        QVERIFY(lockedWithTwoItems(keyring));

        KeychainCall first([] { return Keychain::read(promptItem); });
        QVERIFY(!keyring.takeLine(QStringLiteral("prompt "), tessel::test::mustComeMs).isEmpty());
        QTRY_VERIFY(KeychainPrompts::open());
        keyring.send("dismiss");
        QVERIFY(first.waitDone(tessel::test::mustComeMs));
        QCOMPARE(first.result().status, Keychain::interactionNotAllowed);
        QVERIFY(KeychainPrompts::declined());
        QVERIFY(!KeychainPrompts::open());

        // Each would have opened a prompt of its own and waited on it.
        KeychainCall read([&] { return Keychain::read(otherItem); });
        QVERIFY(read.waitDone(tessel::test::mustComeMs));
        QCOMPARE(read.result().status, Keychain::interactionNotAllowed);
        KeychainCall remove([] { return KeychainResult{Keychain::remove(promptItem), {}, {}}; });
        QVERIFY(remove.waitDone(tessel::test::mustComeMs));
        QCOMPARE(remove.result().status, Keychain::interactionNotAllowed);
        KeychainCall update([&] { return KeychainResult{Keychain::update(otherItem, "replaced"), {}, {}}; });
        QVERIFY(update.waitDone(tessel::test::mustComeMs));
        QCOMPARE(update.result().status, Keychain::interactionNotAllowed);
        const KeychainItem fresh{QStringLiteral("tessel.test.prompt"), QStringLiteral("new"), std::nullopt};
        KeychainCall add([&] { return Keychain::add(fresh, "beside the locked ones"); });
        QVERIFY(add.waitDone(tessel::test::mustComeMs));
        QVERIFY(!add.result().ok());
        QCOMPARE(keyring.count(QStringLiteral("prompt ")), 1);

        KeychainPrompts::askAgain();
        KeychainCall again([] { return Keychain::read(promptItem); });
        QVERIFY(!keyring.takeLine(QStringLiteral("prompt "), tessel::test::mustComeMs).isEmpty());
        keyring.send("approve");
        QVERIFY(again.waitDone(tessel::test::mustComeMs));
        QCOMPARE(again.result().data, QByteArray("kept one"));
        QCOMPARE(Keychain::read(otherItem).data, QByteArray("kept two"));
        QCOMPARE(Keychain::read(fresh).status, Keychain::itemNotFound);
        QCOMPARE(keyring.count(QStringLiteral("prompt ")), 2);
    }

    // Calls made while the keyring's prompt is open wait for the person's answer to that one prompt
    // instead of opening their own, however long the person takes.
    void callsMeetingAnOpenPromptWaitForItsAnswer()
    {
        test::PromptingKeyring keyring(QStringLiteral(TESSEL_PROMPT_SECRETS),
                                       {QStringLiteral("--keyring"), QStringLiteral("unlocked")});
        QVERIFY(lockedWithTwoItems(keyring));

        KeychainCall first([] { return Keychain::read(promptItem); });
        QVERIFY(!keyring.takeLine(QStringLiteral("prompt "), tessel::test::mustComeMs).isEmpty());
        KeychainCall second([&] { return Keychain::read(otherItem); });
        KeychainCall third([] { return Keychain::read(promptItem); });
        // Past the budget of a call with no prompt of its own to wait for.
        QTest::qWait(pastTheBudgetMs);
        keyring.send("approve");
        QVERIFY(first.waitDone(tessel::test::mustComeMs));
        QVERIFY(second.waitDone(tessel::test::mustComeMs));
        QVERIFY(third.waitDone(tessel::test::mustComeMs));
        QCOMPARE(first.result().data, QByteArray("kept one"));
        QCOMPARE(second.result().data, QByteArray("kept two"));
        QCOMPARE(third.result().data, QByteArray("kept one"));
        QCOMPARE(keyring.count(QStringLiteral("prompt ")), 1);
    }

    // The budget is each question's, not the call's: a service slow to answer the question before the
    // read and then the read's own first question (each within the budget, the two together past what a
    // caller waits after one question) still gives the item.
    void eachQuestionHasABudgetOfItsOwn()
    {
        test::PromptingKeyring keyring(QStringLiteral(TESSEL_PROMPT_SECRETS),
                                       {QStringLiteral("--keyring"), QStringLiteral("unlocked")});
        QVERIFY(keyring.startAsTheKeychain());
        QVERIFY(Keychain::add(promptItem, "read from a slow service").ok());
        const QByteArray slowAnswer = "delay SearchItems " + QByteArray::number(slowQuestionMs);
        keyring.send(slowAnswer);
        keyring.send(slowAnswer);
        KeychainCall read([] { return Keychain::read(promptItem); });
        QVERIFY(!keyring.takeLine(QStringLiteral("delayed "), tessel::test::mustComeMs).isEmpty());
        QVERIFY(!keyring.takeLine(QStringLiteral("delayed "), tessel::test::mustComeMs).isEmpty());
        QVERIFY(read.waitDone(tessel::test::mustComeMs));
        QCOMPARE(read.result().data, QByteArray("read from a slow service"));
    }

private:
    // Starts the stand-in with `promptItem` ("kept one") and `otherItem` ("kept two") stored, then locks it.
    static bool lockedWithTwoItems(test::PromptingKeyring &keyring)
    {
        if (!keyring.startAsTheKeychain() || !Keychain::add(promptItem, "kept one").ok() ||
            !Keychain::add(otherItem, "kept two").ok())
            return false;
        return keyring.lock();
    }

    // The stand-in's items are written from the test's own thread, the GUI thread, where a call keeps its
    // budget.
    const Keychain::GuiThreadAllowance m_directCalls;
    test::TempHome m_home;
    // A bus on which only the stand-ins answer: a keychain call a case leaves behind, meeting no service
    // once its stand-in has gone, fails, rather than having the bus start the desktop's own keyring in
    // the name the next case's stand-in takes.
    test::SessionBusDaemon m_bus;
};

QTEST_MAIN(gui_KeychainPrompt)
#include "gui_KeychainPrompt.moc"
