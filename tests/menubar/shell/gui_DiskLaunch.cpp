#include "calendar/store/EventStore.h"
#include "platform/Paths.h"
#include "platform/UrlHandoff.h"
#include "support/FullDisk.h"
#include "support/TempHome.h"
#include "support/VdirFixture.h"
#include "support/XDesktop.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <sys/stat.h>

TESSEL_PRIVATE_MOUNTS()

using namespace tessel;
using namespace tessel::test::XDesktop;

// The program as a person starts and quits it in a desktop session, with its files in trouble: a
// launch and quit on a full disk leave every file of the program as it was; a named pipe or a device
// among the calendar files never holds the quit up; temporary files of a killed write go at the next
// start; and the hand-off socket goes with the quit.
class gui_DiskLaunch : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void launchOnAFullDiskLeavesEveryFileAsItWas();
    void quitIsNotHeldUpBySpecialCalendarFiles_data();
    void quitIsNotHeldUpBySpecialCalendarFiles();
    void leftoversOfAKilledWriteGoAtTheNextStart();
    void quitRemovesTheHandOffSocket();

private:
    bool start(const QStringList &args = {});
    bool waitForWindow();
    // A launch at login shows the tray icon alone, once it has launched.
    bool waitForTrayIcon();
    // SIGTERM, then a bounded wait for the process to end: false when it did not.
    bool quit();
    QProcess m_app;
};

namespace {
// What the program keeps on the disk: its own folders and its login entry.
QMap<QString, QByteArray> programFiles(const QMap<QString, QByteArray> &all)
{
    QMap<QString, QByteArray> out;
    for (auto it = all.cbegin(); it != all.cend(); ++it)
        if (it.key().contains(QLatin1String("/tessel-calendar/")) ||
            it.key().contains(QLatin1String("/autostart/")))
            out.insert(it.key(), it.value());
    return out;
}

// A process id no process has any more.
qint64 goneProcess()
{
    QProcess done;
    done.start(QStringLiteral("true"), {});
    if (!done.waitForStarted(60000)) return 0;
    const qint64 pid = done.processId();
    return done.waitForFinished(60000) ? pid : 0;
}
} // namespace

void gui_DiskLaunch::cleanup()
{
    if (m_app.state() != QProcess::NotRunning) {
        m_app.kill();
        m_app.waitForFinished(5000);
    }
}

bool gui_DiskLaunch::start(const QStringList &args)
{
    m_app.setProgram(QStringLiteral(TESSEL_APP_BINARY));
    m_app.setArguments(args);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Freed memory is filled, so a use after free at the quit (the settings' last flush runs among
    // the exit handlers) ends the run with a crash rather than passing unseen.
    env.insert(QStringLiteral("MALLOC_PERTURB_"), QStringLiteral("165"));
    m_app.setProcessEnvironment(env);
    m_app.start();
    return m_app.waitForStarted();
}

bool gui_DiskLaunch::waitForWindow()
{
    const QString pid = QString::number(m_app.processId());
    return QTest::qWaitFor(
        [&] {
            return !xdotool({"search", "--all", "--onlyvisible", "--pid", pid, "--name", "^Tessel Calendar$"})
                        .isEmpty();
        },
        60000);
}

bool gui_DiskLaunch::waitForTrayIcon()
{
    return QTest::qWaitFor([&] { return !visibleWindows(m_app.processId()).isEmpty(); }, 60000);
}

bool gui_DiskLaunch::quit()
{
    m_app.terminate();
    // A quit that waits on nothing ends in well under a second; the bound only allows for a busy
    // machine, while a quit held up by a stuck read would never end.
    const bool ended = m_app.waitForFinished(60000);
    const bool clean = ended && m_app.exitStatus() == QProcess::NormalExit && m_app.exitCode() == 0;
    if (!clean)
        qWarning("quit: %s, status %d, code %d; its output:\n%s", ended ? "ended" : "still running",
                 int(m_app.exitStatus()), m_app.exitCode(), m_app.readAllStandardError().constData());
    return clean;
}

void gui_DiskLaunch::launchOnAFullDiskLeavesEveryFileAsItWas()
{
    test::TempHome home;
    QVERIFY(test::VdirFixture::install(calendar::EventStore::mainRoot()));
    // A first run with room makes the program's files: settings, usage, records, the readout.
    QVERIFY(start());
    QVERIFY(waitForWindow());
    QVERIFY(quit());
    test::FullDisk disk(home.home(), 4 * 1024 * 1024);
    if (!disk.mounted()) QSKIP(qPrintable(disk.error()));
    const QMap<QString, QByteArray> made = programFiles(disk.files());
    QVERIFY(made.contains(Paths::configHome() + QStringLiteral("/tessel-calendar/defaults.json")));
    QVERIFY(disk.fill());

    // The second run on the full disk: launched, used and quit.
    QVERIFY(start());
    QVERIFY(waitForWindow());
    QVERIFY(quit());
    const QMap<QString, QByteArray> after = programFiles(disk.files());
    for (auto it = made.cbegin(); it != made.cend(); ++it) {
        const QByteArray now = after.value(it.key());
        if (it.key().endsWith(QLatin1String(".jsonl")) || it.key().endsWith(QLatin1String(".log"))) {
            // A log may still grow inside the block it ends in; what it held stays, and it grows by
            // whole lines only.
            QVERIFY2(now.startsWith(it.value()) && now.endsWith('\n'), qPrintable(it.key()));
            continue;
        }
        QVERIFY2(now == it.value(), qPrintable(it.key() + QStringLiteral(" changed")));
    }
    // Nothing half-written beside them.
    QCOMPARE(after.keys(), made.keys());
}

void gui_DiskLaunch::quitIsNotHeldUpBySpecialCalendarFiles_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addRow("a named pipe") << "fifo";
    QTest::addRow("a link to a named pipe") << "link to fifo";
    QTest::addRow("a link to /dev/zero") << "link to /dev/zero";
}

void gui_DiskLaunch::quitIsNotHeldUpBySpecialCalendarFiles()
{
    QFETCH(QString, kind);
    test::TempHome home;
    const QString root = calendar::EventStore::mainRoot();
    QVERIFY(test::VdirFixture::install(root));
    const QString bad = root + QStringLiteral("/ann.lee@example.com/work/bad.ics");
    const QString pipe = home.file(QStringLiteral("elsewhere/pipe"));
    if (kind == QLatin1String("fifo")) {
        QCOMPARE(::mkfifo(QFile::encodeName(bad).constData(), 0600), 0);
    } else if (kind == QLatin1String("link to fifo")) {
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        QVERIFY(QFile::link(pipe, bad));
    } else {
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), bad));
    }
    // The window loads the calendars (the bad file with them) as it opens.
    QVERIFY(start());
    QVERIFY(waitForWindow());
    QVERIFY(quit());
}

void gui_DiskLaunch::leftoversOfAKilledWriteGoAtTheNextStart()
{
    test::TempHome home;
    QVERIFY(test::VdirFixture::install(calendar::EventStore::mainRoot()));
    const qint64 gone = goneProcess();
    QVERIFY(gone > 0);
    const QString tag = QStringLiteral(".tmp-%1-Ab12Cd").arg(gone);
    const QStringList leftovers{
        Paths::configHome() + QStringLiteral("/tessel-calendar/.defaults.json") + tag,
        Paths::dataHome() + QStringLiteral("/tessel-calendar/.settings-readout.json") + tag,
        calendar::EventStore::mainRoot() + QStringLiteral("/ann.lee@example.com/work/.lunch.ics") + tag,
        Paths::stateHome() + QStringLiteral("/tessel-calendar/.updater.log") + tag,
    };
    for (const QString &path : leftovers)
        QVERIFY(test::VdirFixture::write(path, "cut short"));
    const QString lunch =
        calendar::EventStore::mainRoot() + QStringLiteral("/ann.lee@example.com/work/lunch.ics");
    const QByteArray lunchText = test::VdirFixture::read(lunch);
    QVERIFY(start({QStringLiteral("-launchedAtLogin")}));
    for (const QString &path : leftovers)
        QTRY_VERIFY2(!QFileInfo::exists(path), qPrintable(path));
    QCOMPARE(test::VdirFixture::read(lunch), lunchText);
    QVERIFY(waitForTrayIcon());
    QVERIFY(quit());
}

void gui_DiskLaunch::quitRemovesTheHandOffSocket()
{
    test::TempHome home;
    const QString socket = UrlHandoff::defaultName();
    QVERIFY(!socket.isEmpty());
    QVERIFY(start({QStringLiteral("-launchedAtLogin")}));
    QVERIFY(waitForTrayIcon());
    QVERIFY(QFileInfo::exists(socket));
    QVERIFY(quit());
    QVERIFY(!QFileInfo::exists(socket));
}

QTEST_MAIN(gui_DiskLaunch)
#include "gui_DiskLaunch.moc"
