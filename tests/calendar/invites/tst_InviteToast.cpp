#include "InvitePanelTest.h"
#include "calendar/invites/CapsuleButton.h"
#include "calendar/invites/InviteSheet.h"
#include "calendar/invites/InviteStore.h"
#include "calendar/invites/NotificationsView.h"
#include "calendar/invites/UndoToast.h"
#include "calendar/look/Theme.h"
#include "calendar/shell/WindowTestWorld.h"
#include "platform/Spring.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>

using namespace tessel;
using namespace tessel::calendar;
using invitetest::loadNow;
using invitetest::settle;
using tessel::test::WindowWorld;

// The invitations panel's toast: what it says as answers are held, undone and fail, and its motion.
class tst_InviteToast : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void toastFollowsTheStore();
    void toastSlidesInAndOut();
};

void tst_InviteToast::initTestCase()
{
    qputenv("TZ", "UTC");
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
}

void tst_InviteToast::toastFollowsTheStore()
{
    WindowWorld world;
    InviteStore store({QStringLiteral("-fixtureInvites")});
    store.setUndoSeconds(0.2);
    QVERIFY(loadNow(store));
    NotificationsView view(&store);
    view.resize(720, 800);
    view.show();
    settle();
    UndoToast *toast = view.undoToast();
    QCOMPARE(toast->form(), UndoToast::Form::none);
    store.setUndoSeconds(600);
    store.answer(store.invites().at(0), RSVP::accepted);
    settle();
    QCOMPARE(toast->form(), UndoToast::Form::undo);
    QCOMPARE(toast->text(), QStringLiteral("Accepted: TEST Weekly check-in"));
    QCOMPARE(view.rows().size(), 4);
    store.setFailure(QStringLiteral("Your reply to X is not confirmed yet."));
    settle();
    QCOMPARE(toast->form(), UndoToast::Form::failure); // the failure first
    toast->dismissButton()->click();
    settle();
    QVERIFY(!store.failure());
    QCOMPARE(toast->form(), UndoToast::Form::undo);
    QTest::mouseClick(toast->undoButton(), Qt::LeftButton);
    settle();
    QCOMPARE(toast->form(), UndoToast::Form::none);
    QCOMPARE(view.rows().size(), 5);
    // The toast leaves by itself once the last held answer goes. The window is short, so the forms it
    // takes are kept as it takes them: a busy machine may end the window before the loop turns.
    QList<UndoToast::Form> forms;
    const auto keepForms =
        connect(toast, &UndoToast::formChanged, this, [&] { forms.append(toast->form()); });
    store.setUndoSeconds(0.1);
    store.answer(store.invites().at(1), RSVP::declined);
    QVERIFY(QTest::qWaitFor([&] { return forms.contains(UndoToast::Form::undo); }, tessel::test::mustComeMs));
    QVERIFY(
        QTest::qWaitFor([&] { return toast->form() == UndoToast::Form::none; }, tessel::test::mustComeMs));
    disconnect(keepForms);
    QCOMPARE(forms.first(), UndoToast::Form::undo);
    QCOMPARE(InviteStore::held(), 1);
    // Held answers without a note show nothing.
    store.setUndoSeconds(600);
    store.answer(store.invites().at(2), RSVP::declined);
    store.answerAll(RSVP::accepted);
    settle();
    QCOMPARE(toast->text(), QStringLiteral("Accepted 2 invitations"));
    store.undo();
}

void tst_InviteToast::toastSlidesInAndOut()
{
    WindowWorld world;
    InviteStore store({QStringLiteral("-fixtureInvites")});
    store.setUndoSeconds(600);
    QVERIFY(loadNow(store));
    NotificationsView view(&store);
    view.resize(720, 800);
    view.show();
    settle();
    Spring::Stepped frames;
    UndoToast *toast = view.undoToast();
    QVERIFY(toast->isHidden());
    store.answer(store.invites().at(0), RSVP::accepted);
    settle();
    // It comes up from the bottom edge, fading in, and stands in place once the spring settles.
    QCOMPARE(toast->form(), UndoToast::Form::undo);
    QVERIFY(toast->isVisible());
    QCOMPARE(toast->presence(), 0.0);
    // Its first picture is the start of the motion, not the toast in place: its dark capsule is not
    // painted yet.
    const auto capsulePixels = [&] {
        const QImage image = view.grab(QRect(toast->mapTo(&view, QPoint()), toast->size())).toImage();
        const QRgb ink = Theme::ink().resolve(false).rgb() & 0xffffff;
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if ((image.pixel(x, y) & 0xffffff) == ink) ++count;
        return count;
    };
    const int entering = capsulePixels();
    Spring::step(6);
    QVERIFY(toast->presence() > 0.0 && toast->presence() < 1.0);
    QVERIFY(Spring::stepUntilIdle() > 0);
    QCOMPARE(toast->presence(), 1.0);
    QVERIFY(toast->mapTo(&view, QPoint(0, toast->height())).y() <= view.height());
    QVERIFY2(entering * 4 < capsulePixels(),
             qPrintable(QStringLiteral("%1 %2").arg(entering).arg(capsulePixels())));
    // It leaves the same way, still showing its note, and hides when it is gone.
    QSignalSpy forms(toast, &UndoToast::formChanged);
    store.undo();
    settle();
    QCOMPARE(toast->form(), UndoToast::Form::none);
    QVERIFY(toast->isVisible());
    QCOMPARE(toast->undoButton()->isVisibleTo(toast), true);
    QVERIFY(Spring::stepUntilIdle() > 0);
    QVERIFY(toast->isHidden());
    QCOMPARE(toast->presence(), 0.0);
    QCOMPARE(forms.size(), 2); // the form, then its going
    // A new answer while it is leaving brings it back from where it was.
    store.answer(store.invites().at(1), RSVP::declined);
    settle();
    Spring::stepUntilIdle();
    store.undo();
    settle();
    Spring::step(5);
    const double leaving = toast->presence();
    QVERIFY(leaving > 0.0 && leaving < 1.0);
    store.answer(store.invites().at(1), RSVP::declined);
    settle();
    Spring::step(1);
    QVERIFY(toast->presence() > 0.0);
    Spring::stepUntilIdle();
    QVERIFY(toast->isVisible());
    QCOMPARE(toast->presence(), 1.0);
    store.undo();
}

QTEST_MAIN(tst_InviteToast)
#include "tst_InviteToast.moc"
