#include "platform/Defaults.h"
#include "platform/DefaultsFiles.h"
#include "platform/FileSave.h"
#include "platform/FolderLock.h"
#include "platform/Paths.h"
#include "platform/SystemLog.h"
#include "support/TempHome.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

using namespace tessel;
using namespace tessel::test;

// The settings file shared with other writers: other copies of the program saving at once, another
// process holding the settings folder's lock, and an editor saving the file by hand meanwhile.
class tst_DefaultsSharing : public QObject
{
    Q_OBJECT
private slots:
    void twoCopiesKeepTheirOwnKeys();
    void copiesSavingAtOnceLoseNothing();
    void lockHeldElsewhereHoldsNoTurnUp_data();
    void lockHeldElsewhereHoldsNoTurnUp();
    void quitWithTheLockHeldEndsAndSaysWhatWasNotSaved();
    void quitOnABusyMachineWaitsOnceByTheClock();
    void handEditAsTheWriteLandsIsKept_data();
    void handEditAsTheWriteLandsIsKept();
    void editorSavingMeanwhileLosesNothing();
};

namespace {
// How long a holder keeps the settings folder locked when nobody tells it to let go: far past anything
// the test asks of it, and short of the test's own end, so a write that waited for the lock ends and the
// test says so.
constexpr int holdMs = 45000;
// A holder's exit code when it let go by itself, untold.
constexpr int holderLetGoUntold = 2;
// How long each try at a held folder takes in a copy quitting on a machine kept busy.
constexpr int busyTryMs = 50;

// An exclusive lock on a folder, as another copy of the program (or anything else) takes it, for as long
// as this lives.
class HeldFolder
{
public:
    explicit HeldFolder(const QString &folder)
        : m_fd(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        if (m_fd >= 0 && ::flock(m_fd, LOCK_EX) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~HeldFolder()
    {
        if (m_fd >= 0) ::close(m_fd);
    }
    HeldFolder(const HeldFolder &) = delete;
    HeldFolder &operator=(const HeldFolder &) = delete;
    [[nodiscard]] bool held() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

// How a copy of the program quit while this process held the settings folder the whole time.
struct HeldQuit
{
    bool held = false;     // the folder was held while it ran
    bool ended = false;    // by itself, within the bound
    int code = -1;         // its exit code when it ended normally
    bool fileKept = false; // the settings file is as it was before
    QByteArray said;
};

// Saves a setting of this process's, then starts a copy in `mode` while the settings folder is held,
// and waits `boundMs` for it to end.
HeldQuit quitWhileHeld(const QString &mode, int boundMs)
{
    HeldQuit out;
    auto &d = Defaults::standard();
    d.setValue(QStringLiteral("kept"), 1);
    if (!d.sync()) return out;
    const QByteArray before = readFile(d.filePath());
    {
        const HeldFolder held(QFileInfo(d.filePath()).absolutePath());
        out.held = held.held();
        if (!out.held) return out;
        QProcess *copy = startCopy({mode});
        out.ended = copy->waitForFinished(boundMs);
        out.said = copy->readAllStandardOutput();
        if (out.ended) {
            out.code = copy->exitStatus() == QProcess::NormalExit ? copy->exitCode() : -1;
        } else {
            copy->kill();
            copy->waitForFinished(60000);
        }
        delete copy;
    }
    out.fileKept = readFile(d.filePath()) == before;
    return out;
}

} // namespace

void tst_DefaultsSharing::twoCopiesKeepTheirOwnKeys()
{
    test::TempHome home;
    auto &d = Defaults::standard();
    d.setValue(QStringLiteral("a.first"), QStringLiteral("mine"));
    QVERIFY(d.sync());
    // A second copy starts on the same file, sets its keys and quits first.
    QCOMPARE(copyEnded(startCopy({QStringLiteral("--copy"), QStringLiteral("b"), QStringLiteral("3")})), 0);
    // This copy quits last, with a change of its own.
    d.setValue(QStringLiteral("a.second"), QStringLiteral("also mine"));
    QVERIFY(d.sync());
    const QVariantMap file = fileValues(d.filePath());
    QCOMPARE(file.value(QStringLiteral("a.first")), QVariant(QStringLiteral("mine")));
    QCOMPARE(file.value(QStringLiteral("a.second")), QVariant(QStringLiteral("also mine")));
    for (int i = 0; i < 3; ++i)
        QCOMPARE(file.value(QStringLiteral("b.%1").arg(i)), QVariant(qint64(i)));
    QCOMPARE(file.size(), 5);
    QCOMPARE(d.intValue(QStringLiteral("b.2")), std::optional<qint64>(2));
}

void tst_DefaultsSharing::copiesSavingAtOnceLoseNothing()
{
    test::TempHome home;
    constexpr int keysEach = 120;
    // Three copies, each saving one key at a time, all at once.
    QList<QProcess *> copies;
    for (const QString &prefix : {QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z")})
        copies << startCopy({QStringLiteral("--copy"), prefix, QString::number(keysEach)});
    for (QProcess *copy : std::as_const(copies))
        QCOMPARE(copyEnded(copy), 0);
    const QVariantMap file = fileValues(standardFile());
    QCOMPARE(file.size(), 3 * keysEach);
    for (const QString &prefix : {QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z")}) {
        for (int i = 0; i < keysEach; ++i)
            QCOMPARE(file.value(prefix + QStringLiteral(".%1").arg(i)), QVariant(qint64(i)));
    }
}

void tst_DefaultsSharing::lockHeldElsewhereHoldsNoTurnUp_data()
{
    QTest::addColumn<bool>("atOnce");
    QTest::addRow("the write due on the next turn of the loop") << false;
    QTest::addRow("a write asked for at once") << true;
}

// Another process holds the settings folder's lock (a second copy stopped in a debugger, a backup
// tool): the thread that writes never waits for it, and the change lands once the lock goes.
void tst_DefaultsSharing::lockHeldElsewhereHoldsNoTurnUp()
{
    QFETCH(bool, atOnce);
    test::TempHome home;
    auto &d = Defaults::standard();
    d.setValue(QStringLiteral("kept"), 1);
    QVERIFY(d.sync());
    // The write that change put on the loop has nothing left to do: it goes now, not beside the next.
    QCoreApplication::sendPostedEvents(&d, QEvent::MetaCall);
    const QString path = d.filePath();
    QProcess *holder = startCopy({QStringLiteral("--hold-lock")});
    QVERIFY(holder->waitForReadyRead(60000));
    QCOMPARE(holder->readLine().trimmed(), QByteArray("held"));
    int holderEnded = -1;
    const auto letGo = [&] {
        holder->write("go\n");
        holder->waitForBytesWritten(60000);
        holderEnded = copyEnded(holder);
        holder = nullptr;
    };
    // The holder lets go as the first try finds the folder held: a write that paused to try again, or
    // waited for the lock, goes through then, within the call.
    int busyTries = 0;
    const QString folder = QFileInfo(path).absolutePath();
    FolderLock::busyForTests() = [&](const QString &tried) {
        if (tried != folder || ++busyTries > 1 || !holder) return;
        letGo();
    };
    d.setValue(QStringLiteral("while.held"), 2);
    // The write due on the next turn of the loop is that turn's only work here: no later try comes in.
    const bool written = atOnce ? d.sync() : (QCoreApplication::sendPostedEvents(&d, QEvent::MetaCall), true);
    FolderLock::busyForTests() = {};
    const QVariantMap meanwhile = fileValues(path);
    if (holder) letGo();
    QVERIFY2(holderEnded != holderLetGoUntold,
             "the write waited for the lock until its holder let go by itself");
    QCOMPARE(holderEnded, 0);
    QCOMPARE(busyTries, 1);
    // Not in the file after its one try; the program goes on with it meanwhile.
    if (atOnce) QVERIFY(!written);
    QVERIFY(!meanwhile.contains(QStringLiteral("while.held")));
    QCOMPARE(d.intValue(QStringLiteral("while.held")), std::optional<qint64>(2));
    // Written once the lock is free, with nothing more asked of the store.
    QTRY_COMPARE_WITH_TIMEOUT(fileValues(path).value(QStringLiteral("while.held")), QVariant(qint64(2)),
                              60000);
    QCOMPARE(fileValues(path).value(QStringLiteral("kept")), QVariant(qint64(1)));
    QVERIFY(d.lastWriteError().isEmpty());
}

// A copy that quits while another process holds the settings folder ends after a short wait, and says
// in the system log which changes it could not save.
void tst_DefaultsSharing::quitWithTheLockHeldEndsAndSaysWhatWasNotSaved()
{
    test::TempHome home;
    // A quit that waited for the lock would wait as long as it is held: far past this bound.
    const HeldQuit quit = quitWhileHeld(QStringLiteral("--quit-while-held"), 30000);
    QVERIFY(quit.held);
    QVERIFY2(quit.ended, "the quit waited for the lock");
    QCOMPARE(quit.code, 0);
    QVERIFY(quit.fileKept);
    const QStringList lines = QString::fromUtf8(quit.said).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().contains(QLatin1String("quit.first, quit.second")), qPrintable(lines.first()));
    QVERIFY2(lines.first().contains(QLatin1String("not saved")), qPrintable(lines.first()));
}

// A copy quits while another process holds the settings folder through the whole quit, on a machine so
// busy that every try at the folder takes `busyTryMs` (the copy stretches each try by that much): its
// quit's save (the clock's hand-back) and its exit flush wait once in all, `patientLockMs` by the
// clock. Counted in tries (about 10 ms apart when the machine is idle), the wait would stretch with
// every try, and the flush would wait as long again. The copy reports each try with the monotonic
// clock's reading; a busier machine than the test's own stretch only makes the tries fewer.
void tst_DefaultsSharing::quitOnABusyMachineWaitsOnceByTheClock()
{
    test::TempHome home;
    // Tries counted by the hundred take far longer than the wait's bound: they end, and are counted.
    const HeldQuit quit = quitWhileHeld(QStringLiteral("--quit-on-a-busy-machine"), 240000);
    QVERIFY(quit.held);
    QVERIFY(quit.ended);
    QCOMPARE(quit.code, 0);
    QVERIFY(quit.fileKept);
    QList<qint64> quitTries; // the monotonic clock at each try, in ms
    QList<qint64> exitTries;
    QStringList lines;
    for (const QByteArray &line : quit.said.split('\n')) {
        if (line.startsWith("try quit "))
            quitTries.append(line.mid(9).toLongLong());
        else if (line.startsWith("try exit "))
            exitTries.append(line.mid(9).toLongLong());
        else if (line.startsWith("settings:"))
            lines.append(QString::fromUtf8(line));
    }
    // The quit's save waited: its first try, then tries until the deadline, each `busyTryMs` at least.
    QVERIFY2(quitTries.size() >= 2, qPrintable(QString::number(quitTries.size())));
    QVERIFY2(quitTries.size() <= Defaults::patientLockMs / busyTryMs + 2,
             qPrintable(QStringLiteral("%1 tries in the quit's wait").arg(quitTries.size())));
    // The flush after it tried once and did not wait again.
    QCOMPARE(exitTries.size(), 1);
    // The one wait ran its whole bound: its deadline began after the first try and had passed before
    // the flush's try.
    QVERIFY2(exitTries.first() - quitTries.first() >= Defaults::patientLockMs,
             qPrintable(QStringLiteral("%1 ms").arg(exitTries.first() - quitTries.first())));
    // Said once as the wait began, and what was not saved once at the end.
    QCOMPARE(lines.size(), 2);
    QVERIFY2(lines.first().contains(QLatin1String("waiting up to 3 s")), qPrintable(lines.first()));
    QVERIFY2(lines.last().contains(QLatin1String("not saved at quit")), qPrintable(lines.last()));
    QVERIFY2(lines.last().contains(QLatin1String("quit.first, quit.second")), qPrintable(lines.last()));
}

void tst_DefaultsSharing::handEditAsTheWriteLandsIsKept_data()
{
    QTest::addColumn<bool>("inPlace");
    QTest::addColumn<int>("edits");
    QTest::addRow("an editor puts a new file in its place as the write lands") << false << 1;
    QTest::addRow("an editor writes the file in place as the write lands") << true << 1;
    QTest::addRow("an editor saves again as each of three tries lands") << false << 3;
}

// An editor takes no lock: its save may come between this process's read of the file and its
// rename. The hand edit stays, and this process's change is set in it.
void tst_DefaultsSharing::handEditAsTheWriteLandsIsKept()
{
    QFETCH(bool, inPlace);
    QFETCH(int, edits);
    test::TempHome home;
    auto &d = Defaults::standard();
    d.setValue(QStringLiteral("theme"), QStringLiteral("light"));
    QVERIFY(d.sync());
    const QString path = d.filePath();
    int edited = 0;
    int renamed = 0;
    FileSave::beforeRenameForTests() = [&](const QString &target) {
        if (target != path || edited >= edits) return;
        QVariantMap now = fileValues(path);
        now.insert(QStringLiteral("hand.%1").arg(edited), qint64(edited));
        ++edited;
        if (inPlace) {
            writeFile(path, handWritten(now));
        } else {
            // One step, as an editor's save by rename takes the old file's place.
            const QString beside = path + QStringLiteral("~new");
            writeFile(beside, handWritten(now));
            if (::rename(QFile::encodeName(beside).constData(), QFile::encodeName(path).constData()) == 0)
                ++renamed;
        }
    };
    d.setValue(QStringLiteral("ours"), true);
    const bool written = d.sync();
    FileSave::beforeRenameForTests() = {};
    QVERIFY(written);
    QCOMPARE(edited, edits);
    QCOMPARE(renamed, inPlace ? 0 : edits);
    QVariantMap expected{{QStringLiteral("theme"), QStringLiteral("light")}, {QStringLiteral("ours"), true}};
    for (int i = 0; i < edits; ++i)
        expected.insert(QStringLiteral("hand.%1").arg(i), qint64(i));
    QCOMPARE(fileValues(path), expected);
    QCOMPARE(d.intValue(QStringLiteral("hand.%1").arg(edits - 1)), std::optional<qint64>(edits - 1));
}

// A program that keeps saving the file by rename, every 2 ms, while this process saves its own keys
// one change at a time: every hand edit and every key of ours ends in the file.
void tst_DefaultsSharing::editorSavingMeanwhileLosesNothing()
{
    constexpr int handEdits = 300;
    constexpr int ourKeys = 120;
    test::TempHome home;
    auto &d = Defaults::standard();
    d.setValue(QStringLiteral("first"), 0);
    QVERIFY(d.sync());
    QCoreApplication::processEvents(); // the folder's watch is set
    const QString path = d.filePath();
    QProcess *editor = startCopy({QStringLiteral("--editor"), QString::number(handEdits)});
    QVERIFY(editor->waitForReadyRead(60000));
    QCOMPARE(editor->readLine().trimmed(), QByteArray("editing"));
    for (int i = 0; i < ourKeys; ++i) {
        d.setValue(QStringLiteral("ours.%1").arg(i), i);
        QTest::qWait(4); // the loop's turns: the write due, the folder's notices
    }
    QCOMPARE(copyEnded(editor), 0);
    const auto allOurs = [&] {
        const QVariantMap file = fileValues(path);
        for (int i = 0; i < ourKeys; ++i)
            if (file.value(QStringLiteral("ours.%1").arg(i)) != QVariant(qint64(i))) return false;
        return true;
    };
    QTRY_VERIFY_WITH_TIMEOUT(allOurs(), 20000);
    const QVariantMap file = fileValues(path);
    QStringList lost;
    for (int i = 0; i < handEdits; ++i)
        if (file.value(QStringLiteral("hand.%1").arg(i)) != QVariant(qint64(i)))
            lost.append(QStringLiteral("hand.%1").arg(i));
    QVERIFY2(lost.isEmpty(), qPrintable(QStringLiteral("%1 hand edits lost: %2")
                                            .arg(lost.size())
                                            .arg(lost.mid(0, 10).join(QLatin1String(", ")))));
    QCOMPARE(file.size(), 1 + handEdits + ourKeys);
    // The program took the editor's last save up too.
    QTRY_COMPARE_WITH_TIMEOUT(d.intValue(QStringLiteral("hand.%1").arg(handEdits - 1)),
                              std::optional<qint64>(handEdits - 1), 20000);
}

// Another copy of the program: sets "<prefix>.<i>" to i for each i below `count`, saving each.
static int copyMain(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString prefix = QString::fromLocal8Bit(argv[2]);
    const int count = QByteArray(argv[3]).toInt();
    auto &d = Defaults::standard();
    for (int i = 0; i < count; ++i) {
        d.setValue(prefix + QStringLiteral(".%1").arg(i), i);
        // Another copy's turn at the file leaves the change to a later try.
        d.sync();
    }
    // Quits once every change is in the file, as the program's own tries bring them there.
    QDeadlineTimer deadline(60000);
    while (d.hasUnsavedChanges() && !deadline.hasExpired())
        QTest::qWait(10);
    return d.hasUnsavedChanges() || !d.lastWriteError().isEmpty() ? 1 : 0;
}

// Another process that locks the settings folder (as a copy of the program stopped mid-write does)
// until told to let go, or until the test is gone, or for `holdMs` at most (then it exits with
// `holderLetGoUntold`).
static int holdLockMain()
{
    const QString folder = Paths::configHome() + QStringLiteral("/tessel-calendar");
    QDir().mkpath(folder);
    const HeldFolder held(folder);
    if (!held.held()) return 1;
    std::fputs("held\n", stdout);
    std::fflush(stdout);
    pollfd input{STDIN_FILENO, POLLIN, 0};
    int ready = 0;
    while ((ready = ::poll(&input, 1, holdMs)) < 0 && errno == EINTR) {
    }
    return ready == 0 ? holderLetGoUntold : 0;
}

// The stage of the quit a copy on a busy machine is in, for its report of each try.
const char *busyQuitStage = "quit";

// A copy that quits with changes not yet written while the test holds the settings folder: its
// settings lines of the system log go to its output. `onABusyMachine`, it quits as the program does,
// on a busy machine: its quit's save waits patiently (as the clock's hand-back does) before the second
// change, which is left to the exit flush; each try that finds the folder held is reported on the
// output ("try <stage> <ms of the monotonic clock>") and then takes `busyTryMs`.
static int quitWhileHeldMain(int argc, char **argv, bool onABusyMachine)
{
    // Set before the first use of the settings, so they outlive the flush at exit that uses them.
    if (onABusyMachine) {
        FolderLock::busyForTests() = [](const QString &) {
            timespec now{};
            ::clock_gettime(CLOCK_MONOTONIC, &now);
            std::printf("try %s %lld\n", busyQuitStage, (long long)now.tv_sec * 1000 + now.tv_nsec / 1000000);
            std::fflush(stdout);
            timespec busy{0, long(busyTryMs) * 1000 * 1000};
            while (::nanosleep(&busy, &busy) != 0 && errno == EINTR) {
            }
        };
    }
    SystemLog::setTap([](const QString &line) {
        if (!line.startsWith(QLatin1String("settings:"))) return;
        std::fputs(line.toUtf8().append('\n').constData(), stdout);
        std::fflush(stdout);
    });
    QCoreApplication app(argc, argv);
    auto &d = Defaults::standard();
    // Due on the next turn of the loop, which never comes: the quit writes them.
    d.setValue(QStringLiteral("quit.first"), 1);
    if (onABusyMachine) {
        (void)d.syncPatiently();
        busyQuitStage = "exit";
    }
    d.setValue(QStringLiteral("quit.second"), QStringLiteral("two"));
    return 0;
}

// An editor's save, as a program that takes no lock makes it: the file as it reads now with `key` set,
// written beside it and renamed into its place. The rename swaps the two names, so the editor sees
// what it replaced; when another writer's file had come in since the read, that one goes back and the
// edit is made again from it (so the editor itself never drops what the test's process wrote).
static bool editorSave(const QString &path, const QString &key, int value)
{
    const QByteArray name = QFile::encodeName(path);
    const QByteArray beside = QFile::encodeName(QFileInfo(path).absolutePath() + QStringLiteral("/.editing"));
    const auto sameFile = [](const struct stat &a, const struct stat &b) {
        return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
               a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
    };
    for (int attempt = 0; attempt < 10000; ++attempt) {
        QFile in(path);
        if (!in.open(QIODevice::ReadOnly)) continue;
        struct stat seen
        {
        };
        if (::fstat(in.handle(), &seen) != 0) return false;
        QJsonObject object = QJsonDocument::fromJson(in.readAll()).object();
        in.close();
        object.insert(key, value);
        QFile out(QFile::decodeName(beside));
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
        out.write(QJsonDocument(object).toJson());
        out.close();
        struct stat mine
        {
        };
        if (::stat(beside.constData(), &mine) != 0) return false;
        // A look first: a save that came meanwhile is taken up before anything is swapped.
        struct stat now
        {
        };
        if (::stat(name.constData(), &now) != 0 || !sameFile(now, seen)) {
            ::unlink(beside.constData());
            continue;
        }
        if (::renameat2(AT_FDCWD, beside.constData(), AT_FDCWD, name.constData(), RENAME_EXCHANGE) != 0)
            return false;
        struct stat replaced
        {
        };
        if (::stat(beside.constData(), &replaced) != 0) return false;
        if (sameFile(replaced, seen)) return ::unlink(beside.constData()) == 0;
        ::renameat2(AT_FDCWD, beside.constData(), AT_FDCWD, name.constData(), RENAME_EXCHANGE);
        if (::stat(beside.constData(), &replaced) == 0 && replaced.st_ino != mine.st_ino)
            ::renameat2(AT_FDCWD, beside.constData(), AT_FDCWD, name.constData(), RENAME_EXCHANGE);
        ::unlink(beside.constData());
    }
    return false;
}

// Saves "hand.<i>" = i for each i below `count`, one save every 2 ms.
static int editorMain(int count)
{
    const QString path = standardFile();
    std::fputs("editing\n", stdout);
    std::fflush(stdout);
    for (int i = 0; i < count; ++i) {
        if (!editorSave(path, QStringLiteral("hand.%1").arg(i), i)) return 1;
        ::usleep(2000);
    }
    return 0;
}

int main(int argc, char **argv)
{
    if (argc > 3 && qstrcmp(argv[1], "--copy") == 0) return copyMain(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], "--hold-lock") == 0) return holdLockMain();
    if (argc > 1 && qstrcmp(argv[1], "--quit-while-held") == 0) return quitWhileHeldMain(argc, argv, false);
    if (argc > 1 && qstrcmp(argv[1], "--quit-on-a-busy-machine") == 0)
        return quitWhileHeldMain(argc, argv, true);
    if (argc > 2 && qstrcmp(argv[1], "--editor") == 0) return editorMain(QByteArray(argv[2]).toInt());
    QCoreApplication app(argc, argv);
    tst_DefaultsSharing t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_DefaultsSharing.moc"
