/*
 * Drives sheets stacked over a real calendar window with synthetic keys and clicks, and checks
 * which layer gets each one: the top sheet, a sheet below it, the window or what lies behind. The
 * tests reach the host through window.sheets(), and most fill it with a plain one-field sheet
 * whose close handler counts its calls. Each test makes its TempHome before the window, so the
 * home is in place when the window is built and outlasts it.
 */
#include "calendar/menus/ShortcutRegistry.h"
#include "calendar/shell/SheetHost.h"
#include "calendar/shell/TesselCalendarWindow.h"
#include "menubar/shell/RKWindowCommands.h"
#include "support/TempHome.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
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
    void keysOfWhatASheetCoversRest();
    void closingASheetGivesTheKeysBackToTheOneBelow();
    void aSheetKeepsTheFieldItFocusedAsItShowed();
};

namespace {
// Presents a sheet with one line edit and returns it. The host only asks for a close: the handler
// counts the request in closes and then has to call host->close itself, so a test can check both
// the count and the stack. The counter is held by reference and must outlive any call of the
// handler. Tests that close by Escape or a scrim click pass easy as true; Ctrl+W also closes a
// sheet presented with false.
QWidget *sheetHostSheet(SheetHost *host, int &closes, bool easy)
{
    auto *sheet = new QWidget;
    sheet->setMinimumSize(400, 260);
    // A layout built with a widget as parent installs itself there, which is why the next line can
    // fetch it with layout().
    new QVBoxLayout(sheet);
    sheet->layout()->addWidget(new QLineEdit(sheet));
    // The handler keeps a guarded pointer, which turns null if the sheet is destroyed first,
    // instead of dangling.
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

// Shows the window at `size` and waits until it has the keyboard.
bool sheetHostShownActive(TesselCalendarWindow &window, QSize size)
{
    window.resize(size);
    window.show();
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window, 60000);
}

// A sheet that gives its own field the keys as it shows, as the search sheet does.
class FieldFirstSheet : public QWidget
{
public:
    // The field's member initialiser has already run when this body starts, so the field exists
    // before the button although it is laid out below it.
    FieldFirstSheet()
    {
        setMinimumSize(400, 260);
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(new QPushButton(QStringLiteral("Done"), this));
        layout->addWidget(field);
    }
    QLineEdit *const field = new QLineEdit(this);

protected:
    // Takes the focus while the sheet is still being shown, so a host that picks a first field of
    // its own afterwards would take it away again.
    void showEvent(QShowEvent *event) override
    {
        QWidget::showEvent(event);
        field->setFocus(Qt::OtherFocusReason);
    }
};
} // namespace

void gui_SheetHost::ctrlWClosesOnlyTheTopSheet()
{
    test::TempHome home;
    TesselCalendarWindow window;
    QVERIFY(sheetHostShownActive(window, QSize(1180, 820)));
    int lower = 0, upper = 0;
    sheetHostSheet(window.sheets(), lower, false);
    QWidget *top = sheetHostSheet(window.sheets(), upper, true);
    // The key goes to the field inside the sheet, as it would while a person types there, so it
    // has to be handled from within the sheet's content.
    QTest::keyClick(top->findChild<QLineEdit *>(), Qt::Key_W, Qt::ControlModifier);
    QCOMPARE(upper, 1);
    QCOMPARE(lower, 0);
    QCOMPARE(window.sheets()->count(), 1);
    QVERIFY(window.isVisible());
    // The lower sheet is now top(), so the same key reaches it: lower goes from 0 to 1 and the
    // window still stays open.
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
    // Being exposed is enough here, since the click is sent straight to a widget and needs no
    // keyboard focus.
    QVERIFY(QTest::qWaitForWindowExposed(&window, 60000));
    int closes = 0;
    QWidget *sheet = sheetHostSheet(window.sheets(), closes, true);
    QWidget *scrim = window.sheets()->scrimOf(sheet);
    QVERIFY(scrim->isVisible());
    QCOMPARE(scrim->geometry(), window.rect());
    // The point has to lie outside the sheet, or the click would not test the scrim.
    QVERIFY(!sheet->geometry().contains(QPoint(10, 10)));
    // mouseClick below delivers to the scrim whatever covers it, so this line is what proves that
    // a real click at that point would land there.
    QCOMPARE(window.childAt(QPoint(10, 10)), scrim);
    QTest::mouseClick(scrim, Qt::LeftButton, {}, QPoint(10, 10));
    QCOMPARE(closes, 1);
    QCOMPARE(window.sheets()->count(), 0);
    // The count drops at once, while the host widget may take a few event loop turns to hide.
    QTRY_VERIFY(!window.sheets()->isVisible());
}

void gui_SheetHost::keysOfWhatASheetCoversRest()
{
    test::TempHome home;
    TesselCalendarWindow window;
    // A child of the window and of no sheet, so any sheet covers it.
    auto *behind = new QLineEdit(&window);
    QVERIFY(sheetHostShownActive(window, QSize(1180, 820)));
    ShortcutRegistry &registry = ShortcutRegistry::of(&window);
    int behindKeys = 0, windowKeys = 0, sheetKeys = 0;
    const QKeySequence behindKey(Qt::ALT | Qt::Key_3), windowKey(Qt::ALT | Qt::Key_4),
        sheetKey(Qt::ALT | Qt::Key_5);
    // The second argument is the widget a key belongs to; whether the key acts depends on where
    // that widget stands relative to the top sheet.
    QVERIFY(registry.claim(behindKey, behind, [&] { ++behindKeys; }));
    QVERIFY(registry.claim(windowKey, &window, [&] { ++windowKeys; }));

    // A sheet: the keys of what it covers rest; the window's own and the sheet's keys act.
    int closes = 0;
    QWidget *lower = sheetHostSheet(window.sheets(), closes, false);
    auto *field = lower->findChild<QLineEdit *>();
    QVERIFY(registry.claim(sheetKey, field, [&] { ++sheetKeys; }));
    QVERIFY(!registry.live(behindKey));
    // All three are pressed in the sheet's field, so the differing counts come from the owners of
    // the keys and not from where they were typed.
    for (const QKeySequence &keys : {behindKey, windowKey, sheetKey})
        QTest::keySequence(field, keys);
    QCOMPARE(behindKeys, 0);
    QCOMPARE(windowKeys, 1);
    QCOMPARE(sheetKeys, 1);

    // A sheet over that sheet: now that one's keys rest too.
    QWidget *upper = sheetHostSheet(window.sheets(), closes, false);
    QVERIFY(!registry.live(sheetKey));
    QTest::keySequence(upper->findChild<QLineEdit *>(), sheetKey);
    QCOMPARE(sheetKeys, 1);

    // The sheets gone, every key acts again.
    window.sheets()->close(upper);
    QVERIFY(registry.live(sheetKey));
    window.sheets()->close(lower);
    QTRY_VERIFY(registry.live(behindKey));
    behind->setFocus();
    QTest::keySequence(behind, behindKey);
    QCOMPARE(behindKeys, 1);
}

void gui_SheetHost::closingASheetGivesTheKeysBackToTheOneBelow()
{
    test::TempHome home;
    TesselCalendarWindow window;
    QVERIFY(sheetHostShownActive(window, QSize(1180, 820)));
    int lower = 0, upper = 0;
    QWidget *below = sheetHostSheet(window.sheets(), lower, false);
    auto *field = below->findChild<QLineEdit *>();
    // Puts the focus in the lower field before the second sheet opens, so there is a definite
    // place for it to return to.
    QTest::mouseClick(field, Qt::LeftButton);
    QTRY_COMPARE(QApplication::focusWidget(), field);
    QWidget *above = sheetHostSheet(window.sheets(), upper, true);
    QTest::mouseClick(above->findChild<QLineEdit *>(), Qt::LeftButton);
    QTRY_COMPARE(QApplication::focusWidget(), above->findChild<QLineEdit *>());
    // Escape ends the upper sheet; typing goes on in the field of the one below, not behind it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QCOMPARE(upper, 1);
    // Checked without waiting: the focus must be back by the time the key click returns, or the
    // next letters typed would go elsewhere.
    QCOMPARE(QApplication::focusWidget(), field);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("still here"));
    QCOMPARE(field->text(), QStringLiteral("still here"));
    // The last sheet gone, the keyboard is the window's again.
    QTest::keyClick(field, Qt::Key_W, Qt::ControlModifier);
    QCOMPARE(lower, 1);
    // No focus widget at all also passes; what fails is focus left on something outside the
    // window.
    QVERIFY(QApplication::focusWidget() == nullptr || window.isAncestorOf(QApplication::focusWidget()));
}

void gui_SheetHost::aSheetKeepsTheFieldItFocusedAsItShowed()
{
    test::TempHome home;
    TesselCalendarWindow window;
    QVERIFY(sheetHostShownActive(window, QSize(860, 600)));
    auto *sheet = new FieldFirstSheet;
    // The empty handler is enough because this test never closes the sheet.
    window.sheets()->present(sheet, {}, true);
    // What a person types right after opening it goes into the field.
    QTRY_COMPARE(QApplication::focusWidget(), sheet->field);
    // Typed into whichever widget holds the focus and not into the field by name, so the text
    // arrives only if the host left the focus alone.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Half"));
    QCOMPARE(sheet->field->text(), QStringLiteral("Half"));
}

QTEST_MAIN(gui_SheetHost)
#include "gui_SheetHost.moc"
