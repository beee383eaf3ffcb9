#include "menubar/kit/KitLabel.h"
#include "menubar/kit/Row.h"
#include "menubar/settings/Choice.h"
#include "menubar/settings/SettingsRoot.h"
#include "menubar/settings/SettingsTabButton.h"
#include "menubar/settings/SettingsWindow.h"
#include "menubar/shell/RKWindowCommands.h"
#include "platform/Defaults.h"
#include "support/TempHome.h"

#include <QApplication>
#include <QProcess>
#include <QScreen>
#include <QScrollArea>
#include <QTest>

using namespace tessel;
using namespace tessel::menubar;

// The settings window in a real desktop session, driven as a person would with xdotool: the keys the
// X server delivers (Ctrl+W, Escape, Ctrl+Shift+Tab, Tab), and the picker's popup, which only a window
// manager and a real pointer grab can show: Escape and a click outside close it without a pick, a
// second click on the picker closes it for good, Return picks and the keyboard stays on the picker.
class gui_SettingsWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void wholeFrameOnTheScreen();
    void keysOfTheWindow();
    void tabFromTheBarReachesAVisibleControl();
    void popupClosesWithoutAPick();
    void secondClickClosesForGood();
    void returnPicksAndTheKeyboardStays();

private:
    static void xdotool(const QStringList &args);
    static void key(const QString &keys);
    static void click(QWidget *widget, QPoint at = {});
    Choice *picker(const QString &label) const;
    QWidget *window() const { return SettingsWindow::shared().window(); }
    std::unique_ptr<test::TempHome> m_home;
};

void gui_SettingsWindow::xdotool(const QStringList &args)
{
    QCOMPARE(QProcess::execute(QStringLiteral("xdotool"), args), 0);
}

void gui_SettingsWindow::key(const QString &keys)
{
    xdotool({QStringLiteral("key"), keys});
    QTest::qWait(150);
}

void gui_SettingsWindow::click(QWidget *widget, QPoint at)
{
    if (at.isNull()) at = widget->rect().center();
    const QPoint global = widget->mapToGlobal(at);
    xdotool({"mousemove", "--sync", QString::number(global.x()), QString::number(global.y()), "click", "1"});
    QTest::qWait(150);
}

Choice *gui_SettingsWindow::picker(const QString &label) const
{
    QApplication::processEvents();
    for (Row *row : SettingsWindow::shared().root()->page()->findChildren<Row *>())
        if (row->isVisible() && row->labelWidget()->text() == label)
            return qobject_cast<Choice *>(row->trailing());
    return nullptr;
}

void gui_SettingsWindow::initTestCase()
{
    m_home = std::make_unique<test::TempHome>();
    RKWindowCommands::install();
    // A frame kept from a larger screen: as tall as this whole screen, from its top.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    Defaults::standard().setValue(
        QString::fromLatin1(SettingsWindow::frameKey),
        QVariantMap{{"x", 0}, {"y", 0}, {"width", screen.width()}, {"height", screen.height()}});
}

void gui_SettingsWindow::cleanupTestCase()
{
    if (window()) window()->hide();
    m_home.reset();
}

void gui_SettingsWindow::init()
{
    // Each test opens the window afresh, as a person closes and reopens it: General, the page at its top.
    if (window()) window()->close();
    SettingsWindow::shared().show(SettingsTab::general);
    QVERIFY(QTest::qWaitForWindowActive(window(), 60000));
    const QString id = QString::number(window()->winId());
    xdotool({"windowactivate", "--sync", id});
    QTRY_VERIFY(window()->isActiveWindow());
}

void gui_SettingsWindow::wholeFrameOnTheScreen()
{
    // Once the window manager has framed the window, its title bar and edges lie on the screen.
    const QRect area = window()->screen()->availableGeometry();
    QTRY_VERIFY2(area.contains(window()->frameGeometry()),
                 qPrintable(QStringLiteral("frame %1,%2 %3x%4")
                                .arg(window()->frameGeometry().x())
                                .arg(window()->frameGeometry().y())
                                .arg(window()->frameGeometry().width())
                                .arg(window()->frameGeometry().height())));
    QVERIFY(window()->frameGeometry() != window()->geometry());
    window()->resize(SettingsWindow::defaultWidth, SettingsWindow::defaultHeight);
}

void gui_SettingsWindow::keysOfTheWindow()
{
    SettingsRoot *root = SettingsWindow::shared().root();
    // The keyboard starts on the selected tab.
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(root->tabButton(SettingsTab::general)));
    key(QStringLiteral("ctrl+shift+Tab"));
    QTRY_COMPARE(window()->windowTitle(), QStringLiteral("About"));
    key(QStringLiteral("ctrl+Tab"));
    QTRY_COMPARE(window()->windowTitle(), QStringLiteral("General"));
    key(QStringLiteral("ctrl+6"));
    QTRY_COMPARE(window()->windowTitle(), QStringLiteral("Weather"));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(root->tabButton(SettingsTab::weather)));
    key(QStringLiteral("Escape"));
    QTest::qWait(200);
    QVERIFY(window()->isVisible());
    QCOMPARE(window()->windowTitle(), QStringLiteral("Weather"));
    key(QStringLiteral("ctrl+w"));
    QTRY_VERIFY(!window()->isVisible());
    SettingsWindow::shared().show(std::nullopt);
    QTRY_VERIFY(window()->isActiveWindow());
    QCOMPARE(window()->windowTitle(), QStringLiteral("Weather"));
}

void gui_SettingsWindow::tabFromTheBarReachesAVisibleControl()
{
    SettingsRoot *root = SettingsWindow::shared().root();
    window()->resize(760, 560);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(root->tabButton(SettingsTab::general)));
    key(QStringLiteral("shift+Tab"));
    QWidget *focused = QApplication::focusWidget();
    QVERIFY(focused && root->page()->isAncestorOf(focused));
    const QWidget *viewport = root->scroller()->viewport();
    const QPoint top = focused->mapTo(viewport, QPoint(0, 0));
    QVERIFY(top.y() >= 0 && top.y() + focused->height() <= viewport->height());
    window()->resize(SettingsWindow::defaultWidth, SettingsWindow::defaultHeight);
}

void gui_SettingsWindow::popupClosesWithoutAPick()
{
    int before = int(Defaults::standard().intOr(QStringLiteral("grid.dayStarts"), 8));
    Choice *starts = picker(QStringLiteral("Day starts at"));
    QVERIFY(starts);
    click(starts);
    QTRY_VERIFY(starts->isOpen());
    QTRY_COMPARE(QApplication::activePopupWidget(), starts->popover());
    key(QStringLiteral("Down"));
    key(QStringLiteral("Escape"));
    QTRY_VERIFY(!starts->isOpen());
    QCOMPARE(Defaults::standard().intOr(QStringLiteral("grid.dayStarts"), 8), qint64(before));
    // A click outside, on the window's ground, closes it the same way.
    click(starts);
    QTRY_VERIFY(starts->isOpen());
    click(SettingsWindow::shared().root()->scroller()->viewport(), QPoint(10, 10));
    QTRY_VERIFY(!starts->isOpen());
    QCOMPARE(Defaults::standard().contains(QStringLiteral("grid.dayStarts")), false);
    QVERIFY(window()->isVisible());
}

void gui_SettingsWindow::secondClickClosesForGood()
{
    Choice *duration = picker(QStringLiteral("Default event duration"));
    click(duration);
    QTRY_VERIFY(duration->isOpen());
    click(duration);
    QTRY_VERIFY(!duration->isOpen());
    QTest::qWait(300);
    QVERIFY(!duration->isOpen()); // the click that closed it did not open it again
    QVERIFY(!QApplication::activePopupWidget());
}

void gui_SettingsWindow::returnPicksAndTheKeyboardStays()
{
    SettingsRoot *root = SettingsWindow::shared().root();
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(root->tabButton(SettingsTab::general)));
    key(QStringLiteral("Tab"));
    QTRY_COMPARE(QApplication::focusWidget(),
                 static_cast<QWidget *>(picker(QStringLiteral("Quick entry from any app"))));
    key(QStringLiteral("space"));
    QTRY_VERIFY(picker(QStringLiteral("Quick entry from any app"))->isOpen());
    key(QStringLiteral("End"));
    key(QStringLiteral("Return"));
    QTRY_COMPARE(Defaults::standard().stringValue(QStringLiteral("quickEntry.hotkey")),
                 std::optional<QString>("off"));
    QTRY_COMPARE(picker(QStringLiteral("Quick entry from any app"))->label(), QStringLiteral("Off"));
    QTRY_COMPARE(QApplication::focusWidget(),
                 static_cast<QWidget *>(picker(QStringLiteral("Quick entry from any app"))));
}

QTEST_MAIN(gui_SettingsWindow)
#include "gui_SettingsWindow.moc"
