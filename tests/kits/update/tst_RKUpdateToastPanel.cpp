/*
 * Drives the update toast through its static functions and checks when it appears, what it shows
 * and what makes it go. A call to show() takes effect only once the event loop runs, so the tests
 * wait for the panel or its view before touching them. The toast and its countdown are shared by
 * all tests, which is why both are reset around each one. The last test builds views directly,
 * without a panel.
 */
#include "kits/update/RKUpdateToastPanel.h"
#include "kits/update/RKUpdateToastView.h"

#include <QLabel>
#include <QToolButton>
#include <QtTest>

using namespace tessel;

// The toast's countdown is shortened here; what is asserted is the order of events, not a duration.
class TestRKUpdateToastPanel : public QObject
{
    Q_OBJECT

private slots:
    void init() { RKUpdateToastPanel::setDismissAfterForTests(1000); }
    // Runs after a failed test too, so a toast left open cannot leak into the next one.
    void cleanup()
    {
        RKUpdateToastPanel::dismiss();
        RKUpdateToastPanel::setDismissAfterForTests(0);
    }

    void oneAtATimeWithTheFirstVersion()
    {
        RKUpdateToastPanel::show(QStringLiteral("Tessel Calendar"), QStringLiteral("1.4.3"), std::nullopt);
        // Arrives before the first toast is on screen and is dropped: it neither replaces the
        // version nor queues a second toast.
        RKUpdateToastPanel::show(QStringLiteral("Tessel Calendar"), QStringLiteral("1.4.4"), std::nullopt);
        QVERIFY(!RKUpdateToastPanel::panel());
        QTRY_VERIFY(RKUpdateToastPanel::panel());
        QCoreApplication::processEvents();
        QCOMPARE(RKUpdateToastPanel::view()->message()->text(),
                 QStringLiteral("Tessel Calendar updated to 1.4.3"));
        int toasts = 0;
        for (QWidget *window : QApplication::topLevelWidgets())
            if (window->objectName() == QLatin1String("RKUpdateToast") && window->isVisible()) ++toasts;
        QCOMPARE(toasts, 1);
        // It goes by itself.
        QTRY_VERIFY(!RKUpdateToastPanel::panel());
    }

    void staysWhileHovered()
    {
        RKUpdateToastPanel::show(QStringLiteral("Tessel Calendar"), QStringLiteral("1.4.3"), std::nullopt);
        QTRY_VERIFY(RKUpdateToastPanel::view());
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        // Sent straight to the view, so the test does not depend on where the real pointer is.
        QCoreApplication::sendEvent(RKUpdateToastPanel::view(), &enter);
        QVERIFY(!RKUpdateToastPanel::countdownRunning());
        // Longer than the 1000 ms countdown, so a countdown still running would have closed the
        // toast.
        QTest::qWait(1200);
        QVERIFY(RKUpdateToastPanel::panel());
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(RKUpdateToastPanel::view(), &leave);
        QVERIFY(RKUpdateToastPanel::countdownRunning());
        QTRY_VERIFY(!RKUpdateToastPanel::panel());
    }

    void closeActsAtOnce()
    {
        // With a minute to go, only the click can explain the toast closing.
        RKUpdateToastPanel::setDismissAfterForTests(60000);
        RKUpdateToastPanel::show(QStringLiteral("Tessel Calendar"), QStringLiteral("1.4.3"), std::nullopt);
        QTRY_VERIFY(RKUpdateToastPanel::view());
        RKUpdateToastPanel::view()->closeButton()->click();
        QVERIFY(!RKUpdateToastPanel::panel());
        QVERIFY(!RKUpdateToastPanel::countdownRunning());
    }

    void linkAndDotOnlyWithAnAddress()
    {
        RKUpdateToastView bare(QStringLiteral("Tessel Calendar"), QStringLiteral("1.4.3"), std::nullopt,
                               QIcon());
        QVERIFY(!bare.dot() && !bare.link());
        QCOMPARE(bare.closeButton()->accessibleName(), QStringLiteral("Close"));
        RKUpdateToastView linked(QStringLiteral("Tessel Calendar"), QStringLiteral("1.4.3"),
                                 QUrl(QStringLiteral("https://example.com/notes")), QIcon());
        QCOMPARE(linked.dot()->text(), QStringLiteral("\u00B7"));
        QVERIFY(linked.link()->text().contains(QStringLiteral("See what's new")));
        // The dot and the link need room of their own, so the view must grow with them.
        QVERIFY(linked.width() > bare.width());
    }
};

QTEST_MAIN(TestRKUpdateToastPanel)
#include "tst_RKUpdateToastPanel.moc"
