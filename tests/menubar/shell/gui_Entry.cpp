#include "menubar/shell/Entry.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSystemTrayIcon>
#include <QTest>

using namespace tessel::menubar;

// The program entry: which runs are command-line runs, and that a run no self-test claims launches
// the tray application.
class gui_Entry : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The tray host may still be starting; the program docks its icon only once a tray exists.
        QVERIFY(QTest::qWaitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 10000));
    }
    void commandLineMark_data();
    void commandLineMark();
    void launchesWithTrayIcon_data();
    void launchesWithTrayIcon();
    void noThreadBeforeTheApplication();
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
        15000);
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
    QProcess app;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(TESSEL_THREAD_WATCH));
    app.setProcessEnvironment(environment);
    app.start(QStringLiteral(TESSEL_APP_BINARY), {});
    QVERIFY(app.waitForStarted());
    const bool docked = entryIconDocks(app);
    QCOMPARE(app.state(), QProcess::Running);
    app.terminate();
    QVERIFY(app.waitForFinished(5000));
    QVERIFY(docked);
    const QString errors = QString::fromLocal8Bit(app.readAllStandardError());
    QVERIFY2(errors.contains(QLatin1String("thread-watch: on")), qPrintable(errors));
    QVERIFY2(!errors.contains(QLatin1String("before the application object")), qPrintable(errors));
    QVERIFY2(!errors.contains(QLatin1String("not created in the main() thread")), qPrintable(errors));
}

QTEST_MAIN(gui_Entry)
#include "gui_Entry.moc"
