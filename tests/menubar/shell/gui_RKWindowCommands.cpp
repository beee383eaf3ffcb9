/*
 * Sends real key strokes through the xdotool program instead of events made inside Qt, so the keys
 * take the whole way through the X server and the window manager. The commands are installed once
 * with a quit action that only counts. Each test then shows a window, hands it to press() and
 * checks what became of the window and, for Ctrl+Q, of the count.
 */
#include "menubar/shell/RKWindowCommands.h"

#include <QApplication>
#include <QDialog>
#include <QProcess>
#include <QPushButton>
#include <QTest>

using namespace tessel::menubar;

// Ctrl+W and Ctrl+Q as the X server delivers them (xdotool), in a real desktop session: a frameless
// panel closes, a sheet is rejected, a modal is dismissed and Ctrl+Q under it is swallowed, and other
// modifiers pass.
class gui_RKWindowCommands : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void ctrlWClosesAFramelessPanel();
    void ctrlWRejectsASheet();
    void modalIsDismissedAndCtrlQSwallowed();
    void otherModifiersPass_data();
    void otherModifiersPass();

private:
    static void press(QWidget *window, const QString &keys);
    int m_quits = 0;
};

void gui_RKWindowCommands::initTestCase()
{
    RKWindowCommands::install();
    // Counting stands in for quitting, which would end the test program itself.
    RKWindowCommands::quitAction() = [this] { ++m_quits; };
}

// Activates the window and gives it the X input focus, then waits until Qt agrees. The order
// matters because "xdotool key" names no window here: the keys go to whichever window has the
// focus at that moment.
void gui_RKWindowCommands::press(QWidget *window, const QString &keys)
{
    QVERIFY(QTest::qWaitForWindowExposed(window, 60000));
    const QString id = QString::number(window->winId());
    for (const QStringList &args :
         {QStringList{"windowactivate", "--sync", id}, QStringList{"windowfocus", "--sync", id}})
        QProcess::execute(QStringLiteral("xdotool"), args);
    QTRY_VERIFY(window->isActiveWindow());
    QProcess::execute(QStringLiteral("xdotool"), {"key", keys});
}

void gui_RKWindowCommands::ctrlWClosesAFramelessPanel()
{
    QWidget panel(nullptr, Qt::Window | Qt::FramelessWindowHint);
    panel.resize(300, 200);
    panel.show();
    press(&panel, QStringLiteral("ctrl+w"));
    QTRY_VERIFY(!panel.isVisible());
}

void gui_RKWindowCommands::ctrlWRejectsASheet()
{
    QWidget parent;
    parent.resize(500, 400);
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent, 60000));
    QDialog sheet(&parent);
    sheet.setWindowModality(Qt::WindowModal);
    sheet.resize(200, 120);
    // The signal is counted because a dialog that is merely hidden emits no rejected(); exactly 1
    // also rules out a second rejection.
    int rejected = 0;
    connect(&sheet, &QDialog::rejected, this, [&rejected] { ++rejected; });
    sheet.show();
    press(&sheet, QStringLiteral("ctrl+w"));
    QTRY_COMPARE(rejected, 1);
    QVERIFY(!sheet.isVisible());
    QVERIFY(parent.isVisible());
}

void gui_RKWindowCommands::modalIsDismissedAndCtrlQSwallowed()
{
    QDialog modal;
    modal.setWindowModality(Qt::ApplicationModal);
    modal.resize(240, 140);
    int rejected = 0;
    connect(&modal, &QDialog::rejected, this, [&rejected] { ++rejected; });
    modal.show();
    m_quits = 0;
    press(&modal, QStringLiteral("ctrl+q"));
    // A swallowed key leaves nothing to wait for, so a fixed pause gives a wrong quit the time to
    // show up.
    QTest::qWait(300);
    QCOMPARE(m_quits, 0);
    QVERIFY(modal.isVisible());
    press(&modal, QStringLiteral("ctrl+w"));
    QTRY_COMPARE(rejected, 1);
    QVERIFY(!modal.isVisible());
}

void gui_RKWindowCommands::otherModifiersPass_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addRow("Ctrl+Shift+W") << "ctrl+shift+w";
    QTest::addRow("Ctrl+Alt+W") << "ctrl+alt+w";
}

void gui_RKWindowCommands::otherModifiersPass()
{
    QFETCH(QString, keys);
    QWidget panel(nullptr, Qt::Window | Qt::FramelessWindowHint);
    panel.resize(300, 200);
    panel.show();
    press(&panel, keys);
    // The panel has to outlive this pause. The plain Ctrl+W afterwards shows that key strokes do
    // reach it.
    QTest::qWait(300);
    QVERIFY(panel.isVisible());
    // The same panel still closes with plain Ctrl+W.
    press(&panel, QStringLiteral("ctrl+w"));
    QTRY_VERIFY(!panel.isVisible());
}

QTEST_MAIN(gui_RKWindowCommands)
#include "gui_RKWindowCommands.moc"
