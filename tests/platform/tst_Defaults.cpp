#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/FileSave.h"
#include "platform/Paths.h"
#include "platform/SystemLog.h"
#include "support/TempHome.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <linux/capability.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace tessel;

class tst_Defaults : public QObject
{
    Q_OBJECT
private slots:
    void typesRoundTrip_data();
    void typesRoundTrip();
    void typedReadsRefuseOtherTypes();
    void oneChangedSignalPerChange();
    void killDuringWriteKeepsOldFile();
    void badFileMovedAsideAndFreshFileStarted_data();
    void badFileMovedAsideAndFreshFileStarted();
    void unreadableFileIsNeverWrittenOver();
    void fileThatCannotBeMovedIsNeverWrittenOver();
    void filesAreTheOwnersAlone();
    void handEditSurvivesAChange();
    void handEditIsTakenWhileRunning_data();
    void handEditIsTakenWhileRunning();
    void halfDoneHandEditIsNotWrittenOver();
    void handEditSurvivesAQuit();
    void twoCopiesKeepTheirOwnKeys();
    void copiesSavingAtOnceLoseNothing();
    void lockHeldElsewhereHoldsNoTurnUp_data();
    void lockHeldElsewhereHoldsNoTurnUp();
    void quitWithTheLockHeldEndsAndSaysWhatWasNotSaved();
    void handEditAsTheWriteLandsIsKept_data();
    void handEditAsTheWriteLandsIsKept();
    void editorSavingMeanwhileLosesNothing();
};

namespace {
constexpr qint64 badFileSeconds = 1767225600; // 2026-01-01T00:00:00Z

QString standardFile()
{
    return Paths::configHome() + QStringLiteral("/tessel-calendar/defaults.json");
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// A write that waited for another process's lock would take the holder's seconds; the bound allows
// for a busy machine and nothing more.
constexpr qint64 turnBoundMs = 2000;
// How long a holder keeps the settings folder locked unless told to let go sooner.
constexpr int holdMs = 8000;

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The values the suite file holds now.
QVariantMap fileValues(const QString &path)
{
    return Defaults::parse(readFile(path)).value_or(QVariantMap{{QStringLiteral("<unreadable>"), true}});
}

// The suite as a person's editor leaves it: `values` in the file's own form.
QByteArray handWritten(const QVariantMap &values)
{
    QJsonObject object;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        object.insert(it.key(), Defaults::toJson(it.value()));
    return QJsonDocument(object).toJson();
}

// Another running copy of the program: this test program again, in one of the modes its main knows.
QProcess *startCopy(const QStringList &arguments)
{
    auto *copy = new QProcess;
    copy->setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    copy->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    copy->start(QCoreApplication::applicationFilePath(), arguments);
    return copy;
}

// Waits for `copy` to end by itself; its exit code, or -1.
int copyEnded(QProcess *copy)
{
    // A copy that ended while the loop ran is already known to have finished.
    const bool ended = copy->state() == QProcess::NotRunning || copy->waitForFinished(60000);
    if (!ended) copy->kill();
    const int code = ended && copy->exitStatus() == QProcess::NormalExit ? copy->exitCode() : -1;
    delete copy;
    return code;
}

mode_t modeOf(const QString &path)
{
    struct stat info
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : mode_t(07777);
}

// The settings lines of the system log while it lives.
struct SettingsLog
{
    SettingsLog()
    {
        SystemLog::setTap([this](const QString &line) {
            if (line.startsWith(QLatin1String("settings:"))) lines.append(line);
        });
    }
    ~SettingsLog() { SystemLog::setTap({}); }
    QStringList lines;
};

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

// Root reads any file whatever its mode; while this lives the calling thread (the one Defaults reads
// on here) obeys file modes like any user, so a mode-000 file really cannot be read.
class ModesObeyed
{
public:
    ModesObeyed()
    {
        if (::geteuid() != 0) return;
        if (::syscall(SYS_capget, &m_header, m_data) != 0) return;
        m_saved[0] = m_data[0];
        m_saved[1] = m_data[1];
        for (__user_cap_data_struct &data : m_data)
            data.effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER));
        m_dropped = ::syscall(SYS_capset, &m_header, m_data) == 0;
    }
    ~ModesObeyed()
    {
        if (m_dropped) ::syscall(SYS_capset, &m_header, m_saved);
    }

private:
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_data[2]{};
    __user_cap_data_struct m_saved[2]{};
    bool m_dropped = false;
};
} // namespace

void tst_Defaults::typesRoundTrip_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("type");
    QTest::addRow("integer 1 stays an integer") << QVariant(1) << int(QMetaType::LongLong);
    QTest::addRow("double 1.0 stays a double") << QVariant(1.0) << int(QMetaType::Double);
    QTest::addRow("double 2.5 stays a double") << QVariant(2.5) << int(QMetaType::Double);
    QTest::addRow("true stays a boolean") << QVariant(true) << int(QMetaType::Bool);
    QTest::addRow("text \"1\" stays text") << QVariant(QStringLiteral("1")) << int(QMetaType::QString);
    QTest::addRow("data stays data") << QVariant(QByteArray("\x00\x01\xff", 3)) << int(QMetaType::QByteArray);
    QTest::addRow("array keeps its items' types")
        << QVariant(QVariantList{1, 1.0, true, QStringLiteral("x")}) << int(QMetaType::QVariantList);
    QTest::addRow("dictionary keeps its values' types")
        << QVariant(QVariantMap{{QStringLiteral("a"), 1}, {QStringLiteral("b"), 0.5}})
        << int(QMetaType::QVariantMap);
}

void tst_Defaults::typesRoundTrip()
{
    QFETCH(QVariant, value);
    QFETCH(int, type);
    test::TempHome home;
    Defaults::standard().setValue(QStringLiteral("k"), value);
    QVERIFY(Defaults::standard().sync());
    Defaults::reopenAll(); // read back from the file
    const QVariant back = Defaults::standard().value(QStringLiteral("k"));
    QCOMPARE(back.typeId(), type);
    if (type == QMetaType::QVariantList) {
        const QVariantList items = back.toList();
        QCOMPARE(items.size(), 4);
        QCOMPARE(items[0].typeId(), int(QMetaType::LongLong));
        QCOMPARE(items[1].typeId(), int(QMetaType::Double));
        QCOMPARE(items[2].typeId(), int(QMetaType::Bool));
        QCOMPARE(items[3].typeId(), int(QMetaType::QString));
    } else if (type == QMetaType::QVariantMap) {
        QCOMPARE(back.toMap().value(QStringLiteral("a")).typeId(), int(QMetaType::LongLong));
        QCOMPARE(back.toMap().value(QStringLiteral("b")).toDouble(), 0.5);
    } else {
        QCOMPARE(back.toString(), value.toString());
        QCOMPARE(back.toByteArray(), value.toByteArray());
    }
}

void tst_Defaults::typedReadsRefuseOtherTypes()
{
    test::TempHome home;
    auto &d = Defaults::standard();
    d.setValue(QStringLiteral("flag"), 1);
    d.setValue(QStringLiteral("text"), QStringLiteral("true"));
    QVERIFY(!d.boolValue(QStringLiteral("flag")).has_value());
    QVERIFY(!d.boolValue(QStringLiteral("text")).has_value());
    QCOMPARE(d.intValue(QStringLiteral("flag")), std::optional<qint64>(1));
    QCOMPARE(d.doubleValue(QStringLiteral("flag")), std::optional<double>(1.0));
    QVERIFY(!d.intValue(QStringLiteral("text")).has_value());
    QCOMPARE(d.boolOr(QStringLiteral("missing"), true), true);
}

void tst_Defaults::oneChangedSignalPerChange()
{
    test::TempHome home;
    auto &d = Defaults::standard();
    QSignalSpy spy(&d, &Defaults::changed);
    d.setValue(QStringLiteral("a"), 1);
    d.setValue(QStringLiteral("a"), 1);   // no change: no signal
    d.setValue(QStringLiteral("a"), 1.0); // a double is another value
    d.remove(QStringLiteral("a"));
    d.remove(QStringLiteral("a")); // already gone
    QCOMPARE(spy.count(), 3);
    QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("a"));
}

void tst_Defaults::killDuringWriteKeepsOldFile()
{
    test::TempHome home;
    auto &d = Defaults::standard();
    d.setValue(QStringLiteral("kept"), QStringLiteral("old"));
    QVERIFY(d.sync());
    const QString path = d.filePath();

    // A child process writes a large suite in a loop; kill it mid-write, many times.
    for (int round = 0; round < 5; ++round) {
        QProcess child;
        child.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--writer")});
        QVERIFY(child.waitForStarted());
        QTest::qWait(30 + round * 17);
        child.kill();
        child.waitForFinished();
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
        QVERIFY(doc.object().contains(QStringLiteral("kept")));
    }
}

void tst_Defaults::badFileMovedAsideAndFreshFileStarted_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addRow("empty file") << QByteArray();
    QTest::addRow("cut short mid-object") << QByteArray(R"({"menubar.panel": "month", "alerts": )");
    QTest::addRow("invalid UTF-8 in a key") << QByteArray("{\"a\xff\xfe\": 1}");
    QTest::addRow("a JSON array") << QByteArray(R"([{"menubar.panel": "month"}])");
    QTest::addRow("a bare text") << QByteArray(R"("month")");
    QTest::addRow("binary noise") << QByteArray("\x00\x01\x02PK\x03\x04", 9);
}

void tst_Defaults::badFileMovedAsideAndFreshFileStarted()
{
    QFETCH(QByteArray, bytes);
    test::TempHome home;
    Clock::Override clock(QDateTime::fromSecsSinceEpoch(badFileSeconds, Qt::UTC));
    const QString path = standardFile();
    writeFile(path, bytes);
    SettingsLog log;
    Defaults::reopenAll();

    const QString aside = path + QStringLiteral(".unreadable-") + QString::number(badFileSeconds);
    QVERIFY(QFileInfo::exists(aside));
    QCOMPARE(readFile(aside), bytes);
    // A fresh, empty suite is on disk and takes new settings.
    QCOMPARE(QJsonDocument::fromJson(readFile(path)).object(), QJsonObject());
    QVERIFY(!Defaults::standard().inMemoryOnly());
    Defaults::standard().setValue(QStringLiteral("after"), 1);
    QVERIFY(Defaults::standard().sync());
    QCOMPARE(QJsonDocument::fromJson(readFile(path)).object().value(QStringLiteral("after")).toInteger(), 1);
    QCOMPARE(log.lines.size(), 1);
    QVERIFY2(log.lines.first().contains(aside), qPrintable(log.lines.first()));
}

void tst_Defaults::unreadableFileIsNeverWrittenOver()
{
    test::TempHome home;
    const QString path = standardFile();
    const QByteArray bytes(R"({"kestrano.account.email": "ada@example.com"})");
    writeFile(path, bytes);
    QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions()));
    SettingsLog log;
    {
        ModesObeyed modes;
        Defaults::reopenAll();
    }
    QVERIFY(Defaults::standard().inMemoryOnly());
    // The run goes on with its settings in memory; nothing reaches the file.
    Defaults::standard().setValue(QStringLiteral("menubar.panel"), QStringLiteral("month"));
    QCOMPARE(Defaults::standard().stringOr(QStringLiteral("menubar.panel"), QString()),
             QStringLiteral("month"));
    QVERIFY(!Defaults::standard().sync());
    // The false comes with its reason, for whoever shows it.
    QVERIFY2(Defaults::standard().lastWriteError().contains(path),
             qPrintable(Defaults::standard().lastWriteError()));
    QVERIFY2(Defaults::standard().lastWriteError().contains(QLatin1String("cannot be read")),
             qPrintable(Defaults::standard().lastWriteError()));
    QCOMPARE(modeOf(path), mode_t(0));
    QCOMPARE(readFile(path), bytes);
    QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList({QStringLiteral("*.unreadable-*")}, QDir::Files),
             QStringList());
    QCOMPARE(log.lines.size(), 1);
    QVERIFY2(log.lines.first().contains(QLatin1String("in memory")), qPrintable(log.lines.first()));
}

void tst_Defaults::fileThatCannotBeMovedIsNeverWrittenOver()
{
    test::TempHome home;
    const QString path = standardFile();
    const QByteArray bytes("not json at all");
    writeFile(path, bytes);
    const QString folder = QFileInfo(path).absolutePath();
    // A folder the user may read but not change: the bad file can be read, not moved aside.
    QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    SettingsLog log;
    {
        ModesObeyed modes;
        Defaults::reopenAll();
    }
    QVERIFY(QFile::setPermissions(folder,
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    QVERIFY(Defaults::standard().inMemoryOnly());
    Defaults::standard().setValue(QStringLiteral("x"), 2);
    QVERIFY(!Defaults::standard().sync());
    QVERIFY2(Defaults::standard().lastWriteError().contains(QLatin1String("could not be moved aside")),
             qPrintable(Defaults::standard().lastWriteError()));
    QCOMPARE(readFile(path), bytes);
    QCOMPARE(log.lines.size(), 1);
    QVERIFY2(log.lines.first().contains(QLatin1String("could not be moved")), qPrintable(log.lines.first()));
}

void tst_Defaults::filesAreTheOwnersAlone()
{
    test::TempHome home;
    // An older copy of the file was readable by everyone; the next write makes it the owner's alone.
    writeFile(standardFile(), "{}");
    QVERIFY(QFile::setPermissions(standardFile(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                      QFileDevice::ReadGroup | QFileDevice::ReadOther));
    Defaults::reopenAll();
    Defaults::standard().setValue(QStringLiteral("a"), 1);
    QVERIFY(Defaults::standard().sync());
    Defaults::suite(QStringLiteral("com.kestrano.other")).setValue(QStringLiteral("b"), 2);
    QVERIFY(Defaults::suite(QStringLiteral("com.kestrano.other")).sync());
    for (const QString &path : {Defaults::standard().filePath(),
                                Defaults::suite(QStringLiteral("com.kestrano.other")).filePath()}) {
        QCOMPARE(modeOf(path), mode_t(0600));
    }
}

void tst_Defaults::handEditSurvivesAChange()
{
    test::TempHome home;
    auto &d = Defaults::standard();
    d.setValue(QStringLiteral("menubar.panel"), QStringLiteral("month"));
    d.setValue(QStringLiteral("alerts.sound"), true);
    QVERIFY(d.sync());
    // While the program runs, a person edits the file: a value changed, a key added.
    writeFile(d.filePath(), handWritten({{QStringLiteral("menubar.panel"), QStringLiteral("week")},
                                         {QStringLiteral("alerts.sound"), true},
                                         {QStringLiteral("hand.added"), qint64(7)}}));
    QSignalSpy changed(&d, &Defaults::changed);
    // An in-app change of another key, written before the folder's watch is heard.
    d.setValue(QStringLiteral("alerts.sound"), false);
    QVERIFY(d.sync());
    const QVariantMap expected{{QStringLiteral("menubar.panel"), QStringLiteral("week")},
                               {QStringLiteral("alerts.sound"), false},
                               {QStringLiteral("hand.added"), qint64(7)}};
    QCOMPARE(fileValues(d.filePath()), expected);
    // The program follows the hand edit too, and says which keys changed.
    QCOMPARE(d.stringValue(QStringLiteral("menubar.panel")), std::optional<QString>(QStringLiteral("week")));
    QCOMPARE(d.intValue(QStringLiteral("hand.added")), std::optional<qint64>(7));
    QStringList keys;
    for (const QList<QVariant> &signal : std::as_const(changed))
        keys << signal.at(0).toString();
    keys.sort();
    QCOMPARE(keys, (QStringList{QStringLiteral("alerts.sound"), QStringLiteral("hand.added"),
                                QStringLiteral("menubar.panel")}));
}

void tst_Defaults::handEditIsTakenWhileRunning_data()
{
    QTest::addColumn<bool>("inPlace");
    QTest::addColumn<bool>("changedHere");
    QTest::addRow("an editor that writes the file in place") << true << false;
    QTest::addRow("an editor that puts a new file in its place") << false << false;
    QTest::addRow("a key changed here meanwhile keeps this process's value") << false << true;
}

void tst_Defaults::handEditIsTakenWhileRunning()
{
    QFETCH(bool, inPlace);
    QFETCH(bool, changedHere);
    test::TempHome home;
    auto &d = Defaults::standard();
    d.setValue(QStringLiteral("theme"), QStringLiteral("light"));
    d.setValue(QStringLiteral("week.start"), qint64(1));
    d.setValue(QStringLiteral("gone.by.hand"), true);
    QVERIFY(d.sync());
    QCoreApplication::processEvents(); // the watch is set on the owning thread's loop
    QSignalSpy changed(&d, &Defaults::changed);
    if (changedHere) d.setValue(QStringLiteral("theme"), QStringLiteral("blue"));
    const QByteArray edit = handWritten({{QStringLiteral("theme"), QStringLiteral("dark")},
                                         {QStringLiteral("week.start"), qint64(1)},
                                         {QStringLiteral("hand.added"), QStringLiteral("x")}});
    if (inPlace) {
        writeFile(d.filePath(), edit);
    } else {
        const QString beside = d.filePath() + QStringLiteral("~new");
        writeFile(beside, edit);
        QVERIFY(QFile::rename(d.filePath(), d.filePath() + QStringLiteral("~")));
        QVERIFY(QFile::rename(beside, d.filePath()));
    }
    QVERIFY(QTest::qWaitFor([&] { return d.contains(QStringLiteral("hand.added")); }, 20000));
    QTest::qWait(50); // a burst of notices from one save is taken once
    QCOMPARE(d.stringValue(QStringLiteral("theme")),
             std::optional<QString>(changedHere ? QStringLiteral("blue") : QStringLiteral("dark")));
    QCOMPARE(d.intValue(QStringLiteral("week.start")), std::optional<qint64>(1));
    QVERIFY(!d.contains(QStringLiteral("gone.by.hand")));
    QStringList keys;
    for (const QList<QVariant> &signal : std::as_const(changed))
        keys << signal.at(0).toString();
    keys.sort();
    // One notice per key whose value changed; none for the key left as it was.
    QCOMPARE(keys, (QStringList{QStringLiteral("gone.by.hand"), QStringLiteral("hand.added"),
                                QStringLiteral("theme")}));
    QVERIFY(d.sync());
    QCOMPARE(fileValues(d.filePath()).value(QStringLiteral("theme")),
             QVariant(changedHere ? QStringLiteral("blue") : QStringLiteral("dark")));
    QCOMPARE(fileValues(d.filePath()).value(QStringLiteral("hand.added")), QVariant(QStringLiteral("x")));
}

void tst_Defaults::halfDoneHandEditIsNotWrittenOver()
{
    test::TempHome home;
    auto &d = Defaults::standard();
    d.setValue(QStringLiteral("theme"), QStringLiteral("light"));
    QVERIFY(d.sync());
    QCoreApplication::processEvents();
    const QByteArray halfDone(R"({"theme": "dark", "hand.added": )");
    writeFile(d.filePath(), halfDone);
    SettingsLog log;
    QSignalSpy failed(&d, &Defaults::writeFailed);
    d.setValue(QStringLiteral("alerts.sound"), true);
    QVERIFY(!d.sync());
    QCOMPARE(readFile(d.filePath()), halfDone);
    QCOMPARE(failed.count(), 1);
    QCOMPARE(log.lines.size(), 1);
    // The person finishes the edit: it is taken, and the change that waited is written beside it.
    writeFile(d.filePath(), R"({"theme": "dark", "hand.added": 3})");
    QVERIFY(QTest::qWaitFor([&] { return fileValues(d.filePath()).contains(QStringLiteral("alerts.sound")); },
                            20000));
    const QVariantMap expected{{QStringLiteral("theme"), QStringLiteral("dark")},
                               {QStringLiteral("hand.added"), qint64(3)},
                               {QStringLiteral("alerts.sound"), true}};
    QCOMPARE(fileValues(d.filePath()), expected);
    QCOMPARE(d.stringValue(QStringLiteral("theme")), std::optional<QString>(QStringLiteral("dark")));
    QVERIFY(d.lastWriteError().isEmpty());
}

void tst_Defaults::handEditSurvivesAQuit()
{
    test::TempHome home;
    const QString path = standardFile();
    // The program runs, with a change it has not written yet when it is told to quit.
    QProcess *copy = startCopy({QStringLiteral("--quit-after-edit")});
    QVERIFY(copy->waitForReadyRead(60000));
    QCOMPARE(copy->readLine().trimmed(), QByteArray("ready"));
    QVariantMap edited = fileValues(path);
    QCOMPARE(edited.value(QStringLiteral("copy.first")), QVariant(qint64(1)));
    edited.insert(QStringLiteral("hand.added"), QStringLiteral("kept"));
    edited.insert(QStringLiteral("copy.first"), qint64(10)); // changed by hand, not by the program
    writeFile(path, handWritten(edited));
    copy->write("quit\n");
    QVERIFY(copy->waitForBytesWritten(60000));
    QCOMPARE(copyEnded(copy), 0);
    const QVariantMap expected{{QStringLiteral("copy.first"), qint64(10)},
                               {QStringLiteral("copy.second"), qint64(2)},
                               {QStringLiteral("hand.added"), QStringLiteral("kept")}};
    QCOMPARE(fileValues(path), expected);
}

void tst_Defaults::twoCopiesKeepTheirOwnKeys()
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

void tst_Defaults::copiesSavingAtOnceLoseNothing()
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

void tst_Defaults::lockHeldElsewhereHoldsNoTurnUp_data()
{
    QTest::addColumn<bool>("atOnce");
    QTest::addRow("the write due on the next turn of the loop") << false;
    QTest::addRow("a write asked for at once") << true;
}

// Another process holds the settings folder's lock (a second copy stopped in a debugger, a backup
// tool): the thread that writes never waits for it, and the change lands once the lock goes.
void tst_Defaults::lockHeldElsewhereHoldsNoTurnUp()
{
    QFETCH(bool, atOnce);
    test::TempHome home;
    auto &d = Defaults::standard();
    d.setValue(QStringLiteral("kept"), 1);
    QVERIFY(d.sync());
    const QString path = d.filePath();
    QProcess *holder = startCopy({QStringLiteral("--hold-lock")});
    QVERIFY(holder->waitForReadyRead(60000));
    QCOMPARE(holder->readLine().trimmed(), QByteArray("held"));

    QElapsedTimer turn;
    turn.start();
    d.setValue(QStringLiteral("while.held"), 2);
    const bool written = atOnce ? d.sync() : (QCoreApplication::processEvents(), true);
    const qint64 took = turn.elapsed();
    const QVariantMap meanwhile = fileValues(path);
    // A write that waited for the lock finds the holder gone by itself.
    holder->write("go\n");
    holder->waitForBytesWritten(60000);
    QCOMPARE(copyEnded(holder), 0);
    QVERIFY2(took < turnBoundMs, qPrintable(QStringLiteral("the write held the thread %1 ms").arg(took)));
    // Not in the file while the lock was held; the program goes on with it meanwhile.
    if (atOnce) QVERIFY(!written);
    QVERIFY(!meanwhile.contains(QStringLiteral("while.held")));
    QCOMPARE(d.intValue(QStringLiteral("while.held")), std::optional<qint64>(2));
    // Written once the lock is free, with nothing more asked of the store.
    QTRY_COMPARE_WITH_TIMEOUT(fileValues(path).value(QStringLiteral("while.held")), QVariant(qint64(2)),
                              20000);
    QCOMPARE(fileValues(path).value(QStringLiteral("kept")), QVariant(qint64(1)));
    QVERIFY(d.lastWriteError().isEmpty());
}

// A copy that quits while another process holds the settings folder ends after a short wait, and says
// in the system log which changes it could not save.
void tst_Defaults::quitWithTheLockHeldEndsAndSaysWhatWasNotSaved()
{
    test::TempHome home;
    auto &d = Defaults::standard();
    d.setValue(QStringLiteral("kept"), 1);
    QVERIFY(d.sync());
    const QString path = d.filePath();
    const QByteArray before = readFile(path);
    bool ended = false;
    int code = -1;
    QByteArray said;
    {
        const HeldFolder held(QFileInfo(path).absolutePath());
        QVERIFY(held.held());
        QProcess *copy = startCopy({QStringLiteral("--quit-while-held")});
        // A quit that waited for the lock would wait as long as it is held: far past this bound.
        ended = copy->waitForFinished(30000);
        said = copy->readAllStandardOutput();
        if (ended) {
            code = copy->exitStatus() == QProcess::NormalExit ? copy->exitCode() : -1;
        } else {
            copy->kill();
            copy->waitForFinished(60000);
        }
        delete copy;
    }
    QVERIFY2(ended, "the quit waited for the lock");
    QCOMPARE(code, 0);
    QCOMPARE(readFile(path), before);
    const QStringList lines = QString::fromUtf8(said).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().contains(QLatin1String("quit.first, quit.second")), qPrintable(lines.first()));
    QVERIFY2(lines.first().contains(QLatin1String("not saved")), qPrintable(lines.first()));
}

void tst_Defaults::handEditAsTheWriteLandsIsKept_data()
{
    QTest::addColumn<bool>("inPlace");
    QTest::addColumn<int>("edits");
    QTest::addRow("an editor puts a new file in its place as the write lands") << false << 1;
    QTest::addRow("an editor writes the file in place as the write lands") << true << 1;
    QTest::addRow("an editor saves again as each of three tries lands") << false << 3;
}

// An editor takes no lock: its save may come between this process's read of the file and its
// rename. The hand edit stays, and this process's change is set in it.
void tst_Defaults::handEditAsTheWriteLandsIsKept()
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
void tst_Defaults::editorSavingMeanwhileLosesNothing()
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

// A copy of the program that quits with a change not yet written, after the test edits the file.
static int quitAfterEditMain(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    auto &d = Defaults::standard();
    d.setValue(QStringLiteral("copy.first"), 1);
    if (!d.sync()) return 1;
    QFile out;
    if (!out.open(stdout, QIODevice::WriteOnly)) return 2;
    out.write("ready\n");
    out.flush();
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly) || in.readLine().trimmed() != "quit") return 3;
    // Due on the next turn of the loop, which never comes: the quit writes it.
    d.setValue(QStringLiteral("copy.second"), 2);
    return 0;
}

// Another process that locks the settings folder (as a copy of the program stopped mid-write does)
// until told to let go, or for `holdMs` at most.
static int holdLockMain()
{
    const QString folder = Paths::configHome() + QStringLiteral("/tessel-calendar");
    QDir().mkpath(folder);
    const HeldFolder held(folder);
    if (!held.held()) return 1;
    std::fputs("held\n", stdout);
    std::fflush(stdout);
    pollfd input{STDIN_FILENO, POLLIN, 0};
    while (::poll(&input, 1, holdMs) < 0 && errno == EINTR) {
    }
    return 0;
}

// A copy that quits with changes not yet written while the test holds the settings folder: its
// settings lines of the system log go to its output.
static int quitWhileHeldMain(int argc, char **argv)
{
    SystemLog::setTap([](const QString &line) {
        if (!line.startsWith(QLatin1String("settings:"))) return;
        std::fputs(line.toUtf8().append('\n').constData(), stdout);
        std::fflush(stdout);
    });
    QCoreApplication app(argc, argv);
    auto &d = Defaults::standard();
    // Due on the next turn of the loop, which never comes: the quit writes them.
    d.setValue(QStringLiteral("quit.first"), 1);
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

static int writerMain()
{
    auto &d = Defaults::standard();
    QString big(200000, QLatin1Char('x'));
    for (qint64 i = 0;; ++i) {
        d.setValue(QStringLiteral("big"), big + QString::number(i));
        d.sync();
    }
}

int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--writer") == 0) return writerMain();
    if (argc > 3 && qstrcmp(argv[1], "--copy") == 0) return copyMain(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], "--quit-after-edit") == 0) return quitAfterEditMain(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], "--hold-lock") == 0) return holdLockMain();
    if (argc > 1 && qstrcmp(argv[1], "--quit-while-held") == 0) return quitWhileHeldMain(argc, argv);
    if (argc > 2 && qstrcmp(argv[1], "--editor") == 0) return editorMain(QByteArray(argv[2]).toInt());
    QCoreApplication app(argc, argv);
    tst_Defaults t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_Defaults.moc"
