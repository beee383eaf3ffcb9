#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/DefaultsFiles.h"
#include "platform/FileSave.h"
#include "platform/Paths.h"
#include "platform/SystemLog.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <csignal>
#include <cstdio>
#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace tessel;
using namespace tessel::test;

// The settings suite in one process: its types and signals, a file that is bad, unreadable or not its
// owner's, a kill mid-write and hand edits taken up while it runs and at the quit.
class tst_Defaults : public QObject
{
    Q_OBJECT
private slots:
    void typesRoundTrip_data();
    void typesRoundTrip();
    void typedReadsRefuseOtherTypes();
    void oneChangedSignalPerChange();
    void killDuringWriteKeepsOldFile_data();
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
    void aChangeMadeWhileTheFileDidNotReadIsWrittenOnceItIsBack_data();
    void aChangeMadeWhileTheFileDidNotReadIsWrittenOnceItIsBack();
    void eachChangeNotSavedIsToldOnce();
    void handEditSurvivesAQuit();
};

namespace {
constexpr qint64 badFileSeconds = 1767225600; // 2026-01-01T00:00:00Z
// Where a killed writer's text is cut: far past the old suite, half of the new one.
constexpr qint64 writerCutBytes = 64 * 1024;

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

void tst_Defaults::killDuringWriteKeepsOldFile_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<int>("signal");
    QTest::addRow("killed half way through writing the new text")
        << QStringLiteral("mid-text") << int(SIGXFSZ);
    QTest::addRow("killed with the new text written, before it takes the old file's place")
        << QStringLiteral("before-rename") << int(SIGKILL);
}

// Another copy of the program writes a large suite and is killed at a chosen point of the write: the
// file keeps its old text, whole, and the new text is left aside.
void tst_Defaults::killDuringWriteKeepsOldFile()
{
    QFETCH(QString, where);
    QFETCH(int, signal);
    test::TempHome home;
    auto &d = Defaults::standard();
    d.setValue(QStringLiteral("kept"), QStringLiteral("old"));
    QVERIFY(d.sync());
    const QString path = d.filePath();
    const QByteArray before = readFile(path);

    QProcess writer;
    writer.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    writer.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--writer"), where});
    QVERIFY(writer.waitForStarted(60000));
    if (where == QLatin1String("before-rename")) {
        // It says when its new text is written and synced, and waits there to be killed.
        while (!writer.canReadLine() && writer.waitForReadyRead(-1)) {
        }
        QCOMPARE(writer.readLine().trimmed(), QByteArray("written"));
        writer.kill();
    }
    QVERIFY(writer.waitForFinished(-1));
    QCOMPARE(writer.exitStatus(), QProcess::CrashExit);
    QCOMPARE(writer.exitCode(), signal);

    QCOMPARE(readFile(path), before);
    // The new text lies beside it under a hidden name, cut short or whole, as the kill left it (the next
    // start clears it away).
    const QFileInfoList aside =
        QDir(QFileInfo(path).absolutePath())
            .entryInfoList({QStringLiteral(".defaults.json.tmp-*")}, QDir::Hidden | QDir::Files);
    QCOMPARE(aside.size(), 1);
    if (where == QLatin1String("mid-text"))
        QCOMPARE(aside.first().size(), writerCutBytes);
    else
        QVERIFY(aside.first().size() > writerCutBytes);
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
    QVERIFY(
        QTest::qWaitFor([&] { return d.contains(QStringLiteral("hand.added")); }, tessel::test::mustComeMs));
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
                            tessel::test::mustComeMs));
    const QVariantMap expected{{QStringLiteral("theme"), QStringLiteral("dark")},
                               {QStringLiteral("hand.added"), qint64(3)},
                               {QStringLiteral("alerts.sound"), true}};
    QCOMPARE(fileValues(d.filePath()), expected);
    QCOMPARE(d.stringValue(QStringLiteral("theme")), std::optional<QString>(QStringLiteral("dark")));
    QVERIFY(d.lastWriteError().isEmpty());
}

void tst_Defaults::aChangeMadeWhileTheFileDidNotReadIsWrittenOnceItIsBack_data()
{
    QTest::addColumn<QString>("back");
    QTest::addRow("the file saved beside renamed over the link") << QStringLiteral("renamed");
    QTest::addRow("the link removed and the file written anew") << QStringLiteral("written");
    QTest::addRow("the link removed") << QStringLiteral("removed");
}

// The settings file is made a link to /dev/zero (it reads as nothing, and is never written over) while a
// change is made, and is then put back: the change is written once the file can be, with nothing more
// done, however the file came back (a file gone is written whole from memory, and its folder's watch
// has nothing to read when it goes).
void tst_Defaults::aChangeMadeWhileTheFileDidNotReadIsWrittenOnceItIsBack()
{
    QFETCH(QString, back);
    test::TempHome home;
    auto &d = Defaults::standard();
    d.setValue(QStringLiteral("theme"), QStringLiteral("light"));
    QVERIFY(d.sync());
    QCoreApplication::processEvents();
    const QString path = d.filePath();
    const QByteArray before = readFile(path);
    QVERIFY(QFile::remove(path));
    QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    QCoreApplication::processEvents();
    SettingsLog log;
    d.setValue(QStringLiteral("alerts.sound"), true);
    QVERIFY(!d.sync());
    QCOMPARE(log.lines.size(), 1);
    QVERIFY(QFileInfo(path).isSymLink());
    QCoreApplication::processEvents();

    if (back == QLatin1String("renamed")) {
        const QString saved = path + QStringLiteral(".saved");
        writeFile(saved, before);
        QCOMPARE(::rename(QFile::encodeName(saved).constData(), QFile::encodeName(path).constData()), 0);
    } else {
        QVERIFY(QFile::remove(path));
        if (back == QLatin1String("written")) writeFile(path, before);
    }
    QVERIFY2(QTest::qWaitFor([&] { return fileValues(path).contains(QStringLiteral("alerts.sound")); },
                             tessel::test::mustComeMs),
             readFile(path).constData());
    const QVariantMap expected{{QStringLiteral("theme"), QStringLiteral("light")},
                               {QStringLiteral("alerts.sound"), true}};
    QCOMPARE(fileValues(path), expected);
    QVERIFY(!QFileInfo(path).isSymLink());
    QVERIFY(!d.hasUnsavedChanges());
    QVERIFY(d.lastWriteError().isEmpty());
}

// While the file cannot be written, each change is told once, with its key, at the first failed write
// that carried it; the retries of the same changes tell nothing, and the log has one line for the run.
void tst_Defaults::eachChangeNotSavedIsToldOnce()
{
    test::TempHome home;
    auto &d = Defaults::standard();
    d.setValue(QStringLiteral("theme"), QStringLiteral("light"));
    QVERIFY(d.sync());
    QCoreApplication::processEvents();
    const QByteArray halfDone(R"({"theme": "dark", )");
    writeFile(d.filePath(), halfDone);
    SettingsLog log;
    QSignalSpy failed(&d, &Defaults::writeFailed);
    const auto told = [&failed](qsizetype i) {
        const QList<QVariant> signal = failed.at(i);
        return std::make_pair(signal.value(1).toStringList(), signal.value(2).toBool());
    };

    // The first failure begins the run, with the change it carried.
    d.setValue(QStringLiteral("alerts.sound"), true);
    QVERIFY(!d.sync());
    QCOMPARE(failed.count(), 1);
    QCOMPARE(told(0), std::make_pair(QStringList{QStringLiteral("alerts.sound")}, true));
    QCOMPARE(failed.at(0).value(0).toString(), Defaults::settingsNotSaved(0));
    // A retry of the same change tells nothing.
    QVERIFY(!d.sync());
    QCOMPARE(failed.count(), 1);
    // Two more changes, one of a key already told: both are told, as changes, not as a new run.
    d.setValue(QStringLiteral("week.start"), 2);
    d.setValue(QStringLiteral("alerts.sound"), false);
    QVERIFY(!d.sync());
    QCOMPARE(failed.count(), 2);
    QCOMPARE(told(1), std::make_pair(
                          QStringList{QStringLiteral("alerts.sound"), QStringLiteral("week.start")}, false));
    QVERIFY(!d.sync());
    QCOMPARE(failed.count(), 2);
    QCOMPARE(log.lines.size(), 1);
    QCOMPARE(readFile(d.filePath()), halfDone);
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

// Another copy of the program that writes a suite twice `writerCutBytes` long and dies at `where`.
static int writerMain(const QByteArray &where)
{
    const QString path = standardFile();
    if (where == "mid-text") {
        // The write that takes the file past its limit ends the process (SIGXFSZ), with no core left.
        const rlimit noCore{0, 0};
        const rlimit cut{rlim_t(writerCutBytes), rlim_t(writerCutBytes)};
        if (::setrlimit(RLIMIT_CORE, &noCore) != 0 || ::setrlimit(RLIMIT_FSIZE, &cut) != 0) return 3;
    } else {
        FileSave::beforeRenameForTests() = [path](const QString &target) {
            if (target != path) return;
            std::fputs("written\n", stdout);
            std::fflush(stdout);
            for (;;)
                ::pause();
        };
    }
    auto &d = Defaults::standard();
    d.setValue(QStringLiteral("big"), QString(int(2 * writerCutBytes), QLatin1Char('x')));
    d.sync();
    return 4; // the write went by the point where it was to die
}

int main(int argc, char **argv)
{
    if (argc > 2 && qstrcmp(argv[1], "--writer") == 0) return writerMain(argv[2]);
    if (argc > 1 && qstrcmp(argv[1], "--quit-after-edit") == 0) return quitAfterEditMain(argc, argv);
    QCoreApplication app(argc, argv);
    tst_Defaults t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_Defaults.moc"
