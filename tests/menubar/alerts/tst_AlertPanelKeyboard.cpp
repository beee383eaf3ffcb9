/*
 * Shows alert windows of each kind and counts how often they ask Activation for the keyboard. An
 * interceptor records each request and decides whether it is stopped, so a test can tell asking
 * apart from getting.
 */
#include "menubar/alerts/AlertCardView.h"
#include "menubar/alerts/AlertPanel.h"
#include "platform/Activation.h"

#include <QApplication>
#include <QTest>

using namespace tessel;
using namespace tessel::menubar;

// An alert window takes the keyboard through the program's one activation door, so that whatever
// stops activations (a build self-test's focus guard) stops the alert's too.
class tst_AlertPanelKeyboard : public QObject
{
    Q_OBJECT
private slots:
    // Runs after each data row, also when a check failed. The interceptor refers to a list local
    // to the test and must not outlive it.
    void cleanup() { Activation::shared().setInterceptor(nullptr); }
    void takingTheKeyboardAsksTheDoor_data();
    void takingTheKeyboardAsksTheDoor();
};

// A stopped window has still asked once; only the banner row expects no request at all.
void tst_AlertPanelKeyboard::takingTheKeyboardAsksTheDoor_data()
{
    QTest::addColumn<bool>("banner");
    QTest::addColumn<bool>("card");
    QTest::addColumn<bool>("stopped");
    QTest::addColumn<int>("asked");
    QTest::addRow("a card asks the door and takes the keyboard") << false << true << false << 1;
    QTest::addRow("a full-screen panel asks the door and takes the keyboard") << false << false << false << 1;
    QTest::addRow("a card the door stops stays without the keyboard") << false << true << true << 1;
    QTest::addRow("a full-screen panel the door stops stays without the keyboard")
        << false << false << true << 1;
    QTest::addRow("a banner never asks for the keyboard") << true << false << false << 0;
}

void tst_AlertPanelKeyboard::takingTheKeyboardAsksTheDoor()
{
    QFETCH(bool, banner);
    QFETCH(bool, card);
    QFETCH(bool, stopped);
    QFETCH(int, asked);
    QList<Activation::Door> doors;
    // Returning true stops the activation, and returning false lets it through.
    Activation::shared().setInterceptor([&doors, stopped](Activation::Door door) {
        doors.append(door);
        return stopped;
    });
    std::unique_ptr<AlertPanel> panel(AlertPanel::make(QRect(100, 100, 400, 200), banner, card));
    panel->show();
    // A window that is not yet on screen cannot take focus, so makeKey waits for this.
    QVERIFY(QTest::qWaitForWindowExposed(panel.get(), tessel::test::mustComeMs));
    panel->makeKey();
    QCOMPARE(doors.size(), asked);
    for (Activation::Door door : doors)
        QCOMPARE(door, Activation::Door::window);
    // Focus arrives from the window system some time after makeKey returns, so it is polled for.
    if (asked && !stopped) QTRY_VERIFY(panel->hasFocus());
}

QTEST_MAIN(tst_AlertPanelKeyboard)
#include "tst_AlertPanelKeyboard.moc"
