#include "support/FakeNotificationServer.h"
#include "support/XDesktop.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRect>
#include <QStandardPaths>
#include <QTest>

#include <algorithm>
#include <utility>

using namespace tessel::test::XDesktop;

// The tray application in a real desktop session (Xvfb, openbox, a tray host), driven by xdotool:
// the panel under the tray icon, outside clicks, Ctrl+W and Ctrl+Q, the second launch, the login
// launch, SIGTERM, and a copy that later launches cannot reach.
class gui_AppDelegate : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void trayClickTogglesThePanelUnderTheIcon();
    void loginLaunchOpensNoWindowAndASecondLaunchReopens();
    void secondLaunchWithAUrlIsHandedOver();
    void ctrlWHidesTheMainWindowAndCtrlQQuits();
    void sigtermRunsTheQuitSequence();
    void aCopyThatCannotListenSaysSoOnce();

private:
    bool startApp(const QStringList &args);
    qulonglong waitForTrayIcon();
    QProcess m_app;
    // What a case put where the hand-off's socket goes, removed after it.
    QString m_blocked;
    // Since the last wait first saw the tray icon.
    QElapsedTimer m_iconSeen;
};

void gui_AppDelegate::init()
{
    // A fresh account folder for each case, so no running copy or stored frame is shared.
    QDir(qEnvironmentVariable("XDG_CONFIG_HOME")).removeRecursively();
}

void gui_AppDelegate::cleanup()
{
    if (m_app.state() != QProcess::NotRunning) {
        m_app.kill();
        m_app.waitForFinished(5000);
    }
    if (!m_blocked.isEmpty()) QDir(std::exchange(m_blocked, QString())).removeRecursively();
}

bool gui_AppDelegate::startApp(const QStringList &args)
{
    m_app.setProgram(QStringLiteral(TESSEL_APP_BINARY));
    m_app.setArguments(args);
    m_app.start();
    return m_app.waitForStarted();
}

qulonglong gui_AppDelegate::waitForTrayIcon()
{
    qulonglong icon = 0;
    const bool shown = QTest::qWaitFor(
        [&] {
            const auto windows = visibleWindows(m_app.processId());
            for (qulonglong w : windows)
                if (geometry(w).height() <= 32) icon = w;
            return icon != 0;
        },
        tessel::test::mustComeMs);
    if (!shown) return 0;
    m_iconSeen.start();
    // The tray host has embedded the icon once it sits in the host's strip (x-session puts a 200 px
    // wide, 24 px high tray at the top right of the 1600 px screen) and stays there between two looks.
    QRect last;
    const bool inTheStrip = QTest::qWaitFor(
        [&] {
            const QRect now = geometry(icon);
            const bool docked = now.top() >= 0 && now.bottom() < 24 && now.left() >= 1600 - 200;
            const bool settled = docked && now == last;
            last = now;
            return settled;
        },
        tessel::test::mustComeMs);
    if (!inTheStrip) {
        qWarning("the tray icon never settled in the tray's strip");
        return 0;
    }
    return icon;
}

void gui_AppDelegate::trayClickTogglesThePanelUnderTheIcon()
{
    QVERIFY(startApp({"-launchedAtLogin"}));
    const qulonglong iconWindow = waitForTrayIcon();
    QVERIFY(iconWindow);
    const QRect icon = geometry(iconWindow);
    auto panelWindow = [&] {
        for (qulonglong w : visibleWindows(m_app.processId()))
            if (w != iconWindow) return w;
        return qulonglong(0);
    };
    click(icon.center());
    QTRY_VERIFY_WITH_TIMEOUT(panelWindow() != 0, 30000);
    const QRect panel = geometry(panelWindow());
    // Under the icon, 6 below it; the tray sits at the right edge of the 1600-wide screen, so the
    // panel's right edge stays 8 inside it.
    QCOMPARE(panel.top(), icon.bottom() + 1 + 6);
    QCOMPARE(panel.right() + 1, 1600 - 8);

    // A click elsewhere closes it.
    click(QPoint(300, 700));
    QTRY_VERIFY_WITH_TIMEOUT(panelWindow() == 0, 30000);

    // Open again; a click on the icon while it is open closes it and does not reopen it.
    click(icon.center());
    QTRY_VERIFY_WITH_TIMEOUT(panelWindow() != 0, 30000);
    click(icon.center());
    QTRY_VERIFY_WITH_TIMEOUT(panelWindow() == 0, 30000);
    QTest::qWait(600);
    QCOMPARE(panelWindow(), qulonglong(0));

    // Ctrl+W closes the frameless panel.
    click(icon.center());
    QTRY_VERIFY_WITH_TIMEOUT(panelWindow() != 0, 30000);
    // The panel takes the keyboard a moment after it maps (later on a busy machine), and a key that
    // comes before that reaches nothing: the key is pressed again until the panel has taken one.
    QTRY_VERIFY_WITH_TIMEOUT(panelWindow() == 0 || (xdotool({"key", "ctrl+w"}), false), 30000);
    QCOMPARE(m_app.state(), QProcess::Running);
}

void gui_AppDelegate::loginLaunchOpensNoWindowAndASecondLaunchReopens()
{
    QVERIFY(startApp({"-launchedAtLogin"}));
    QVERIFY(waitForTrayIcon());
    // The icon shows when the launch has finished, so the 1.5 s a person has to show up began before.
    QTest::qWait(int(std::max<qint64>(0, 1500 + 200 - m_iconSeen.elapsed())));
    const QString pid = QString::number(m_app.processId());
    QCOMPARE(xdotool({"search", "--all", "--onlyvisible", "--pid", pid, "--name", "^Tessel Calendar$"}),
             QString());

    QProcess second;
    second.start(QStringLiteral(TESSEL_APP_BINARY), {});
    QVERIFY(second.waitForFinished(60000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QTRY_VERIFY(!xdotool({"search", "--all", "--onlyvisible", "--pid", pid, "--name", "^Tessel Calendar$"})
                     .isEmpty());
}

void gui_AppDelegate::secondLaunchWithAUrlIsHandedOver()
{
    QVERIFY(startApp({"-launchedAtLogin"}));
    QVERIFY(waitForTrayIcon());
    QProcess second;
    second.start(QStringLiteral(TESSEL_APP_BINARY), {"tesselcalendar://auth?state=unknown&code=c"});
    QVERIFY(second.waitForFinished(60000));
    // What the second launch said, should it not end as a hand-off.
    const QByteArray said = second.readAllStandardError().right(4000);
    QVERIFY2(second.exitStatus() == QProcess::NormalExit, said.constData());
    QVERIFY2(second.exitCode() == 0, said.constData());
    // A URL is not a reopen: no window opens for it.
    QTest::qWait(800);
    QCOMPARE(xdotool({"search", "--all", "--onlyvisible", "--pid", QString::number(m_app.processId()),
                      "--name", "^Tessel Calendar$"}),
             QString());
    QCOMPARE(m_app.state(), QProcess::Running);
}

void gui_AppDelegate::ctrlWHidesTheMainWindowAndCtrlQQuits()
{
    QVERIFY(startApp({}));
    const QString pid = QString::number(m_app.processId());
    QString window;
    QTRY_VERIFY(
        !(window = xdotool({"search", "--all", "--onlyvisible", "--pid", pid, "--name", "^Tessel Calendar$"}))
             .isEmpty());
    window = window.section(QLatin1Char('\n'), 0, 0);
    QCOMPARE(geometry(window.toULongLong()).size(), QSize(1180, 820));
    // Raise it and give it the X keyboard focus (the tray host can hold the focus otherwise).
    xdotool({"windowactivate", "--sync", window});
    xdotool({"windowfocus", "--sync", window});
    QTest::qWait(300);
    xdotool({"key", "ctrl+w"});
    QTRY_VERIFY(
        xdotool({"search", "--all", "--onlyvisible", "--pid", pid, "--name", "^Tessel Calendar$"}).isEmpty());
    QCOMPARE(m_app.state(), QProcess::Running); // closing the window does not quit

    // Reopen through a second launch, then quit from the keyboard.
    QProcess second;
    second.start(QStringLiteral(TESSEL_APP_BINARY), {});
    QVERIFY(second.waitForFinished(60000));
    QTRY_VERIFY(
        !(window = xdotool({"search", "--all", "--onlyvisible", "--pid", pid, "--name", "^Tessel Calendar$"}))
             .isEmpty());
    window = window.section(QLatin1Char('\n'), 0, 0);
    xdotool({"windowactivate", "--sync", window});
    xdotool({"windowfocus", "--sync", window});
    QTest::qWait(300);
    xdotool({"key", "ctrl+q"});
    const QString focus = xdotool({"getwindowfocus"});
    QVERIFY2(m_app.waitForFinished(60000),
             qPrintable(QStringLiteral("window %1, focus %2, active %3, visible %4")
                            .arg(window, focus, xdotool({"getactivewindow"}),
                                 xdotool({"search", "--onlyvisible", "--pid", pid}).replace('\n', ' '))));
    QCOMPARE(m_app.exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_app.exitCode(), 0);
}

void gui_AppDelegate::sigtermRunsTheQuitSequence()
{
    QVERIFY(startApp({"-launchedAtLogin"}));
    QVERIFY(waitForTrayIcon());
    m_app.terminate(); // SIGTERM
    QVERIFY(m_app.waitForFinished(60000));
    QCOMPARE(m_app.exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_app.exitCode(), 0);
    QFile defaults(qEnvironmentVariable("XDG_CONFIG_HOME") +
                   QStringLiteral("/tessel-calendar/defaults.json"));
    QVERIFY(defaults.open(QIODevice::ReadOnly));
    const QJsonObject stored = QJsonDocument::fromJson(defaults.readAll()).object();
    // The clock was handed back (written false) before the process ended.
    QCOMPARE(stored.value(QStringLiteral("clock.owner")), QJsonValue(false));
}

void gui_AppDelegate::aCopyThatCannotListenSaysSoOnce()
{
    // A folder holding a file where the hand-off's socket goes: the copy runs, keeps its claim and cannot
    // listen for later launches. It says so once on screen, and a later launch ends at once, saying why.
    m_blocked = qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/tessel-calendar.urls");
    QVERIFY(QDir().mkpath(m_blocked));
    QFile kept(m_blocked + QStringLiteral("/keep"));
    QVERIFY(kept.open(QIODevice::WriteOnly));
    kept.close();
    tessel::test::FakeNotificationServer notifications;
    QVERIFY(notifications.start());
    QVERIFY(startApp({"-launchedAtLogin"}));
    QVERIFY(waitForTrayIcon());
    const QString title = QStringLiteral("Opening Tessel Calendar again will not reach it");
    const auto told = [&] {
        QList<tessel::test::NotifyCall> calls = notifications.calls();
        calls.removeIf([&](const tessel::test::NotifyCall &call) { return call.summary != title; });
        return calls;
    };
    QTRY_VERIFY(!told().isEmpty());
    QVERIFY2(told().constFirst().body.contains(QStringLiteral("does not reach it")),
             qPrintable(told().constFirst().body));

    QProcess second;
    second.start(QStringLiteral(TESSEL_APP_BINARY), {});
    QVERIFY(second.waitForFinished(tessel::test::mustComeMs));
    const QString said = QString::fromLocal8Bit(second.readAllStandardError());
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 1);
    QVERIFY2(said.contains(QStringLiteral("could not listen")), qPrintable(said));
    QCOMPARE(m_app.state(), QProcess::Running);
    QCOMPARE(told().size(), 1);
}

QTEST_MAIN(gui_AppDelegate)
#include "gui_AppDelegate.moc"
