/*
 * Checks the reported owner of the active window twice: with this test's own window in front, and
 * with no display to ask.
 */
#include "platform/ActiveWindow.h"

#include <QWidget>
#include <QtTest>

#include <unistd.h>

using namespace tessel;

// The owner of the window in front, read from the desktop session's X display.
class TestActiveWindow : public QObject
{
    Q_OBJECT

private slots:
    void ownWindowInFront()
    {
        QWidget window;
        window.resize(200, 120);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window, 60000));
        QTRY_COMPARE(ActiveWindow::ownerPid(), std::optional<qint64>(qint64(::getpid())));
    }

    void noDisplayNoOwner()
    {
        // DISPLAY is put back before the check, because a failing QVERIFY leaves the function at
        // once and later code would run without it.
        const QByteArray display = qgetenv("DISPLAY");
        qunsetenv("DISPLAY");
        const std::optional<qint64> owner = ActiveWindow::ownerPid();
        qputenv("DISPLAY", display);
        QVERIFY(!owner);
    }
};

QTEST_MAIN(TestActiveWindow)
#include "gui_ActiveWindow.moc"
