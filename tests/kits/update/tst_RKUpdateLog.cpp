/*
 * Writes update log lines with RKUpdate::trace() and RKUpdate::status(), then checks what reaches
 * the log file, the system log and the status callback. Tests that look at the file on disk call
 * flushLog() first, and the others ask test::UpdateWorld for the logged sentences. Apart from the
 * time stamp test, each test builds its own world before it touches RKUpdate. Process-wide
 * settings such as the clock and the locale are pinned, so the expected text can be written out in
 * full.
 */
#include "kits/update/UpdateTestKit.h"
#include "platform/Clock.h"

#include <QRegularExpression>
#include <QThread>
#include <QtTest>

#include <sys/stat.h>

using namespace tessel;

class TestRKUpdateLog : public QObject
{
    Q_OBJECT

private slots:
    void firstLineMakesFolderAndFile()
    {
        test::UpdateWorld world;
        const QString path = RKUpdate::logPath();
        QVERIFY(path.endsWith(QLatin1String("/tessel-calendar/updater.log")));
        // With the folder removed, the next trace must create it as well as the file. A folder
        // left in place would hide a missing step.
        QDir(QFileInfo(path).absolutePath()).removeRecursively();
        Clock::Override fixed(QDateTime(QDate(2026, 3, 1), QTime(14, 5, 9)));
        RKUpdate::trace(QStringLiteral("check started"));
        RKUpdate::flushLog();
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("2026-03-01 14:05:09 app: check started\n"));
        struct stat info
        {
        };
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
        // The mask drops the file type bits that st_mode also carries and leaves the permission
        // bits for comparison.
        QCOMPARE(info.st_mode & 0777, mode_t(0644));
    }

    void percentSurvives()
    {
        test::UpdateWorld world;
        // If this text were ever passed on as a format string, %s and %n would ask for arguments
        // that don't exist. Both logs must show it unchanged.
        RKUpdate::trace(QStringLiteral("100% done %s %n"));
        QCOMPARE(world.logSentences(), QStringList{QStringLiteral("100% done %s %n")});
        QVERIFY(world.systemLog().contains(QStringLiteral("[RKUpdate] 100% done %s %n")));
    }

    void threadsNeverInterleave()
    {
        test::UpdateWorld world;
        constexpr int writers = 4;
        constexpr int lines = 200;
        QList<QThread *> threads;
        for (int w = 0; w < writers; ++w) {
            threads.append(QThread::create([w] {
                // Writer 0 fills its lines with 300 times a, writer 3 with 300 times d. Bytes from
                // another writer inside a line would break the run of equal letters.
                const QString body = QString(300, QChar(u'a' + w));
                for (int i = 0; i < lines; ++i)
                    RKUpdate::trace(QStringLiteral("writer %1 line %2 ").arg(w).arg(i) + body);
            }));
            threads.last()->start();
        }
        for (QThread *thread : threads) {
            QVERIFY(thread->wait(tessel::test::mustComeMs));
            delete thread;
        }
        RKUpdate::flushLog();
        QFile file(RKUpdate::logPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> all = file.readAll().split('\n');
        // Each line ends in a newline, so the split leaves one empty piece at the end: 4 * 200 + 1
        // = 801.
        QCOMPARE(all.size(), writers * lines + 1);
        QVERIFY(all.last().isEmpty());
        const QRegularExpression shape(
            QStringLiteral(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d app: writer (\d) line \d+ ([a-d])\2{299}$)"));
        QList<int> next(writers, 0);
        for (qsizetype i = 0; i + 1 < all.size(); ++i) {
            const QRegularExpressionMatch match = shape.match(QString::fromUtf8(all[i]));
            QVERIFY2(match.hasMatch(), all[i].left(80).constData());
            const int writer = match.captured(1).toInt();
            QCOMPARE(match.captured(2).at(0), QChar(u'a' + writer));
            // Each writer's lines keep their call order.
            QVERIFY(all[i].contains(QStringLiteral("line %1 ").arg(next[writer]++).toUtf8()));
        }
    }

    void statusReachesTheMainThread()
    {
        test::UpdateWorld world;
        QString received;
        bool onMain = false;
        RKUpdate::setOnStatus([&](const QString &text) {
            received = text;
            onMain = QThread::currentThread() == qApp->thread();
        });
        QThread *worker =
            QThread::create([] { RKUpdate::status(QStringLiteral("checked 3:07pm · feed unreachable")); });
        worker->start();
        QVERIFY(worker->wait(tessel::test::mustComeMs));
        delete worker;
        // The worker has already ended here. QTRY_COMPARE runs the event loop while it waits,
        // which lets a callback queued for the main thread arrive.
        QTRY_COMPARE(received, QStringLiteral("checked 3:07pm · feed unreachable"));
        QVERIFY(onMain);
        QCOMPARE(world.logSentences(), QStringList{QStringLiteral("checked 3:07pm · feed unreachable")});
    }

    void unwritableLogLosesTheLineOnly()
    {
        test::UpdateWorld world;
        // A plain file stands where the log's folder would have to be, so neither the folder nor
        // the log can be created.
        const QString blocker = world.home() + QStringLiteral("/blocker");
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        RKUpdate::setLogPath(blocker + QStringLiteral("/updater.log"));
        RKUpdate::trace(QStringLiteral("lost"));
        RKUpdate::flushLog();
        QVERIFY(world.systemLog().contains(QStringLiteral("[RKUpdate] lost")));
        QVERIFY(!QFileInfo::exists(blocker + QStringLiteral("/updater.log")));
    }

    void timeStampIsShortAndLowerCase()
    {
        QLocale::setDefault(QLocale(QStringLiteral("en_US")));
        Clock::Override fixed(QDateTime(QDate(2026, 3, 1), QTime(15, 7)));
        QCOMPARE(RKUpdate::timeStamp(), QStringLiteral("3:07pm"));
        QLocale::setDefault(QLocale::c());
    }
};

QTEST_MAIN(TestRKUpdateLog)
#include "tst_RKUpdateLog.moc"
