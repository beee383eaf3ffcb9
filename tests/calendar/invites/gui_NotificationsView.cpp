#include "calendar/invites/CapsuleButton.h"
#include "calendar/invites/InviteRow.h"
#include "calendar/invites/InviteSheet.h"
#include "calendar/invites/InviteStore.h"
#include "calendar/invites/NotificationsView.h"
#include "calendar/invites/RSVPBar.h"
#include "calendar/invites/RSVPButtons.h"
#include "calendar/invites/UndoToast.h"
#include "calendar/shell/Notice.h"
#include "calendar/shell/NoticeToast.h"
#include "support/ShotFolder.h"
#include "support/TempHome.h"

#include <QApplication>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>

using namespace tessel;
using namespace tessel::calendar;
using tessel::test::ShotFolder;
using tessel::test::TempHome;

namespace {
void letPaint()
{
    QTest::qWait(50);
}

// The panel in a window of its own, as the calendar window presents it, with the shell's notice toast.
struct PanelWindow
{
    explicit PanelWindow(InviteStore &store) : view(new NotificationsView(&store, &window))
    {
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(view);
        // The shell's toast floats over the whole window, below the panel's own undo toasts.
        new NoticeToast(Notice::shared(), &window);
        QObject::connect(view, &NotificationsView::notice,
                         [](const QString &text) { Notice::shared().show(text, {}); });
        QObject::connect(view, &NotificationsView::closeRequested, &window, &QWidget::close);
        window.setWindowTitle(QStringLiteral("Notifications"));
        const QSize available = QGuiApplication::primaryScreen()->availableSize();
        window.resize(std::min(720, available.width()), std::min(800, available.height() - 40));
    }
    QWidget window;
    NotificationsView *view;
};
} // namespace

// The invitations panel on a real display: answering with the mouse, undoing with the keyboard,
// the sheet, and (with TESSEL_INVITES_DEMO set) a window left open for a person to drive.
class gui_NotificationsView : public QObject
{
    Q_OBJECT
private slots:
    void answerAndUndo();
    void sheetByKeyboard();
    void demo();
};

void gui_NotificationsView::answerAndUndo()
{
    TempHome home;
    ShotFolder shots(QStringLiteral("gui_NotificationsView"));
    InviteStore store({QStringLiteral("-fixtureInvites")});
    store.setUndoSeconds(600);
    PanelWindow panel(store);
    panel.window.show();
    // The window has the keyboard once the window manager made it active, which can come well after
    // it is on screen.
    panel.window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&panel.window, 60000));
    QVERIFY(QTest::qWaitFor([&] { return panel.view->rows().size() == 5; }, 60000));
    letPaint();
    QVERIFY(panel.window.grab().save(shots.file(QStringLiteral("list.png"))));

    // Accept the first invitation with the mouse.
    CapsuleButton *accept = panel.view->rows().first()->answers()->buttons().at(2);
    QTest::mouseClick(accept, Qt::LeftButton, {}, accept->rect().center());
    QVERIFY(QTest::qWaitFor([&] { return panel.view->rows().size() == 4; }, 60000));
    // The keyboard stays in the panel: the first control of the new list has the window's focus,
    // whichever window the window manager holds active at this moment.
    QVERIFY(panel.view->isAncestorOf(panel.window.focusWidget()));
    UndoToast *toast = panel.view->undoToast();
    QCOMPARE(toast->form(), UndoToast::Form::undo);
    QVERIFY(toast->isVisible());
    QVERIFY(toast->mapTo(&panel.window, QPoint(0, toast->height())).y() <= panel.window.height());
    letPaint();
    QVERIFY(panel.window.grab().save(shots.file(QStringLiteral("undo-toast.png"))));

    // Undo from the keyboard: the focus goes to Undo and Space presses it.
    toast->undoButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(toast->undoButton(), Qt::Key_Space);
    QVERIFY(QTest::qWaitFor([&] { return panel.view->rows().size() == 5; }, 60000));
    QCOMPARE(toast->form(), UndoToast::Form::none);
    QCOMPARE(store.holdingCount(), 0);

    // Ctrl+Z anywhere in the panel takes the held answers back too.
    store.answerAll(RSVP::declined);
    QVERIFY(QTest::qWaitFor([&] { return panel.view->rows().size() == 1; }, 60000));
    QTest::keyClick(panel.view->rows().first(), Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(QTest::qWaitFor([&] { return panel.view->rows().size() == 5; }, 60000));

    // Escape closes the panel.
    panel.view->setFocus();
    QTest::keyClick(panel.view, Qt::Key_Escape);
    QVERIFY(QTest::qWaitFor([&] { return !panel.window.isVisible(); }, 60000));
}

void gui_NotificationsView::sheetByKeyboard()
{
    TempHome home;
    ShotFolder shots(QStringLiteral("gui_NotificationsView"));
    InviteStore store({QStringLiteral("-fixtureInvites")});
    store.setUndoSeconds(600);
    PanelWindow panel(store);
    panel.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel.window, 60000));
    QVERIFY(QTest::qWaitFor([&] { return panel.view->rows().size() == 5; }, 60000));
    QAbstractButton *open = panel.view->rows().at(1)->openButton();
    open->setFocus(Qt::TabFocusReason);
    QTest::keyClick(open, Qt::Key_Space);
    QVERIFY(QTest::qWaitFor([&] { return panel.view->openedSheet() != nullptr; }, 60000));
    InviteSheet *sheet = panel.view->openedSheet();
    QVERIFY(QTest::qWaitForWindowExposed(sheet->window(), 60000));
    letPaint();
    QVERIFY(sheet->window()->grab().save(shots.file(QStringLiteral("sheet.png"))));
    CapsuleButton *maybe = sheet->bar()->buttons().at(1);
    maybe->setFocus(Qt::TabFocusReason);
    QTest::keyClick(maybe, Qt::Key_Space);
    QVERIFY(QTest::qWaitFor([&] { return panel.view->openedSheet() == nullptr; }, 60000));
    QVERIFY(QTest::qWaitFor([&] { return panel.view->rows().size() == 4; }, 60000));
    QCOMPARE(store.note(), QStringLiteral("Answered maybe: TEST Dinner with a member"));
    store.undo();
}

void gui_NotificationsView::demo()
{
    if (qEnvironmentVariableIsEmpty("TESSEL_INVITES_DEMO")) QSKIP("TESSEL_INVITES_DEMO is not set");
    InviteStore store({QStringLiteral("-fixtureInvites")});
    PanelWindow panel(store);
    panel.window.show();
    (void)QTest::qWaitFor([&] { return !panel.window.isVisible(); }, 24 * 3600 * 1000);
}

QTEST_MAIN(gui_NotificationsView)
#include "gui_NotificationsView.moc"
