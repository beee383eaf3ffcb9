#include "AccountTestKit.h"
#include "kits/account/KestranoPro.h"
#include "platform/AppInfo.h"
#include "platform/Defaults.h"
#include "support/FakeServer.h"
#include "support/SlowKeychain.h"
#include "support/TempHome.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <atomic>

using namespace tessel;
using test::FakeReply;

namespace {
// As slow as the secret service the launch must not wait for.
constexpr int slowKeychainMs = 2000;
// The longest the main thread may go without turning its event loop while the keychain works.
constexpr qint64 responsiveGapMs = 500;

// The longest pause between ticks of a 10 ms timer while it lives: how long the main thread was held.
class MainThreadPulse
{
public:
    MainThreadPulse()
    {
        m_clock.start();
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.elapsed();
            m_longest = std::max(m_longest, now - m_last);
            m_last = now;
        });
        m_timer.start();
    }
    [[nodiscard]] qint64 longestGapMs() const { return m_longest; }

private:
    QElapsedTimer m_clock;
    QTimer m_timer;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};
} // namespace

// The account's launch check with a keyring that takes seconds to answer: the main thread never waits
// for it, and the sign-in it finds is stored once the answers come.
class tst_KestranoLaunchKeyring : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(m_server.listening());
        test::useCalendarAccount(m_server.baseUrl());
    }

    void launchCheckNeverHoldsTheMainThread()
    {
        // The launch checks the set-up queued have run out, on both threads, before this one starts.
        settle();
        auto store = test::freshKeychain();
        AppInfo::clearOverrides();
        KestranoPro::forgetKeyringAccessGroupForTests();
        Defaults::standard().remove(QString::fromLatin1(KestranoPro::declinedDefaultsKey));
        KestranoPro::keyringSave(QStringLiteral("kes_shared"));
        m_server.on("POST", QStringLiteral("/native/handoff"),
                    FakeReply::json(R"({"account_token":"launch.s","email":"ada@example.com"})"));
        Keychain::setBackend(std::make_shared<test::SlowKeychain>(store, slowKeychainMs));
        KestranoPro::resetLaunchCheckForTests();
        const int guiCallsBefore = Keychain::guiThreadCalls();

        MainThreadPulse pulse;
        QElapsedTimer call;
        call.start();
        KestranoPro::keyringLaunchCheck();
        const qint64 callMs = call.elapsed();

        // The sign-in state comes right once the keyring has answered: read from the store itself, which
        // the main thread may touch without waiting.
        QVERIFY(test::waitUntil(
            [&] { return test::sessionItem(*store, QStringLiteral("token")) == "launch.s"; }, 60000));
        QCOMPARE(m_server.requestsTo(QStringLiteral("/native/handoff")).size(), 1);
        QCOMPARE(
            m_server.requestsTo(QStringLiteral("/native/handoff")).first().headers.value("authorization"),
            QByteArray("Bearer kes_shared"));
        QVERIFY2(callMs < 100, qPrintable(QString::number(callMs)));
        QVERIFY2(pulse.longestGapMs() < responsiveGapMs, qPrintable(QString::number(pulse.longestGapMs())));
        QCOMPARE(Keychain::guiThreadCalls(), guiCallsBefore);
        test::freshKeychain();
    }

    void aBlockingCallOnTheMainThreadIsCounted()
    {
        auto store = test::freshKeychain();
        Keychain::setBackend(std::make_shared<test::SlowKeychain>(store, 1));
        const int before = Keychain::guiThreadCalls();
        {
            // Made here on purpose, to be counted: a debug build would stop at it otherwise.
            const Keychain::GuiThreadAllowance onPurpose;
            (void)Keychain::read(KeychainItem{QStringLiteral("svc"), QStringLiteral("acct"), std::nullopt});
        }
        QCOMPARE(Keychain::guiThreadCalls(), before + 1);
        // The same call on the keychain's worker is what the main thread should do instead.
        std::atomic<bool> done{false};
        Keychain::runOnWorker([&] {
            (void)Keychain::read(KeychainItem{QStringLiteral("svc"), QStringLiteral("acct"), std::nullopt});
            done = true;
        });
        QVERIFY(test::waitUntil([&] { return done.load(); }));
        QCOMPARE(Keychain::guiThreadCalls(), before + 1);
        test::freshKeychain();
    }

private:
    static void settle()
    {
        for (int round = 0; round < 3; ++round) {
            test::drainMain();
            std::atomic<bool> idle{false};
            Keychain::runOnWorker([&] { idle = true; });
            QVERIFY(test::waitUntil([&] { return idle.load(); }));
            QTest::qWait(50);
        }
    }

    test::TempHome m_home;
    test::FakeServer m_server;
};

QTEST_MAIN(tst_KestranoLaunchKeyring)
#include "tst_KestranoLaunchKeyring.moc"
