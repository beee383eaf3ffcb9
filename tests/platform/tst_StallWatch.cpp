#include "platform/StallWatch.h"

#include <QPaintEvent>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QTimerEvent>
#include <QWidget>
#include <QtTest>

#include <atomic>
#include <pthread.h>
#include <sched.h>
#include <thread>
#include <time.h>

using namespace tessel;

namespace {
double watchThreadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
}

// Runs on the processor for `ms` of the thread's own time.
void watchBusy(double ms)
{
    const double until = watchThreadCpuMs() + ms;
    volatile unsigned spin = 0;
    while (watchThreadCpuMs() < until)
        spin = spin + 1;
}

// The turn lines the watch wrote, each as its duration and its text.
QList<QPair<double, QString>> watchTurns(const QString &path)
{
    QList<QPair<double, QString>> turns;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return turns;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() > 2 && parts.at(1) == "turn")
            turns.append({parts.at(2).toDouble(), QString::fromUtf8(line)});
    }
    return turns;
}

// Keeps the calling thread and a spinning one on a single processor for as long as it lives.
class SharedProcessor
{
public:
    SharedProcessor()
    {
        CPU_ZERO(&m_was);
        (void)pthread_getaffinity_np(pthread_self(), sizeof m_was, &m_was);
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(sched_getcpu(), &one);
        (void)pthread_setaffinity_np(pthread_self(), sizeof one, &one);
        m_spinner = std::thread([this, one] {
            (void)pthread_setaffinity_np(pthread_self(), sizeof one, &one);
            volatile unsigned spin = 0;
            while (!m_stop)
                spin = spin + 1;
        });
    }
    ~SharedProcessor()
    {
        m_stop = true;
        m_spinner.join();
        (void)pthread_setaffinity_np(pthread_self(), sizeof m_was, &m_was);
    }
    SharedProcessor(const SharedProcessor &) = delete;
    SharedProcessor &operator=(const SharedProcessor &) = delete;

private:
    cpu_set_t m_was;
    std::atomic<bool> m_stop{false};
    std::thread m_spinner;
};
} // namespace

// The stall watch notes a turn of the loop that takes longer than its threshold, whether the thread
// works or waits in it, with what was delivered; shorter turns are not noted; time the thread stood
// ready while another ran on its processor is given apart and not counted.
class tst_StallWatch : public QObject
{
    Q_OBJECT

private slots:
    void notesLongTurns_data()
    {
        QTest::addColumn<int>("sleepMs");
        QTest::addColumn<int>("busyMs");
        QTest::addColumn<bool>("noted");
        QTest::addRow("a planted 200 ms wait") << 200 << 0 << true;
        QTest::addRow("200 ms of work") << 0 << 200 << true;
        QTest::addRow("a short turn") << 5 << 0 << false;
    }
    void notesLongTurns()
    {
        QFETCH(int, sleepMs);
        QFETCH(int, busyMs);
        QFETCH(bool, noted);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("stalls.log"));
        {
            StallWatch watch(path, 100);
            QVERIFY(watch.isOpen());
            QTimer timer;
            timer.setObjectName(QStringLiteral("planted"));
            timer.setInterval(1000);
            QTimerEvent event(7);
            watch.enter(&timer, &event);
            QThread::msleep(sleepMs);
            watchBusy(busyMs);
            watch.leave();
        }
        const QList<QPair<double, QString>> turns = watchTurns(path);
        QCOMPARE(turns.size(), noted ? 1 : 0);
        if (!noted) return;
        QVERIFY2(turns.first().first >= sleepMs + busyMs - 1, qPrintable(turns.first().second));
        QVERIFY2(
            turns.first().second.contains(QStringLiteral("Timer to QTimer \"planted\", timer every 1000 ms")),
            qPrintable(turns.first().second));
    }

    // A bench reads when the first widget of a class was drawn: one line per class, the first time.
    void notesTheFirstPaintOfEachClass()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("stalls.log"));
        {
            StallWatch watch(path, 100);
            QWidget first;
            QWidget second;
            QObject notAWidget;
            QPaintEvent paint(QRect(0, 0, 10, 10));
            for (QObject *receiver : std::initializer_list<QObject *>{&first, &second, &notAWidget, &first}) {
                watch.enter(receiver, &paint);
                watch.leave();
            }
        }
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QStringList painted;
        for (const QByteArray &line : file.readAll().split('\n'))
            if (line.contains(" painted "))
                painted.append(QString::fromUtf8(line.mid(line.indexOf(" painted ") + 1)));
        QCOMPARE(painted, QStringList{QStringLiteral("painted QWidget")});
    }

    void timeWithoutAProcessorIsApart()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("stalls.log"));
        double wallMs = 0;
        {
            StallWatch watch(path, 50);
            QObject receiver;
            QEvent event(QEvent::User);
            SharedProcessor shared;
            QElapsedTimer wall;
            wall.start();
            watch.enter(&receiver, &event);
            watchBusy(150);
            watch.leave();
            wallMs = double(wall.nsecsElapsed()) / 1e6;
        }
        const QList<QPair<double, QString>> turns = watchTurns(path);
        QCOMPARE(turns.size(), 1);
        const QString &line = turns.first().second;
        // The processor was shared with a thread that never rests: the turn stood ready for part of it.
        const QRegularExpression readyPart(QStringLiteral("; and ([0-9.]+) ms ready for a processor$"));
        const QRegularExpressionMatch ready = readyPart.match(line);
        QVERIFY2(ready.hasMatch(), qPrintable(line));
        const double turnMs = turns.first().first;
        QVERIFY2(turnMs >= 149, qPrintable(line));
        qInfo("%s (%.1f ms in all)", qPrintable(line), wallMs);
        // The time it stood ready is given beside the turn, not in it: together they are the turn's
        // time, inside what this thread measured around it (each figure is rounded to a tenth).
        QVERIFY2(turnMs + ready.captured(1).toDouble() <= wallMs + 0.1,
                 qPrintable(line + QStringLiteral(" of %1 ms").arg(wallMs)));
    }
};

QTEST_MAIN(tst_StallWatch)
#include "tst_StallWatch.moc"
