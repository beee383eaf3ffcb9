/*
 * Checks how Ctrl+W and Ctrl+Q are handled, first as table-driven calls to the pure functions of
 * RKWindowCommandRule, then through RKWindowCommands on real widgets. The filter is installed once
 * before the other tests and stays in place, with its quit action replaced by a counter so that a
 * quit can be seen without ending the test run. Widget tests show a window, wait until it is
 * active, send the key and look at visibility, signals or counts. The counter is shared, so a test
 * that reads it sets it to zero first.
 */
#include "menubar/shell/RKWindowCommands.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace tessel::menubar;
using Key = RKWindowCommandRule::Key;
using Front = RKWindowCommandRule::Front;
using Action = RKWindowCommandRule::Action;

// Ctrl+W and Ctrl+Q in every kind of window: the pure rules, then the filter acting on real widgets.
class tst_RKWindowCommands : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void action_data();
    void action();
    void key_data();
    void key();
    void itemCounts();
    void kinds();
    void ctrlWClosesAFramelessPanel();
    void ctrlWRejectsASheet();
    void ctrlWDismissesAModalAndCtrlQIsSwallowed();
    void otherModifiersPass_data();
    void otherModifiersPass();
    void heldKeyActsOnce();
    void ctrlQWithoutQuitItemQuits();
    void menuItemTakesTheKey();
    void escapeButtonIsFound();

private:
    // Raised by the replaced quit action. Earlier tests may leave it above zero, so set it to 0
    // just before the key press being measured.
    int m_quits = 0;
};

void tst_RKWindowCommands::initTestCase()
{
    // Called twice on purpose: a repeated install must do no harm, and every later test runs with
    // the filter in that state.
    RKWindowCommands::install();
    RKWindowCommands::install();
    QVERIFY(RKWindowCommands::installed());
    // The lambda holds this, so the action may run only while the test object lives. Without the
    // replacement, Ctrl+Q in the tests below would reach the program's own quit action.
    RKWindowCommands::quitAction() = [this] { ++m_quits; };
}

// The rows fix the precedence: another key passes whatever else is true, then a menu that handles
// the key wins even under a modal, then the modal decides, and only after that does the kind of
// front window count.
void tst_RKWindowCommands::action_data()
{
    QTest::addColumn<Key>("key");
    QTest::addColumn<bool>("menuHandles");
    QTest::addColumn<bool>("modal");
    QTest::addColumn<Front>("front");
    QTest::addColumn<Action>("expected");
    QTest::addRow("other key passes") << Key::other << false << true << Front::window << Action::passThrough;
    QTest::addRow("a menu takes it") << Key::quit << true << true << Front::none << Action::passThrough;
    QTest::addRow("quit under a modal is swallowed")
        << Key::quit << false << true << Front::window << Action::swallow;
    // The front is a sheet here, yet the modal wins: closeWindow with modal true gives
    // dismissModal, while the same front with modal false gives dismissSheet further down.
    QTest::addRow("close under a modal dismisses it")
        << Key::closeWindow << false << true << Front::sheet << Action::dismissModal;
    QTest::addRow("quit") << Key::quit << false << false << Front::popover << Action::quit;
    // With nothing to close the key is still swallowed, not passed on.
    QTest::addRow("close with no window")
        << Key::closeWindow << false << false << Front::none << Action::swallow;
    QTest::addRow("close a popover") << Key::closeWindow << false << false << Front::popover
                                     << Action::dismissPopover;
    QTest::addRow("close a sheet") << Key::closeWindow << false << false << Front::sheet
                                   << Action::dismissSheet;
    QTest::addRow("close a window") << Key::closeWindow << false << false << Front::window
                                    << Action::closeWindow;
}

void tst_RKWindowCommands::action()
{
    QFETCH(Key, key);
    QFETCH(bool, menuHandles);
    QFETCH(bool, modal);
    QFETCH(Front, front);
    QFETCH(Action, expected);
    QCOMPARE(RKWindowCommandRule::action(key, menuHandles, front, modal), expected);
}

// Exactly Ctrl must be held: Shift, Alt or Meta beside it turns the key into other. Letter case is
// ignored, since caps lock gives "W" with no Shift flag.
void tst_RKWindowCommands::key_data()
{
    QTest::addColumn<QString>("characters");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<Key>("expected");
    QTest::addRow("Ctrl+W") << "w" << int(Qt::ControlModifier) << Key::closeWindow;
    QTest::addRow("Ctrl+W, caps lock") << "W" << int(Qt::ControlModifier) << Key::closeWindow;
    QTest::addRow("Ctrl+Q") << "q" << int(Qt::ControlModifier) << Key::quit;
    // The keypad flag tells where a key sits and is no modifier the person holds, so it must not
    // spoil the match.
    QTest::addRow("Ctrl+W on the keypad flag")
        << "w" << int(Qt::ControlModifier | Qt::KeypadModifier) << Key::closeWindow;
    QTest::addRow("Ctrl+Shift+W") << "w" << int(Qt::ControlModifier | Qt::ShiftModifier) << Key::other;
    QTest::addRow("Ctrl+Alt+W") << "w" << int(Qt::ControlModifier | Qt::AltModifier) << Key::other;
    QTest::addRow("Ctrl+Meta+W") << "w" << int(Qt::ControlModifier | Qt::MetaModifier) << Key::other;
    QTest::addRow("plain W") << "w" << int(Qt::NoModifier) << Key::other;
    QTest::addRow("Ctrl+E") << "e" << int(Qt::ControlModifier) << Key::other;
}

void tst_RKWindowCommands::key()
{
    QFETCH(QString, characters);
    QFETCH(int, modifiers);
    QFETCH(Key, expected);
    QCOMPARE(RKWindowCommandRule::key(characters, Qt::KeyboardModifiers(modifiers)), expected);
    // A press without characters is no command, even with Ctrl held. This does not depend on the
    // row, so it simply runs again for each one.
    QCOMPARE(RKWindowCommandRule::key(std::nullopt, Qt::ControlModifier), Key::other);
}

void tst_RKWindowCommands::itemCounts()
{
    QVERIFY(RKWindowCommandRule::itemCounts(false, false));
    QVERIFY(RKWindowCommandRule::itemCounts(true, true));
    QVERIFY(RKWindowCommandRule::itemCounts(true, std::nullopt));
    // Of the pairs tried, this alone is refused: the second value must be an explicit false. An
    // unknown one (nullopt, above) still counts.
    QVERIFY(!RKWindowCommandRule::itemCounts(true, false));
}

// None of these widgets is shown, so the kind has to come from window flags, parent and modality
// alone.
void tst_RKWindowCommands::kinds()
{
    QCOMPARE(RKWindowCommands::kind(nullptr), Front::none);
    QWidget popup(nullptr, Qt::Popup);
    QCOMPARE(RKWindowCommands::kind(&popup), Front::popover);
    QWidget parent;
    QDialog sheet(&parent);
    sheet.setWindowModality(Qt::WindowModal);
    QCOMPARE(RKWindowCommands::kind(&sheet), Front::sheet);
    QWidget window;
    QCOMPARE(RKWindowCommands::kind(&window), Front::window);
    QVERIFY(RKWindowCommands::closable(&window));
    QWidget frameless(nullptr, Qt::Window | Qt::FramelessWindowHint);
    QVERIFY(!RKWindowCommands::closable(&frameless));
    // A frameless window has no title bar to close it by, so it counts as closable only once it
    // declares a close of its own through this property.
    frameless.setProperty(RKWindowCommands::ownCloseProperty, true);
    QVERIFY(RKWindowCommands::closable(&frameless));
}

void tst_RKWindowCommands::ctrlWClosesAFramelessPanel()
{
    // A close item exists, but the panel would not close by it, so the filter closes it itself.
    QMainWindow main;
    QAction *close = main.menuBar()->addMenu(QStringLiteral("Window"))->addAction(QStringLiteral("Close"));
    close->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
    close->setProperty(RKWindowCommands::performCloseProperty, true);
    QWidget panel(nullptr, Qt::Window | Qt::FramelessWindowHint);
    panel.resize(200, 120);
    panel.show();
    QApplication::setActiveWindow(&panel);
    QVERIFY(QTest::qWaitForWindowActive(&panel, tessel::test::mustComeMs));
    // The panel is frameless and lacks ownCloseProperty, the case that closable() refuses in
    // kinds(). The key is delivered before keyClick returns, so visibility can be checked at once.
    QTest::keyClick(&panel, Qt::Key_W, Qt::ControlModifier);
    QVERIFY(!panel.isVisible());
}

void tst_RKWindowCommands::ctrlWRejectsASheet()
{
    QWidget parent;
    parent.resize(300, 200);
    parent.show();
    QDialog sheet(&parent);
    sheet.setWindowModality(Qt::WindowModal);
    int rejected = 0;
    connect(&sheet, &QDialog::rejected, this, [&rejected] { ++rejected; });
    sheet.show();
    QApplication::setActiveWindow(&sheet);
    QVERIFY(QTest::qWaitForWindowActive(&sheet, tessel::test::mustComeMs));
    QTest::keyClick(&sheet, Qt::Key_W, Qt::ControlModifier);
    QCOMPARE(rejected, 1);
    QVERIFY(!sheet.isVisible());
    // 0 is QDialog::Rejected, but also the value a new dialog starts with, so the signal count
    // above is the stronger proof.
    QCOMPARE(sheet.result(), 0);
}

void tst_RKWindowCommands::ctrlWDismissesAModalAndCtrlQIsSwallowed()
{
    QDialog modal;
    modal.setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    modal.setWindowModality(Qt::ApplicationModal);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), &modal);
    // The button has the Escape shortcut but no slot connected here, so a click alone would not
    // end the dialog; the single rejected signal must come from the dialog itself.
    cancel->setShortcut(QKeySequence(Qt::Key_Escape));
    int rejected = 0;
    connect(&modal, &QDialog::rejected, this, [&rejected] { ++rejected; });
    modal.show();
    QApplication::setActiveWindow(&modal);
    QVERIFY(QTest::qWaitForWindowActive(&modal, tessel::test::mustComeMs));
    m_quits = 0;
    // Ctrl+Q goes first because it needs the modal still open; the Ctrl+W after it takes the
    // dialog away.
    QTest::keyClick(&modal, Qt::Key_Q, Qt::ControlModifier);
    QCOMPARE(m_quits, 0);
    QVERIFY(modal.isVisible());
    QTest::keyClick(&modal, Qt::Key_W, Qt::ControlModifier);
    QCOMPARE(rejected, 1);
    QVERIFY(!modal.isVisible());
}

void tst_RKWindowCommands::otherModifiersPass_data()
{
    QTest::addColumn<int>("modifiers");
    QTest::addRow("Ctrl+Shift+W") << int(Qt::ControlModifier | Qt::ShiftModifier);
    QTest::addRow("Ctrl+Alt+W") << int(Qt::ControlModifier | Qt::AltModifier);
}

void tst_RKWindowCommands::otherModifiersPass()
{
    QFETCH(int, modifiers);
    QWidget window;
    window.resize(200, 100);
    window.show();
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window, tessel::test::mustComeMs));
    QKeyEvent press(QEvent::KeyPress, Qt::Key_W, Qt::KeyboardModifiers(modifiers));
    // False means the event is left for others. The direct call shows that answer, and the key
    // click below then sends the same combination through the application.
    QVERIFY(!RKWindowCommands::handle(&press, &window));
    QTest::keyClick(&window, Qt::Key_W, Qt::KeyboardModifiers(modifiers));
    QVERIFY(window.isVisible());
}

void tst_RKWindowCommands::heldKeyActsOnce()
{
    QWidget first;
    first.resize(200, 100);
    first.show();
    QApplication::setActiveWindow(&first);
    QVERIFY(QTest::qWaitForWindowActive(&first, tessel::test::mustComeMs));
    m_quits = 0;
    // The event is built without text, so handle() has to recognise the key from its code and
    // modifiers.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Q, Qt::ControlModifier);
    QVERIFY(RKWindowCommands::handle(&press, &first));
    QCOMPARE(m_quits, 1);
    for (int i = 0; i < 5; ++i) {
        // The last argument marks an auto-repeat. Each repeat must return true, or it would travel
        // on to the window, yet one press and five repeats still make one quit.
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Q, Qt::ControlModifier, QString(), true);
        QVERIFY(RKWindowCommands::handle(&repeat, &first)); // swallowed
    }
    QCOMPARE(m_quits, 1);
}

void tst_RKWindowCommands::ctrlQWithoutQuitItemQuits()
{
    QWidget window;
    window.resize(200, 100);
    window.show();
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window, tessel::test::mustComeMs));
    m_quits = 0;
    QTest::keyClick(&window, Qt::Key_Q, Qt::ControlModifier);
    QCOMPARE(m_quits, 1);
}

void tst_RKWindowCommands::menuItemTakesTheKey()
{
    // With a Quit item, the item quits (once) and the filter leaves the press alone.
    QMainWindow main;
    int itemQuits = 0;
    QMenu *app = main.menuBar()->addMenu(QStringLiteral("App"));
    QMenu *sub = app->addMenu(QStringLiteral("More"));
    // A submenu that fills itself as it opens is searched after filling.
    connect(sub, &QMenu::aboutToShow, this, [&] {
        // The menu can announce itself more than once. A second Quit with the same shortcut would
        // make the key ambiguous to Qt, and neither item would be triggered.
        if (!sub->actions().isEmpty()) return;
        QAction *quit = sub->addAction(QStringLiteral("Quit"), &main, [&itemQuits] { ++itemQuits; });
        quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    });
    // The submenu is still empty before this call, so a true answer shows that the search made it
    // fill itself.
    QVERIFY(RKWindowCommands::menuHandles(Key::quit, RKWindowCommands::menusOf(&main), &main));
    main.resize(300, 200);
    main.show();
    QApplication::setActiveWindow(&main);
    QVERIFY(QTest::qWaitForWindowActive(&main, tessel::test::mustComeMs));
    m_quits = 0;
    QTest::keyClick(&main, Qt::Key_Q, Qt::ControlModifier);
    QCOMPARE(itemQuits, 1);
    // Read with the line above: the item ran once and the filter's quit action not at all, so one
    // press never quits twice.
    QCOMPARE(m_quits, 0);
    // The menu has no close item, so Ctrl+W is not the menu's.
    QCOMPARE(RKWindowCommands::menuHandles(Key::closeWindow, RKWindowCommands::menusOf(&main), &main), false);
}

// The button sits one level down inside another widget, so the search must go deeper than direct
// children. The view is never shown, so being visible is not required.
void tst_RKWindowCommands::escapeButtonIsFound()
{
    QWidget view;
    auto *plain = new QPushButton(QStringLiteral("OK"), &view);
    auto *inner = new QWidget(&view);
    auto *escape = new QPushButton(QStringLiteral("Cancel"), inner);
    escape->setShortcut(QKeySequence(Qt::Key_Escape));
    QCOMPARE(RKWindowCommands::escapeButton(&view), escape);
    // A disabled button is passed over, and the plain OK button is not offered in its place.
    escape->setEnabled(false);
    QCOMPARE(RKWindowCommands::escapeButton(&view), nullptr);
    Q_UNUSED(plain);
    QCOMPARE(RKWindowCommands::escapeButton(nullptr), nullptr);
}

// Qt Test runs initTestCase first, so the filter and the counting quit action are ready before any
// key is sent.
QTEST_MAIN(tst_RKWindowCommands)
#include "tst_RKWindowCommands.moc"
