#include "platform/WallClockWatch.h"

#include <QSignalSpy>
#include <QtTest>

using namespace tessel;

// The wall-clock watch: it holds its cancel-on-set timer on Linux, and a setting of the clock reaches
// its listeners through the event loop, once per setting.
class tst_WallClockWatch : public QObject
{
    Q_OBJECT

private slots:
    void watchesTheClockOnLinux()
    {
        QVERIFY(WallClockWatch::shared().isWatching());
        // Nobody set the clock while the test ran.
        QCOMPARE(WallClockWatch::shared().sets(), 0);
    }

    void aSettingIsToldThroughTheLoopOncePerSetting()
    {
        WallClockWatch &watch = WallClockWatch::shared();
        QSignalSpy told(&watch, &WallClockWatch::clockSet);
        const int before = watch.sets();
        watch.announceSetForTests();
        watch.announceSetForTests();
        // Not from inside the caller's stack: the kernel's word comes through the loop too.
        QCOMPARE(told.count(), 0);
        QTRY_COMPARE(told.count(), 2);
        QCOMPARE(watch.sets(), before + 2);
        QTest::qWait(0);
        QCOMPARE(told.count(), 2);
    }
};

QTEST_GUILESS_MAIN(tst_WallClockWatch)
#include "tst_WallClockWatch.moc"
