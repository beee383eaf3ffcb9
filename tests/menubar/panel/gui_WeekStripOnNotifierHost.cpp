#include "menubar/feed/CalendarFeed.h"
#include "menubar/panel/PanelButton.h"
#include "menubar/panel/PanelView.h"
#include "menubar/panel/WeekStrip.h"
#include "menubar/shell/AppDelegate.h"
#include "platform/StatusNotifierItem.h"
#include "support/StatusWatcherStandIn.h"
#include "support/TempHome.h"

#include <QCursor>
#include <QProcess>
#include <QTest>
#include <QWindow>

using namespace tessel;
using namespace tessel::menubar;

// The panel on a StatusNotifierItem host, in a process of its own: the program asks once whether a
// watcher runs, so a run that started without one keeps Qt's tray icon.
class gui_WeekStripOnNotifierHost : public QObject
{
    Q_OBJECT
private slots:
    void aClickOnTheWeekStripPicksTheDay();
};

namespace {
int runTool(const QString &program, const QStringList &args)
{
    return QProcess::execute(program, args);
}
} // namespace

void gui_WeekStripOnNotifierHost::aClickOnTheWeekStripPicksTheDay()
{
    // On a StatusNotifierItem host the tray item has no place Qt knows: the panel opens at the
    // pointer. A person's click on another day's tile picks that day, the panel stays where it opened
    // while its height follows the day, and the next click picks again.
    test::TempHome home;
    test::StatusWatcherStandIn watcher;
    QVERIFY(watcher.start());
    qputenv("TC_DEMO", "1");
    auto delegate = std::make_unique<AppDelegate>();
    delegate->applicationWillFinishLaunching();
    delegate->applicationDidFinishLaunching();
    // The item is placed once a worker has found the watcher.
    QTRY_VERIFY_WITH_TIMEOUT(delegate->notifierItem(), 30000);
    const QPoint host(1300, 10);
    QCOMPARE(runTool(QStringLiteral("xdotool"),
                     {QStringLiteral("mousemove"), QString::number(host.x()), QString::number(host.y())}),
             0);
    QTRY_COMPARE(QCursor::pos(), host);
    delegate->notifierItem()->Activate(host.x(), host.y());
    QWidget *popup = delegate->panel();
    QVERIFY(popup);
    QTRY_VERIFY(popup->isVisible());
    QTRY_VERIFY(popup->windowHandle() && popup->windowHandle()->isExposed());
    const QRect opened = delegate->panelFrame();
    PanelView *view = delegate->panelView();
    QVERIFY(view);
    const QDateTime today = view->picked();

    for (const int offset : {1, 2}) {
        auto *strip = qobject_cast<WeekStrip *>(view->section(QStringLiteral("WeekStrip")));
        QVERIFY(strip);
        const qsizetype todayAt = strip->cellDays().indexOf(today);
        QVERIFY(todayAt >= 0);
        // Another day of the same week: before today, else after it.
        const qsizetype at = todayAt >= offset ? todayAt - offset : todayAt + offset;
        const QDateTime day = strip->cellDays().at(at);
        PanelButton *tile = strip->cells().at(at);
        QTRY_VERIFY(tile->isVisible());
        const QPoint centre = tile->mapToGlobal(tile->rect().center());
        QCOMPARE(runTool(QStringLiteral("xdotool"),
                         {QStringLiteral("mousemove"), QString::number(centre.x()),
                          QString::number(centre.y()), QStringLiteral("click"), QStringLiteral("1")}),
                 0);
        QTRY_COMPARE(view->picked(), day);
        QVERIFY(popup->isVisible());
        // Another day has no next-meeting row: the panel takes the new day's height, its top where
        // it was.
        QVERIFY(!view->sections().contains(QStringLiteral("NextRow")));
        QCOMPARE(delegate->panelFrame().topLeft(), opened.topLeft());
    }
    delegate->closePanel();
    qunsetenv("TC_DEMO");
}

QTEST_MAIN(gui_WeekStripOnNotifierHost)
#include "gui_WeekStripOnNotifierHost.moc"
