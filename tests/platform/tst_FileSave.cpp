#include "platform/FileSave.h"
#include "platform/RegularFile.h"
#include "support/FullDisk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

TESSEL_PRIVATE_MOUNTS()

using namespace tessel;

// The one way files are written: on a real full disk (a small tmpfs) a write fails with its sentence
// and leaves every file as it was; a write killed before its rename leaves the old file and a
// temporary file that the next start clears away.
class tst_FileSave : public QObject
{
    Q_OBJECT
private slots:
    void writesWholeFilesAndKeepsModes();
    void writesThroughALink();
    void fullDiskLeavesEveryFileAsItWas_data();
    void fullDiskLeavesEveryFileAsItWas();
    void fullDiskAppendLeavesTheLogAsItWas();
    void killedWriteLeavesTheOldFileAndItsLeftoverGoes();
    void leftoverBehindALinkedFolderGoes();
    void anotherSaveSinceTheReadIsKept_data();
    void anotherSaveSinceTheReadIsKept();
    void newFileLandsOnlyWhereNoneIs();
    void sentences_data();
    void sentences();
};

namespace {
QByteArray saveRead(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<absent>");
}

void saveWrite(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

mode_t saveMode(const QString &path)
{
    struct stat info
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : mode_t(07777);
}

QStringList saveNames(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}
} // namespace

void tst_FileSave::writesWholeFilesAndKeepsModes()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("deep/er/notes.json"));
    // The folder is made; the file is new.
    QVERIFY(FileSave::replace(path, "{\"a\": 1}").ok());
    QCOMPARE(saveRead(path), QByteArray("{\"a\": 1}"));
    // A replaced file keeps its own mode; a named mode is set exactly.
    QVERIFY(QFile::setPermissions(path,
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup));
    QVERIFY(FileSave::replace(path, "{\"a\": 2}").ok());
    QCOMPARE(saveMode(path), mode_t(0640));
    QVERIFY(FileSave::replace(path, "{\"a\": 3}", {}, FileSave::privateMode).ok());
    QCOMPARE(saveMode(path), mode_t(0600));
    QCOMPARE(saveRead(path), QByteArray("{\"a\": 3}"));
    // An append adds to the end.
    QVERIFY(FileSave::append(path, "\nmore").ok());
    QCOMPARE(saveRead(path), QByteArray("{\"a\": 3}\nmore"));
    // Nothing is left beside it.
    QCOMPARE(saveNames(QFileInfo(path).absolutePath()), QStringList{QStringLiteral("notes.json")});
}

void tst_FileSave::writesThroughALink()
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("dotfiles/defaults.json"));
    const QString link = dir.filePath(QStringLiteral("config/defaults.json"));
    saveWrite(target, "old");
    QDir().mkpath(dir.filePath(QStringLiteral("config")));
    QVERIFY(QFile::link(target, link));
    QVERIFY(FileSave::replace(link, "new").ok());
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(saveRead(target), QByteArray("new"));
}

void tst_FileSave::fullDiskLeavesEveryFileAsItWas_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("sentence");
    QTest::addRow("a file replaced, named by its name")
        << "defaults.json" << QString() << "The disk is full: defaults.json was not saved.";
    QTest::addRow("a new file, named by its caller")
        << "new.ics"
        << "the event “Standup”"
        << "The disk is full: the event “Standup” was not saved.";
    // Larger than a block: the first blocks go out before the disk refuses the rest.
    QTest::addRow("a file larger than the room left")
        << "usage-stats.json" << QString() << "The disk is full: usage-stats.json was not saved.";
}

void tst_FileSave::fullDiskLeavesEveryFileAsItWas()
{
    QFETCH(QString, name);
    QFETCH(QString, what);
    QFETCH(QString, sentence);
    QTemporaryDir dir;
    saveWrite(dir.filePath(QStringLiteral("tessel/defaults.json")), "{\n    \"clock.owner\": true\n}\n");
    saveWrite(dir.filePath(QStringLiteral("tessel/usage-stats.json")), QByteArray(3000, 'u'));
    test::FullDisk disk(dir.path());
    if (!disk.mounted()) QSKIP(qPrintable(disk.error()));
    const bool large = name == QLatin1String("usage-stats.json");
    QVERIFY(disk.fill(large ? 8192 : 0));
    const QMap<QString, QByteArray> before = disk.files();

    const QString path = dir.filePath(QStringLiteral("tessel/") + name);
    const FileSave::Result result = FileSave::replace(path, QByteArray(large ? 20000 : 900, 'n'), what);
    QVERIFY(!result.ok());
    QVERIFY(result.diskFull());
    QCOMPARE(result.error, ENOSPC);
    QCOMPARE(result.sentence, sentence);
    // Byte for byte, and no temporary file beside them.
    QCOMPARE(disk.files(), before);

    // With room again the same write goes through.
    disk.makeRoom();
    QVERIFY(FileSave::replace(path, "written").ok());
    QCOMPARE(saveRead(path), QByteArray("written"));
}

void tst_FileSave::fullDiskAppendLeavesTheLogAsItWas()
{
    QTemporaryDir dir;
    // The log ends inside a block, so the start of the append still fits there.
    const QString log = dir.filePath(QStringLiteral("state/updater.log"));
    saveWrite(log, "line one\n");
    test::FullDisk disk(dir.path());
    if (!disk.mounted()) QSKIP(qPrintable(disk.error()));
    QVERIFY(disk.fill());
    const QMap<QString, QByteArray> before = disk.files();
    const FileSave::Result result = FileSave::append(log, QByteArray(10000, 'x') + '\n');
    QVERIFY(result.diskFull());
    QCOMPARE(result.sentence, QStringLiteral("The disk is full: updater.log was not saved."));
    QCOMPARE(disk.files(), before);
    // A log that was not there is not left behind empty.
    QVERIFY(
        FileSave::append(dir.filePath(QStringLiteral("state/new.log")), QByteArray(10000, 'x')).diskFull());
    QCOMPARE(disk.files(), before);
}

void tst_FileSave::killedWriteLeavesTheOldFileAndItsLeftoverGoes()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("calendars/ann/work"));
    const QString path = folder + QStringLiteral("/standup.ics");
    saveWrite(path, "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n");
    const QByteArray before = saveRead(path);
    // A child writes and is killed after its bytes are out but before the file takes their place.
    const pid_t child = fork();
    if (child == 0) {
        FileSave::beforeRenameForTests() = [](const QString &) { raise(SIGKILL); };
        (void)FileSave::replace(path, QByteArray(5000, 'k'));
        _exit(0);
    }
    QVERIFY(child > 0);
    int status = 0;
    QCOMPARE(waitpid(child, &status, 0), child);
    QVERIFY(WIFSIGNALED(status));
    QCOMPARE(saveRead(path), before);
    const QStringList names = saveNames(folder);
    QCOMPARE(names.size(), 2);
    const QString leftover = names.first() == QLatin1String("standup.ics") ? names.last() : names.first();
    QVERIFY2(leftover.startsWith(QLatin1String(".standup.ics.tmp-")), qPrintable(leftover));
    QVERIFY(FileSave::isLeftover(leftover, qint64(::getpid())));
    QVERIFY(!FileSave::isLeftover(leftover, qint64(child)));

    // A temporary file of this process, one of a process that still runs (pid 1), and a person's file
    // that only looks alike stay.
    const QString own = folder + QStringLiteral("/.notes.json.tmp-%1-abcdef").arg(::getpid());
    const QString running = folder + QStringLiteral("/.notes.json.tmp-1-abcdef");
    const QString alike = folder + QStringLiteral("/.notes.json.tmp-keep");
    for (const QString &p : {own, running, alike})
        saveWrite(p, "x");
    // Too deep for the depth asked: stays as well.
    const QString deep =
        dir.filePath(QStringLiteral("calendars/ann/work/old/.a.ics.tmp-%1-abcdef").arg(child));
    saveWrite(deep, "x");
    QCOMPARE(FileSave::removeLeftovers({dir.filePath(QStringLiteral("calendars"))}, 2), 1);
    QStringList stayed = saveNames(folder);
    stayed.sort();
    QStringList expected{QFileInfo(own).fileName(), QFileInfo(running).fileName(),
                         QFileInfo(alike).fileName(), QStringLiteral("standup.ics")};
    expected.sort();
    QCOMPARE(stayed, expected);
    QVERIFY(QFileInfo::exists(deep));
    QCOMPARE(saveRead(path), before);
}

// A calendar folder that is a link to a folder elsewhere (another disk, a synced folder): the leftover
// of a write killed in it goes too, while a link back up the tree is looked through once only.
void tst_FileSave::leftoverBehindALinkedFolderGoes()
{
    QTemporaryDir dir;
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere/work"));
    QVERIFY(QDir().mkpath(elsewhere));
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("calendars/ann"))));
    QVERIFY(QFile::link(elsewhere, dir.filePath(QStringLiteral("calendars/ann/work"))));
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("calendars")),
                        dir.filePath(QStringLiteral("calendars/ann/up"))));
    // The pid of a process that has ended.
    const pid_t ended = fork();
    if (ended == 0) _exit(0);
    QVERIFY(ended > 0);
    QCOMPARE(waitpid(ended, nullptr, 0), ended);
    const QString leftover = elsewhere + QStringLiteral("/.standup.ics.tmp-%1-abcdef").arg(ended);
    saveWrite(leftover, "x");
    saveWrite(elsewhere + QStringLiteral("/standup.ics"), "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n");
    QCOMPARE(FileSave::removeLeftovers({dir.filePath(QStringLiteral("calendars"))}, 3), 1);
    QVERIFY(!QFileInfo::exists(leftover));
    QCOMPARE(saveNames(elsewhere), QStringList{QStringLiteral("standup.ics")});
    // The links stay as they were.
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("calendars/ann/work"))).isSymLink());
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("calendars/ann/up"))).isSymLink());
}

void tst_FileSave::anotherSaveSinceTheReadIsKept_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("when");
    for (const char *change : {"its bytes", "its stamp", "removal"}) {
        QTest::addRow("%s, saved before the last look", change) << change << "before";
        QTest::addRow("%s, saved by rename after the last look", change) << change << "rename";
        QTest::addRow("%s, written in place after the last look", change) << change << "in place";
    }
}

// Another program (an editor, which takes no lock) saves the file after the caller read it: found at
// the last look, or after it in the file the swap (or the removal) took out, its save stays in place,
// no temporary file is left, and the answer says it was refused rather than failed. A save over the
// file as it was read lands, and a removal of it removes it.
void tst_FileSave::anotherSaveSinceTheReadIsKept()
{
    QFETCH(QString, change);
    QFETCH(QString, when);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("work/lunch.ics"));
    saveWrite(path, "old");
    std::optional<RegularFile::Stamp> stamp = RegularFile::stampOf(path);
    QVERIFY(stamp);
    const auto save = [&] {
        if (change == QLatin1String("its stamp")) return FileSave::replaceSeen(path, "ours", stamp);
        return change == QLatin1String("removal") ? FileSave::removeRead(path, QByteArray("old"))
                                                  : FileSave::replaceRead(path, "ours", QByteArray("old"));
    };
    const QByteArray theirs = "their save";
    const QString beside = dir.filePath(QStringLiteral("work/lunch.ics~"));
    int saves = 0;
    const auto theySave = [&] {
        ++saves;
        if (when == QLatin1String("in place")) {
            saveWrite(path, theirs);
        } else {
            saveWrite(beside, theirs);
            QCOMPARE(::rename(QFile::encodeName(beside).constData(), QFile::encodeName(path).constData()), 0);
        }
    };
    if (when == QLatin1String("before"))
        theySave();
    else
        FileSave::beforeRenameForTests() = [&](const QString &) {
            if (saves == 0) theySave();
        };
    const FileSave::Result refused = save();
    FileSave::beforeRenameForTests() = {};
    QCOMPARE(saves, 1);
    QVERIFY(!refused.ok());
    QVERIFY(refused.refused());
    QVERIFY(!refused.diskFull());
    QVERIFY(refused.sentence.isEmpty());
    QCOMPARE(saveRead(path), theirs);
    QCOMPARE(saveNames(dir.filePath(QStringLiteral("work"))), QStringList{QStringLiteral("lunch.ics")});

    saveWrite(path, "old");
    stamp = RegularFile::stampOf(path);
    QVERIFY(save().ok());
    if (change == QLatin1String("removal")) {
        QCOMPARE(saveNames(dir.filePath(QStringLiteral("work"))), QStringList());
        QCOMPARE(FileSave::removeRead(path, QByteArray("old")).error, ENOENT);
    } else {
        QCOMPARE(saveRead(path), QByteArray("ours"));
        QCOMPARE(saveNames(dir.filePath(QStringLiteral("work"))), QStringList{QStringLiteral("lunch.ics")});
    }
}

// A new file lands only where no file is: one another program made since lands first and stays.
void tst_FileSave::newFileLandsOnlyWhereNoneIs()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("work/new.ics"));
    FileSave::beforeRenameForTests() = [&](const QString &) { saveWrite(path, "theirs"); };
    const FileSave::Result refused = FileSave::replaceRead(path, "ours", std::nullopt);
    FileSave::beforeRenameForTests() = {};
    QVERIFY(refused.refused());
    QCOMPARE(saveRead(path), QByteArray("theirs"));
    QCOMPARE(saveNames(dir.filePath(QStringLiteral("work"))), QStringList{QStringLiteral("new.ics")});
}

void tst_FileSave::sentences_data()
{
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("sentence");
    QTest::addRow("no room") << ENOSPC << "The disk is full: the event “Lunch” was not saved.";
    QTest::addRow("over the quota") << EDQUOT << "The disk is full: the event “Lunch” was not saved.";
    QTest::addRow("read-only disk") << EROFS << "The disk is read-only: the event “Lunch” was not saved.";
    QTest::addRow("no permission") << EACCES << "The event “Lunch” was not saved: Permission denied.";
    QTest::addRow("written") << 0 << QString();
}

void tst_FileSave::sentences()
{
    QFETCH(int, error);
    QFETCH(QString, sentence);
    QCOMPARE(FileSave::sentence(error, QStringLiteral("the event “Lunch”")), sentence);
}

QTEST_GUILESS_MAIN(tst_FileSave)
#include "tst_FileSave.moc"
