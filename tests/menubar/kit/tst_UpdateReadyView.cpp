/*
 * Drives the update-ready view and the app's update toast through their buttons, labels and
 * events, inside a test world built anew for each case. The view takes its content from the stored
 * pending update, so the cases write that first or watch the view follow a later write. The toast
 * is reached through static calls, so it outlives a case unless cleanup() dismisses it.
 */
#include "kits/update/UpdateTestKit.h"
#include "menubar/kit/UpdateReadyView.h"
#include "menubar/kit/UpdateToast.h"
#include "menubar/kit/UpdateToastView.h"
#include "platform/Defaults.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include <memory>

using namespace tessel;
using namespace tessel::menubar;

class TestUpdateReadyView : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::UpdateWorld> m_world;

private slots:
    void init() { m_world = std::make_unique<test::UpdateWorld>(); }
    // The toast goes, and its delay returns to 0, while the world is still there.
    void cleanup()
    {
        UpdateToast::dismiss();
        UpdateToast::setDismissAfterForTests(0);
        m_world.reset();
    }

    void titleFollowsTheWaitingVersion()
    {
        UpdateReadyView view;
        QCOMPARE(view.title()->text(), QStringLiteral("My App is up to date"));
        QVERIFY(!view.updateNowButton()->isEnabled());
        QVERIFY(view.laterButton());
        QCOMPARE(
            view.notes()->text(),
            QStringLiteral("Downloaded and verified in the background. One quick relaunch finishes it."));
        QVERIFY(!view.link());
        // The view already exists, and its title is checked with no event loop turn after this
        // write, so it has to follow the stored version at once.
        Defaults::standard().setValue(QString::fromLatin1(UpdateReadyView::pendingKey),
                                      QStringLiteral("2.1"));
        QCOMPARE(view.title()->text(), QStringLiteral("My App v2.1 is ready"));
        QVERIFY(view.updateNowButton()->isEnabled());
    }

    void criticalOffersOnlyUpdateNow()
    {
        QVERIFY(RKUpdate::recordPending(
            QUrl::fromLocalFile(QStringLiteral("/tmp/RKUpdate-ready/tessel-calendar")), QStringLiteral("2.1"),
            3, QStringLiteral("Security fix."), QUrl(QStringLiteral("https://example.com/notes")), true));
        // Built after the record, whose notes and link it shows; the record's last argument, true,
        // is what takes the Later button away.
        UpdateReadyView view;
        QVERIFY(!view.laterButton());
        QCOMPARE(view.notes()->text(), QStringLiteral("Security fix."));
        QVERIFY(view.link() && view.link()->text().contains(QStringLiteral("Learn more")));
    }

    void silentBoxThenLaterKeepsItOn()
    {
        // Starts from off, because the click below toggles the box and must end at on.
        RKUpdate::setSilentWhenActive(false);
        QWidget holder;
        // The holder owns the view. Later has to hide the window around the view, not just the
        // view.
        auto *view = new UpdateReadyView(&holder);
        holder.show();
        view->silentBox()->click();
        view->laterButton()->click();
        QVERIFY(RKUpdate::silentWhenActive());
        QVERIFY(!holder.isVisible());
    }

    void toastShowsTheVersionNotTheName()
    {
        UpdateToast::setDismissAfterForTests(1000);
        UpdateToast::show(QStringLiteral("Tessel Calendar"), QStringLiteral("1.4.3"), std::nullopt);
        // A second call does not replace the toast on show: the message below still names 1.4.3.
        UpdateToast::show(QStringLiteral("Tessel Calendar"), QStringLiteral("1.4.4"), std::nullopt);
        // The toast comes up from the event loop, not inside show().
        QTRY_VERIFY(UpdateToast::view());
        QCoreApplication::processEvents();
        UpdateToastView *view = UpdateToast::view();
        QCOMPARE(view->message()->text(), QStringLiteral("Updated to v1.4.3"));
        QVERIFY(!view->dot() && !view->link());
        for (const QLabel *label : view->findChildren<QLabel *>())
            QVERIFY(!label->text().contains(QStringLiteral("Tessel")));
        // The events are sent by hand, so the real pointer plays no part: entering stops the
        // countdown and leaving starts it again.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QCoreApplication::sendEvent(view, &enter);
        QVERIFY(!UpdateToast::countdownRunning());
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(view, &leave);
        QVERIFY(UpdateToast::countdownRunning());
        QTRY_VERIFY(!UpdateToast::panel());
    }
};

QTEST_MAIN(TestUpdateReadyView)
#include "tst_UpdateReadyView.moc"
