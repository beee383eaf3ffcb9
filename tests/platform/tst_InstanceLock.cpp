#include "platform/InstanceLock.h"
#include "support/NoFileOverride.h"
#include "support/UnopenableEntry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace tessel;

// The claim on being the one running copy: one holder at a time, nothing kept by the programs it starts,
// what stands in its file's place put right in a folder of our own, and the holder's note to later launches.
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
        QTest::addColumn<QString>("folder"); // how the folder holding it stands
        // Only a folder of this user's own, mode 0700, reached as itself, has what stands in it put right.
        QTest::addRow("in a folder that does not exist") << QStringLiteral("missing/copy.lock") << "private";
        QTest::addRow("a link in its place, in a folder others may read")
            << QStringLiteral("link.lock") << "readable";
        QTest::addRow("a link in its place, in a folder reached through a link")
            << QStringLiteral("link.lock") << "linked";
        // A file with another name opens, but is no claim's file: left as it is, it fails all the same.
        QTest::addRow("a file's second name in its place, in a folder others may read")
            << QStringLiteral("second.lock") << "readable";
        QTest::addRow("a file's second name in its place, in a folder reached through a link")
            << QStringLiteral("second.lock") << "linked";
    }
    void aFileThatCannotBeOpenedFails()
    {
        QFETCH(QString, place);
        QFETCH(QString, folder);
        QTemporaryDir top;
        QVERIFY(QDir(top.path()).mkdir(QStringLiteral("real")));
        const QString real = top.filePath(QStringLiteral("real"));
        QVERIFY(::chmod(QFile::encodeName(real).constData(),
                        folder == QLatin1String("readable") ? 0755 : 0700) == 0);
        QVERIFY(QFile::link(real, top.filePath(QStringLiteral("linked"))));
        const QString used =
            folder == QLatin1String("linked") ? top.filePath(QStringLiteral("linked")) : real;
        QVERIFY(QFile::link(real + QStringLiteral("/elsewhere.lock"), real + QStringLiteral("/link.lock")));
        const test::UnopenableEntry second(test::UnopenableEntry::secondNameOfAFile,
                                           real + QStringLiteral("/second.lock"));
        QVERIFY2(second.problem().isEmpty(), qPrintable(second.problem()));
        InstanceLock lock(used + QLatin1Char('/') + place);
        QCOMPARE(lock.take(), InstanceLock::Taken::failed);
        QVERIFY(!lock.isHeld());
        QVERIFY2(lock.failure().contains(used + QLatin1Char('/') + place), qPrintable(lock.failure()));
        QCOMPARE(lock.mended(), QString());
        QVERIFY(!QFile::exists(real + QStringLiteral("/elsewhere.lock")));
        QVERIFY(QFileInfo(real + QStringLiteral("/link.lock")).isSymLink());
        QCOMPARE(second.untouched(), QString());
    }

    void whatCannotBeOpenedIsPutRight_data()
    {
        QTest::addColumn<int>("kind");
        for (const test::UnopenableEntry::Kind kind : test::UnopenableEntry::kinds())
            QTest::newRow(qPrintable(test::UnopenableEntry::name(kind))) << int(kind);
    }
    void whatCannotBeOpenedIsPutRight()
    {
        // Each leaves a launch without its claim; in a folder of our own the claim is taken all the same.
        QFETCH(int, kind);
        QTemporaryDir folder; // made 0700
        const QString path = folder.filePath(QStringLiteral("copy.lock"));
        const test::UnopenableEntry entry(test::UnopenableEntry::Kind(kind), path);
        if (!entry.problem().isEmpty()) QSKIP(qPrintable(entry.problem()));
        const test::NoFileOverride asAUser;
        QVERIFY(asAUser.active());
        InstanceLock lock(path);
        QCOMPARE(lock.take(), InstanceLock::Taken::taken);
        QVERIFY2(!lock.mended().isEmpty(), "nothing was said to be put right");
        QCOMPARE(entry.afterwards(), QString());
        // It is the claim's file now: one holder at a time.
        InstanceLock later(path);
        QCOMPARE(later.take(), InstanceLock::Taken::heldElsewhere);
        QCOMPARE(later.mended(), QString());
    }

    void aHeldFileWhoseModeChangedStaysHeld()
    {
        // Its mode changed while a copy held it: a later launch gives the mode back and finds the copy,
        // instead of making a file of its own beside it.
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("copy.lock"));
        InstanceLock holder(path);
        QCOMPARE(holder.take(), InstanceLock::Taken::taken);
        struct stat before
        {
        };
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &before), 0);
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0), 0);
        const test::NoFileOverride asAUser;
        QVERIFY(asAUser.active());
        InstanceLock later(path);
        QCOMPARE(later.take(), InstanceLock::Taken::heldElsewhere);
        struct stat after
        {
        };
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &after), 0);
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(after.st_mode & 07777, mode_t(0600));
        QVERIFY(holder.isHeld());
    }

    void aHeldFileGivenAnotherNameStaysHeld()
    {
        // A second name given to the file while a copy holds it (a backup by hard links, say): a later
        // launch finds the copy instead of making a file of its own beside it, and the holder's note no
        // longer goes into a file that is read under that other name.
        QTemporaryDir folder;
        QTemporaryDir elsewhere;
        const QString path = folder.filePath(QStringLiteral("copy.lock"));
        const QByteArray other = QFile::encodeName(elsewhere.filePath(QStringLiteral("kept")));
        InstanceLock holder(path);
        QCOMPARE(holder.take(), InstanceLock::Taken::taken);
        QVERIFY(holder.leaveNote("before\n"));
        struct stat before
        {
        };
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &before), 0);
        QCOMPARE(::link(QFile::encodeName(path).constData(), other.constData()), 0);
        InstanceLock later(path);
        QCOMPARE(later.take(), InstanceLock::Taken::heldElsewhere);
        QCOMPARE(later.mended(), QString());
        QVERIFY(!holder.leaveNote("after\n"));
        struct stat after
        {
        };
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &after), 0);
        QCOMPARE(after.st_ino, before.st_ino);
        QVERIFY(holder.isHeld());
        QFile kept(QFile::decodeName(other));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("before\n"));
    }

    void aNoteReachesTheLaunchesThatFindItHeld()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("copy.lock"));
        InstanceLock later(path);
        QVERIFY(!later.leaveNote("not held\n"));
        {
            InstanceLock holder(path);
            QCOMPARE(holder.take(), InstanceLock::Taken::taken);
            QVERIFY(holder.leaveNote("first word\n"));
            QVERIFY(holder.leaveNote("word\n"));
            QCOMPARE(later.take(), InstanceLock::Taken::heldElsewhere);
            QCOMPARE(later.holderNote(), QByteArray("word\n"));
        }
        // The next holder starts with no note: the one left there was its predecessor's.
        QCOMPARE(later.take(), InstanceLock::Taken::taken);
        QCOMPARE(later.holderNote(), QByteArray());
        InstanceLock third(path);
        QCOMPARE(third.take(), InstanceLock::Taken::heldElsewhere);
        QCOMPARE(third.holderNote(), QByteArray());
    }
};

QTEST_MAIN(tst_InstanceLock)
#include "tst_InstanceLock.moc"
