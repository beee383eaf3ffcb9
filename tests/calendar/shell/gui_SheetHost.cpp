#include "calendar/shell/SheetHost.h"
#include "calendar/shell/TesselCalendarWindow.h"
#include "menubar/shell/RKWindowCommands.h"
#include "support/TempHome.h"

#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

using namespace tessel;
using namespace tessel::calendar;

class gui_SheetHost : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { menubar::RKWindowCommands::install(); }
    void ctrlWClosesOnlyTheTopSheet();
    void scrimClickClosesAndReachesNothing();
};

namespace {
QWidget *sheetHostSheet(SheetHost *host, int &closes, bool easy)
{
    auto *sheet = new QWidget;
    sheet->setMinimumSize(400, 260);
    new QVBoxLayout(sheet);
    sheet->layout()->addWidget(new QLineEdit(sheet));
    QPointer<QWidget> guard(sheet);
    host->present(
        sheet,
        [host, guard, &closes] {
            ++closes;
            host->close(guard);
        },
        easy);
    return sheet;
}
} // namespace

void gui_SheetHost::ctrlWClosesOnlyTheTopSheet()
{
    test::TempHome home;
    TesselCalendarWindow window;
    window.resize(1180, 820);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    int lower = 0, upper = 0;
    sheetHostSheet(window.sheets(), lower, false);
    QWidget *top = sheetHostSheet(window.sheets(), upper, true);
    QTest::keyClick(top->findChild<QLineEdit *>(), Qt::Key_W, Qt::ControlModifier);
    QCOMPARE(upper, 1);
    QCOMPARE(lower, 0);
    QCOMPARE(window.sheets()->count(), 1);
    QVERIFY(window.isVisible());
    QTest::keyClick(window.sheets()->top(), Qt::Key_W, Qt::ControlModifier);
    QCOMPARE(lower, 1);
    QCOMPARE(window.sheets()->count(), 0);
    QVERIFY(window.isVisible());
    // With no sheet left, the window itself closes.
    QTest::keyClick(&window, Qt::Key_W, Qt::ControlModifier);
    QTRY_VERIFY(!window.isVisible());
}

void gui_SheetHost::scrimClickClosesAndReachesNothing()
{
    test::TempHome home;
    TesselCalendarWindow window;
    window.resize(860, 600);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    int closes = 0;
    QWidget *sheet = sheetHostSheet(window.sheets(), closes, true);
    QWidget *scrim = window.sheets()->scrimOf(sheet);
    QVERIFY(scrim->isVisible());
    QCOMPARE(scrim->geometry(), window.rect());
    QVERIFY(!sheet->geometry().contains(QPoint(10, 10)));
    QCOMPARE(window.childAt(QPoint(10, 10)), scrim);
    QTest::mouseClick(scrim, Qt::LeftButton, {}, QPoint(10, 10));
    QCOMPARE(closes, 1);
    QCOMPARE(window.sheets()->count(), 0);
    QTRY_VERIFY(!window.sheets()->isVisible());
}

QTEST_MAIN(gui_SheetHost)
#include "gui_SheetHost.moc"
