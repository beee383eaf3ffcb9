#include "platform/DesktopApps.h"
#include "platform/MotionPreference.h"
#include "platform/WorkerPool.h"
#include "support/StandInTools.h"

#include <QSemaphore>
#include <QTest>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <functional>
#include <pthread.h>

using namespace tessel;

// The program's own pools: waits on the outside world never take a thread of Qt's global pool (which
// Qt's painting waits for), and a quit lets go of work that does not end.
class tst_WorkerPool : public QObject
{
    Q_OBJECT
private slots:
    void aWaitOnTheOutsideWorldLeavesQtsPoolFree_data();
    void aWaitOnTheOutsideWorldLeavesQtsPoolFree();
    void workRunsOnThePoolsOwnNamedThreads();
    void drainingDropsWaitingWorkAndLetsStuckWorkGo();
};

void tst_WorkerPool::aWaitOnTheOutsideWorldLeavesQtsPoolFree_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<std::function<void()>>("ask");
    QTest::addRow("a desktop handler looked up for later")
        << QStringLiteral("xdg-mime") << std::function<void()>([] {
               DesktopApps::forgetForTests();
               DesktopApps::lookUpInBackground(QStringLiteral("x-scheme-handler/https"));
           });
    QTest::addRow("a desktop handler asked for") << QStringLiteral("xdg-mime") << std::function<void()>([] {
        DesktopApps::askDefaultHandler(QStringLiteral("text/calendar"), QCoreApplication::instance(),
                                       [](const QString &) {});
    });
    QTest::addRow("the desktop's motion setting")
        << QStringLiteral("gsettings")
        << std::function<void()>([] { MotionPreference::prepareInBackground(); });
}

void tst_WorkerPool::aWaitOnTheOutsideWorldLeavesQtsPoolFree()
{
    QFETCH(QString, tool);
    QFETCH(std::function<void()>, ask);
    // As on a machine with one core to spare: Qt's pool has a single thread.
    QThreadPool &qtPool = *QThreadPool::globalInstance();
    const int qtThreads = qtPool.maxThreadCount();
    qtPool.setMaxThreadCount(1);
    test::StandInTools tools;
    tools.hold(tool, "tessel-calendar.desktop");
    ask();
    QTRY_VERIFY_WITH_TIMEOUT(tools.running(tool), 20000);
    // The tool still has not answered, and Qt's pool takes work at once.
    std::atomic<bool> ran{false};
    const bool started = qtPool.tryStart([&ran] { ran = true; });
    const bool stillWaiting = tools.running(tool);
    QVERIFY(tools.release(tool));
    QTRY_VERIFY_WITH_TIMEOUT(!tools.running(tool), 20000);
    QVERIFY(WorkerPool::outside().waitForDone(std::chrono::milliseconds(tessel::test::mustComeMs)));
    qtPool.waitForDone();
    qtPool.setMaxThreadCount(qtThreads);
    QVERIFY(stillWaiting);
    QVERIFY2(started, "a wait on the outside world holds the thread of Qt's pool");
    QVERIFY(ran);
}

void tst_WorkerPool::workRunsOnThePoolsOwnNamedThreads()
{
    for (WorkerPool *pool : {&WorkerPool::outside(), &WorkerPool::compute()}) {
        std::atomic<bool> onQtsPool{true};
        std::atomic<bool> current{false};
        QByteArray threadName;
        QFuture<QThread *> done = pool->run([&] {
            onQtsPool = QThreadPool::globalInstance()->contains(QThread::currentThread());
            current = pool->isCurrent();
            char name[16] = {};
            pthread_getname_np(pthread_self(), name, sizeof name);
            threadName = name;
            return QThread::currentThread();
        });
        QThread *thread = done.result();
        QVERIFY(thread != QThread::currentThread());
        QVERIFY(!onQtsPool);
        QVERIFY(current);
        QVERIFY(!pool->isCurrent());
        QCOMPARE(QString::fromUtf8(threadName), pool->name().right(15));
    }
    QVERIFY(WorkerPool::outside().maxThreads() > 1);
    QVERIFY(WorkerPool::compute().maxThreads() >= 1);
    QVERIFY(WorkerPool::compute().maxThreads() < std::max(2, QThread::idealThreadCount()));
}

void tst_WorkerPool::drainingDropsWaitingWorkAndLetsStuckWorkGo()
{
    // The stuck work outlives this test's frame on a thread that was let go: what it touches is static.
    static QSemaphore entered;
    static QSemaphore gate;
    static QSemaphore left;
    static std::atomic<bool> waitingRan{false};
    static std::atomic<bool> lateRan{false};
    auto *pool = new WorkerPool(QStringLiteral("test.drain"), 1);
    pool->start([] {
        entered.release();
        gate.acquire();
        left.release();
    });
    pool->start([] { waitingRan = true; });
    QVERIFY(entered.tryAcquire(1, tessel::test::mustComeMs));
    QVERIFY(!pool->drain(std::chrono::milliseconds(50)));
    pool->start([] { lateRan = true; });
    QFuture<int> late = pool->run([] { return 1; });
    QVERIFY(late.isCanceled());
    // Gone from the pool's books, the stuck work still ends when it can.
    QVERIFY(pool->waitForDone(std::chrono::milliseconds(0)));
    delete pool;
    gate.release();
    QVERIFY(left.tryAcquire(1, tessel::test::mustComeMs));
    QVERIFY(!waitingRan);
    QVERIFY(!lateRan);

    // Work that ends within the bound is waited for, and the pool goes with it.
    WorkerPool quick(QStringLiteral("test.quick"), 2);
    std::atomic<int> ran{0};
    for (int i = 0; i < 2; ++i)
        quick.start([&ran] {
            QThread::msleep(20);
            ++ran;
        });
    QVERIFY(quick.drain(std::chrono::milliseconds(tessel::test::mustComeMs)));
    QCOMPARE(ran.load(), 2);
}

QTEST_GUILESS_MAIN(tst_WorkerPool)
#include "tst_WorkerPool.moc"
