#include "platform/SerialQueue.h"

#include <QtTest>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

using namespace tessel;

class TestSerialQueue : public QObject
{
    Q_OBJECT

private slots:
    void runsInOrderOneAtATime()
    {
        SerialQueue queue(QStringLiteral("test.order"));
        QList<int> seen;
        std::atomic<int> running{0};
        bool overlapped = false;
        for (int i = 0; i < 200; ++i)
            queue.async([&, i] {
                if (running.fetch_add(1) != 0) overlapped = true;
                seen.append(i);
                running.fetch_sub(1);
            });
        queue.sync([] {});
        QCOMPARE(seen.size(), 200);
        QVERIFY(std::is_sorted(seen.cbegin(), seen.cend()));
        QVERIFY(!overlapped);
    }

    // Work handed in now runs before work handed in earlier for later, and that waits out its delay.
    void delayedWorkWaitsItsTurn()
    {
        SerialQueue queue(QStringLiteral("test.delay"));
        QStringList seen;
        QSemaphore opened;
        QSemaphore lateRan;
        // The queue is held until both are in: however long handing them in takes (the delayed work
        // may well be due by then), the order is the queue's alone.
        queue.async([&opened] { opened.acquire(); });
        QElapsedTimer timer;
        timer.start();
        qint64 ranAfter = 0;
        queue.asyncAfter(std::chrono::milliseconds(150), [&] {
            seen.append(QStringLiteral("late"));
            ranAfter = timer.elapsed();
            lateRan.release();
        });
        queue.async([&] { seen.append(QStringLiteral("now")); });
        opened.release();
        QVERIFY(lateRan.tryAcquire(1, tessel::test::mustComeMs));
        QCOMPARE(seen, (QStringList{QStringLiteral("now"), QStringLiteral("late")}));
        QVERIFY(ranAfter >= 140);
    }

    void syncFromTheQueueRunsInline()
    {
        SerialQueue queue(QStringLiteral("test.inline"));
        bool inner = false;
        bool onQueue = false;
        queue.sync([&] {
            onQueue = queue.isCurrent();
            queue.sync([&] { inner = true; });
        });
        QVERIFY(onQueue);
        QVERIFY(inner);
        QVERIFY(!queue.isCurrent());
    }

    void syncFromManyThreads()
    {
        SerialQueue queue(QStringLiteral("test.threads"));
        int counter = 0;
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&] {
                for (int i = 0; i < 250; ++i)
                    queue.sync([&] { ++counter; });
            });
        for (auto &thread : threads)
            thread.join();
        QCOMPARE(counter, 1000);
    }

    // A stop waits for a running item that ends and lets go of one that does not: the caller gets
    // control back, work not started never runs, and the queue (kept for it) ends with the item.
    void stopWaitsForAnEndingItemAndLetsGoOfAStuckOne()
    {
        struct Gate
        {
            std::mutex mutex;
            std::condition_variable opened;
            bool open = false;
            std::atomic<bool> started{false};
            std::atomic<bool> finished{false};
            std::atomic<bool> later{false};
        };
        for (const bool stuck : {false, true}) {
            auto gate = std::make_shared<Gate>();
            auto *queue = new SerialQueue(QStringLiteral("test.stop"));
            queue->async([gate, stuck] {
                gate->started = true;
                if (stuck) {
                    std::unique_lock lock(gate->mutex);
                    gate->opened.wait(lock, [&] { return gate->open; });
                } else {
                    std::this_thread::sleep_for(std::chrono::milliseconds(300));
                }
                gate->finished = true;
            });
            queue->async([gate] { gate->later = true; });
            QTRY_VERIFY_WITH_TIMEOUT(gate->started, 20000);
            if (!stuck) {
                QVERIFY(queue->stop(std::chrono::seconds(20)));
                QVERIFY(gate->finished);
                delete queue;
                continue;
            }
            QVERIFY(!queue->stop(std::chrono::milliseconds(100)));
            QVERIFY(!gate->finished);
            {
                std::lock_guard lock(gate->mutex);
                gate->open = true;
            }
            gate->opened.notify_all();
            QTRY_VERIFY_WITH_TIMEOUT(gate->finished, 20000);
            // `queue` stays allocated: its let-go worker still leaves through it.
            QVERIFY(!gate->later);
        }
    }

    // Once stopped, a queue runs nothing more: work handed in later is dropped, and a `sync` returns
    // without running its work instead of waiting for a worker that has gone.
    void workAfterAStopIsDropped()
    {
        auto *queue = new SerialQueue(QStringLiteral("test.after"));
        QVERIFY(queue->stop(std::chrono::seconds(20)));
        auto ran = std::make_shared<std::atomic<int>>(0);
        auto returned = std::make_shared<std::atomic<bool>>(false);
        queue->async([ran] { ++*ran; });
        queue->asyncAfter(std::chrono::milliseconds(1), [ran] { ++*ran; });
        std::thread syncing([queue, ran, returned] {
            queue->sync([ran] { ++*ran; });
            *returned = true;
        });
        const bool back = QTest::qWaitFor([&returned] { return returned->load(); }, tessel::test::mustComeMs);
        if (!back) {
            // Still waiting: the queue and the thread stay, as the worker the wait is for never comes.
            syncing.detach();
            QFAIL("a sync on a stopped queue waits for ever");
        }
        syncing.join();
        delete queue;
        QCOMPARE(ran->load(), 0);
    }
};

QTEST_GUILESS_MAIN(TestSerialQueue)
#include "tst_SerialQueue.moc"
