/*
 * Drives a FeedbackView the way a person would, by typing, clicking cards and pressing Send, and
 * compares the form, the view's state and the requests that reach the fake service. Replies are
 * set per route before Send is pressed, because the view talks to the server as soon as it sends.
 * A successful report brings a code and the sent view; a failed one leaves the form filled in with
 * an error row. The last tests shrink the window and check that the error row and the footer can
 * still be seen.
 */
#include "ComposerTestKit.h"
#include "kits/feedback/FeedbackIntentCard.h"
#include "kits/feedback/FeedbackProminentButton.h"
#include "kits/feedback/FeedbackSentView.h"
#include "kits/feedback/FeedbackSwitch.h"
#include "platform/Defaults.h"

#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>

using namespace tessel;
using tessel::test::FakeReply;
using tessel::test::FeedbackWorld;

// The composer's form: what it offers while a person writes, what it sends, and how each answer of
// the service shows, all against a fake feedback service.
class tst_FeedbackView : public QObject
{
    Q_OBJECT
private slots:
    void sendNeedsWords_data();
    void sendNeedsWords();
    void intentTextsFollowTheCard();
    void sendsTrimmedWords();
    void contactStartsFromTheAssignedAddress();
    void screenshotRow_data();
    void screenshotRow();
    void outcomes_data();
    void outcomes();
    void failedUploadWithSentWordsShowsTheNote();
    void nextPressClearsTheErrorAtOnce();
    void returnInTheContactFieldSendsNothing();
    void closedMidSendFinishesAndRemembersTheContact();
    void shortWindowScrollsWithNothingClipped();
    void errorComesIntoViewOnAShortWindow();
};

void tst_FeedbackView::sendNeedsWords_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("promptShown");
    QTest::addColumn<bool>("sendEnabled");
    QTest::addRow("empty") << QString() << true << false;
    // The two rules differ here: the prompt disappears as soon as the editor holds any character,
    // while Send needs one that is not white space.
    QTest::addRow("only spaces and line breaks") << QStringLiteral("  \n \t\n") << false << false;
    QTest::addRow("a word") << QStringLiteral("Colours") << false << true;
}

void tst_FeedbackView::sendNeedsWords()
{
    QFETCH(QString, message);
    QFETCH(bool, promptShown);
    QFETCH(bool, sendEnabled);
    FeedbackWorld world;
    FeedbackView view(FeedbackIntent::bug);
    // isVisible() is true only for widgets inside a shown window, so the view has to be shown
    // before these checks.
    view.show();
    test::composerType(view, message);
    FeedbackForm *form = view.form();
    QCOMPARE(form->prompt()->isVisible(), promptShown);
    QCOMPARE(form->prompt()->text(),
             QStringLiteral("What went wrong? What did you expect to happen instead?"));
    QCOMPARE(form->sendButton()->isEnabled(), sendEnabled);
    // The hint stands in for the disabled button while nothing is being sent. During a send both
    // are off, as nextPressClearsTheErrorAtOnce checks.
    QCOMPARE(form->hint()->isVisible(), !sendEnabled);
    QCOMPARE(form->hint()->text(), QStringLiteral("Add a line about what went wrong, then Send."));
    QCOMPARE(form->hint()->accessibleName(),
             QStringLiteral("Send is unavailable. Add a line about what went wrong, then Send."));
}

void tst_FeedbackView::intentTextsFollowTheCard()
{
    FeedbackWorld world;
    FeedbackView view(FeedbackIntent::idea);
    view.show();
    FeedbackForm *form = view.form();
    // Typed before the cards are switched, so that the check at the end can show that changing the
    // intent keeps the words.
    test::composerType(view, QStringLiteral("Dark mode for the year view"));
    QVERIFY(form->card(FeedbackIntent::idea)->selected());
    // The reward line goes with ideas and bug reports. Praise earns none, so there the line is
    // hidden and the contact field no longer mentions a reward.
    QVERIFY(form->rewardLine()->isVisible());

    QTest::mouseClick(form->card(FeedbackIntent::praise), Qt::LeftButton);
    QCOMPARE(view.state().intent, FeedbackIntent(FeedbackIntent::praise));
    QVERIFY(form->card(FeedbackIntent::praise)->selected());
    QVERIFY(!form->card(FeedbackIntent::idea)->selected());
    QVERIFY(!form->rewardLine()->isVisible());
    QCOMPARE(form->contactField()->placeholderText(),
             QStringLiteral("Email (optional, if you'd like a reply)"));
    // Asked from the class, not read from the form: words are already typed, so Send is enabled
    // and the form shows no hint.
    QCOMPARE(FeedbackView::unavailableHint(FeedbackIntent::praise), QStringLiteral("Add a line, then Send."));

    QTest::mouseClick(form->card(FeedbackIntent::bug), Qt::LeftButton);
    QVERIFY(form->rewardLine()->isVisible());
    // The line must come from the current rewards and not from a text fixed in the form.
    QCOMPARE(form->rewardText()->text(), Feedback::rewards().copy.sheet_line);
    QCOMPARE(form->contactField()->placeholderText(), QStringLiteral("Email (for a reply, and your reward)"));
    QCOMPARE(form->messageEditor()->toPlainText(), QStringLiteral("Dark mode for the year view"));
    QCOMPARE(form->card(FeedbackIntent::bug)->accessibleName(), QStringLiteral("Report a bug"));
}

void tst_FeedbackView::sendsTrimmedWords()
{
    FeedbackWorld world;
    world.server.on("POST", QStringLiteral("/report"), FakeReply::json(R"({"code":"TC-4821"})"));
    FeedbackView view(FeedbackIntent::idea);
    view.show();
    // Spaces and line breaks surround both the message and the address. Only the ends are trimmed,
    // so "  \nweeks \n" goes out as "weeks".
    test::composerType(view, QStringLiteral("  \nweeks \n"));
    view.form()->contactField()->setFocus();
    QTest::keyClicks(view.form()->contactField(), QStringLiteral("  ana@example.org "));
    // The checks below read the outcome without waiting, so they rely on composerSend having
    // waited for the answer.
    QVERIFY(test::composerSend(view));
    const QJsonObject report = test::composerReport(world);
    QCOMPARE(report.value("message").toString(), QStringLiteral("weeks"));
    QCOMPARE(report.value("contact").toString(), QStringLiteral("ana@example.org"));
    QCOMPARE(report.value("intent").toString(), QStringLiteral("idea"));
    QCOMPARE(view.state().code, std::optional<QString>(QStringLiteral("TC-4821")));
    // The address that went out is this run's address from now on.
    QCOMPARE(Feedback::contactEmail(), QStringLiteral("ana@example.org"));
}

void tst_FeedbackView::contactStartsFromTheAssignedAddress()
{
    FeedbackWorld world;
    // The stored address is written before the view is built, because the field takes its text
    // during construction; neither view in this test is ever shown.
    Defaults::standard().setValue(QString::fromLatin1(FeedbackContact::rememberedContactKey),
                                  QStringLiteral("stored@example.org"));
    FeedbackView fromDefaults(FeedbackIntent::idea);
    QCOMPARE(fromDefaults.form()->contactField()->text(), QStringLiteral("stored@example.org"));
    // The stored address is still there, so the second view shows that an assigned address goes
    // before a remembered one.
    Feedback::setContactEmail(QStringLiteral("assigned@example.org"));
    FeedbackView assigned(FeedbackIntent::idea);
    QCOMPARE(assigned.form()->contactField()->text(), QStringLiteral("assigned@example.org"));
}

void tst_FeedbackView::screenshotRow_data()
{
    QTest::addColumn<std::optional<QByteArray>>("screenshot");
    QTest::addColumn<bool>("switchOn");
    QTest::addColumn<bool>("row");
    QTest::addColumn<bool>("thumbnail");
    QTest::addColumn<int>("uploads");
    // Without a row there is no switch to click, so the switchOn value of this row is never used.
    QTest::addRow("no screenshot: no row, no upload")
        << std::optional<QByteArray>() << true << false << false << 0;
    QTest::addRow("a picture, switch on: uploaded")
        << std::optional<QByteArray>(test::composerJpeg()) << true << true << true << 1;
    QTest::addRow("a picture, switch off: not uploaded")
        << std::optional<QByteArray>(test::composerJpeg()) << false << true << true << 0;
    // The form needs an image it can decode only for the thumbnail. The bytes themselves are sent
    // as they were given, even when they cannot be shown.
    QTest::addRow("bytes that are no image: a row without thumbnail, still uploaded")
        << std::optional<QByteArray>(QByteArray("not a picture")) << true << true << false << 1;
}

void tst_FeedbackView::screenshotRow()
{
    QFETCH(std::optional<QByteArray>, screenshot);
    QFETCH(bool, switchOn);
    QFETCH(bool, row);
    QFETCH(bool, thumbnail);
    QFETCH(int, uploads);
    FeedbackWorld world;
    // The id in this reply becomes the last part of the link in the report: "shot-3" gives the
    // server's base address followed by /screenshot/shot-3.
    world.server.on("POST", QStringLiteral("/screenshot"), FakeReply::json(R"({"id":"shot-3"})"));
    world.server.on("POST", QStringLiteral("/report"), FakeReply::json(R"({"code":"TC-1"})"));
    FeedbackView view(FeedbackIntent::bug, screenshot);
    view.show();
    FeedbackForm *form = view.form();
    QCOMPARE(form->screenshotRow() != nullptr, row);
    QCOMPARE(form->thumbnail() != nullptr, thumbnail);
    if (row) {
        QVERIFY(form->screenshotSwitch()->isChecked()); // attached by default
        QCOMPARE(form->screenshotSwitch()->accessibleName(), QStringLiteral("Attach snapshot"));
        // The switch starts on, so one click turns it off; rows that want it on leave it alone.
        if (!switchOn) QTest::mouseClick(form->screenshotSwitch(), Qt::LeftButton);
        QCOMPARE(view.state().attachScreenshot, switchOn);
    }
    test::composerType(view, QStringLiteral("The week view jumps"));
    QVERIFY(test::composerSend(view));
    const auto sent = world.server.requestsTo(QStringLiteral("/screenshot"));
    QCOMPARE(sent.size(), uploads);
    // first() must not be called on an empty list, so the body is compared only when an upload is
    // expected.
    if (uploads) QCOMPARE(sent.first().body, *screenshot);
    // A report without a picture has no link, and toString() on a missing value gives an empty
    // string, which matches the expected QString().
    QCOMPARE(test::composerReport(world).value("screenshot_url").toString(),
             uploads ? world.server.baseUrl() + QStringLiteral("/screenshot/shot-3") : QString());
}

void tst_FeedbackView::outcomes_data()
{
    QTest::addColumn<FakeReply>("reply");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("kept");
    // The refusal's text is shown word for word, with only the spaces at both ends removed. The
    // doubled @ inside it stays as the service sent it.
    QTest::addRow("refused: exactly the service's words")
        << FakeReply::json(
               R"({"refusal":"contact","message":"  That address can't receive mail: ana@@example  "})", 403)
        << QStringLiteral("That address can't receive mail: ana@@example") << 1;
    // A reply without a refusal message and a dropped connection both lead to the same general
    // text, so the person never sees a status code.
    QTest::addRow("server error") << FakeReply::json("{}", 500)
                                  << QStringLiteral("Couldn't send. Check your connection and try again.")
                                  << 1;
    QTest::addRow("no answer at all")
        << FakeReply::dropConnection()
        << QStringLiteral("Couldn't send. Check your connection and try again.") << 1;
}

void tst_FeedbackView::outcomes()
{
    QFETCH(FakeReply, reply);
    QFETCH(QString, error);
    QFETCH(int, kept);
    FeedbackWorld world;
    world.server.on("POST", QStringLiteral("/report"), reply);
    FeedbackView view(FeedbackIntent::idea);
    view.show();
    test::composerType(view, QStringLiteral("Week numbers"));
    QVERIFY(test::composerSend(view));
    FeedbackForm *form = view.form();
    QVERIFY(form->errorRow()->isVisible());
    QCOMPARE(form->errorText()->text(), error);
    // The text can come straight from the service, so plain format makes any markup in it appear
    // as typed instead of being rendered.
    QCOMPARE(form->errorText()->textFormat(), Qt::PlainText);
    // After a failure the form must be ready for another try: Send is enabled with its normal
    // label, the words are kept, and neither a code nor a sent view exists.
    QVERIFY(form->sendButton()->isEnabled());
    QCOMPARE(form->sendButton()->text(), QStringLiteral("Send"));
    QCOMPARE(form->messageEditor()->toPlainText(), QStringLiteral("Week numbers"));
    QVERIFY(!view.state().code);
    QVERIFY(!view.sentView());
    // The report that did not go through waits in the outbox for a later flush.
    QTRY_COMPARE(world.outboxFiles().size(), kept);
}

void tst_FeedbackView::failedUploadWithSentWordsShowsTheNote()
{
    FeedbackWorld world;
    // The upload fails but the report succeeds. The words matter more than the picture, so the
    // send counts as done and the loss is told in a note.
    world.server.on("POST", QStringLiteral("/screenshot"), FakeReply::json("{}", 500));
    world.server.on("POST", QStringLiteral("/report"), FakeReply::json(R"({"code":"TC-77"})"));
    FeedbackView view(FeedbackIntent::bug, test::composerJpeg());
    view.show();
    test::composerType(view, QStringLiteral("Crash on launch"));
    QVERIFY(test::composerSend(view));
    QCOMPARE(view.state().screenshotNote,
             std::optional<QString>(QStringLiteral("Screenshot didn't upload; your words were sent.")));
    QVERIFY(view.sentView());
    QVERIFY(view.sentView()->noteRow()->isVisible());
    QCOMPARE(view.sentView()->noteText()->text(),
             QStringLiteral("Screenshot didn't upload; your words were sent."));
    QCOMPARE(view.sentView()->noteRow()->accessibleName(), view.sentView()->noteText()->text());

    // The same failed upload with a refused report: only the error, no note.
    world.server.on("POST", QStringLiteral("/report"), FakeReply::json("{}", 500));
    // A fresh view is needed because the first one already shows its sent view. The report now
    // fails too, so a note claiming that the words were sent would be wrong.
    FeedbackView failing(FeedbackIntent::bug, test::composerJpeg());
    failing.show();
    test::composerType(failing, QStringLiteral("Crash on launch"));
    QVERIFY(test::composerSend(failing));
    QVERIFY(!failing.state().screenshotNote);
    QVERIFY(!failing.sentView());
    QCOMPARE(failing.state().errorText, std::optional<QString>(QString::fromUtf8(FeedbackView::failedText)));
}

void tst_FeedbackView::nextPressClearsTheErrorAtOnce()
{
    FeedbackWorld world;
    // The first answer is a failure, which puts up the error row that the second press has to
    // remove.
    world.server.on("POST", QStringLiteral("/report"), FakeReply::json("{}", 500));
    FeedbackView view(FeedbackIntent::praise);
    view.show();
    test::composerType(view, QStringLiteral("Lovely"));
    QVERIFY(test::composerSend(view));
    QVERIFY(view.form()->errorRow()->isVisible());
    FakeReply slow = FakeReply::json(R"({"code":"TC-2"})");
    // The delay keeps the second answer away for 300 ms, which leaves time to look at the form
    // while the report is still under way.
    slow.delayMs = 300;
    // Setting the same route again takes the place of the 500 reply from above.
    world.server.on("POST", QStringLiteral("/report"), slow);
    // Clicked directly and not through composerSend, since the state in the middle of the send is
    // what counts here.
    QTest::mouseClick(view.form()->sendButton(), Qt::LeftButton);
    // Before any answer: the error is gone and Send waits.
    QVERIFY(view.state().sending);
    QVERIFY(!view.form()->errorRow()->isVisible());
    QCOMPARE(view.form()->sendButton()->text(), QStringLiteral("Sending\u2026"));
    QVERIFY(view.form()->sendButton()->busy());
    QVERIFY(!view.form()->sendButton()->isEnabled());
    QVERIFY(!view.form()->hint()->isVisible());
    QTRY_VERIFY(view.state().code.has_value());
    // One request from the failed press and one from this press; a third would mean that something
    // was sent twice.
    QCOMPARE(world.server.requestsTo(QStringLiteral("/report")).size(), 2);
}

void tst_FeedbackView::returnInTheContactFieldSendsNothing()
{
    FeedbackWorld world;
    world.server.on("POST", QStringLiteral("/report"), FakeReply::json(R"({"code":"TC-3"})"));
    FeedbackView view(FeedbackIntent::idea);
    view.show();
    test::composerType(view, QStringLiteral("Sunrise times"));
    view.form()->contactField()->setFocus();
    // Return and the keypad's Enter are different keys in Qt, so both are pressed. The message is
    // filled in and Send is enabled, which means a stray default button would really send.
    QTest::keyClick(view.form()->contactField(), Qt::Key_Return);
    QTest::keyClick(view.form()->contactField(), Qt::Key_Enter);
    // There is no signal for something that must not happen, so a fixed wait gives a stray request
    // time to arrive. The check then covers every route, not just /report.
    QTest::qWait(200);
    QVERIFY(!view.state().sending);
    QVERIFY(world.server.requests().isEmpty());
}

void tst_FeedbackView::closedMidSendFinishesAndRemembersTheContact()
{
    FeedbackWorld world;
    FakeReply slow = FakeReply::json(R"({"code":"TC-9"})");
    // The answer comes 300 ms after the request, so the view is already gone when it arrives.
    slow.delayMs = 300;
    world.server.on("POST", QStringLiteral("/report"), slow);
    int closes = 0;
    // Made with new so that the test can delete it in the middle of the send. The third argument
    // counts how often the view asks to be closed.
    auto *view = new FeedbackView(FeedbackIntent::bug, std::nullopt, [&closes] { ++closes; });
    view->show();
    test::composerType(*view, QStringLiteral("Alarm rang twice"));
    view->setContact(QStringLiteral(" bo@example.org "));
    QTest::mouseClick(view->form()->sendButton(), Qt::LeftButton);
    // Makes sure the send has begun before the view is deleted; otherwise the test would say
    // nothing about a report in progress.
    QVERIFY(view->state().sending);
    delete view;
    // The request must reach the server although its view no longer exists, so the send cannot
    // depend on the view's lifetime.
    QVERIFY(world.server.waitForRequests(1));
    QTRY_COMPARE(Feedback::contactEmail(), QStringLiteral("bo@example.org"));
    // The address is kept twice, trimmed both times: as this run's address and in the stored
    // defaults, from which a later composer can start.
    QCOMPARE(Defaults::standard().stringOr(QString::fromLatin1(FeedbackContact::rememberedContactKey), {}),
             QStringLiteral("bo@example.org"));
    // Deleting the view is not the same as a person closing it, so the close callback must stay
    // silent.
    QCOMPARE(closes, 0);
}

void tst_FeedbackView::shortWindowScrollsWithNothingClipped()
{
    FeedbackWorld world;
    // The failure is wanted here: together with the screenshot row, the error row makes the column
    // taller than the smallest window.
    world.server.on("POST", QStringLiteral("/report"), FakeReply::json("{}", 500));
    FeedbackView view(FeedbackIntent::bug, test::composerJpeg());
    view.resize(FeedbackView::idealWidth, FeedbackView::minimumHeight);
    view.show();
    test::composerType(view, QStringLiteral("The month board overlaps"));
    QVERIFY(test::composerSend(view));
    FeedbackForm *form = view.form();
    QScrollArea *scroll = form->scrollArea();
    // Everything fits the width; the column scrolls to reach the error row.
    QVERIFY(scroll->widget()->width() <= scroll->viewport()->width());
    // A maximum above 0 means that the content is higher than the viewport, so there is something
    // to scroll.
    QVERIFY(scroll->verticalScrollBar()->maximum() > 0);
    scroll->ensureWidgetVisible(form->errorRow());
    // The row's place is translated into the viewport's coordinates, where the visible part starts
    // at 0,0. contains() then demands the whole row, not just a strip of it.
    const QRect seen = QRect(form->errorRow()->mapTo(scroll->viewport(), QPoint()), form->errorRow()->size());
    QVERIFY(scroll->viewport()->rect().contains(seen));
    // The footer stands whole under the column.
    QVERIFY(form->sendButton()->isVisible());
    // The button is measured against the view and not the viewport, because the footer lies
    // outside the scrolling column and must be seen without scrolling.
    QVERIFY(
        view.rect().contains(QRect(form->sendButton()->mapTo(&view, QPoint()), form->sendButton()->size())));
}

void tst_FeedbackView::errorComesIntoViewOnAShortWindow()
{
    FeedbackWorld world;
    world.server.on(
        "POST", QStringLiteral("/report"),
        FakeReply::json(R"({"refusal":"contact","message":"That address can't receive mail."})", 403));
    // As tall as the window gets on a 1366 x 768 screen at twice the scale.
    FeedbackView view(FeedbackIntent::idea, test::composerJpeg());
    // resize() cannot go below a widget's minimum size, so the minimum is set to the same size
    // first. At twice the scale 768 pixels become 384, and the view is 40 lower than that.
    view.setMinimumSize(FeedbackView::idealWidth, 344);
    view.resize(FeedbackView::idealWidth, 344);
    view.show();
    // Waits until the window is really on screen, so that the sizes and the scroll position belong
    // to a finished layout.
    QVERIFY(QTest::qWaitForWindowExposed(&view, tessel::test::mustComeMs));
    test::composerType(view, QStringLiteral("Alarms should follow the time zone."));
    QVERIFY(test::composerSend(view));
    QScrollArea *scroll = view.form()->scrollArea();
    QWidget *error = view.form()->errorRow();
    // Unlike the test above, nothing here scrolls by hand. The row can be inside the viewport only
    // if the form brought it there when the refusal arrived.
    const QRect seen(error->mapTo(scroll->viewport(), QPoint()), error->size());
    QVERIFY2(scroll->viewport()->rect().contains(seen), "the error row is out of view");
}

// These tests need widgets, focus and key events, so they run under a full QApplication.
QTEST_MAIN(tst_FeedbackView)
#include "tst_FeedbackView.moc"
