/*
 * Runs the Edit menu's items against real windows and checks what they leave in the focused
 * widget. The table-driven test types into a title field, moves keyboard focus to the menu bar,
 * then triggers one item by shortcut or by arrow keys and compares text, selection and clipboard.
 * The other test answers an invitation and takes the answer back twice, once by Ctrl+Z and once
 * through the menu action. Both launch the presence, put its menu bar on the window and claim the
 * menu keys before the window is shown.
 */
#include "calendar/invites/CapsuleButton.h"
#include "calendar/invites/InviteRow.h"
#include "calendar/invites/InviteSheet.h"
#include "calendar/invites/InviteStore.h"
#include "calendar/invites/NotificationsView.h"
#include "calendar/invites/RSVPButtons.h"
#include "calendar/look/Theme.h"
#include "calendar/sheets/SheetField.h"
#include "menubar/presence/AppPresence.h"
#include "support/TempHome.h"

#include <QApplication>
#include <QClipboard>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QVBoxLayout>

using namespace tessel;
using namespace tessel::menubar;

// The Edit menu in a window on a real desktop: its items and keys act on the text field the person
// is typing in, also while the menu bar holds the keyboard (after a lone Alt press).
class gui_EditMenu : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test pairs this slot with the test by its _data suffix and calls the test once per row.
    void itemsReachTheTitleField_data();
    void itemsReachTheTitleField();
    void undoTakesBackTheInvitationAnswers();
};

namespace {
// Stored in the table as an int and cast back in the test, so the enum needs no metatype
// registration.
enum class Via { keys, menu };

// The window the way the application builds it: the presence's menu bar, its keys claimed for the
// window, a sheet's title field holding the focus.
struct EditWindow
{
    explicit EditWindow(AppPresence &presence)
    {
        presence.launch();
        bar = presence.mainMenu();
        // QMainWindow takes ownership of the bar, so the pointer kept here is good only while the
        // window lives.
        window.setMenuBar(bar);
        auto *central = new QWidget;
        auto *column = new QVBoxLayout(central);
        field = new calendar::SheetField(QStringLiteral("Title"),
                                         calendar::Theme::font(calendar::Theme::TextStyle::body));
        column->addWidget(field);
        column->addStretch(1);
        window.setCentralWidget(central);
        presence.claimMenuKeys(&window);
        window.resize(600, 400);
    }
    QMainWindow window;
    QMenuBar *bar = nullptr;
    calendar::SheetField *field = nullptr;
};

// Matches the exact text, so a title with a mnemonic such as "&Edit" would not be found; returns
// null then.
QMenu *editMenu(QMenuBar *bar)
{
    for (QAction *top : bar->actions())
        if (top->menu() && top->text() == QStringLiteral("Edit")) return top->menu();
    return nullptr;
}
} // namespace

void gui_EditMenu::itemsReachTheTitleField_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<int>("via");
    QTest::addColumn<QString>("clipboardBefore");
    QTest::addColumn<bool>("selectFirst");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("clipboard");
    // Six items by two routes give twelve rows. The values streamed into a row must follow the
    // order of the columns above.
    for (const Via via : {Via::keys, Via::menu}) {
        const char *how = via == Via::keys ? "key" : "menu";
        // One Undo has to remove all seven typed letters, not just the last.
        QTest::addRow("Undo by %s takes the typing back", how) << "Undo" << int(via) << "" << false << ""
                                                               << ""
                                                               << "";
        QTest::addRow("Redo by %s puts it back", how) << "Redo" << int(via) << "" << false << "Standup"
                                                      << ""
                                                      << "";
        QTest::addRow("Cut by %s", how) << "Cut" << int(via) << "" << true << ""
                                        << ""
                                        << "Standup";
        QTest::addRow("Copy by %s", how) << "Copy" << int(via) << "" << true << "Standup"
                                         << "Standup"
                                         << "Standup";
        // The cursor stands after the typed word, so "Standup" plus " at 10" gives "Standup at
        // 10".
        QTest::addRow("Paste by %s", how) << "Paste" << int(via) << " at 10" << false << "Standup at 10"
                                          << ""
                                          << " at 10";
        QTest::addRow("Select All by %s", how) << "Select All" << int(via) << "" << false << "Standup"
                                               << "Standup"
                                               << "";
    }
}

void gui_EditMenu::itemsReachTheTitleField()
{
    QFETCH(QString, item);
    QFETCH(int, via);
    QFETCH(QString, clipboardBefore);
    QFETCH(bool, selectFirst);
    QFETCH(QString, text);
    QFETCH(QString, selected);
    QFETCH(QString, clipboard);
    // Declared first so that it is destroyed last, after the presence and the window.
    const test::TempHome home;
    auto presence = AppPresence::makeForTesting();
    EditWindow edit(*presence);
    QVERIFY(edit.bar);
    QMenu *menu = editMenu(edit.bar);
    QVERIFY(menu);
    QAction *action = nullptr;
    for (QAction *candidate : menu->actions())
        if (candidate->text() == item) action = candidate;
    QVERIFY(action);

    edit.window.show();
    QVERIFY(QTest::qWaitForWindowActive(&edit.window, 60000));
    edit.field->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), edit.field);
    QTest::keyClicks(edit.field, QStringLiteral("Standup"));
    // Redo needs something undone first: this empties the field, and the item must bring "Standup"
    // back.
    if (item == QLatin1String("Redo")) QTest::keyClick(edit.field, Qt::Key_Z, Qt::ControlModifier);
    if (selectFirst) edit.field->selectAll();
    // The clipboard outlives a row, so each one sets its own start; otherwise text left by an
    // earlier Cut or Copy could satisfy the check.
    QApplication::clipboard()->setText(clipboardBefore);

    // A lone Alt hands the keyboard to the menu bar, as on any desktop with menu bar navigation.
    QTest::keyClick(&edit.window, Qt::Key_Alt);
    QTRY_COMPARE(QApplication::focusWidget(), edit.bar);

    if (Via(via) == Via::keys) {
        // The key goes to the menu bar, which has the focus now, yet the result is expected in the
        // field.
        QTest::keySequence(QApplication::focusWidget(), action->shortcut());
    } else {
        // To the Edit menu and down to the item, as a keyboard user does.
        QTest::keyClick(edit.bar, Qt::Key_Right);
        QTest::keyClick(edit.bar, Qt::Key_Down);
        QTRY_VERIFY(menu->isVisible());
        QTRY_COMPARE(QApplication::activePopupWidget(), menu);
        while (menu->activeAction() != action) {
            const QAction *before = menu->activeAction();
            QTest::keyClick(menu, Qt::Key_Down);
            // Without this check, a highlight that Down cannot move would keep the loop running
            // forever.
            QVERIFY2(menu->activeAction() != before, "the item cannot be reached with the arrows");
        }
        QTest::keyClick(menu, Qt::Key_Return);
        QTRY_VERIFY(!menu->isVisible());
    }
    // Copy and Select All leave the text as it was, so this passes at once and their effect must
    // already show in the two checks below.
    QTRY_COMPARE(edit.field->text(), text);
    QCOMPARE(edit.field->selectedText(), selected);
    QCOMPARE(QApplication::clipboard()->text(), clipboard);
}

// In the invitations panel Ctrl+Z, and Edit → Undo, take back the answers it holds.
void gui_EditMenu::undoTakesBackTheInvitationAnswers()
{
    const test::TempHome home;
    auto presence = AppPresence::makeForTesting();
    presence->launch();
    QMainWindow window;
    window.setMenuBar(presence->mainMenu());
    calendar::InviteStore store({QString::fromLatin1(calendar::InviteStore::fixturesSwitch)});
    // Ten minutes, so that the undo time does not run out between an answer and its undo.
    store.setUndoSeconds(600);
    auto *panel = new calendar::NotificationsView(&store);
    window.setCentralWidget(panel);
    presence->claimMenuKeys(&window);
    window.resize(700, 800);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window, 60000));
    QTRY_COMPARE(panel->rows().size(), 5);
    // Looks up the first row on each call, because answering and undoing change the list.
    const auto accept = [panel] {
        calendar::CapsuleButton *button = panel->rows().first()->answers()->buttons().at(2);
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    };
    accept();
    QTRY_COMPARE(panel->rows().size(), 4);
    // Ctrl+Z is sent to whatever has the focus, so the focus must stay inside the panel once the
    // answered row is gone.
    QVERIFY(panel->isAncestorOf(QApplication::focusWidget()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
    QTRY_COMPARE(panel->rows().size(), 5);
    QCOMPARE(store.holdingCount(), 0);

    accept();
    QTRY_COMPARE(panel->rows().size(), 4);
    QMenu *menu = editMenu(presence->mainMenu());
    QVERIFY(menu);
    // Picks Undo by position, so it must remain the menu's first item; trigger() does nothing on a
    // disabled action.
    menu->actions().first()->trigger();
    QTRY_COMPARE(panel->rows().size(), 5);
    QCOMPARE(store.holdingCount(), 0);
}

QTEST_MAIN(gui_EditMenu)
#include "gui_EditMenu.moc"
