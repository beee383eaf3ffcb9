#include "platform/InstanceLock.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace tessel;

// The claim on being the one running copy: one holder at a time, nothing kept by the programs it starts.
class tst_InstanceLock : public QObject
{
    Q_OBJECT
private slots:
    void oneHolderAtATime()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("copy.lock"));
        InstanceLock first(path);
        InstanceLock second(path);
        QCOMPARE(first.take(), InstanceLock::Taken::taken);
        QVERIFY(first.isHeld());
        // Another open of the file is refused, also in the same process; taking again changes nothing.
        QCOMPARE(second.take(), InstanceLock::Taken::heldElsewhere);
        QVERIFY(!second.isHeld());
        QCOMPARE(first.take(), InstanceLock::Taken::taken);
        QCOMPARE(second.take(), InstanceLock::Taken::heldElsewhere);
        first.release();
        QVERIFY(!first.isHeld());
        QCOMPARE(second.take(), InstanceLock::Taken::taken);
        QCOMPARE(first.take(), InstanceLock::Taken::heldElsewhere);
        // The file stays for the next launch, readable by this user alone.
        second.release();
        struct stat info
        {
        };
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
        QCOMPARE(info.st_mode & 07777, mode_t(0600));
    }

    void goesWithItsHolder()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("copy.lock"));
        InstanceLock later(path);
        {
            InstanceLock holder(path);
            QCOMPARE(holder.take(), InstanceLock::Taken::taken);
            QCOMPARE(later.take(), InstanceLock::Taken::heldElsewhere);
        }
        QCOMPARE(later.take(), InstanceLock::Taken::taken);
    }

    void programsItStartsDoNotKeepIt()
    {
        // A program the holder started outlives it (the updater's script, a settings tool): were the lock
        // theirs too, the next launch would find it held with no running copy to hand over to.
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("copy.lock"));
        InstanceLock holder(path);
        QCOMPARE(holder.take(), InstanceLock::Taken::taken);
        QProcess started;
        started.start(QStringLiteral("sleep"), {QStringLiteral("60")});
        QVERIFY(started.waitForStarted());
        holder.release();
        InstanceLock later(path);
        const InstanceLock::Taken taken = later.take();
        started.kill();
        started.waitForFinished();
        QCOMPARE(taken, InstanceLock::Taken::taken);
    }

    void aFileThatCannotBeOpenedFails_data()
    {
        QTest::addColumn<QString>("place");
        QTest::addRow("in a folder that does not exist") << QStringLiteral("missing/copy.lock");
        QTest::addRow("a link in its place") << QStringLiteral("link.lock");
    }
    void aFileThatCannotBeOpenedFails()
    {
        QFETCH(QString, place);
        QTemporaryDir folder;
        QVERIFY(QFile::link(folder.filePath(QStringLiteral("elsewhere.lock")),
                            folder.filePath(QStringLiteral("link.lock"))));
        InstanceLock lock(folder.filePath(place));
        QCOMPARE(lock.take(), InstanceLock::Taken::failed);
        QVERIFY(!lock.isHeld());
        QVERIFY2(lock.failure().contains(folder.filePath(place)), qPrintable(lock.failure()));
        QVERIFY(!QFile::exists(folder.filePath(QStringLiteral("elsewhere.lock"))));
    }
};

QTEST_MAIN(tst_InstanceLock)
#include "tst_InstanceLock.moc"
