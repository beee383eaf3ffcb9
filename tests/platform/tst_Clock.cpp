/*
 * Checks what reads of the process-wide Clock give while an override is set, swapped and cleared.
 * Reads are compared exactly with two fixed instants, or within a minute with Qt's own reading of
 * the system time. Since the override is shared by the whole process, it is cleared around each
 * test, and the threaded test joins its reader before judging what was seen.
 */
#include "platform/Clock.h"

#include <QtTest>

#include <atomic>
#include <cstdlib>
#include <thread>

using namespace tessel;

namespace {
// 2027-01-15T08:00:00Z; the one below is 2023-11-14T22:13:20Z. They lie years apart, far beyond
// the slack, so neither passes for the other.
const QDateTime clockFixed = QDateTime::fromSecsSinceEpoch(1800000000, Qt::UTC);
const QDateTime clockOther = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);

// How far a read of the system clock may be from the machine's clock read beside it.
constexpr qint64 clockSlackMs = 60 * 1000;

bool clockReadsSystem()
{
    return std::llabs(Clock::nowMs() - QDateTime::currentMSecsSinceEpoch()) < clockSlackMs &&
           std::llabs(Clock::now().msecsTo(QDateTime::currentDateTime())) < clockSlackMs;
}
} // namespace

// The one clock: what a test sets is what every reader sees until it is restored, an unusable
// override reads as the system clock, and readers on other threads never see a torn swap.
class tst_Clock : public QObject
{
    Q_OBJECT

private slots:
    void init() { Clock::setForTests({}); }
    // Runs even when a failed check has left the test function early, so an override set without a
    // scope cannot leak into the next row.
    void cleanup() { Clock::setForTests({}); }

    void overrideSetsAndRestores_data()
    {
        QTest::addColumn<bool>("scoped");
        QTest::addRow("a scoped override ends with its scope") << true;
        QTest::addRow("setForTests stays until cleared") << false;
    }
    void overrideSetsAndRestores()
    {
        QFETCH(bool, scoped);
        QVERIFY(!Clock::isOverridden());
        QVERIFY(clockReadsSystem());
        if (scoped) {
            {
                Clock::Override fixed(clockFixed);
                QVERIFY(Clock::isOverridden());
                QCOMPARE(Clock::now(), clockFixed);
                QCOMPARE(Clock::nowMs(), clockFixed.toMSecsSinceEpoch());
            }
        } else {
            Clock::setForTests([] { return clockFixed; });
            QVERIFY(Clock::isOverridden());
            QCOMPARE(Clock::now(), clockFixed);
            QCOMPARE(Clock::nowMs(), clockFixed.toMSecsSinceEpoch());
            Clock::setForTests({});
        }
        QVERIFY(!Clock::isOverridden());
        QVERIFY(clockReadsSystem());
    }

    void nowIsTheSameInstantInUtc()
    {
        Clock::Override fixed(clockFixed);
        QCOMPARE(Clock::now().toUTC(), clockFixed);
        // QDateTime equality compares instants whatever their time spec, so the spec needs its own
        // check.
        QCOMPARE(Clock::now().toUTC().timeSpec(), Qt::UTC);
    }

    void invalidOverrideFallsBackToTheSystemClock_data()
    {
        QTest::addColumn<QDateTime>("given");
        QTest::addRow("a default-made date and time") << QDateTime();
        QTest::addRow("an impossible date") << QDateTime(QDate(2026, 2, 30), QTime(12, 0));
    }
    void invalidOverrideFallsBackToTheSystemClock()
    {
        QFETCH(QDateTime, given);
        QVERIFY(!given.isValid());
        Clock::Override broken(given);
        // An invalid date still counts as an override; only the reads fall through to the system
        // clock.
        QVERIFY(Clock::isOverridden());
        QVERIFY(clockReadsSystem());
    }

    void readsFromAnotherThreadWhileTheClockIsSwapped()
    {
        std::atomic<bool> stop{false};
        std::atomic<int> reads{0};
        std::atomic<int> strange{0};
        std::thread reader([&] {
            while (!stop.load()) {
                const QDateTime seen = Clock::now();
                const bool known = seen == clockFixed || seen == clockOther ||
                                   std::llabs(seen.msecsTo(QDateTime::currentDateTime())) < clockSlackMs;
                if (!known) strange.fetch_add(1);
                reads.fetch_add(1);
            }
        });
        // The swaps start only once the reader is running, so that they overlap its reads.
        while (reads.load() == 0)
            std::this_thread::yield();
        // Rounds 0, 1 and 2 set the first instant, the other, then none, and so on. The last,
        // 1999, leaves clockOther set (1999 % 3 is 1), hence the clearing before the final check.
        for (int round = 0; round < 2000; ++round) {
            if (round % 3 == 0)
                Clock::setForTests([] { return clockFixed; });
            else if (round % 3 == 1)
                Clock::setForTests([] { return clockOther; });
            else
                Clock::setForTests({});
        }
        while (reads.load() < 100)
            std::this_thread::yield();
        stop.store(true);
        reader.join();
        // Compared only after the join: a failing QCOMPARE returns at once, and destroying a
        // thread still joinable would end the process.
        QCOMPARE(strange.load(), 0);
        Clock::setForTests({});
        QVERIFY(clockReadsSystem());
    }
};

QTEST_GUILESS_MAIN(tst_Clock)
#include "tst_Clock.moc"
