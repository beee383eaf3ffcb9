#include "platform/FolderLock.h"

#include <QTemporaryDir>
#include <QTest>

#include <optional>
#include <sys/wait.h>
#include <unistd.h>

using namespace tessel;

// The lock two saves of one calendar folder take turns with: one holder at a time, whether the other
// is a thread of this process or another process; a missing folder leaves the write to find that out.
class tst_FolderLock : public QObject
{
    Q_OBJECT
private slots:
    void oneHolderAtATime();
    void anotherProcessWaitsItsTurn();
    void missingFolderIsLeftToTheWrite();
};

void tst_FolderLock::oneHolderAtATime()
{
    QTemporaryDir dir;
    std::optional<FolderLock> first(std::in_place, dir.path());
    QCOMPARE(first->state(), FolderLock::State::held);
    QVERIFY(first->mayWrite());
    {
        const FolderLock second(dir.path(), QDeadlineTimer(0));
        QCOMPARE(second.state(), FolderLock::State::busy);
        QVERIFY(!second.mayWrite());
    }
    // Another folder is its own.
    QTemporaryDir other;
    QCOMPARE(FolderLock(other.path(), QDeadlineTimer(0)).state(), FolderLock::State::held);
    first.reset();
    QCOMPARE(FolderLock(dir.path(), QDeadlineTimer(0)).state(), FolderLock::State::held);
}

void tst_FolderLock::anotherProcessWaitsItsTurn()
{
    QTemporaryDir dir;
    int toChild[2];
    int fromChild[2];
    QCOMPARE(::pipe(toChild), 0);
    QCOMPARE(::pipe(fromChild), 0);
    const pid_t child = fork();
    if (child == 0) {
        // Holds the folder until the parent has looked, then lets go by ending.
        const FolderLock held(dir.path());
        const char state = held.state() == FolderLock::State::held ? 'h' : 'x';
        (void)::write(fromChild[1], &state, 1);
        char go = 0;
        (void)::read(toChild[0], &go, 1);
        _exit(0);
    }
    QVERIFY(child > 0);
    char state = 0;
    QCOMPARE(::read(fromChild[0], &state, 1), ssize_t(1));
    QCOMPARE(state, 'h');
    QCOMPARE(FolderLock(dir.path(), QDeadlineTimer(0)).state(), FolderLock::State::busy);
    QCOMPARE(::write(toChild[1], "g", 1), ssize_t(1));
    int status = 0;
    QCOMPARE(waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status));
    // A holder that ended (or was killed) holds nothing.
    QCOMPARE(FolderLock(dir.path(), QDeadlineTimer(0)).state(), FolderLock::State::held);
    for (const int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1]})
        ::close(fd);
}

void tst_FolderLock::missingFolderIsLeftToTheWrite()
{
    QTemporaryDir dir;
    const FolderLock lock(dir.filePath(QStringLiteral("gone")));
    QCOMPARE(lock.state(), FolderLock::State::unsupported);
    QVERIFY(lock.mayWrite());
}

QTEST_GUILESS_MAIN(tst_FolderLock)
#include "tst_FolderLock.moc"
