// A Join in the tray panel that no browser opens, on a desktop whose tray is a StatusNotifierItem host:
// the program says so through the desktop's notifications and leaves the link on the clipboard.
#include "menubar/alerts/AlertController.h"
#include "menubar/feed/CalendarFeed.h"
#include "menubar/kit/JoinOpener.h"
#include "menubar/panel/PanelView.h"
#include "menubar/shell/AppDelegate.h"
#include "support/FakeNotificationServer.h"
#include "support/StatusWatcherStandIn.h"
#include "support/TempHome.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace tessel;
using namespace tessel::menubar;

class gui_JoinNotice : public QObject
{
    Q_OBJECT
private slots:
    void joinWithNoBrowserOnAStatusNotifierHost_data();
    void joinWithNoBrowserOnAStatusNotifierHost();
};

void gui_JoinNotice::joinWithNoBrowserOnAStatusNotifierHost_data()
{
    QTest::addColumn<bool>("opener");
    QTest::addRow("no opener on the search path") << false;
    // As xdg-open answers on a desktop without a browser: it starts, finds nothing and ends with 3.
    QTest::addRow("an opener that finds no browser") << true;
}

void gui_JoinNotice::joinWithNoBrowserOnAStatusNotifierHost()
{
    QFETCH(bool, opener);
    test::TempHome home;
    test::StatusWatcherStandIn watcher;
    QVERIFY(watcher.start());
    test::FakeNotificationServer notifications;
    QVERIFY(notifications.start());
    // No browser: nothing on the search path opens a link.
    QTemporaryDir noBrowsers;
    if (opener) {
        QFile script(noBrowsers.filePath(QStringLiteral("xdg-open")));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\necho \"xdg-open: no method available for opening '$1'\" >&2\nexit 3\n");
        script.close();
        QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", noBrowsers.path().toUtf8());
    qunsetenv("BROWSER");
    qunsetenv("DEFAULT_BROWSER");
    qputenv("TC_DEMO", "1");

    auto delegate = std::make_unique<AppDelegate>();
    delegate->pointer = [] { return QPoint(800, 40); };
    delegate->applicationWillFinishLaunching();
    delegate->applicationDidFinishLaunching();
    // The item is placed once a worker has found the watcher.
    QTRY_VERIFY_WITH_TIMEOUT(delegate->notifierItem(), 30000);
    QVERIFY(!delegate->statusItem());
    QTRY_VERIFY(!watcher.registered.isEmpty());

    delegate->togglePanel();
    PanelView *view = delegate->panelView();
    QVERIFY(view);
    QWidget *row = view->section(QStringLiteral("NextRow"));
    QVERIFY(row);
    QAbstractButton *join = nullptr;
    for (QAbstractButton *button : row->findChildren<QAbstractButton *>())
        if (button->text() == QStringLiteral("Join") || button->text() == QStringLiteral("Rejoin"))
            join = button;
    QVERIFY(join);
    QVERIFY(QTest::qWaitForWindowExposed(join->window(), 60000));
    QTest::mouseClick(join, Qt::LeftButton);

    QVERIFY(notifications.waitForCalls(1));
    const test::NotifyCall call = notifications.calls().constFirst();
    QCOMPARE(call.summary, QString::fromLatin1(JoinOpener::joinFailedTitle));
    QVERIFY2(call.body.contains(QStringLiteral("It is on the clipboard")), qPrintable(call.body));
    const std::optional<QUrl> expected = AlertController::joinURL(JoinLink{
        QStringLiteral("https://us02web.zoom.us/j/81234567890?pwd=TestDemo"), QStringLiteral("Zoom")});
    QVERIFY(expected);
    QCOMPARE(QApplication::clipboard()->text(), expected->toString());
    QVERIFY(!delegate->panel()->isVisible());

    qputenv("PATH", path);
    qunsetenv("TC_DEMO");
    CalendarFeed::shared().setDemo(false);
    CalendarFeed::shared().setEvents({});
    AlertController::shared().silent = false;
}

QTEST_MAIN(gui_JoinNotice)
#include "gui_JoinNotice.moc"
