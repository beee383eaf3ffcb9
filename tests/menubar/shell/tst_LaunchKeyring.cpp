#include "menubar/feed/CalendarFeed.h"
#include "menubar/feed/FeedTestWorld.h"
#include "menubar/shell/AppDelegate.h"
#include "platform/CallLog.h"
#include "support/SlowKeychain.h"

#include <QApplication>
#include <QSystemTrayIcon>
#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>

using namespace tessel;
using namespace tessel::menubar;

namespace {
// A secret service that answers nothing until it is let go: every call from a worker waits for the
// release, then answers from an in-memory store. A call from the GUI thread is answered at once and
// counted, so a launch that would wait for the keyring shows as a count instead of a hang.
class HeldKeychain : public KeychainBackend
{
public:
    explicit HeldKeychain(std::shared_ptr<MemoryKeychain> store) : m_store(std::move(store)) {}

    KeychainResult read(const KeychainItem &item) override
    {
        hold();
        return m_store->read(item);
    }
    KeychainResult add(const KeychainItem &item, const QByteArray &data, const QString &label) override
    {
        hold();
        return m_store->add(item, data, label);
    }
    int update(const KeychainItem &item, const QByteArray &data) override
    {
        hold();
        return m_store->update(item, data);
    }
    int remove(const KeychainItem &item) override
    {
        hold();
        return m_store->remove(item);
    }
    [[nodiscard]] bool persistent() const override { return true; }
    [[nodiscard]] QString name() const override { return QStringLiteral("held-test"); }

    void release() { m_released = true; }
    [[nodiscard]] int waiting() const { return m_waiting; }
    [[nodiscard]] int answered() const { return m_answered; }
    [[nodiscard]] int guiCalls() const { return m_guiCalls; }

private:
    void hold()
    {
        if (QThread::currentThread() == QCoreApplication::instance()->thread()) {
            ++m_guiCalls;
        } else {
            ++m_waiting;
            while (!m_released)
                QThread::msleep(5);
            --m_waiting;
        }
        ++m_answered;
    }

    std::shared_ptr<MemoryKeychain> m_store;
    std::atomic<bool> m_released{false};
    std::atomic<int> m_waiting{0};
    std::atomic<int> m_answered{0};
    std::atomic<int> m_guiCalls{0};
};
} // namespace

// The whole launch beside a secret service that has not answered yet: the tray icon is up and the
// launch sequence (the alert controller's start among it) has run to its end while every keyring call
// still waits; once the service answers, the sign-in it holds reaches the feed.
class tst_LaunchKeyring : public QObject
{
    Q_OBJECT
private slots:
    void trayIconComesUpBeforeTheKeyringAnswers();
};

void tst_LaunchKeyring::trayIconComesUpBeforeTheKeyringAnswers()
{
    test::FeedWorld world;
    world.seedKeyring();
    world.goodTrade(QStringLiteral("sess-1"), QStringLiteral("a@b.example"));
    world.prefsAnswer({{QStringLiteral("lead"), 5}});
    world.eventsAnswer({});
    auto held = std::make_shared<HeldKeychain>(world.keychain);
    Keychain::setBackend(held);
    const int guiCallsBefore = Keychain::guiThreadCalls();
    CallLog::clear();
    QCOMPARE(CalendarFeed::shared().signIn(), SignIn::unknown());

    // As the entry launches: the account's launch check is queued first, then the launch sequence.
    KestranoPro::resetLaunchCheckForTests();
    KestranoAccountGate::openForTheRunningApp();
    auto delegate = std::make_unique<AppDelegate>();
    delegate->applicationWillFinishLaunching();
    QTimer::singleShot(0, delegate.get(), &AppDelegate::applicationDidFinishLaunching);
    QVERIFY(QTest::qWaitFor(
        [] { return !CallLog::linesStartingWith(QStringLiteral("launch 22 ")).isEmpty(); }, 30000));
    // Every step ran and the keyring reads are on their way, none answered.
    QVERIFY(QTest::qWaitFor([&] { return held->waiting() > 0; }, tessel::test::mustComeMs));
    QTRY_VERIFY_WITH_TIMEOUT(delegate->statusItem(), 20000);
    QVERIFY(delegate->statusItem()->isVisible());
    QVERIFY(!delegate->statusItem()->icon().isNull());
    QCOMPARE(held->answered(), 0);
    QCOMPARE(held->guiCalls(), 0);
    QCOMPARE(Keychain::guiThreadCalls(), guiCallsBefore);
    QCOMPARE(CalendarFeed::shared().signIn(), SignIn::unknown());

    held->release();
    QVERIFY(QTest::qWaitFor(
        [] { return CalendarFeed::shared().signIn() == SignIn::signedIn(QStringLiteral("a@b.example")); },
        30000));
    QVERIFY(held->answered() > 0);
    QCOMPARE(held->guiCalls(), 0);
    QCOMPARE(Keychain::guiThreadCalls(), guiCallsBefore);
    QVERIFY(test::waitUntilKeychainIdle());
    Keychain::setBackend(world.keychain);
    delegate.reset();
}

QTEST_MAIN(tst_LaunchKeyring)
#include "tst_LaunchKeyring.moc"
