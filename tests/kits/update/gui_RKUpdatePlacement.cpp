/*
 * Shows the update toast and the update card on a real X desktop and checks their place, focus and
 * closing. The kit is reset by an UpdateWorld in each test, and the card tests also reset
 * RKUpdateExperience and record a pending update before presenting the card. Window managers act
 * in their own time, so the tests wait for exposure before measuring.
 */
#include "kits/update/RKUpdateCardPanel.h"
#include "kits/update/RKUpdateExperience.h"
#include "kits/update/RKUpdateToastPanel.h"
#include "kits/update/UpdateTestKit.h"
#include "support/XDesktop.h"

#include <QApplication>
#include <QPointer>
#include <QScreen>
#include <QtTest>

using namespace tessel;

// Where the update kit's windows land on a real desktop.
class TestRKUpdatePlacement : public QObject
{
    Q_OBJECT

private slots:
    void toastSitsInsideTheBottomRightCorner()
    {
        test::UpdateWorld world;
        // The toast must stay up while its place is read.
        RKUpdateToastPanel::setDismissAfterForTests(60000);
        RKUpdateToastPanel::show(QStringLiteral("Tessel Calendar"), QStringLiteral("1.4.3"),
                                 QUrl(QStringLiteral("https://example.com/notes")));
        QTRY_VERIFY(RKUpdateToastPanel::panel());
        // The pointer turns null when the panel is deleted, which is how the dismissal is seen
        // below.
        QPointer<QWidget> toast = RKUpdateToastPanel::panel();
        QVERIFY(QTest::qWaitForWindowExposed(toast, 60000));
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        // Where the X server shows it: a window manager that frames the window without telling
        // the client its place leaves Qt's own idea of the position at the frame's origin.
        const qulonglong id = toast->winId();
        // Both right edges are inclusive, so the difference is the plain margin: on an area from 0
        // to 1919 the toast ends at 1895. The wait covers a window manager that moves the window
        // after it is exposed; the bottom edge is read once the right one fits.
        QTRY_COMPARE(test::XDesktop::geometry(id).right(), area.right() - 24);
        QCOMPARE(test::XDesktop::geometry(id).bottom(), area.bottom() - 24);
        // It never takes the keyboard.
        QVERIFY(!toast->isActiveWindow());
        RKUpdateToastPanel::dismiss();
        QTRY_VERIFY(!toast);
        RKUpdateToastPanel::setDismissAfterForTests(0);
    }

    void floatingCardDoesNotActivate()
    {
        // No other window is open in this test, so the card floats on its own.
        test::UpdateWorld world;
        RKUpdateExperience::resetForTests();
        QVERIFY(RKUpdate::recordPending(
            QUrl::fromLocalFile(QStringLiteral("/tmp/RKUpdate-place/tessel-calendar")),
            QStringLiteral("1.4.3"), 59, std::nullopt, std::nullopt, false));
        RKUpdateExperience::presentCard(QStringLiteral("1.4.3"));
        RKUpdateCardPanel *card = RKUpdateExperience::cardWindow();
        QVERIFY(card);
        QVERIFY(QTest::qWaitForWindowExposed(card, 60000));
        QCOMPARE(card->width(), 380);
        const QPoint centre = QGuiApplication::primaryScreen()->availableGeometry().center();
        // Only the horizontal place is checked, and loosely: with an area from 0 to 1919 the
        // centre is 959, and the card's centre may lie from 920 to 998.
        QVERIFY(qAbs(card->geometry().center().x() - centre.x()) < 40);
        // Gives the window manager time to hand over the focus, so that a late activation would be
        // caught too.
        QTest::qWait(200);
        QVERIFY(!card->isActiveWindow());
        RKUpdateExperience::dismissCard();
        QVERIFY(!RKUpdateExperience::cardWindow());
    }

    void cardAttachesToAWindowAsASheet()
    {
        test::UpdateWorld world;
        RKUpdateExperience::resetForTests();
        QVERIFY(RKUpdate::recordPending(
            QUrl::fromLocalFile(QStringLiteral("/tmp/RKUpdate-place/tessel-calendar")),
            QStringLiteral("1.4.3"), 59, std::nullopt, std::nullopt, true));
        // A visible window of the program makes the difference from the floating card: it becomes
        // the card's host.
        QWidget window;
        window.setWindowTitle(QStringLiteral("Tessel Calendar"));
        window.resize(700, 500);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, 60000));
        RKUpdateExperience::presentCard(QStringLiteral("1.4.3"));
        RKUpdateCardPanel *card = RKUpdateExperience::cardWindow();
        QVERIFY(card);
        QCOMPARE(RKUpdateExperience::cardHost(), &window);
        QVERIFY(QTest::qWaitForWindowExposed(card, 60000));
        // Escape ends it, also without a Later button.
        card->activateWindow();
        // Activation is asynchronous, and Escape is sent only once the card has the keyboard.
        QTRY_VERIFY(card->isActiveWindow());
        QTest::keyClick(card, Qt::Key_Escape);
        QTRY_VERIFY(!RKUpdateExperience::cardWindow());
    }
};

QTEST_MAIN(TestRKUpdatePlacement)
#include "gui_RKUpdatePlacement.moc"
