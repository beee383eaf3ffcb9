#include <QApplication>
#include <QDBusConnection>
#include <QSystemTrayIcon>
#include <QTest>

// The desktop session that gui tests run in: a display, a tray host and a D-Bus session bus.
class gui_XSession : public QObject
{
    Q_OBJECT
private slots:
    void trayIsAvailable()
    {
        QVERIFY(!qEnvironmentVariableIsEmpty("DISPLAY"));
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QVERIFY(QTest::qWaitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 60000));
    }
    void sessionBusIsReachable() { QVERIFY(QDBusConnection::sessionBus().isConnected()); }
};

QTEST_MAIN(gui_XSession)
#include "gui_XSession.moc"
