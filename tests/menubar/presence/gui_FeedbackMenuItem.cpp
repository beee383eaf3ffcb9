#include "kits/feedback/Feedback.h"
#include "kits/feedback/FeedbackComposerWindow.h"
#include "kits/feedback/FeedbackView.h"
#include "menubar/presence/AppPresence.h"
#include "menubar/shell/RKWindowCommands.h"
#include "support/TempHome.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QScreen>
#include <QTest>

using namespace tessel;
using namespace tessel::menubar;

namespace {
QAction *feedbackItemOf(QMenuBar *bar)
{
    for (QAction *top : bar->actions())
        if (top->menu())
            for (QAction *item : top->menu()->actions())
                if (item->text() == QStringLiteral("Send Feedback\u2026")) return item;
    return nullptr;
}

void feedbackMenuActivate(QWidget *window)
{
    QVERIFY(QTest::qWaitForWindowExposed(window, 60000));
    const QString id = QString::number(window->winId());
    for (const QStringList &args :
         {QStringList{"windowactivate", "--sync", id}, QStringList{"windowfocus", "--sync", id}})
        QProcess::execute(QStringLiteral("xdotool"), args);
    QTRY_VERIFY(window->isActiveWindow());
}
// The top of the frame the window manager says it drew around `window` (its _NET_FRAME_EXTENTS), 0
// while it has drawn none.
int feedbackFrameTop(const QWidget *window)
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window->winId()),
                                          QStringLiteral("_NET_FRAME_EXTENTS")});
    if (!xprop.waitForFinished(5000)) return 0;
    // "_NET_FRAME_EXTENTS(CARDINAL) = left, right, top, bottom"
    const QStringList extents = QString::fromLatin1(xprop.readAllStandardOutput())
                                    .section(QLatin1Char('='), 1)
                                    .split(QLatin1Char(','));
    return extents.size() == 4 ? extents[2].trimmed().toInt() : 0;
}
} // namespace

// The "Send Feedback…" item of the menu bar on a real desktop: it survives the menu's rebuilds, opens
// the composer's one decorated window with a picture of the window in front, and Ctrl+W closes it.
class gui_FeedbackMenuItem : public QObject
{
    Q_OBJECT
private slots:
    void itemOpensTheComposerWindowAndCtrlWClosesIt();
};

void gui_FeedbackMenuItem::itemOpensTheComposerWindowAndCtrlWClosesIt()
{
    test::TempHome home;
    RKWindowCommands::install();
    auto presence = AppPresence::makeForTesting();
    presence->installMainMenu();
    presence->installMainMenu();
    QMenuBar *bar = presence->mainMenu();
    QVERIFY(bar);
    int items = 0;
    for (QAction *top : bar->actions())
        if (top->menu())
            for (QAction *item : top->menu()->actions())
                if (item->text() == QStringLiteral("Send Feedback\u2026")) ++items;
    QCOMPARE(items, 1);
    QAction *item = feedbackItemOf(bar);
    QVERIFY(item && item->shortcut().isEmpty());

    QWidget host;
    host.setWindowTitle(QStringLiteral("Host"));
    host.resize(500, 320);
    host.show();
    feedbackMenuActivate(&host);
    item->trigger();
    QVERIFY(FeedbackComposerWindow::isOpen());
    QWidget *window = FeedbackComposerWindow::openWindow();
    QVERIFY(QTest::qWaitForWindowExposed(window, 60000));
    QCOMPARE(window->windowTitle(), QStringLiteral("Send Feedback"));
    QCOMPARE(window->size(), QSize(460, 580));
    // Decorated, centred and whole on its screen, and in front. The window manager draws its frame after
    // the window is exposed, as soon as it has its turn, and says so on the window.
    QTRY_VERIFY_WITH_TIMEOUT(feedbackFrameTop(window) > 0, 30000);
    QVERIFY(window->screen()->availableGeometry().contains(window->frameGeometry()));
    QVERIFY(std::abs(window->geometry().center().x() - window->screen()->availableGeometry().center().x()) <=
            2);
    QTRY_VERIFY(window->isActiveWindow());
    const std::optional<QByteArray> picture = FeedbackComposerWindow::openView()->state().screenshot;
    QVERIFY(picture);
    QCOMPARE(QImage::fromData(*picture).size(), host.grab().size());

    // A second press only brings the same window forward.
    feedbackMenuActivate(&host);
    item->trigger();
    QCOMPARE(FeedbackComposerWindow::openWindow(), window);
    QTRY_VERIFY(window->isActiveWindow());

    QProcess::execute(QStringLiteral("xdotool"), {"key", "ctrl+w"});
    QTRY_VERIFY(!FeedbackComposerWindow::isOpen());
    QVERIFY(host.isVisible());
}

QTEST_MAIN(gui_FeedbackMenuItem)
#include "gui_FeedbackMenuItem.moc"
