/*
 * Runs the menu in real windows on a real screen: opening, placement, dismissal, corners and
 * colour scheme. Most slots build a MenuWindow, open its menu by a click or setOpen, enter the row
 * with children to bring up the submenu, and then compare global geometry or pixels. Two external
 * X11 programs help: xdotool makes real pointer clicks and import captures the whole screen. The
 * last slot is a window to try by hand and is skipped unless an environment variable asks for it.
 */
#include "calendar/look/Theme.h"
#include "calendar/menus/CMList.h"
#include "calendar/menus/CMPopover.h"
#include "calendar/menus/TesselMenu.h"
#include "calendar/paging/SlidePager.h"
#include "platform/Appearance.h"
#include "support/ShotFolder.h"

#include <QGuiApplication>
#include <QLabel>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>

#include <cstdio>

using namespace tessel;
using namespace tessel::calendar;

namespace {
// The row actions keep the pointer and append their title to the list when picked, so that list
// has to outlive the menu's use of the rows.
QList<CMItem::Section> guiSections(QStringList *picked)
{
    const auto row = [picked](const QString &title) {
        CMItem item(title);
        item.action = [picked, title] { picked->append(title); };
        return item;
    };
    CMItem week = row(QStringLiteral("Week"));
    week.checked = true;
    week.key = Qt::Key_2;
    week.mods = Qt::ControlModifier;
    CMItem zone = row(QStringLiteral("Time zone"));
    zone.symbol = QStringLiteral("globe");
    // Children are a list of sections, like the menu itself; this is one section with three rows.
    zone.children = {
        {row(QStringLiteral("Local")), row(QStringLiteral("Berlin")), row(QStringLiteral("Tokyo"))}};
    CMItem remove = row(QStringLiteral("Delete"));
    remove.destructive = true;
    remove.symbol = QStringLiteral("trash");
    return {{row(QStringLiteral("Day")), week, row(QStringLiteral("Month"))}, {zone}, {remove}};
}

// A window with a menu label at `corner` of the screen's available area.
struct MenuWindow
{
    QWidget window;
    // Owned by the window through its layout, so it is not deleted here.
    TesselMenu *menu = nullptr;
    // The rows hold this member's address, and what they append is how a test sees which row was
    // picked.
    QStringList picked;

    explicit MenuWindow(Qt::Corner corner)
    {
        auto *layout = new QVBoxLayout(&window);
        auto *label = new QLabel(QStringLiteral("View \u25BE"));
        label->setMargin(6);
        menu = new TesselMenu(guiSections(&picked), label);
        const bool bottom = corner == Qt::BottomLeftCorner || corner == Qt::BottomRightCorner;
        const bool right = corner == Qt::TopRightCorner || corner == Qt::BottomRightCorner;
        // The stretch takes up the spare height: placed before the menu it pushes the label to the
        // bottom, placed after it keeps the label at the top.
        if (bottom) layout->addStretch();
        layout->addWidget(menu, 0, right ? Qt::AlignRight : Qt::AlignLeft);
        if (!bottom) layout->addStretch();
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        window.resize(320, 160);
        // On the right, 340 less the width of 320 leaves 20 pixels to the screen's edge; at the
        // bottom, 200 less the height of 160 leaves 40. The label is then so close to the corner
        // that a panel opened in the usual direction has little room.
        window.move(right ? area.right() - 340 : area.left() + 10,
                    bottom ? area.bottom() - 200 : area.top() + 10);
    }
};
} // namespace

class gui_TesselMenu : public QObject
{
    Q_OBJECT
private slots:
    void opensUnderItsLabelWithTheSubmenuBeside();
    void outsideClickDismissesAndTheLabelToggles();
    void staysOnScreenInTheCorners_data();
    void staysOnScreenInTheCorners();
    void followsTheWindowsOwnScheme_data();
    void followsTheWindowsOwnScheme();
    void demo();
};

void gui_TesselMenu::opensUnderItsLabelWithTheSubmenuBeside()
{
    test::ShotFolder shots(QStringLiteral("menus"));
    MenuWindow w(Qt::TopLeftCorner);
    w.window.show();
    // The minute is an upper limit for slow displays; the wait ends as soon as the window is
    // exposed.
    QVERIFY(QTest::qWaitForWindowExposed(&w.window, 60000));
    QTest::mouseClick(w.menu, Qt::LeftButton, {}, w.menu->rect().center());
    QTRY_VERIFY(w.menu->isOpen());
    CMPopover *popover = w.menu->popover();
    QTRY_VERIFY(popover && popover->isVisible());
    const QRect label(w.menu->mapToGlobal(QPoint(0, 0)), w.menu->size());
    // QRect::bottom() is the last row inside the label, so + 1 is the first row below it: the
    // panel touches the label without covering it. The check is retried because the window system
    // may settle the position late.
    QTRY_COMPARE(popover->frameGeometry().top(), label.bottom() + 1);
    // The arrow sits on the panel's top edge, pointing up at the label.
    QCOMPARE(popover->placement().arrowEdge, Qt::TopEdge);
    QVERIFY(QTest::qWaitForWindowExposed(popover, 60000));
    // Entering a row does what hovering it does: it lights the row and, as this one has children,
    // opens its submenu.
    w.menu->list()->enter(QStringLiteral("Time zone"));
    CMPopover *sub = w.menu->list()->submenuPopover();
    QVERIFY(sub);
    QTRY_VERIFY(sub->isVisible());
    QCOMPARE(sub->placement().arrowEdge, Qt::LeftEdge);
    // Beside its row: the row ends `padding` inside the panel's right edge.
    QTRY_COMPARE(sub->frameGeometry().left(), popover->frameGeometry().left() + 280 - CMList::padding);
    // Leaves time for both panels to be drawn on the screen before it is captured.
    QTest::qWait(200);
    // The root window is captured because the panels are windows of their own, which a grab of the
    // test window would leave out. The exit code is not looked at, so the picture is a by-product
    // and not a check.
    QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"),
                                                 shots.file(QStringLiteral("menu-open.png"))});
    // Return in the submenu picks its lit row: everything closes, then the action runs.
    QTest::keyClick(w.menu->list()->submenu(), Qt::Key_Down);
    QTest::keyClick(w.menu->list()->submenu(), Qt::Key_Return);
    QVERIFY(!w.menu->isOpen());
    // Retried, since the action runs from the event loop after the menu has closed.
    QTRY_COMPARE(w.picked, QStringList{QStringLiteral("Local")});
}

void gui_TesselMenu::outsideClickDismissesAndTheLabelToggles()
{
    MenuWindow w(Qt::TopLeftCorner);
    w.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.window, 60000));
    QTest::mouseClick(w.menu, Qt::LeftButton, {}, w.menu->rect().center());
    QTRY_VERIFY(w.menu->popover() && w.menu->popover()->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(w.menu->popover(), 60000));
    // A click outside every popup is the platform's dismissal.
    const QPoint outside = w.window.mapToGlobal(QPoint(w.window.width() - 10, w.window.height() - 10));
    // QTest::mouseClick delivers its event straight to a widget. A real pointer click goes through
    // the window system, which is what decides that a popup is to be dismissed.
    QProcess::execute(QStringLiteral("xdotool"),
                      {QStringLiteral("mousemove"), QString::number(outside.x()),
                       QString::number(outside.y()), QStringLiteral("click"), QStringLiteral("1")});
    QTRY_VERIFY(!w.menu->isOpen());
    // Dismissing the menu must not count as picking a row.
    QVERIFY(w.picked.isEmpty());
    // Open again, then a second click on the label closes it.
    QTest::qWait(300);
    QTest::mouseClick(w.menu, Qt::LeftButton, {}, w.menu->rect().center());
    QTRY_VERIFY(w.menu->isOpen());
    QVERIFY(QTest::qWaitForWindowExposed(w.menu->popover(), 60000));
    // Global coordinates, because xdotool moves the pointer in screen positions.
    const QPoint on = w.menu->mapToGlobal(w.menu->rect().center());
    QProcess::execute(QStringLiteral("xdotool"),
                      {QStringLiteral("mousemove"), QString::number(on.x()), QString::number(on.y()),
                       QStringLiteral("click"), QStringLiteral("1")});
    // A fixed wait and not a retried check: a menu that closes on the click and at once opens
    // again would pass a retry in the moment between, but not a look at the settled state.
    QTest::qWait(400);
    QVERIFY(!w.menu->isOpen());
}

// The top left corner is missing here because the other slots open their menu there.
void gui_TesselMenu::staysOnScreenInTheCorners_data()
{
    QTest::addColumn<int>("corner");
    QTest::addRow("bottom right") << int(Qt::BottomRightCorner);
    QTest::addRow("top right") << int(Qt::TopRightCorner);
    QTest::addRow("bottom left") << int(Qt::BottomLeftCorner);
}

void gui_TesselMenu::staysOnScreenInTheCorners()
{
    QFETCH(int, corner);
    // The data column holds an int, cast back to the corner it was made from.
    MenuWindow w{Qt::Corner(corner)};
    w.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.window, 60000));
    w.menu->setOpen(true);
    // setOpen has already created the panel when it returns; only its appearance on the screen has
    // to be waited for.
    CMPopover *popover = w.menu->popover();
    QTRY_VERIFY(popover->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(popover, 60000));
    w.menu->list()->enter(QStringLiteral("Time zone"));
    CMPopover *sub = w.menu->list()->submenuPopover();
    QTRY_VERIFY(sub && sub->isVisible());
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The whole frame has to lie inside the available area, which leaves out desktop panels and
    // docks.
    QTRY_VERIFY2(screen.contains(popover->frameGeometry()), "the panel leaves the screen");
    QTRY_VERIFY2(screen.contains(sub->frameGeometry()), "the submenu leaves the screen");
    // Neither covers the label it belongs to.
    QVERIFY(!popover->frameGeometry().intersects(QRect(w.menu->mapToGlobal(QPoint(0, 0)), w.menu->size())));
    w.menu->setOpen(false);
    QVERIFY(!sub || !sub->isVisible());
}

// Desktop and window always differ in these rows; if they agreed, the colours could not tell which
// of the two the menu follows.
void gui_TesselMenu::followsTheWindowsOwnScheme_data()
{
    QTest::addColumn<bool>("desktopDark");
    QTest::addColumn<bool>("windowDark");
    QTest::addRow("dark window on a light desktop") << false << true;
    QTest::addRow("light window on a dark desktop") << true << false;
}

void gui_TesselMenu::followsTheWindowsOwnScheme()
{
    QFETCH(bool, desktopDark);
    QFETCH(bool, windowDark);
    // Holds the desktop's scheme until the slot ends. It is declared before the window, so it is
    // still in force while the window is destroyed.
    const Appearance::Scope desktop(desktopDark);
    MenuWindow w(Qt::TopLeftCorner);
    // The window keeps its own choice, as the calendar window does with its appearance setting.
    QPalette own;
    own.setColor(QPalette::Window, Theme::ground().resolve(windowDark));
    w.window.setPalette(own);
    w.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.window, 60000));
    QTest::mouseClick(w.menu, Qt::LeftButton, {}, w.menu->rect().center());
    QTRY_VERIFY(w.menu->popover() && w.menu->popover()->isVisible());
    w.menu->list()->enter(QStringLiteral("Time zone"));
    QTRY_VERIFY(w.menu->list()->submenuPopover() && w.menu->list()->submenuPopover()->isVisible());
    const QColor wanted = Theme::card().resolve(windowDark);
    const QColor wrong = Theme::card().resolve(!windowDark);
    // If the two card colours were equal, the pixel checks below would pass whichever scheme was
    // used.
    QVERIFY(wanted != wrong);
    // The submenu is checked too, because the scheme has to be handed on from the window to the
    // panel and from the panel to its submenu. The casts give the braced list one common type.
    for (QWidget *list :
         {static_cast<QWidget *>(w.menu->list()), static_cast<QWidget *>(w.menu->list()->submenu())}) {
        const QImage image = list->grab().toImage();
        // Two opposite corners, one or two pixels in, show the bare card. Comparing rgb() looks at
        // the 8-bit colour and ignores how each QColor stores it.
        QCOMPARE(image.pixelColor(1, 1).rgb(), wanted.rgb());
        QCOMPARE(image.pixelColor(image.width() - 2, image.height() - 2).rgb(), wanted.rgb());
    }
    test::ShotFolder shots(QStringLiteral("menus"));
    QTest::qWait(200);
    QProcess::execute(
        QStringLiteral("import"),
        {QStringLiteral("-window"), QStringLiteral("root"),
         shots.file(QStringLiteral("menu-%1.png")
                        .arg(QString::fromLatin1(windowDark ? "dark-window" : "light-window")))});
    w.menu->setOpen(false);
}

// A window to drive by hand (TESSEL_MENU_DEMO=<seconds>): a menu and a vertical pager.
void gui_TesselMenu::demo()
{
    // An unset or non-numeric variable reads as 0, so both lead to the skip.
    const int seconds = qEnvironmentVariableIntValue("TESSEL_MENU_DEMO");
    if (seconds <= 0) QSKIP("TESSEL_MENU_DEMO is not set");
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    QStringList picked;
    auto *label = new QLabel(QStringLiteral("View \u25BE"));
    label->setMargin(6);
    layout->addWidget(new TesselMenu(guiSections(&picked), label), 0, Qt::AlignLeft);
    QDate key(2026, 12, 1);
    // Builds the page that lies offset months from the key. With the key at December 2026, offset
    // 1 gives January 2027.
    auto *pager = new SlidePager(Qt::Vertical, key, [](QDate k, int offset) {
        auto *page = new QLabel(k.addMonths(offset).toString(QStringLiteral("MMMM yyyy")));
        page->setAlignment(Qt::AlignCenter);
        page->setAutoFillBackground(true);
        QPalette p = page->palette();
        // Each month has its own hue, 30 degrees apart. The remainder brings December's 360 back
        // to 0, as hues end at 359.
        p.setColor(QPalette::Window, QColor::fromHsv((k.addMonths(offset).month() * 30) % 360, 60, 240));
        page->setPalette(p);
        page->setStyleSheet(QStringLiteral("font-size: 28px"));
        return page;
    });
    // The date is kept here and not in the pager: a step moves it by that many months and hands
    // the new key back.
    pager->onStep = [&](int s) {
        key = key.addMonths(s);
        pager->setKey(key);
    };
    pager->setMinimumSize(600, 400);
    layout->addWidget(pager);
    window.setWindowTitle(QStringLiteral("Menu and pager"));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, 60000));
    // Where to point: the label's and the pager's centres on the screen.
    const QPoint menuAt = label->mapToGlobal(label->rect().center());
    const QPoint pagerAt = pager->mapToGlobal(pager->rect().center());
    // Printed and flushed at once, so a script reading the output has the positions while the
    // window is still open; piped output would otherwise stay in the buffer.
    std::printf("menu %d %d pager %d %d\n", menuAt.x(), menuAt.y(), pagerAt.x(), pagerAt.y());
    std::fflush(stdout);
    // Waits with the event loop running, so the window can be used during that time.
    QTest::qWait(seconds * 1000);
    qInfo() << "picked" << picked << "key" << key;
}

QTEST_MAIN(gui_TesselMenu)
#include "gui_TesselMenu.moc"
