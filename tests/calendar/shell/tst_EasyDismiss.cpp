/*
 * Checks when Escape or a click behind a sheet closes it, first as a bare rule over event, place,
 * covered and composing, then on real widgets with simulated input. Apart from the last test, the
 * widget tests build a DismissWorld, present one or two sheets through its host and watch a close
 * counter beside the host's count of open sheets. The counter rises only inside the close action
 * given to present, and that same action closes the sheet, so both numbers change together. The
 * last test attaches an EasyDismiss to a widget directly, without a host.
 */
#include "calendar/shell/EasyDismiss.h"
#include "calendar/shell/EasyDismissRule.h"
#include "calendar/shell/SheetHost.h"

#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

using namespace tessel::calendar;
using Event = EasyDismissRule::Event;
using Place = EasyDismissRule::Place;

namespace {
// A sheet with a text field and a button, counting its closes.
struct DismissWorld
{
    QWidget window;
    SheetHost *host = nullptr;
    QWidget *behindButton = nullptr;
    int behindClicks = 0;

    DismissWorld()
    {
        window.resize(900, 640);
        auto *layout = new QVBoxLayout(&window);
        auto *button = new QPushButton(QStringLiteral("Behind"), &window);
        layout->addWidget(button);
        // The lambda keeps this, so the struct must stay where it was built. Its QWidget member
        // already forbids copying, and the button is a child of window and dies with it.
        QObject::connect(button, &QPushButton::clicked, [this] { ++behindClicks; });
        behindButton = button;
        host = new SheetHost(&window);
        window.show();
    }
    // Presents one sheet and leaves the focus in its text field. The close action holds closes by
    // reference, so the caller's counter has to stay in scope while input is being sent. Pass
    // field when the test needs to send keys to the sheet's own line edit.
    QWidget *sheet(int &closes, bool easy, QLineEdit **field = nullptr)
    {
        auto *sheet = new QWidget;
        sheet->setMinimumSize(420, 300);
        auto *layout = new QVBoxLayout(sheet);
        auto *edit = new QLineEdit(sheet);
        layout->addWidget(edit);
        if (field) *field = edit;
        // A QPointer turns null when the sheet is deleted, so an action that runs later never
        // hands close a dangling pointer.
        QPointer<QWidget> guard(sheet);
        host->present(
            sheet,
            [this, &closes, guard] {
                ++closes;
                host->close(guard);
            },
            easy);
        edit->setFocus();
        return sheet;
    }
};
} // namespace

class tst_EasyDismiss : public QObject
{
    Q_OBJECT
private slots:
    void rule_data();
    void rule();
    void escapeClosesWithoutModifiers_data();
    void escapeClosesWithoutModifiers();
    void preeditHoldsEscapeUntilCommitted();
    void clickBehindClosesAndReachesNothing();
    void clickInsideAndOtherButtonsDoNothing();
    void coveredSheetStays();
    void sheetsThatDoNotOptInStay();
    void newestCloseActionRuns();
};

void tst_EasyDismiss::rule_data()
{
    QTest::addColumn<Event>("event");
    QTest::addColumn<Place>("place");
    QTest::addColumn<bool>("covered");
    QTest::addColumn<bool>("composing");
    QTest::addColumn<bool>("closes");
    QTest::addRow("escape in the sheet") << Event::escape << Place::thisSheet << false << false << true;
    QTest::addRow("escape while composing") << Event::escape << Place::thisSheet << false << true << false;
    QTest::addRow("escape behind") << Event::escape << Place::windowBehind << false << false << false;
    QTest::addRow("escape elsewhere") << Event::escape << Place::elsewhere << false << false << false;
    QTest::addRow("click behind") << Event::click << Place::windowBehind << false << false << true;
    // Composing holds back Escape only; a click behind closes the sheet even with unfinished
    // input.
    QTest::addRow("click behind while composing")
        << Event::click << Place::windowBehind << false << true << true;
    QTest::addRow("click in the sheet") << Event::click << Place::thisSheet << false << false << false;
    QTest::addRow("click elsewhere") << Event::click << Place::elsewhere << false << false << false;
    // These two rows repeat the closing cases of Escape and click with only covered changed to
    // true, so being covered alone must be enough to keep the sheet.
    QTest::addRow("covered escape") << Event::escape << Place::thisSheet << true << false << false;
    QTest::addRow("covered click") << Event::click << Place::windowBehind << true << false << false;
    QTest::addRow("other key") << Event::otherKey << Place::thisSheet << false << false << false;
}

void tst_EasyDismiss::rule()
{
    QFETCH(Event, event);
    QFETCH(Place, place);
    QFETCH(bool, covered);
    QFETCH(bool, composing);
    QFETCH(bool, closes);
    QCOMPARE(EasyDismissRule::closes(event, place, covered, composing), closes);
}

void tst_EasyDismiss::escapeClosesWithoutModifiers_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<bool>("closes");
    QTest::addRow("escape") << int(Qt::Key_Escape) << Qt::KeyboardModifiers() << true;
    QTest::addRow("escape with ctrl")
        << int(Qt::Key_Escape) << Qt::KeyboardModifiers(Qt::ControlModifier) << false;
    QTest::addRow("escape with shift")
        << int(Qt::Key_Escape) << Qt::KeyboardModifiers(Qt::ShiftModifier) << false;
    QTest::addRow("escape with alt") << int(Qt::Key_Escape) << Qt::KeyboardModifiers(Qt::AltModifier)
                                     << false;
    QTest::addRow("escape with meta")
        << int(Qt::Key_Escape) << Qt::KeyboardModifiers(Qt::MetaModifier) << false;
    // KeypadModifier tells where the key sits and is not a modifier the user holds down, so it
    // must not block the close the way Ctrl, Shift, Alt and Meta do.
    QTest::addRow("escape on the keypad")
        << int(Qt::Key_Escape) << Qt::KeyboardModifiers(Qt::KeypadModifier) << true;
    QTest::addRow("another key") << int(Qt::Key_A) << Qt::KeyboardModifiers() << false;
}

void tst_EasyDismiss::escapeClosesWithoutModifiers()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(bool, closes);
    DismissWorld world;
    int closed = 0;
    QLineEdit *field = nullptr;
    world.sheet(closed, true, &field);
    QTest::keyClick(field, Qt::Key(key), modifiers);
    // The two checks mirror each other: plain Escape gives one close and no sheet left, Escape
    // with Ctrl gives no close and one sheet still open.
    QCOMPARE(closed, closes ? 1 : 0);
    QCOMPARE(world.host->count(), closes ? 0 : 1);
}

void tst_EasyDismiss::preeditHoldsEscapeUntilCommitted()
{
    DismissWorld world;
    int closed = 0;
    QLineEdit *field = nullptr;
    world.sheet(closed, true, &field);
    // Preedit text without a commit string leaves the field in the middle of a composition, where
    // Escape belongs to the input method and must not reach the sheet's close action.
    QInputMethodEvent composing(QStringLiteral("kana"), {});
    QCoreApplication::sendEvent(field, &composing);
    QTest::keyClick(field, Qt::Key_Escape);
    QCOMPARE(closed, 0);
    // An event with empty preedit text and a commit string ends the composition. The text check
    // below proves the commit arrived, so the second Escape meets a field that is no longer
    // composing.
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("かな"));
    QCoreApplication::sendEvent(field, &commit);
    QCOMPARE(field->text(), QStringLiteral("かな"));
    QTest::keyClick(field, Qt::Key_Escape);
    QCOMPARE(closed, 1);
}

void tst_EasyDismiss::clickBehindClosesAndReachesNothing()
{
    DismissWorld world;
    int closed = 0;
    QWidget *sheet = world.sheet(closed, true);
    QWidget *scrim = world.host->scrimOf(sheet);
    QVERIFY(scrim);
    // The button's geometry is relative to window, its parent, while mouseClick wants a point in
    // the scrim's own coordinates. Without the mapping the click could miss the spot that lies
    // over the button.
    const QPoint onButton = scrim->mapFrom(&world.window, world.behindButton->geometry().center());
    QTest::mouseClick(scrim, Qt::LeftButton, {}, onButton);
    QCOMPARE(closed, 1);
    QCOMPARE(world.behindClicks, 0);
    // With the sheet gone the button takes clicks again.
    QTest::mouseClick(world.behindButton, Qt::LeftButton);
    QCOMPARE(world.behindClicks, 1);
}

void tst_EasyDismiss::clickInsideAndOtherButtonsDoNothing()
{
    DismissWorld world;
    int closed = 0;
    QLineEdit *field = nullptr;
    QWidget *sheet = world.sheet(closed, true, &field);
    QTest::mouseClick(field, Qt::LeftButton);
    QCOMPARE(closed, 0);
    // Sent to the sheet widget itself, so its bare area is tested as inside, not just the field.
    QTest::mouseClick(sheet, Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(closed, 0);
    // The right button on the scrim and the left button in an unrelated window are judged together
    // by the checks below: no close, and the sheet still counted.
    QTest::mouseClick(world.host->scrimOf(sheet), Qt::RightButton, {}, QPoint(5, 5));
    QWidget other;
    other.show();
    QTest::mouseClick(&other, Qt::LeftButton);
    QCOMPARE(closed, 0);
    QCOMPARE(world.host->count(), 1);
}

void tst_EasyDismiss::coveredSheetStays()
{
    DismissWorld world;
    int lowerClosed = 0, upperClosed = 0;
    QLineEdit *lowerField = nullptr;
    QWidget *lower = world.sheet(lowerClosed, true, &lowerField);
    // The upper sheet does not opt in. Escape in the covered lower sheet must do nothing, and a
    // click on the upper scrim must neither close the upper sheet nor fall through to the lower
    // one, so both remain.
    QWidget *upper = world.sheet(upperClosed, false);
    QVERIFY(world.host->covered(lower));
    QVERIFY(!world.host->covered(upper));
    QTest::keyClick(lowerField, Qt::Key_Escape);
    QTest::mouseClick(world.host->scrimOf(upper), Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(lowerClosed, 0);
    QCOMPARE(world.host->count(), 2);
    // dismissTop runs the top sheet's close action even though that sheet was presented with easy
    // off. It uncovers the lower sheet, where the same Escape that did nothing before now closes.
    // With no sheet left it returns false.
    QVERIFY(world.host->dismissTop());
    QCOMPARE(upperClosed, 1);
    QTest::keyClick(lowerField, Qt::Key_Escape);
    QCOMPARE(lowerClosed, 1);
    QCOMPARE(world.host->count(), 0);
    QVERIFY(!world.host->dismissTop());
}

void tst_EasyDismiss::sheetsThatDoNotOptInStay()
{
    DismissWorld world;
    int closed = 0;
    QLineEdit *field = nullptr;
    QWidget *sheet = world.sheet(closed, false, &field);
    QTest::keyClick(field, Qt::Key_Escape);
    QTest::mouseClick(world.host->scrimOf(sheet), Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(closed, 0);
    QCOMPARE(world.behindClicks, 0);
}

void tst_EasyDismiss::newestCloseActionRuns()
{
    QWidget window;
    window.resize(300, 200);
    auto *sheet = new QLineEdit(&window);
    int first = 0, second = 0;
    auto *watcher = new EasyDismiss(sheet, nullptr, [&] { ++first; });
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, tessel::test::mustComeMs));
    // setClose replaces the action instead of adding to it: one Escape afterwards leaves first at
    // 0 and brings second to 1.
    watcher->setClose([&] { ++second; });
    QTest::keyClick(sheet, Qt::Key_Escape);
    QCOMPARE(first, 0);
    QCOMPARE(second, 1);
    // Hidden, it watches no more.
    sheet->hide();
    // Both actions only count, so the sheet stayed visible until the hide above. The key goes to
    // the window because the sheet can no longer take it, and second staying at 1 shows that no
    // action ran.
    QTest::keyClick(&window, Qt::Key_Escape);
    QCOMPARE(second, 1);
}

QTEST_MAIN(tst_EasyDismiss)
#include "tst_EasyDismiss.moc"
