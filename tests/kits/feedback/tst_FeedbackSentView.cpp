/*
 * Sends a report from a real composer to a fake service and checks the view that takes the form's
 * place: its wording, the seal's growth, the copy button and the closing buttons. Each test makes
 * its own FeedbackWorld, then gets its composer from one helper that waits for the send, so the
 * checks start from an accepted report. They read the sent view's widgets and the composer's
 * state, and act by mouse clicks or by calling copyCode directly.
 */
#include "ComposerTestKit.h"
#include "kits/feedback/FeedbackCodeButton.h"
#include "kits/feedback/FeedbackProminentButton.h"
#include "kits/feedback/FeedbackSentView.h"
#include "kits/feedback/FeedbackSymbol.h"
#include "platform/MotionPreference.h"
#include "platform/Spring.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>

using namespace tessel;
using tessel::test::FakeReply;
using tessel::test::FeedbackWorld;

namespace {
// A composer whose report the fake service has just accepted with the code "TC-5150".
std::unique_ptr<FeedbackView> sentComposer(FeedbackWorld &world, FeedbackIntent intent,
                                           const QString &contact, std::function<void()> onClose = {})
{
    // The route has to be there before the send below, which needs this reply to be accepted.
    world.server.on("POST", QStringLiteral("/report"), FakeReply::json(R"({"code":"TC-5150"})"));
    // The caller owns the composer. In the tests the world is declared before it, so the world is
    // destroyed after it.
    auto view = std::make_unique<FeedbackView>(intent, std::nullopt, std::move(onClose));
    view->show();
    test::composerType(*view, QStringLiteral("Thanks for the week view"));
    view->setContact(contact);
    // QVERIFY returns without a value, which a function handing back a view can't do, so a send
    // that never ends leaves a warning instead.
    if (!test::composerSend(*view)) qWarning("the send never ended");
    return view;
}
} // namespace

// The thank-you face a composer turns into once its report is accepted.
class tst_FeedbackSentView : public QObject
{
    Q_OBJECT
private slots:
    void whatHappensNext_data();
    void whatHappensNext();
    void showsTheCodeAndReplacesTheForm();
    void sealGrowsInOnce_data();
    void sealGrowsInOnce();
    void copyPutsExactlyTheCode();
    void twoQuickCopiesRevertAfterTheFirst();
    void doneAndCloseBothClose_data();
    void doneAndCloseBothClose();
};

void tst_FeedbackSentView::whatHappensNext_data()
{
    QTest::addColumn<FeedbackIntent>("intent");
    QTest::addColumn<QString>("contact");
    QTest::addColumn<QString>("text");
    // Taken from the built-in rewards, so the expected text follows their wording; only the
    // joining space, the contact and the full stop are spelled out here.
    const Feedback::Rewards::Copy copy = Feedback::Rewards::builtin().copy;
    const QString praise = QStringLiteral("It goes straight to the people who build Tessel Calendar.");
    QTest::addRow("idea, no contact") << FeedbackIntent(FeedbackIntent::idea) << QString()
                                      << "We read every idea. Hang onto the code above; it's your reference.";
    // Spaces and line breaks alone count as no contact, so the text is the same as in the row
    // above.
    QTest::addRow("idea, blank contact")
        << FeedbackIntent(FeedbackIntent::idea) << QStringLiteral("  \n ")
        << "We read every idea. Hang onto the code above; it's your reference.";
    QTest::addRow("idea, contact") << FeedbackIntent(FeedbackIntent::idea)
                                   << QStringLiteral(" ana@example.org ")
                                   << copy.confirm_idea + QStringLiteral(" ana@example.org.");
    // The contact isn't checked for being an address; whatever was typed is repeated.
    QTest::addRow("idea, a contact that is no address")
        << FeedbackIntent(FeedbackIntent::idea) << QStringLiteral("call me")
        << copy.confirm_idea + QStringLiteral(" call me.");
    QTest::addRow("bug, no contact")
        << FeedbackIntent(FeedbackIntent::bug) << QString()
        << "We triage every report. Hang onto the code above; it's your reference.";
    QTest::addRow("bug, contact") << FeedbackIntent(FeedbackIntent::bug) << QStringLiteral("bo@example.org")
                                  << copy.confirm_bug + QStringLiteral(" bo@example.org.");
    // Praise gets the same sentence with or without a contact, and it carries the product name
    // that whatHappensNext() configures.
    QTest::addRow("praise, no contact") << FeedbackIntent(FeedbackIntent::praise) << QString() << praise;
    QTest::addRow("praise, contact") << FeedbackIntent(FeedbackIntent::praise)
                                     << QStringLiteral("bo@example.org") << praise;
}

void tst_FeedbackSentView::whatHappensNext()
{
    QFETCH(FeedbackIntent, intent);
    QFETCH(QString, contact);
    QFETCH(QString, text);
    FeedbackWorld world;
    Feedback::configure([](FeedbackConfiguration &configuration) {
        configuration.productName = QStringLiteral("Tessel Calendar");
    });
    const auto view = sentComposer(world, intent, contact);
    QVERIFY(view->sentView());
    QCOMPARE(view->sentView()->nextSteps()->text(), text);
}

void tst_FeedbackSentView::showsTheCodeAndReplacesTheForm()
{
    FeedbackWorld world;
    const auto view = sentComposer(world, FeedbackIntent::bug, QString());
    FeedbackSentView *sent = view->sentView();
    // A child widget is visible only if its window is, so this and the form's check below mean
    // something only because the helper showed the composer.
    QVERIFY(sent && sent->isVisible());
    QVERIFY(!view->form()->isVisible());
    QCOMPARE(sent->thanks()->text(), QStringLiteral("Thank you!"));
    QCOMPARE(sent->received()->text(), QStringLiteral("Your report is in."));
    QCOMPARE(sent->codeButton()->text(), QStringLiteral("TC-5150"));
    QCOMPARE(sent->codeButton()->accessibleName(), QStringLiteral("Copy reference code TC-5150"));
    QCOMPARE(sent->codeButton()->symbolName(), QStringLiteral("doc.on.doc"));
    // The seal is still growing when the helper returns, so its full size is waited for.
    QTRY_COMPARE(sent->seal()->scale(), 1.0);
    // No note: nothing between the next steps and the space below them.
    QVERIFY(!sent->noteRow()->isVisible());
    QVERIFY(view->state().sealShown);
}

void tst_FeedbackSentView::sealGrowsInOnce_data()
{
    QTest::addColumn<bool>("reduceMotion");
    QTest::addRow("with motion") << false;
    QTest::addRow("reduced motion") << true;
}

void tst_FeedbackSentView::sealGrowsInOnce()
{
    QFETCH(bool, reduceMotion);
    FeedbackWorld world;
    // Set before the composer is made, as it decides the scale the seal is first seen at: 1.0 with
    // reduced motion, 0.4 without.
    MotionPreference::setOverrideForTests(reduceMotion);
    // Must exist before the composer does: the seal then waits at 0.4 until Spring::step() moves
    // it, however long the send took.
    const Spring::Stepped frames;
    const auto view = sentComposer(world, FeedbackIntent::idea, QString());
    FeedbackSymbol *seal = view->sentView()->seal();
    if (reduceMotion) {
        QCOMPARE(seal->scale(), 1.0);
    } else {
        QCOMPARE(seal->scale(), 0.4);
        Spring::step(6);
        QVERIFY(seal->scale() > 0.4);
        // More than zero means that the six steps above did not finish the growth.
        QVERIFY(Spring::stepUntilIdle() > 0);
        QCOMPARE(seal->scale(), 1.0);
    }
    // Copying redraws the face; the seal does not come in again.
    view->copyCode(QStringLiteral("TC-5150"));
    // Zero shows that no spring was started; the scale alone would also read 1.0 after a second
    // growth had run its course.
    QCOMPARE(Spring::stepUntilIdle(), 0);
    QCOMPARE(seal->scale(), 1.0);
    MotionPreference::setOverrideForTests(std::nullopt);
}

void tst_FeedbackSentView::copyPutsExactlyTheCode()
{
    FeedbackWorld world;
    const auto view = sentComposer(world, FeedbackIntent::idea, QString());
    // Other text goes in first, so a code left on the clipboard by an earlier copy can't pass for
    // this one.
    QApplication::clipboard()->setText(QStringLiteral("something else"));
    QTest::mouseClick(view->sentView()->codeButton(), Qt::LeftButton);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("TC-5150"));
    QVERIFY(view->state().copiedCode);
    QCOMPARE(view->sentView()->codeButton()->symbolName(), QStringLiteral("checkmark"));
    // The mark goes away by itself; 5000 ms is only the longest the test waits for that.
    QTRY_VERIFY_WITH_TIMEOUT(!view->state().copiedCode, 5000);
    QCOMPARE(view->sentView()->codeButton()->symbolName(), QStringLiteral("doc.on.doc"));
}

void tst_FeedbackSentView::twoQuickCopiesRevertAfterTheFirst()
{
    FeedbackWorld world;
    const auto view = sentComposer(world, FeedbackIntent::idea, QString());
    view->copyCode(QStringLiteral("TC-5150"));
    // The gap keeps the ends of the two waits apart. If they ended together, both could be over
    // between two looks of the QTRY loop, and the count below would read 0 instead of 1.
    QTest::qWait(200);
    view->copyCode(QStringLiteral("TC-5150"));
    QCOMPARE(view->pendingCopyReverts(), 2);
    // The mark goes with the first copy's wait; the second copy's is still running then.
    QTRY_VERIFY_WITH_TIMEOUT(!view->state().copiedCode, 5000);
    QCOMPARE(view->pendingCopyReverts(), 1);
    // The second wait ends about 200 ms after the first and finds the mark already gone; it must
    // not bring it back.
    QTRY_COMPARE_WITH_TIMEOUT(view->pendingCopyReverts(), 0, 5000);
    QVERIFY(!view->state().copiedCode);
}

void tst_FeedbackSentView::doneAndCloseBothClose_data()
{
    QTest::addColumn<bool>("done");
    QTest::addRow("Done") << true;
    QTest::addRow("close button") << false;
}

void tst_FeedbackSentView::doneAndCloseBothClose()
{
    QFETCH(bool, done);
    FeedbackWorld world;
    // Declared before the composer, whose callback holds a reference to it.
    int closes = 0;
    const auto view = sentComposer(world, FeedbackIntent::praise, QString(), [&closes] { ++closes; });
    FeedbackSentView *sent = view->sentView();
    // The cast gives both arms of the conditional one type, QWidget *.
    QWidget *button = done ? static_cast<QWidget *>(sent->doneButton()) : sent->closeButton();
    QTest::mouseClick(button, Qt::LeftButton);
    // Read straight after the click with no waiting, so the callback has to run within the click,
    // and just once.
    QCOMPARE(closes, 1);
    // The composer never closes itself: the host decides.
    QVERIFY(view->isVisible());
}

// The views and the clipboard need a QApplication, which QTEST_MAIN creates when Qt Widgets is in
// use.
QTEST_MAIN(tst_FeedbackSentView)
#include "tst_FeedbackSentView.moc"
