#include "support/XDesktop.h"

#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QRect>
#include <QScreen>
#include <QTest>

using namespace tessel::test::XDesktop;

// The real program's tray icon in a desktop session (Xvfb, openbox, the trayer tray host), clicked as
// a person clicks it: a click on the docked icon opens the panel, also when the tray announces itself
// again just before the click, as a tray host that takes the tray late does.
class gui_TrayIconDocked : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void aClickJustAfterTheTrayAnnouncesItselfOpensThePanel();

private:
    // The program's window that sits in the tray host's strip and stays there between two looks.
    qulonglong dockedIcon();
    // The program's pop-up panel: a viewable window at least 300 wide; 0 while there is none.
    qulonglong panelWindow();
    QProcess m_app;
};

void gui_TrayIconDocked::init()
{
    // A fresh account folder for each case, so no running copy is reached.
    QDir(qEnvironmentVariable("XDG_CONFIG_HOME")).removeRecursively();
}

void gui_TrayIconDocked::cleanup()
{
    if (m_app.state() != QProcess::NotRunning) {
        m_app.kill();
        m_app.waitForFinished(5000);
    }
}

qulonglong gui_TrayIconDocked::dockedIcon()
{
    // x-session's tray: 200 wide and 24 high at the top right of the screen.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QRect strip(screen.right() + 1 - 200, 0, 200, 24);
    qulonglong icon = 0;
    QRect last;
    const bool docked = QTest::qWaitFor(
        [&] {
            qulonglong seen = 0;
            for (qulonglong w : visibleWindows(m_app.processId()))
                if (strip.contains(geometry(w))) seen = w;
            const QRect now = seen ? geometry(seen) : QRect();
            const bool settled = seen != 0 && seen == icon && now == last;
            icon = seen;
            last = now;
            return settled;
        },
        tessel::test::mustComeMs);
    return docked ? icon : 0;
}

qulonglong gui_TrayIconDocked::panelWindow()
{
    for (qulonglong w : visibleWindows(m_app.processId()))
        if (geometry(w).width() >= 300) return w;
    return 0;
}

// The tray the icon just docked in says once more that it took the tray, and the person clicks the
// icon at that moment. The click reaches the icon's window before the program can act on the
// announcement (the helper holds the X server from one to the other), and the program reads the
// announcement first: the icon that was docked when it came must be the one that takes the click.
void gui_TrayIconDocked::aClickJustAfterTheTrayAnnouncesItselfOpensThePanel()
{
#ifndef TESSEL_TRAY_ANNOUNCE
    QSKIP("built without the X client library: no tray-announce helper");
#else
    m_app.setProgram(QStringLiteral(TESSEL_APP_BINARY));
    m_app.setArguments({QStringLiteral("-launchedAtLogin")});
    m_app.start();
    QVERIFY(m_app.waitForStarted());
    const qulonglong icon = dockedIcon();
    QVERIFY2(icon, "no tray icon of the program docked");
    const QRect at = geometry(icon);

    QProcess announce;
    announce.start(QStringLiteral(TESSEL_TRAY_ANNOUNCE),
                   {QString::number(at.center().x()), QString::number(at.center().y())});
    QVERIFY(announce.waitForFinished(tessel::test::mustComeMs));
    QVERIFY2(announce.exitStatus() == QProcess::NormalExit && announce.exitCode() == 0,
             announce.readAllStandardError().constData());
    QTRY_VERIFY2(panelWindow() != 0, "the click on the docked icon opened no panel");
    // The icon clicked is the one still docked, where it was.
    QVERIFY(visibleWindows(m_app.processId()).contains(icon));
    QCOMPARE(geometry(icon), at);
#endif
}

QTEST_MAIN(gui_TrayIconDocked)
#include "gui_TrayIconDocked.moc"
