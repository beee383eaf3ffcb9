#include "menubar/shell/MainWindow.h"
#include "platform/SavedFrame.h"
#include "support/ScaledRun.h"
#include "support/TempHome.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWindow>

using namespace tessel;
using namespace tessel::menubar;

// The main window on a real desktop, where the window manager adds a title bar and borders around it.
class gui_MainWindow : public QObject
{
    Q_OBJECT
private slots:
    void framedWindowStaysWhollyOnScreen_data();
    void framedWindowStaysWhollyOnScreen();
    void framedWindowStaysWhollyOnScreenAtTwiceTheScale();
};

void gui_MainWindow::framedWindowStaysWhollyOnScreen_data()
{
    QTest::addColumn<bool>("savedScreenSized");
    QTest::addRow("new window") << false;
    QTest::addRow("saved frame as large as the screen") << true;
}

void gui_MainWindow::framedWindowStaysWhollyOnScreen()
{
    QFETCH(bool, savedScreenSized);
    const test::TempHome home;
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    if (savedScreenSized) SavedFrame::save(QString::fromLatin1(MainWindow::frameKey), area);
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, 60000));
    // The title bar is where the window is moved from: it must never sit above the screen's top.
    QTRY_VERIFY(window.windowHandle()->frameMargins().top() > 0);
    QTRY_VERIFY2(area.contains(window.frameGeometry()),
                 qPrintable(QStringLiteral("frame %1,%2 %3x%4 outside %5x%6")
                                .arg(window.frameGeometry().x())
                                .arg(window.frameGeometry().y())
                                .arg(window.frameGeometry().width())
                                .arg(window.frameGeometry().height())
                                .arg(area.width())
                                .arg(area.height())));
}

// At twice the scale the session's 1600 by 1000 screen is 800 by 500: the window fills it, and the
// title bar the window manager adds later must take its room from the window, not push it off.
void gui_MainWindow::framedWindowStaysWhollyOnScreenAtTwiceTheScale()
{
    if (test::ScaledRun::isChild()) QSKIP("this is the child run");
    QVERIFY(test::ScaledRun::passes(QStringLiteral("framedWindowStaysWhollyOnScreen"), 2.0, 120000));
}

QTEST_MAIN(gui_MainWindow)
#include "gui_MainWindow.moc"
