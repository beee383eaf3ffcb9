#include "menubar/quickentry/QuickEntryHotkey.h"
#include "menubar/quickentry/TesselQuickEntryModel.h"
#include "menubar/shell/Entry.h"
#include "platform/StallWatch.h"
#include "support/TempHome.h"
#include "support/XDesktop.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>

using namespace tessel;
using namespace tessel::menubar;

// The program entry: which runs are command-line runs, that a run no self-test claims launches the
// tray application, and how the launched program stands in its session: on the display it chose for
// itself alone, with the global shortcut the session can give, and ending cleanly when told to quit.
class gui_Entry : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The tray host may still be starting; the program docks its icon only once a tray exists.
        QVERIFY(QTest::qWaitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 60000));
    }
    void commandLineMark_data();
    void commandLineMark();
    void launchesWithTrayIcon_data();
    void launchesWithTrayIcon();
    void noThreadBeforeTheApplication();
    void quitAfterSettingsUnderTheStallWatch();
    void programsItStartsChooseTheirOwnPlatform_data();
    void programsItStartsChooseTheirOwnPlatform();
    void quickEntryShortcutFollowsTheSession_data();
    void quickEntryShortcutFollowsTheSession();
};

void gui_Entry::commandLineMark_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("marked");
    QTest::addRow("no switches") << QStringList{"tessel-calendar"} << false;
    QTest::addRow("--demo alone is not a command-line run")
        << QStringList{"tessel-calendar", "--demo"} << false;
    QTest::addRow("one-dash switches never mark")
        << QStringList{"tessel-calendar", "-calendarDryRun", "-fixtureCalendar"} << false;
    QTest::addRow("an unknown -- switch marks") << QStringList{"tessel-calendar", "--x"} << true;
    QTest::addRow("--demo with another -- switch marks")
        << QStringList{"tessel-calendar", "--demo", "--shot"} << true;
    QTest::addRow("the program path is never the mark") << QStringList{"--selftest-x"} << false;
}

void gui_Entry::commandLineMark()
{
    QFETCH(QStringList, args);
    QFETCH(bool, marked);
    QCOMPARE(Entry::isCommandLineRun(args), marked);
}

void gui_Entry::launchesWithTrayIcon_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addRow("plain launch") << QStringList{};
    QTest::addRow("an unknown -- switch still launches") << QStringList{"--x"};
    QTest::addRow("demo launch") << QStringList{"--demo"};
}

namespace {
// Whether the program's tray icon docks within a while: the tray host docks the icon as a small square
// window of ours, as high as its tray (24 pixels), a window of the process with that size, not just
// any window of it.
bool entryIconDocks(const QProcess &app)
{
    const auto iconSized = [](const QString &window) {
        QProcess geometry;
        geometry.start(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"), window});
        geometry.waitForFinished();
        const QString text = QString::fromLocal8Bit(geometry.readAllStandardOutput());
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("Geometry: (\\d+)x(\\d+)")).match(text);
        if (!m.hasMatch()) return false;
        const int w = m.captured(1).toInt();
        const int h = m.captured(2).toInt();
        return w >= 16 && w <= 48 && h >= 16 && h <= 24;
    };
    return QTest::qWaitFor(
        [&] {
            QProcess search;
            search.start(QStringLiteral("xdotool"),
                         {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                          QString::number(app.processId())});
            search.waitForFinished();
            const QStringList windows = QString::fromLocal8Bit(search.readAllStandardOutput())
                                            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            return std::any_of(windows.begin(), windows.end(), iconSized);
        },
        60000);
}
} // namespace

void gui_Entry::launchesWithTrayIcon()
{
    QFETCH(QStringList, args);
    const QString program = QStringLiteral(TESSEL_APP_BINARY);
    QProcess app;
    app.start(program, args);
    QVERIFY(app.waitForStarted());
    const bool docked = entryIconDocks(app);
    QCOMPARE(app.state(), QProcess::Running);
    app.terminate();
    app.waitForFinished(5000);
    QVERIFY(docked);
}

void gui_Entry::noThreadBeforeTheApplication()
{
    // The watch reports every thread started while no application object exists, whatever its timing:
    // a launch that started one could lose its main thread to it on a busy machine.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(TESSEL_THREAD_WATCH));
    // Its silence on the program counts only once it has spoken of a program that starts such a thread.
    QProcess decoy;
    decoy.setProcessEnvironment(environment);
    decoy.start(QStringLiteral(TESSEL_EARLY_THREAD), {});
    QVERIFY(decoy.waitForFinished(60000));
    QCOMPARE(decoy.exitCode(), 0);
    const QString decoyErrors = QString::fromLocal8Bit(decoy.readAllStandardError());
    QVERIFY2(decoyErrors.contains(QLatin1String("thread-watch: on")), qPrintable(decoyErrors));
    QVERIFY2(
        decoyErrors.contains(QLatin1String("thread-watch: a thread started before the application object")),
        qPrintable(decoyErrors));

    QProcess app;
    app.setProcessEnvironment(environment);
    app.start(QStringLiteral(TESSEL_APP_BINARY), {});
    QVERIFY(app.waitForStarted());
    const bool docked = entryIconDocks(app);
    QCOMPARE(app.state(), QProcess::Running);
    app.terminate();
    QVERIFY(app.waitForFinished(60000));
    QVERIFY(docked);
    const QString errors = QString::fromLocal8Bit(app.readAllStandardError());
    QVERIFY2(errors.contains(QLatin1String("thread-watch: on")), qPrintable(errors));
    QVERIFY2(!errors.contains(QLatin1String("before the application object")), qPrintable(errors));
    QVERIFY2(!errors.contains(QLatin1String("not created in the main() thread")), qPrintable(errors));
}

namespace {
// The first line of the stall watch's file at `path` that matches `pattern`, once one is there; empty
// when none came within a while.
QString entryStallLine(const QString &path, const QString &pattern)
{
    const QRegularExpression match(pattern);
    QString found;
    const bool came = QTest::qWaitFor(
        [&] {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly)) return false;
            for (const QByteArray &line : file.readAll().split('\n')) {
                if (match.match(QString::fromUtf8(line)).hasMatch()) {
                    found = QString::fromUtf8(line);
                    return true;
                }
            }
            return false;
        },
        30000);
    return came ? found : QString();
}

// What the program stored in the settings file of `home` under `key`, once it is there; empty when it
// never came.
QString entryStoredText(const test::TempHome &home, const char *key)
{
    const QString path = home.home() + QStringLiteral("/.config/tessel-calendar/defaults.json");
    QString value;
    const bool came = QTest::qWaitFor(
        [&] {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly)) return false;
            value = QJsonDocument::fromJson(file.readAll()).object().value(QLatin1String(key)).toString();
            return !value.isEmpty();
        },
        30000);
    return came ? value : QString();
}

// Ends the program as the session does (SIGTERM); true when it ended by itself within a while.
bool entryQuit(QProcess &app)
{
    app.terminate();
    if (app.waitForFinished(60000)) return true;
    app.kill();
    app.waitForFinished(5000);
    return false;
}
} // namespace

void gui_Entry::quitAfterSettingsUnderTheStallWatch()
{
    // The watch notes every window shown; the windows still open when the application object goes
    // (the settings window, kept hidden once closed) outlive it.
    test::TempHome home;
    const QString stalls = home.file(QStringLiteral("stalls.log"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QLatin1String(StallWatch::logVariable), stalls);
    // The C library overwrites every block it frees (none kept aside unwritten in a per-thread cache):
    // memory used after it went reads as garbage every time, not only where the heap happens to have
    // reused it.
    environment.insert(QStringLiteral("MALLOC_PERTURB_"), QStringLiteral("165"));
    environment.insert(QStringLiteral("GLIBC_TUNABLES"), QStringLiteral("glibc.malloc.tcache_count=0"));
    QProcess app;
    app.setProcessEnvironment(environment);
    app.start(QStringLiteral(TESSEL_APP_BINARY), {});
    QVERIFY(app.waitForStarted());
    QVERIFY2(!entryStallLine(stalls, QStringLiteral(" shown \\S*MainWindow ")).isEmpty(),
             "the calendar window never showed");
    const QString window =
        test::XDesktop::xdotool({"search", "--onlyvisible", "--pid", QString::number(app.processId()),
                                 "--name", "^Tessel Calendar$"})
            .section(QLatin1Char('\n'), 0, 0);
    QVERIFY(!window.isEmpty());
    test::XDesktop::xdotool({"windowactivate", "--sync", window});
    test::XDesktop::xdotool({"key", "ctrl+comma"});
    QVERIFY2(!entryStallLine(stalls, QStringLiteral(" shown \\S*SettingsRoot ")).isEmpty(),
             "Ctrl+, opened no settings window");
    // Closed as a person closes it: the window manager's close key.
    test::XDesktop::xdotool({"key", "alt+F4"});
    QVERIFY2(!entryStallLine(stalls, QStringLiteral(" hidden \\S*SettingsRoot ")).isEmpty(),
             "the settings window did not close");
    QVERIFY2(entryQuit(app), "the quit did not end the program");
    QCOMPARE(app.exitStatus(), QProcess::NormalExit);
    QCOMPARE(app.exitCode(), 0);
    // Nothing for the next launch to send.
    QVERIFY(
        !QFileInfo::exists(home.home() + QStringLiteral("/.local/state/tessel-calendar/crash-report.txt")));
}

void gui_Entry::programsItStartsChooseTheirOwnPlatform_data()
{
    QTest::addColumn<QString>("platform"); // QT_QPA_PLATFORM as the person set it, or nothing
    QTest::addRow("the program's own choice stays its own") << QString();
    QTest::addRow("the person's choice reaches them") << QStringLiteral("xcb");
}

void gui_Entry::programsItStartsChooseTheirOwnPlatform()
{
    // Every launch asks the desktop's settings tool whether to animate: a stand-in for it notes the
    // environment it was started with.
    QFETCH(QString, platform);
    test::TempHome home;
    QTemporaryDir tools;
    const QString noted = tools.filePath(QStringLiteral("gsettings.env"));
    QFile script(tools.filePath(QStringLiteral("gsettings")));
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write(
        QStringLiteral("#!/bin/sh\nenv > '%1.part' && mv '%1.part' '%1'\nexit 1\n").arg(noted).toUtf8());
    script.close();
    QVERIFY(script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PATH"),
                       tools.path() + QLatin1Char(':') + environment.value(QStringLiteral("PATH")));
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    if (!platform.isEmpty()) environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    QProcess app;
    app.setProcessEnvironment(environment);
    app.start(QStringLiteral(TESSEL_APP_BINARY), {});
    QVERIFY(app.waitForStarted());
    // The program itself is an X11 client all the same.
    const bool docked = entryIconDocks(app);
    const bool asked = QTest::qWaitFor([&] { return QFileInfo::exists(noted); }, 30000);
    QVERIFY(entryQuit(app));
    QVERIFY(docked);
    QVERIFY2(asked, "the program started no settings tool");
    QFile file(noted);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromLocal8Bit(file.readAll()).split(QLatin1Char('\n'));
    QVERIFY2(lines.contains(QStringLiteral("DISPLAY=") + qEnvironmentVariable("DISPLAY")),
             qPrintable(lines.join('\n')));
    const QStringList platforms = lines.filter(QRegularExpression(QStringLiteral("^QT_QPA_PLATFORM=")));
    QCOMPARE(platforms,
             platform.isEmpty() ? QStringList() : QStringList{QStringLiteral("QT_QPA_PLATFORM=") + platform});
}

void gui_Entry::quickEntryShortcutFollowsTheSession_data()
{
    // Each with the X server of this session in DISPLAY.
    QTest::addColumn<QString>("variable");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("status");
    QTest::addRow("an X11 session grabs it")
        << QStringLiteral("XDG_SESSION_TYPE") << QStringLiteral("x11") << QStringLiteral("ready");
    QTest::addRow("a Wayland display beside the X one")
        << QStringLiteral("WAYLAND_DISPLAY") << QStringLiteral("wayland-tessel-test")
        << QString::fromLatin1(QuickEntryHotkey::unavailable);
    QTest::addRow("a session that says it is Wayland's")
        << QStringLiteral("XDG_SESSION_TYPE") << QStringLiteral("wayland")
        << QString::fromLatin1(QuickEntryHotkey::unavailable);
}

void gui_Entry::quickEntryShortcutFollowsTheSession()
{
    // Through XWayland a grab would reach the program only while one of its own windows has the
    // keyboard: no global shortcut, whatever the grab answers.
    QFETCH(QString, variable);
    QFETCH(QString, value);
    QFETCH(QString, status);
    test::TempHome home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(variable, value);
    QProcess app;
    app.setProcessEnvironment(environment);
    app.start(QStringLiteral(TESSEL_APP_BINARY), {});
    QVERIFY(app.waitForStarted());
    // It draws on the X display all the same.
    const bool docked = entryIconDocks(app);
    const QString stored = entryStoredText(home, TesselQuickEntryModel::statusKey);
    QVERIFY(entryQuit(app));
    QVERIFY(docked);
    QCOMPARE(stored, status);
}

QTEST_MAIN(gui_Entry)
#include "gui_Entry.moc"
