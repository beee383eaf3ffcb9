#include "calendar/shell/SheetHost.h"
#include "kits/update/RKUpdateCardPanel.h"
#include "kits/update/RKUpdateExperience.h"
#include "menubar/shell/LiveWorkWatch.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTest>

#include <memory>

using namespace tessel;
using namespace tessel::menubar;

namespace {

// A window of the calendar's kind: its sheets open in a host over its whole area.
struct SheetWindow
{
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    calendar::SheetHost *host = new calendar::SheetHost(window.get());

    SheetWindow()
    {
        window->resize(640, 480);
        window->show();
    }
    // A sheet holding typed text; its dismiss action closes it unless `keeps`.
    QLineEdit *present(const QString &text, bool keeps = false)
    {
        auto *sheet = new QLineEdit;
        sheet->setText(text);
        if (keeps)
            host->present(sheet, [] {});
        else
            host->present(sheet);
        return sheet;
    }
};

} // namespace

// What an unattended update must not end: open sheets and modal dialogs, counted for the updater's
// worker; and the ending of every sheet when the person installs.
class tst_LiveWorkWatch : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { LiveWorkWatch::shared(); }
    void cleanup()
    {
        for (QWidget *widget : QApplication::topLevelWidgets())
            widget->hide();
        LiveWorkWatch::recount();
    }

    void sheetsCount()
    {
        SheetWindow calendarWindow;
        QCOMPARE(LiveWorkWatch::openCount(), 0);
        QLineEdit *first = calendarWindow.present(QStringLiteral("half a title"));
        QTRY_COMPARE(LiveWorkWatch::openCount(), 1);
        QLineEdit *second = calendarWindow.present(QStringLiteral("a second"));
        QTRY_COMPARE(LiveWorkWatch::openCount(), 2);
        calendarWindow.host->close(second);
        QTRY_COMPARE(LiveWorkWatch::openCount(), 1);
        // A hidden window's sheet still holds what was typed.
        calendarWindow.window->hide();
        QTest::qWait(50);
        QCOMPARE(LiveWorkWatch::openCount(), 1);
        // A sheet that goes away on its own.
        delete first;
        QTRY_COMPARE(LiveWorkWatch::openCount(), 0);
    }

    void modalDialogsCount_data()
    {
        QTest::addColumn<bool>("modal");
        QTest::addRow("a modal dialog") << true;
        QTest::addRow("a dialog that blocks nothing") << false;
    }
    void modalDialogsCount()
    {
        QFETCH(bool, modal);
        QDialog dialog;
        dialog.setModal(modal);
        dialog.show();
        QTRY_COMPARE(LiveWorkWatch::openCount(), modal ? 1 : 0);
        dialog.hide();
        QTRY_COMPARE(LiveWorkWatch::openCount(), 0);
    }

    // The update's ready card is window-modal over the window it is shown on, yet it is no work of the
    // person's: left open, it must not hold the unattended install it offers, while a dialog of the
    // person's beside it still does.
    void theReadyCardHoldsNothing()
    {
        QWidget window;
        window.resize(640, 480);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, tessel::test::mustComeMs));
        // The card as the developer preview shows it: the same window, no update staged.
        RKUpdateExperience::presentCard(QStringLiteral("1.4.3"), true);
        RKUpdateCardPanel *card = RKUpdateExperience::cardWindow();
        QVERIFY(card);
        QTRY_VERIFY(card->isVisible());
        QCOMPARE(card->windowModality(), Qt::WindowModal);
        LiveWorkWatch::recount();
        QCOMPARE(LiveWorkWatch::openCount(), 0);
        QDialog dialog;
        dialog.setModal(true);
        dialog.show();
        QTRY_COMPARE(LiveWorkWatch::openCount(), 1);
        dialog.hide();
        QTRY_COMPARE(LiveWorkWatch::openCount(), 0);
        RKUpdateExperience::dismissCard();
    }

    void endSheetsDismissesEveryWindowsSheets()
    {
        SheetWindow one;
        SheetWindow two;
        QLineEdit *kept = one.present(QStringLiteral("first"));
        one.present(QStringLiteral("on top"));
        two.present(QStringLiteral("other window"));
        QTRY_COMPARE(LiveWorkWatch::openCount(), 3);
        LiveWorkWatch::endSheets();
        QCOMPARE(one.host->count(), 0);
        QCOMPARE(two.host->count(), 0);
        QCOMPARE(LiveWorkWatch::openCount(), 0);
        QVERIFY(!kept->isVisible());
    }

    void aSheetThatStaysOpenEndsTheLoop()
    {
        SheetWindow calendarWindow;
        calendarWindow.present(QStringLiteral("asks first"), true);
        QTRY_COMPARE(LiveWorkWatch::openCount(), 1);
        LiveWorkWatch::endSheets();
        QCOMPARE(calendarWindow.host->count(), 1);
        QCOMPARE(LiveWorkWatch::openCount(), 1);
    }
};

QTEST_MAIN(tst_LiveWorkWatch)
#include "tst_LiveWorkWatch.moc"
