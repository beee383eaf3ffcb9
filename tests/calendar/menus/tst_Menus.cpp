/*
 * Tests the menu's parts without depending on a picture or a real pointer. Rows go into a CMList,
 * which handles hovering, stepping, keys, picking and scrolling; TesselMenu puts that list in a
 * panel under a label and claims the rows' shortcuts in the window's ShortcutRegistry; CMPopover
 * works out where the panel goes. Keys and hover are sent straight to the list, while shortcut
 * tests wait for an active window first. A picked row closes the menu at once and runs its action
 * later from the event loop, so those results are waited for.
 */
#include "calendar/menus/CMItem.h"
#include "calendar/menus/CMList.h"
#include "calendar/menus/CMPopover.h"
#include "calendar/menus/ShortcutRegistry.h"
#include "calendar/menus/TesselMenu.h"
#include "kits/diagnostics/Diag.h"
#include "menubar/presence/AppPresence.h"
#include "support/TempHome.h"

#include <QGuiApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>

using namespace tessel;
using namespace tessel::calendar;

namespace {
// The edit function changes the row before it is handed back, so a keyed row can be written inside
// a braced list. An empty std::function would throw when called, hence the test.
CMItem menuRow(const QString &title, std::function<void(CMItem &)> edit = {})
{
    CMItem row(title);
    if (edit) edit(row);
    return row;
}

// Makes one section titled Row 0 to Row n-1. The default of -1 equals no index, so no row is
// checked.
QList<CMItem::Section> menuRows(int n, int checked = -1)
{
    CMItem::Section section;
    for (int i = 0; i < n; ++i) {
        CMItem row(QStringLiteral("Row %1").arg(i));
        row.checked = i == checked;
        section.append(row);
    }
    return {section};
}

// Sends press and release directly to the widget, so it needs neither focus nor an active window.
void menuKey(QWidget *w, Qt::Key key)
{
    QTest::keyClick(w, key);
}
} // namespace

class tst_Menus : public QObject
{
    Q_OBJECT
private slots:
    void label_data();
    void label();
    void equalTitlesShareAnId();
    void liveShortcutFiresWithThePanelClosedAndLeavesItClosed();
    void disabledRowsShortcutIsNotLive();
    void submenuKeysAreNotLive();
    void secondClaimInOneWindowIsRefused();
    void windowCommandKeysAreNeverClaimed();
    void menuBarSettingsKeyClaimsThroughTheRegistry();
    void stepping_data();
    void stepping();
    void twelveRowsDoNotScrollThirteenDo_data();
    void twelveRowsDoNotScrollThirteenDo();
    void emptySectionsKeepTheirSeparators();
    void keys_data();
    void keys();
    void pickClosesFirstAndRunsTheActionAfter();
    void escapeInASubmenuClosesAll();
    void pickInASubmenuClosesAllThenRuns();
    void disabledRowWithChildrenOpensOnHoverNotOnClick();
    void accessibleLabel_data();
    void accessibleLabel();
    void placementStaysOnScreen_data();
    void placementStaysOnScreen();
    void popoverFollowsItsGrowingContent_data();
    void popoverFollowsItsGrowingContent();
};

// The modifiers come out as Ctrl, Alt, Shift whatever order they were given in, and the keypad
// flag is left out. Keys and modifiers travel as int and are cast back in the test.
void tst_Menus::label_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("mods");
    QTest::addColumn<QString>("text");
    QTest::addRow("ctrl shift n") << int(Qt::Key_N) << int(Qt::ShiftModifier | Qt::ControlModifier)
                                  << "Ctrl+Shift+N";
    QTest::addRow("fixed order whatever is given")
        << int(Qt::Key_K) << int(Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier)
        << "Ctrl+Alt+Shift+K";
    QTest::addRow("ctrl comma") << int(Qt::Key_Comma) << int(Qt::ControlModifier) << "Ctrl+,";
    QTest::addRow("alt digit") << int(Qt::Key_2) << int(Qt::AltModifier) << "Alt+2";
    QTest::addRow("named key") << int(Qt::Key_Left) << int(Qt::ControlModifier) << "Ctrl+Left";
    QTest::addRow("bare key alone") << int(Qt::Key_T) << int(Qt::NoModifier) << "T";
    QTest::addRow("keypad is not shown") << int(Qt::Key_5) << int(Qt::KeypadModifier) << "5";
}

void tst_Menus::label()
{
    QFETCH(int, key);
    QFETCH(int, mods);
    QFETCH(QString, text);
    CMItem row(QStringLiteral("Row"));
    row.key = Qt::Key(key);
    row.mods = Qt::KeyboardModifiers(mods);
    QCOMPARE(row.shortcutLabel(), std::optional<QString>(text));
    // A row without a key has no label at all, which is different from an empty one.
    QVERIFY(!CMItem(QStringLiteral("No key")).shortcutLabel());
}

void tst_Menus::equalTitlesShareAnId()
{
    CMList list(
        {{CMItem(QStringLiteral("Same")), CMItem(QStringLiteral("Other"))}, {CMItem(QStringLiteral("Same"))}},
        280, [] {});
    // The id is the title unless one is given. Indexes 0 and 2 are the two equal rows, as flat()
    // runs on across sections.
    QCOMPARE(list.flat()[0].id, list.flat()[2].id);
    QCOMPARE(CMItem(QStringLiteral("Title"), QStringLiteral("own")).id, QStringLiteral("own"));
    list.enter(QStringLiteral("Same"));
    // Both rows are lit: the list paints from one hover id.
    const QImage shot = list.grab().toImage();
    const QRect first = list.rowRect(QStringLiteral("Same"));
    // The row between them is not lit, so its pixel gives the plain background to compare with.
    const QColor background =
        shot.pixelColor(list.width() / 2, list.rowRect(QStringLiteral("Other")).center().y());
    // Sampled 20 pixels from the right end, away from the title, so that a difference comes from
    // the highlight and not from text.
    QVERIFY(shot.pixelColor(first.right() - 20, first.center().y()) != background);
    // rowRect takes an id and both rows share it, so the second one's place is worked out from the
    // first: two rows of 28 and a separator of 11 make 67 pixels further down.
    const int secondY = first.center().y() + CMList::rowHeight * 2 + CMList::separatorHeight;
    QVERIFY(shot.pixelColor(first.right() - 20, secondY) != background);
}

void tst_Menus::liveShortcutFiresWithThePanelClosedAndLeavesItClosed()
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    int ran = 0;
    auto *menu = new TesselMenu({{menuRow(QStringLiteral("New"),
                                          [&](CMItem &r) {
                                              r.key = Qt::Key_N;
                                              r.mods = Qt::ControlModifier | Qt::ShiftModifier;
                                              r.action = [&] { ++ran; };
                                          })}},
                                new QLabel(QStringLiteral("Menu")));
    layout->addWidget(menu);
    window.show();
    // Qt fires window shortcuts only in the active window, so the key would be lost without this
    // wait.
    QVERIFY(QTest::qWaitForWindowActive(&window, tessel::test::mustComeMs));
    QTest::keyClick(&window, Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    // Checked without waiting: a shortcut runs its action directly, unlike a row picked in the
    // open panel.
    QCOMPARE(ran, 1);
    QVERIFY(!menu->isOpen());
    // Hidden, the label's shortcuts are not live.
    menu->hide();
    QTest::keyClick(&window, Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    // The count stays at 1, so the second key press reached no action.
    QCOMPARE(ran, 1);
}

void tst_Menus::disabledRowsShortcutIsNotLive()
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    int ran = 0;
    auto *menu = new TesselMenu({{menuRow(QStringLiteral("Delete"),
                                          [&](CMItem &r) {
                                              r.key = Qt::Key_D;
                                              r.mods = Qt::ControlModifier;
                                              r.disabled = true;
                                              r.action = [&] { ++ran; };
                                          })}},
                                new QLabel(QStringLiteral("Menu")));
    layout->addWidget(menu);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window, tessel::test::mustComeMs));
    QTest::keyClick(&window, Qt::Key_D, Qt::ControlModifier);
    QCOMPARE(ran, 0);
    // The key is not claimed at all, as opposed to being claimed and ignored, so it stays free for
    // another holder.
    QVERIFY(menu->claimed().isEmpty());
}

void tst_Menus::submenuKeysAreNotLive()
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    int inner = 0, outer = 0;
    // The parent row has a key of its own besides its children, so the test can tell the top
    // level's shortcuts from the submenu's.
    CMItem parent(QStringLiteral("More"));
    parent.key = Qt::Key_M;
    parent.mods = Qt::AltModifier;
    parent.action = [&] { ++outer; };
    parent.children = {{menuRow(QStringLiteral("Inner"), [&](CMItem &r) {
        r.key = Qt::Key_I;
        r.mods = Qt::ControlModifier;
        r.action = [&] { ++inner; };
    })}};
    auto *menu = new TesselMenu({{parent}}, new QLabel(QStringLiteral("Menu")));
    layout->addWidget(menu);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window, tessel::test::mustComeMs));
    QTest::keyClick(&window, Qt::Key_I, Qt::ControlModifier);
    // The keys of rows inside a submenu are shown there but never claimed for the window.
    QCOMPARE(inner, 0);
    // A keyed row with children still runs its own action, without opening anything.
    QTest::keyClick(&window, Qt::Key_M, Qt::AltModifier);
    QCOMPARE(outer, 1);
    QVERIFY(!menu->isOpen());
}

void tst_Menus::secondClaimInOneWindowIsRefused()
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    int first = 0, second = 0;
    // Takes the counter by reference and passes that reference on to the action, so each menu
    // counts into its own variable.
    const auto keyed = [](int &count) {
        return menuRow(QStringLiteral("Today"), [&count](CMItem &r) {
            r.key = Qt::Key_T;
            r.mods = Qt::ControlModifier;
            r.action = [&count] { ++count; };
        });
    };
    auto *a = new TesselMenu({{keyed(first)}}, new QLabel(QStringLiteral("A")));
    auto *b = new TesselMenu({{keyed(second)}}, new QLabel(QStringLiteral("B")));
    layout->addWidget(a);
    layout->addWidget(b);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window, tessel::test::mustComeMs));
    // The first menu gets the key, and the second is left without one instead of sharing it.
    QCOMPARE(a->claimed().size(), 1);
    QVERIFY(b->claimed().isEmpty());
    // A refusal is reported in the diagnostics. It has to be the latest line, so nothing may log
    // between the claim and this check.
    QVERIFY(Diag::lines().last().contains(QStringLiteral("Ctrl+T is already claimed")));
    QTest::keyClick(&window, Qt::Key_T, Qt::ControlModifier);
    QCOMPARE(first, 1);
    QCOMPARE(second, 0);
    // Once the holder goes, the key is free again.
    delete a;
    // The second menu does not take the key over by itself when the first goes; it is simply
    // without a holder.
    QVERIFY(!ShortcutRegistry::of(&window).holder(QKeySequence(Qt::CTRL | Qt::Key_T)));
}

// Ctrl+W and Ctrl+Q are refused although nobody holds them. Ctrl+E, claimed the same way,
// succeeds, which shows that the key is the reason.
void tst_Menus::windowCommandKeysAreNeverClaimed()
{
    QWidget window;
    ShortcutRegistry &registry = ShortcutRegistry::of(&window);
    QVERIFY(!registry.claim(QKeySequence(Qt::CTRL | Qt::Key_W), &window, [] {}));
    QVERIFY(!registry.claim(QKeySequence(Qt::CTRL | Qt::Key_Q), &window, [] {}));
    QVERIFY(registry.claim(QKeySequence(Qt::CTRL | Qt::Key_E), &window, [] {}));
    // Comparing addresses shows that a window has one registry, which every caller gets; without
    // that, double claims could not be noticed.
    QCOMPARE(&ShortcutRegistry::of(&window), &registry);
}

void tst_Menus::menuBarSettingsKeyClaimsThroughTheRegistry()
{
    test::TempHome home;
    auto presence = menubar::AppPresence::makeForTesting();
    int settings = 0;
    presence->openSettings = [&] { ++settings; };
    presence->installMainMenu();
    QMainWindow window;
    window.setMenuBar(presence->mainMenu());
    // Has to come before the menu below is shown, so that the settings key is taken by the time
    // the menu tries to claim it.
    presence->claimMenuKeys(&window);
    const QKeySequence comma(Qt::CTRL | Qt::Key_Comma);
    // The menu bar's keys are held in the window's own name.
    QCOMPARE(ShortcutRegistry::of(&window).holder(comma), &window);
    // The bar's keys go through the same registry, so Ctrl+W stays unclaimed here too.
    QVERIFY(!ShortcutRegistry::of(&window).holder(QKeySequence(Qt::CTRL | Qt::Key_W)));
    int stolen = 0;
    auto *central = new QWidget;
    auto *layout = new QVBoxLayout(central);
    auto *menu = new TesselMenu({{menuRow(QStringLiteral("Prefs"),
                                          [&](CMItem &r) {
                                              r.key = Qt::Key_Comma;
                                              r.mods = Qt::ControlModifier;
                                              r.action = [&] { ++stolen; };
                                          })}},
                                new QLabel(QStringLiteral("Menu")));
    layout->addWidget(menu);
    window.setCentralWidget(central);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window, tessel::test::mustComeMs));
    // The row in the menu asks for the same key and is turned down.
    QVERIFY(menu->claimed().isEmpty());
    QTest::keyClick(&window, Qt::Key_Comma, Qt::ControlModifier);
    // Exactly one run: two live Qt shortcuts on one key would be ambiguous, and Qt then activates
    // neither normally.
    QCOMPARE(settings, 1);
    QCOMPARE(stolen, 0);
    window.setMenuBar(nullptr);
}

// An empty "from" means that nothing is lit at the start, and an empty "lit" that nothing is lit
// at the end. Steps move over the enabled rows only and wrap at both ends.
void tst_Menus::stepping_data()
{
    QTest::addColumn<QList<bool>>("disabled");
    QTest::addColumn<QString>("from");
    QTest::addColumn<int>("by");
    QTest::addColumn<QString>("lit");
    // Row 1 of four is off, so the rows that can be reached are 0, 2 and 3.
    const QList<bool> middleOff{false, true, false, false};
    QTest::addRow("down from nothing lights the first enabled")
        << QList<bool>{true, false, false} << "" << 1 << "Row 1";
    QTest::addRow("up from nothing lights the last enabled")
        << QList<bool>{false, false, true} << "" << -1 << "Row 1";
    QTest::addRow("down skips a disabled row") << middleOff << "Row 0" << 1 << "Row 2";
    QTest::addRow("down from the last wraps to the first") << middleOff << "Row 3" << 1 << "Row 0";
    QTest::addRow("up from the first wraps to the last") << middleOff << "Row 0" << -1 << "Row 3";
    // A lit row that is disabled has no place among the enabled ones, so the step starts afresh:
    // down gives Row 0, not Row 2, which lies just below it.
    QTest::addRow("down from a lit disabled row is the first") << middleOff << "Row 1" << 1 << "Row 0";
    QTest::addRow("up from a lit disabled row is the last") << middleOff << "Row 1" << -1 << "Row 3";
    // With no enabled row to go to, the lit one stays as it is.
    QTest::addRow("all disabled changes nothing") << QList<bool>{true, true} << "Row 0" << 1 << "Row 0";
    QTest::addRow("no rows changes nothing") << QList<bool>{} << "" << 1 << "";
}

void tst_Menus::stepping()
{
    QFETCH(QList<bool>, disabled);
    QFETCH(QString, from);
    QFETCH(int, by);
    QFETCH(QString, lit);
    CMItem::Section section;
    for (int i = 0; i < disabled.size(); ++i) {
        CMItem row(QStringLiteral("Row %1").arg(i));
        row.disabled = disabled[i];
        section.append(row);
    }
    CMList list({section}, 280, [] {});
    // Entering lights a row even when it is disabled, which is how the cases with a lit disabled
    // row are set up.
    if (!from.isEmpty()) list.enter(from);
    list.step(by);
    // Nothing lit reads as an empty string, which matches the empty column.
    QCOMPARE(list.hover().value_or(QString()), lit);
    QVERIFY(!list.sub());
}

// Rows are 28 high and the padding adds 12, so twelve rows need 348, which is also the limit for
// longer lists. A list that scrolls starts with its checked row in the middle, as far as the ends
// allow.
void tst_Menus::twelveRowsDoNotScrollThirteenDo_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("checked");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("offset");
    QTest::addRow("12 rows, no scroll") << 12 << 5 << 12 * 28 + 12 << 0;
    QTest::addRow("13 rows at the top") << 13 << -1 << 348 << 0;
    // Row 10's middle is at 6 + 280 + 14 = 300, which asks for an offset of 126. The content is
    // 376 high, so the most that can be scrolled is 28.
    QTest::addRow("13 rows on the checked row, clamped") << 13 << 10 << 348 << 13 * 28 + 12 - 348;
    // Row 15's middle is at 440, giving 440 - 174 = 266. That is below the limit of 852 - 348 =
    // 504, so it is not clamped.
    QTest::addRow("30 rows centred on the checked row") << 30 << 15 << 348 << 6 + 15 * 28 + 14 - 174;
}

void tst_Menus::twelveRowsDoNotScrollThirteenDo()
{
    QFETCH(int, rows);
    QFETCH(int, checked);
    QFETCH(int, height);
    QFETCH(int, offset);
    CMList list(menuRows(rows, checked), 280, [] {});
    list.show();
    QCOMPARE(list.height(), height);
    QCOMPARE(list.width(), 280);
    QCOMPARE(list.scrolls(), rows > 12);
    QCOMPARE(list.scrollOffset(), offset);
}

void tst_Menus::emptySectionsKeepTheirSeparators()
{
    CMList list({{}, {CMItem(QStringLiteral("A"))}, {}, {CMItem(QStringLiteral("B"))}}, 280, [] {});
    // The empty first section puts the second's separator at the top; the empty third gives two in a row.
    QCOMPARE(list.separatorLines(), (QList<int>{6 + 5, 6 + 11 + 28 + 5, 6 + 11 + 28 + 11 + 5}));
    // Comes to 101: padding of 6 at both ends, three separators and two rows.
    QCOMPARE(list.contentHeight(), 6 + 3 * 11 + 2 * 28 + 6);
}

// The list holds More, which has a child, and Plain. Down from nothing lights More and Up from
// nothing lights Plain. The last column counts calls of the close function.
void tst_Menus::keys_data()
{
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QString>("hover");
    QTest::addColumn<QString>("sub");
    QTest::addColumn<int>("closes");
    QTest::addRow("right opens the lit row's submenu") << QList<int>{Qt::Key_Down, Qt::Key_Right} << "More"
                                                       << "More" << 0;
    // Left does not take the submenu away; it stays open and the key is left unhandled.
    QTest::addRow("left closes nothing") << QList<int>{Qt::Key_Down, Qt::Key_Right, Qt::Key_Left} << "More"
                                         << "More" << 0;
    QTest::addRow("right on a plain row does nothing") << QList<int>{Qt::Key_Up, Qt::Key_Right} << "Plain"
                                                       << "" << 0;
    QTest::addRow("Return with nothing lit stays open") << QList<int>{Qt::Key_Return} << ""
                                                        << "" << 0;
    QTest::addRow("Escape closes") << QList<int>{Qt::Key_Escape} << ""
                                   << "" << 1;
}

void tst_Menus::keys()
{
    QFETCH(QList<int>, keys);
    QFETCH(QString, hover);
    QFETCH(QString, sub);
    QFETCH(int, closes);
    CMItem more(QStringLiteral("More"));
    more.children = {{CMItem(QStringLiteral("Inner"))}};
    int closed = 0;
    CMList list({{more, CMItem(QStringLiteral("Plain"))}}, 280, [&] { ++closed; });
    list.show();
    for (int key : keys) {
        // Built by hand and sent, because the accepted flag has to be read afterwards and
        // QTest::keyClick does not give access to its event.
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(&list, &event);
        // Every handled key stops here; the left arrow is not the list's.
        QCOMPARE(event.isAccepted(), key != Qt::Key_Left);
    }
    QCOMPARE(list.hover().value_or(QString()), hover);
    QCOMPARE(list.sub().value_or(QString()), sub);
    QCOMPARE(closed, closes);
    QKeyEvent letter(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QCoreApplication::sendEvent(&list, &letter);
    // Keys the list has no use for stay unaccepted, so they can go on to whoever else handles
    // them.
    QVERIFY(!letter.isAccepted());
}

void tst_Menus::pickClosesFirstAndRunsTheActionAfter()
{
    QStringList order;
    CMItem row(QStringLiteral("Go"));
    row.action = [&] { order << QStringLiteral("action"); };
    // Both the close function and the action write to one list, which records their order.
    CMList list({{row}}, 280, [&] { order << QStringLiteral("close"); });
    list.show();
    menuKey(&list, Qt::Key_Down);
    menuKey(&list, Qt::Key_Return);
    // Right after the key press the menu has been told to close and the action has not run yet.
    QCOMPARE(order, QStringList{QStringLiteral("close")});
    // The retry runs the event loop, which is where the action is waiting.
    QTRY_COMPARE(order, (QStringList{QStringLiteral("close"), QStringLiteral("action")}));
}

void tst_Menus::escapeInASubmenuClosesAll()
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    CMItem more(QStringLiteral("More"));
    more.children = {{CMItem(QStringLiteral("Inner"))}};
    auto *menu = new TesselMenu({{more}}, new QLabel(QStringLiteral("Menu")));
    layout->addWidget(menu);
    window.show();
    menu->setOpen(true);
    QVERIFY(menu->list());
    menuKey(menu->list(), Qt::Key_Down);
    menuKey(menu->list(), Qt::Key_Right);
    // The submenu belongs to the list and goes with it, so this pointer is not used after the
    // Escape below.
    CMList *sub = menu->list()->submenu();
    QVERIFY(sub);
    // Left in the submenu leaves the whole menu open, just as it does in the main list.
    menuKey(sub, Qt::Key_Left);
    QVERIFY(menu->isOpen());
    menuKey(sub, Qt::Key_Escape);
    QVERIFY(!menu->isOpen());
    // A closed menu has no list any more; callers have to ask again after the next opening.
    QVERIFY(!menu->list());
}

void tst_Menus::pickInASubmenuClosesAllThenRuns()
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    // Starts as true, so the test fails both when the action never runs and when it runs while the
    // menu is still open.
    bool openWhenRun = true;
    // Declared ahead of the rows because the action reads it by reference; it is set below, long
    // before the action can run.
    TesselMenu *menu = nullptr;
    CMItem more(QStringLiteral("More"));
    more.children = {{menuRow(QStringLiteral("Inner"),
                              [&](CMItem &r) { r.action = [&] { openWhenRun = menu->isOpen(); }; })}};
    menu = new TesselMenu({{more}}, new QLabel(QStringLiteral("Menu")));
    layout->addWidget(menu);
    window.show();
    menu->setOpen(true);
    menu->list()->enter(QStringLiteral("More"));
    CMList *sub = menu->list()->submenu();
    QVERIFY(sub);
    menuKey(sub, Qt::Key_Down);
    menuKey(sub, Qt::Key_Return);
    QVERIFY(!menu->isOpen());
    QTRY_VERIFY(!openWhenRun);
}

void tst_Menus::disabledRowWithChildrenOpensOnHoverNotOnClick()
{
    CMItem more(QStringLiteral("More"));
    more.disabled = true;
    // The children are present but hold no rows, which still counts as having a submenu.
    more.children = {{}};
    int closed = 0;
    CMList list({{more, CMItem(QStringLiteral("Plain"))}}, 280, [&] { ++closed; });
    list.show();
    // Picking a disabled row does nothing: it neither opens the submenu nor closes the menu.
    list.pick(more);
    QVERIFY(!list.sub());
    // Hovering opens the submenu all the same, so its rows can be looked at.
    list.enter(QStringLiteral("More"));
    QCOMPARE(list.sub(), std::optional<QString>(QStringLiteral("More")));
    QVERIFY(list.submenu());
    // One empty section: a submenu with only its padding.
    QCOMPARE(list.submenu()->height(), 2 * CMList::padding);
    // Moving to a row without children takes the open submenu away.
    list.enter(QStringLiteral("Plain"));
    QVERIFY(!list.sub());
    QCOMPARE(closed, 0);
}

// The parts are the title, the word "selected" for a checked row, and the badge, joined by commas
// in that order; missing parts leave no stray comma.
void tst_Menus::accessibleLabel_data()
{
    QTest::addColumn<bool>("checked");
    QTest::addColumn<QString>("badge");
    QTest::addColumn<QString>("text");
    QTest::addRow("checked with a badge") << true << "3"
                                          << "Work, selected, 3";
    QTest::addRow("plain") << false << ""
                           << "Work";
    QTest::addRow("badge only") << false << "New"
                                << "Work, New";
}

void tst_Menus::accessibleLabel()
{
    QFETCH(bool, checked);
    QFETCH(QString, badge);
    QFETCH(QString, text);
    CMItem row(QStringLiteral("Work"));
    row.checked = checked;
    // An empty column leaves the row's badge as it was constructed instead of setting an empty
    // one.
    if (!badge.isEmpty()) row.badge = badge;
    QCOMPARE(CMList::accessibleLabel(row), text);
}

// The edge is the side of the panel that carries the arrow, so TopEdge means the panel is under
// its anchor and LeftEdge means it is to the right of it.
void tst_Menus::placementStaysOnScreen_data()
{
    QTest::addColumn<QRect>("anchor");
    QTest::addColumn<QSize>("body");
    QTest::addColumn<bool>("beside");
    QTest::addColumn<int>("edge");
    const QRect screen(0, 0, 1366, 768);
    QTest::addRow("under a label") << QRect(600, 40, 80, 24) << QSize(280, 200) << false << int(Qt::TopEdge);
    // From x = 1330 a panel 280 wide would run past the screen's 1366. It moves sideways and stays
    // under the label.
    QTest::addRow("at the right edge slides left")
        << QRect(1330, 40, 30, 24) << QSize(280, 200) << false << int(Qt::TopEdge);
    // Below the label, which ends at 723, there are 44 pixels, while 300 are needed; above it
    // there are 700.
    QTest::addRow("at the bottom flips above")
        << QRect(600, 700, 80, 24) << QSize(280, 300) << false << int(Qt::BottomEdge);
    // There are 380 pixels above the label and 364 below, and 420 fits neither. The side above is
    // roomier, so it is chosen, and the frame must still lie within the screen.
    QTest::addRow("taller than both sides takes the roomier one, inside")
        << QRect(600, 380, 80, 24) << QSize(280, 420) << false << int(Qt::BottomEdge);
    QTest::addRow("a submenu beside its row")
        << QRect(300, 100, 268, 28) << QSize(280, 200) << true << int(Qt::LeftEdge);
    // The row ends at x = 1267, which leaves 98 pixels on the right for a submenu of 280, so it
    // goes to the left of the row.
    QTest::addRow("a submenu at the edge flips left")
        << QRect(1000, 100, 268, 28) << QSize(280, 200) << true << int(Qt::RightEdge);
    // From y = 740 a height of 348 would reach 1088. The submenu moves up but keeps its side,
    // since there is room to the right.
    QTest::addRow("a submenu near the bottom moves up")
        << QRect(300, 740, 268, 28) << QSize(280, 348) << true << int(Qt::LeftEdge);
}

void tst_Menus::placementStaysOnScreen()
{
    QFETCH(QRect, anchor);
    QFETCH(QSize, body);
    QFETCH(bool, beside);
    QFETCH(int, edge);
    const QRect screen(0, 0, 1366, 768);
    // Placement is a plain calculation from rectangles, so it can be checked for any screen size
    // without showing a window.
    const CMPopover::Placement p = CMPopover::place(anchor, body, screen, beside);
    QVERIFY2(screen.contains(p.frame), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                      .arg(p.frame.x())
                                                      .arg(p.frame.y())
                                                      .arg(p.frame.width())
                                                      .arg(p.frame.height())));
    QCOMPARE(int(p.arrowEdge), edge);
    // The panel can touch its label only if it fits in the space below, so the check is limited to
    // that case.
    if (!beside && p.arrowEdge == Qt::TopEdge && p.frame.height() <= screen.bottom() - anchor.bottom())
        QCOMPARE(p.frame.top(), anchor.bottom() + 1);
    // Since right() is the last column inside a QRect, + 1 here and - 1 below mean that panel and
    // row touch without overlapping.
    if (beside && p.arrowEdge == Qt::LeftEdge) QCOMPARE(p.frame.left(), anchor.right() + 1);
    if (beside && p.arrowEdge == Qt::RightEdge) QCOMPARE(p.frame.right(), anchor.left() - 1);
}

// The three rows differ in whether the panel sits beside or under its anchor, and in whether the
// panel itself is also told to resize after the content has grown.
void tst_Menus::popoverFollowsItsGrowingContent_data()
{
    QTest::addColumn<bool>("beside");
    QTest::addColumn<bool>("fitWindow");
    QTest::addRow("beside a block near the bottom") << true << false;
    QTest::addRow("under a label near the bottom") << false << false;
    QTest::addRow("the content asks its window to fit") << true << true;
}

void tst_Menus::popoverFollowsItsGrowingContent()
{
    // A card shown near the bottom of the screen that grows afterwards (a map found, an answer bar,
    // an error line) stays whole and on the screen.
    QFETCH(bool, beside);
    QFETCH(bool, fitWindow);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    auto *content = new QWidget;
    content->setFixedSize(240, 120);
    CMPopover popover(content);
    // The anchor ends 37 pixels above the bottom of the available area, so not even the first
    // height of 120 fits below it. The panel is already moved or flipped when it first shows.
    const QRect anchor(screen.left() + 100, screen.bottom() - 60, 80, 24);
    popover.popUp(anchor, beside);
    QVERIFY(QTest::qWaitForWindowExposed(&popover, tessel::test::mustComeMs));
    QVERIFY(screen.contains(popover.geometry()));

    // Three times the first height, so a panel that kept its old place or size could not hold it
    // on the screen.
    content->setFixedSize(240, 360);
    content->adjustSize();
    // Resizing the panel directly could leave it at its old position; it has to be placed again on
    // this path too.
    if (fitWindow) popover.adjustSize();
    // Waited for, because the panel may follow its content only once the event loop has handled
    // the change.
    QTRY_VERIFY_WITH_TIMEOUT(popover.rect().contains(content->geometry()), 20000);
    QVERIFY(screen.contains(popover.geometry()));
    // The panel is cut to a mask. One left over from the smaller size could hide part of the grown
    // content even though the geometry is right.
    QVERIFY(popover.mask().contains(content->geometry().center()));
    // The recorded placement has to be renewed along with the window, or anything that reads it
    // would work with the old frame.
    QCOMPARE(popover.placement().frame, popover.geometry());
}

QTEST_MAIN(tst_Menus)
#include "tst_Menus.moc"
