#include "menubar/feed/CalendarFeed.h"
#include "menubar/kit/Theme.h"
#include "menubar/panel/PanelButton.h"
#include "menubar/panel/PanelView.h"
#include "menubar/panel/WeekStrip.h"
#include "menubar/presence/AppState.h"
#include "menubar/shell/PanelWindow.h"
#include "platform/Appearance.h"
#include "platform/Defaults.h"
#include "support/TempHome.h"

#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using namespace tessel;
using namespace tessel::menubar;

// The tray panel's window: one view at a time, its size for a height cap, and its edge: a border
// alone without a compositor, a soft shadow around the border with one.
class tst_PanelWindow : public QObject
{
    Q_OBJECT
private slots:
    void aNewViewPutsTheLastOneOutAtOnce();
    void sizeForAHeightCap();
    void edge_data();
    void edge();
    void followsTheChosenAppearance_data();
    void followsTheChosenAppearance();
};

namespace {
PanelView *newView(AppState &state)
{
    return new PanelView(CalendarFeed::shared(), state, [] {});
}
} // namespace

void tst_PanelWindow::aNewViewPutsTheLastOneOutAtOnce()
{
    test::TempHome home;
    auto state = AppState::makeForTesting();
    PanelWindow window(false);
    QPointer<PanelView> first = newView(*state);
    window.setView(first);
    QCOMPARE(window.scrollArea()->widget(), first.data());
    PanelView *second = newView(*state);
    window.setView(second);
    // Out of the scroll area and hidden now, deleted with the next turn of the event loop.
    QCOMPARE(window.scrollArea()->widget(), second);
    QVERIFY(first);
    QVERIFY(first->isHidden());
    QVERIFY(first->parentWidget() != window.scrollArea()->viewport());
    QTRY_VERIFY(!first);
    QCOMPARE(window.view(), second);
}

void tst_PanelWindow::sizeForAHeightCap()
{
    test::TempHome home;
    auto state = AppState::makeForTesting();
    PanelWindow window(false);
    window.setView(newView(*state));
    const int full = window.view()->height() + 2;
    // Room for all of it: the view and the 1-pixel border.
    QCOMPARE(window.panelSize(full + 100), QSize(PanelView::panelWidth + 2, full));
    // Less room: capped, one scroll bar wider.
    const int bar = window.scrollArea()->verticalScrollBar()->sizeHint().width();
    QCOMPARE(window.panelSize(full - 40), QSize(PanelView::panelWidth + 2 + bar, full - 40));
}

void tst_PanelWindow::edge_data()
{
    QTest::addColumn<bool>("composited");
    QTest::addRow("no compositor: the border alone") << false;
    QTest::addRow("a compositor: a shadow around the border") << true;
}

void tst_PanelWindow::edge()
{
    QFETCH(bool, composited);
    test::TempHome home;
    Appearance::Scope light(false);
    auto state = AppState::makeForTesting();
    PanelWindow window(composited);
    window.setView(newView(*state));
    const int shadow = composited ? PanelWindow::shadowMargin : 0;
    QCOMPARE(window.shadow(), shadow);
    QCOMPARE(window.testAttribute(Qt::WA_TranslucentBackground), composited);
    const QSize panel = window.panelSize(2000);
    window.resize(panel + QSize(2 * shadow, 2 * shadow));
    QImage image(window.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    window.render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    const int middle = window.height() / 2;
    // The border: the first pixel of the panel's own rectangle, opaque and darker than the ground.
    const QColor border = image.pixelColor(shadow, middle);
    QCOMPARE(border.alpha(), 255);
    QVERIFY(border.lightness() < Theme::ground().lightness());
    if (composited) {
        // Outside the border the shadow: partly covered, dark, fading outwards.
        const QColor near = image.pixelColor(shadow - 2, middle);
        const QColor far = image.pixelColor(0, middle);
        QVERIFY(near.alpha() > 0 && near.alpha() < 255);
        QVERIFY(far.alpha() < near.alpha());
    }
}

void tst_PanelWindow::followsTheChosenAppearance_data()
{
    QTest::addColumn<bool>("desktopDark");
    QTest::addColumn<QString>("appearance"); // the person's choice, "" for none
    QTest::addColumn<bool>("dark");
    QTest::addRow("light desktop, Dark chosen") << false << QStringLiteral("dark") << true;
    QTest::addRow("dark desktop, Light chosen") << true << QStringLiteral("light") << false;
    QTest::addRow("dark desktop, Automatic") << true << QStringLiteral("system") << true;
    QTest::addRow("light desktop, nothing chosen") << false << QString() << false;
}

void tst_PanelWindow::followsTheChosenAppearance()
{
    // The panel takes the light or dark look the person chose for the program, as its calendar and
    // settings windows do; "Automatic" (or nothing) follows the desktop.
    QFETCH(bool, desktopDark);
    QFETCH(QString, appearance);
    QFETCH(bool, dark);
    test::TempHome home;
    Appearance::Scope desktop(desktopDark);
    if (!appearance.isEmpty()) Defaults::standard().setValue(QStringLiteral("appearance"), appearance);
    CalendarFeed::shared().setDemo(true);
    auto state = AppState::makeForTesting();
    PanelWindow window(false);
    window.setView(newView(*state));
    window.resize(window.panelSize(2000));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, tessel::test::mustComeMs));
    const QImage image = window.grab().toImage();

    const auto isDark = [](const QColor &c) { return c.lightness() < 100; };
    // The ground, just inside the border.
    QCOMPARE(isDark(image.pixelColor(3, image.height() / 2)), dark);
    // A tile of the week strip other than today's: its card colour, inside its edge.
    PanelView *view = window.view();
    auto *strip = qobject_cast<WeekStrip *>(view->section(QStringLiteral("WeekStrip")));
    QVERIFY(strip);
    const qsizetype other = strip->cellDays().at(0) == view->picked() ? 1 : 0;
    PanelButton *tile = strip->cells().at(other);
    const QPoint inside = tile->mapTo(&window, QPoint(tile->width() / 2, 4));
    QCOMPARE(isDark(image.pixelColor(inside)), dark);
    // Its palette, which the scroll bar and the platform's drawing take, is of the same scheme.
    QCOMPARE(view->palette().color(QPalette::Window).lightness() < 100, dark);
    CalendarFeed::shared().setDemo(false);
    CalendarFeed::shared().setEvents({});
}

QTEST_MAIN(tst_PanelWindow)
#include "tst_PanelWindow.moc"
