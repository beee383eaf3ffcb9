#include "platform/SerialQueue.h"

#include <QtTest>

#include <atomic>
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

    void delayedWorkWaitsItsTurn()
    {
        SerialQueue queue(QStringLiteral("test.delay"));
        QStringList seen;
        QElapsedTimer timer;
        timer.start();
        qint64 ranAfter = 0;
        queue.asyncAfter(std::chrono::milliseconds(150), [&] {
            seen.append(QStringLiteral("late"));
            ranAfter = timer.elapsed();
        });
        queue.async([&] { seen.append(QStringLiteral("now")); });
        queue.sync([] {});
        QCOMPARE(seen, QStringList{QStringLiteral("now")});
        QTRY_COMPARE(seen.size(), 2);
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
};

QTEST_GUILESS_MAIN(TestSerialQueue)
#include "tst_SerialQueue.moc"
