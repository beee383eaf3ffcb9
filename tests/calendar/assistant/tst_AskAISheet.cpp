// The Ask-AI sheet offscreen, talking to the web service played by a fake on 127.0.0.1 through the
// real client and web session: what is sent and when, what each turn shows, the send button's face,
// closing, the mark's ring and the wrapping layout's sizes and places.

#include "calendar/assistant/AskAISheet.h"
#include "calendar/assistant/AskRoundButton.h"
#include "calendar/assistant/AskSurface.h"
#include "calendar/assistant/AskTurnView.h"
#include "calendar/assistant/FlowLayout.h"
#include "calendar/assistant/StarterCard.h"
#include "calendar/assistant/TiverisButton.h"
#include "calendar/assistant/TiverisMark.h"
#include "calendar/assistant/TypingDots.h"
#include "calendar/look/Theme.h"
#include "calendar/shell/AssistantWiring.h"
#include "calendar/shell/SheetHost.h"
#include "calendar/shell/WindowTestWorld.h"
#include "kits/diagnostics/Usage.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTest>

#include <memory>

using namespace tessel;
using namespace tessel::calendar;
using namespace tessel::test;

namespace {
// The tests register the fake's answers under this path and count requests by it, so it has to
// match the path the real client posts to.
const QString sheetPath = QStringLiteral("/api/voice/command");

// Gives the running total for one usage name. Tests take it before and after an action and compare
// the difference.
qsizetype sheetCounted(const char *raw)
{
    return Usage::recorded().count(QString::fromLatin1(raw));
}

// A layout item of a fixed ideal size.
class SheetBox : public QWidget
{
public:
    SheetBox(int w, int h) : m_size(w, h) {}
    // The sizes expected in flowLayoutSizesAndPlaces are worked out from these hints.
    QSize sizeHint() const override { return m_size; }

private:
    QSize m_size;
};
} // namespace

// Every test gets a new world and a new sheet. The sheet's callbacks only record what they were
// given, so a test can see what was asked for while the sheet stays open.
class tst_AskAISheet : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void blankInputSendsNothing();
    void aPaddedQuestionIsSentTrimmed();
    void aBubbleWrapsOnlyAtItsRowsWidth_data();
    void aBubbleWrapsOnlyAtItsRowsWidth();
    void typingWhileAskingKeepsTheText();
    void aStarterSendsItsQuestionAndEmptiesTheField();
    void theIntroStaysDuringTheFirstQuestion();
    void turnActions_data();
    void turnActions();
    void sendButtonFace();
    void closing_data();
    void closing();
    void theFieldGrowsToFourLines();
    void itFitsItsWindow_data();
    void itFitsItsWindow();
    void markRing_data();
    void markRing();
    void flowLayoutSizesAndPlaces();

private:
    void answerWith(const QByteArray &json, int delayMs = 0);
    void type(const QString &text);
    std::unique_ptr<WindowWorld> m_world;
    std::unique_ptr<AskAISheet> m_sheet;
    QStringList m_created;
    QStringList m_navigated;
    // Counts requests to close. Nothing closes the sheet in response, so a request sent twice
    // shows up as 2.
    int m_dismissed = 0;
};

// The world, the wiring and the session come before the sheet, so it finds them ready when it is
// built.
void tst_AskAISheet::init()
{
    m_world = std::make_unique<WindowWorld>();
    AssistantWiring::install();
    m_world->seedSession(QStringLiteral("tok-1"), QStringLiteral("1760000000.0"));
    m_created.clear();
    m_navigated.clear();
    m_dismissed = 0;
    m_sheet = std::make_unique<AskAISheet>([this](const QString &t) { m_created.append(t); },
                                           [this](const QString &v) { m_navigated.append(v); });
    m_sheet->setDismiss([this] { ++m_dismissed; });
    m_sheet->show();
    m_sheet->activateWindow();
    // Focus and keyboard shortcuts work only in an active window. Without this wait, the tests of
    // the field's border and of closing by key would depend on timing.
    QVERIFY(QTest::qWaitForWindowActive(m_sheet.get(), tessel::test::mustComeMs));
}

// The sheet goes first because it talks to the web service that the world owns.
void tst_AskAISheet::cleanup()
{
    m_sheet.reset();
    m_world.reset();
}

// Sets the reply to every question that follows. A delay keeps the sheet waiting long enough for a
// test to look at it between sending and answering.
void tst_AskAISheet::answerWith(const QByteArray &json, int delayMs)
{
    FakeReply reply = FakeReply::json(json);
    reply.delayMs = delayMs;
    m_world->web.on("POST", sheetPath, reply);
}

// Replaces the whole text rather than adding to it. It sends no key events, so a newline inside
// the text can't trigger sending.
void tst_AskAISheet::type(const QString &text)
{
    m_sheet->field()->setFocus();
    m_sheet->field()->setPlainText(text);
}

void tst_AskAISheet::blankInputSendsNothing()
{
    // A good answer is ready even though none is wanted, so a question sent by mistake would go
    // through and be noticed.
    answerWith(R"({"ok":true,"say":"x"})");
    const qsizetype before = sheetCounted("ask.ai");
    type(QStringLiteral("  \n\t "));
    QVERIFY(!m_sheet->canSend());
    QVERIFY(!m_sheet->sendButton()->isEnabled());
    QTest::keyClick(m_sheet->field(), Qt::Key_Return);
    // Gives a request sent by mistake time to reach the fake before the checks that none came.
    QTest::qWait(50);
    QVERIFY(!m_sheet->asking());
    QCOMPARE(sheetCounted("ask.ai"), before);
    QVERIFY(m_world->web.requestsTo(sheetPath).isEmpty());
}

void tst_AskAISheet::aPaddedQuestionIsSentTrimmed()
{
    answerWith(R"({"ok":true,"say":"Standup at 9."})");
    const qsizetype before = sheetCounted("ask.ai");
    type(QStringLiteral("   What's next?  \n"));
    QTest::keyClick(m_sheet->field(), Qt::Key_Return);
    // These three effects come at once, without waiting for the reply: the sheet is asking, the
    // field is empty and the question is counted. The turn itself is added when the answer
    // arrives.
    QVERIFY(m_sheet->asking());
    QVERIFY(m_sheet->field()->toPlainText().isEmpty());
    QCOMPARE(sheetCounted("ask.ai"), before + 1);
    QTRY_COMPARE_WITH_TIMEOUT(m_sheet->turns().size(), 1, 20000);
    QVERIFY(!m_sheet->asking());
    QCOMPARE(m_sheet->turns().first().asked, QStringLiteral("What's next?"));
    QCOMPARE(m_sheet->turnViews().first()->bubble()->text(), QStringLiteral("What's next?"));
    QCOMPARE(m_sheet->turnViews().first()->reply()->text(), QStringLiteral("Standup at 9."));
    const QJsonObject body =
        QJsonDocument::fromJson(m_world->web.requestsTo(sheetPath).first().body).object();
    // The trimmed text goes to the service too, so what is shown and what is sent agree.
    QCOMPARE(body.value("transcript").toString(), QStringLiteral("What's next?"));
    // The greeting and starters are gone once a turn arrived.
    QVERIFY(!m_sheet->intro()->isVisible());
}

void tst_AskAISheet::aBubbleWrapsOnlyAtItsRowsWidth_data()
{
    QTest::addColumn<QString>("asked");
    QTest::addColumn<bool>("oneLine");
    QTest::addRow("a short question") << QStringLiteral("Am I free Friday at 2?") << true;
    QTest::addRow("a longer one that still fits")
        << QStringLiteral("How busy is the week after next, roughly?") << true;
    QTest::addRow("one wider than the row")
        << QStringLiteral("Lunch with Mira and the design team on Thursday at the noodle place by the river, "
                          "then the quarterly review with finance")
        << false;
}

// Checks that a bubble stays on one line while its row has room and wraps, without cutting text,
// when it doesn't.
void tst_AskAISheet::aBubbleWrapsOnlyAtItsRowsWidth()
{
    QFETCH(QString, asked);
    QFETCH(bool, oneLine);
    answerWith(R"({"ok":true,"say":"Yes."})");
    type(asked);
    QTest::keyClick(m_sheet->field(), Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(m_sheet->turns().size(), 1, 20000);
    // Layout changes are queued as events. Delivering them now gives the bubble its final geometry
    // before it is measured.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::processEvents();
    AskTurnView *turn = m_sheet->turnViews().first();
    QLabel *bubble = turn->bubble();
    const int line = QFontMetrics(bubble->font()).lineSpacing();
    // The height includes padding, so one line is recognised as less than two line spacings. With
    // a spacing of 17, a bubble 30 high counts as one line and one 40 high as wrapped.
    QVERIFY2((bubble->height() < 2 * line) == oneLine, qPrintable(QString::number(bubble->height())));
    // The bubble must be at least as tall as its text needs at the width it was given, or the last
    // line would be cut off.
    QVERIFY(bubble->height() >= bubble->heightForWidth(bubble->width()));
    QVERIFY(turn->rect().contains(QRect(bubble->mapTo(turn, QPoint(0, 0)), bubble->size())));
}

// While an answer is pending the field still takes text, but Return neither sends nor clears it.
// Once the answer is there the same text can be sent without another edit.
void tst_AskAISheet::typingWhileAskingKeepsTheText()
{
    // The 800 ms leave time to type and press Return a second time while the first question is
    // still open.
    answerWith(R"({"ok":true,"say":"Done."})", 800);
    type(QStringLiteral("First"));
    QTest::keyClick(m_sheet->field(), Qt::Key_Return);
    QVERIFY(m_sheet->asking());
    type(QStringLiteral("Second"));
    QVERIFY(!m_sheet->canSend());
    QTest::keyClick(m_sheet->field(), Qt::Key_Return);
    QCOMPARE(m_sheet->field()->toPlainText(), QStringLiteral("Second"));
    QTRY_COMPARE_WITH_TIMEOUT(m_sheet->turns().size(), 1, 20000);
    QCOMPARE(m_world->web.requestsTo(sheetPath).size(), 1);
    QCOMPARE(m_sheet->field()->toPlainText(), QStringLiteral("Second"));
    QVERIFY(m_sheet->canSend());
}

// A starter sends its own question in place of the draft: "half typed" is cleared from the field
// and not sent.
void tst_AskAISheet::aStarterSendsItsQuestionAndEmptiesTheField()
{
    answerWith(R"({"ok":true,"say":"Yes."})");
    type(QStringLiteral("half typed"));
    StarterCard *friday = m_sheet->starterCards().at(2);
    // Confirms that index 2 is the card this test means, so reordering the cards fails here and
    // not further down.
    QCOMPARE(friday->question(), QStringLiteral("Am I free Friday at 2?"));
    QTest::mouseClick(friday, Qt::LeftButton, {}, friday->rect().center());
    QVERIFY(m_sheet->field()->toPlainText().isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(m_sheet->turns().size(), 1, 20000);
    QCOMPARE(m_sheet->turns().first().asked, QStringLiteral("Am I free Friday at 2?"));
}

void tst_AskAISheet::theIntroStaysDuringTheFirstQuestion()
{
    answerWith(R"({"ok":true,"say":"Busy."})", 800);
    QCOMPARE(m_sheet->starterCards().size(), 4);
    QTest::mouseClick(m_sheet->starterCards().at(1), Qt::LeftButton, {},
                      m_sheet->starterCards().at(1)->rect().center());
    QVERIFY(m_sheet->asking());
    // The greeting stays until the first turn exists, with the dots below it.
    // aPaddedQuestionIsSentTrimmed checks that it is gone afterwards.
    QVERIFY(m_sheet->intro()->isVisible());
    QVERIFY(m_sheet->typingDots()->isVisible());
    QVERIFY(m_sheet->typingDots()->pulsing());
    QVERIFY(m_sheet->intro()->y() < m_sheet->typingDots()->y());
    // A second starter clicked during the wait must be ignored, as the single request and single
    // turn below confirm.
    QTest::mouseClick(m_sheet->starterCards().at(0), Qt::LeftButton, {},
                      m_sheet->starterCards().at(0)->rect().center());
    QTRY_COMPARE_WITH_TIMEOUT(m_sheet->turns().size(), 1, 20000);
    QTest::qWait(100);
    QCOMPARE(m_sheet->turns().size(), 1);
    QCOMPARE(m_world->web.requestsTo(sheetPath).size(), 1);
    QVERIFY(!m_sheet->typingDots()->isVisible());
}

// A "create" reply offers a button that passes on the user's own question, not the reply's text. A
// "nav" reply gets one when its view is known, so an empty view or "listWeek" gives none. A failed
// reply has no button and shows its error as the answer.
void tst_AskAISheet::turnActions_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("button"); // empty: none
    QTest::addColumn<QStringList>("created");
    QTest::addColumn<QStringList>("navigated");
    QTest::newRow("create") << QByteArray(R"({"ok":true,"kind":"create","say":"Add it?"})")
                            << "Review and Add" << QStringList{"Lunch with Jo"} << QStringList{};
    QTest::newRow("nav to the week") << QByteArray(R"({"ok":true,"kind":"nav","view":"timeGridWeek"})")
                                     << "Open" << QStringList{} << QStringList{"timeGridWeek"};
    QTest::newRow("nav without a view")
        << QByteArray(R"({"ok":true,"kind":"nav","view":""})") << "" << QStringList{} << QStringList{};
    QTest::newRow("nav to an unknown view") << QByteArray(R"({"ok":true,"kind":"nav","view":"listWeek"})")
                                            << "" << QStringList{} << QStringList{};
    QTest::newRow("failed") << QByteArray(R"({"ok":false,"error":"Calendar is busy."})") << ""
                            << QStringList{} << QStringList{};
}

void tst_AskAISheet::turnActions()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, button);
    QFETCH(QStringList, created);
    QFETCH(QStringList, navigated);
    answerWith(json);
    // This text is also the value the "create" row expects in its third column, so the two have to
    // be changed together.
    type(QStringLiteral("Lunch with Jo"));
    QTest::keyClick(m_sheet->field(), Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(m_sheet->turnViews().size(), 1, 20000);
    AskTurnView *view = m_sheet->turnViews().first();
    // A turn without a button compares as an empty string, which matches the empty entry in the
    // data rows.
    QCOMPARE(view->action() ? view->action()->text() : QString(), button);
    if (m_sheet->turns().first().kind == AskTurn::Kind::failed)
        QCOMPARE(view->reply()->text(), QStringLiteral("Calendar is busy."));
    // The rows without a button end here, since the rest needs something to click.
    if (!view->action()) return;
    const qsizetype before = sheetCounted("ask.action");
    QTest::mouseClick(view->action(), Qt::LeftButton, {}, view->action()->rect().center());
    // The click is counted once, apart from the "ask.ai" count for the question itself.
    QCOMPARE(sheetCounted("ask.action"), before + 1);
    QCOMPARE(m_created, created);
    QCOMPARE(m_navigated, navigated);
    QCOMPARE(m_dismissed, 0); // the presenter decides whether the sheet closes
}

// The face follows whether sending is possible, not just whether there is text: off when the field
// is empty, on with text, off again while asking, and on once the answer has come.
void tst_AskAISheet::sendButtonFace()
{
    answerWith(R"({"ok":true,"say":"x"})", 600);
    const AskRoundButton::Face off{Theme::raised(), Theme::line(), Theme::muted()};
    // The second entry is optional: the face for "on" has none, while the one for "off" carries
    // the line color.
    const AskRoundButton::Face on{Theme::accent(), std::nullopt, Theme::onAccent()};
    QCOMPARE(m_sheet->sendButton()->face(), off);
    type(QStringLiteral("W"));
    QCOMPARE(m_sheet->sendButton()->face(), on);
    QVERIFY(m_sheet->sendButton()->isEnabled());
    QTest::mouseClick(m_sheet->sendButton(), Qt::LeftButton, {}, m_sheet->sendButton()->rect().center());
    type(QStringLiteral("More"));
    QCOMPARE(m_sheet->sendButton()->face(), off);
    QTRY_COMPARE_WITH_TIMEOUT(m_sheet->turns().size(), 1, 20000);
    // The text typed during the wait is still there, so the end of the request alone has to switch
    // the face, without another edit.
    QCOMPARE(m_sheet->sendButton()->face(), on);
    // The field's border follows its focus.
    m_sheet->field()->setFocus();
    QCOMPARE(m_sheet->fieldFrame()->borderWidth(), 1.5);
    m_sheet->closeButton()->setFocus();
    QCOMPARE(m_sheet->fieldFrame()->borderWidth(), 1.0);
}

void tst_AskAISheet::closing_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Escape") << "escape";
    QTest::newRow("close button") << "button";
    QTest::newRow("Ctrl+W") << "ctrlw";
}

// The two key presses go to the text field, because that is where the focus normally is and the
// field must not swallow them. Each way of closing has to ask exactly once.
void tst_AskAISheet::closing()
{
    QFETCH(QString, how);
    m_sheet->activateWindow();
    m_sheet->field()->setFocus();
    if (how == QLatin1String("escape")) QTest::keyClick(m_sheet->field(), Qt::Key_Escape);
    if (how == QLatin1String("ctrlw")) QTest::keyClick(m_sheet->field(), Qt::Key_W, Qt::ControlModifier);
    if (how == QLatin1String("button"))
        QTest::mouseClick(m_sheet->closeButton(), Qt::LeftButton, {},
                          m_sheet->closeButton()->rect().center());
    QCOMPARE(m_dismissed, 1);
}

// The height follows the number of lines from one to four. Six lines give the height of four.
void tst_AskAISheet::theFieldGrowsToFourLines()
{
    QCOMPARE(m_sheet->size(), QSize(580, 640));
    QCOMPARE(m_sheet->field()->height(), m_sheet->fieldHeight(1));
    type(QStringLiteral("one\ntwo"));
    QCOMPARE(m_sheet->field()->height(), m_sheet->fieldHeight(2));
    type(QStringLiteral("1\n2\n3\n4\n5\n6"));
    QCOMPARE(m_sheet->field()->height(), m_sheet->fieldHeight(4));
    // Shift+Return breaks the line rather than sending.
    type(QStringLiteral("a"));
    // setPlainText leaves the cursor at the start, where the line break would give "\na" instead
    // of "a\n".
    m_sheet->field()->moveCursor(QTextCursor::End);
    QTest::keyClick(m_sheet->field(), Qt::Key_Return, Qt::ShiftModifier);
    QCOMPARE(m_sheet->field()->toPlainText(), QStringLiteral("a\n"));
    QVERIFY(!m_sheet->asking());
}

// The sheet takes 580 by 640 or what the window leaves after a margin on both sides, whichever is
// smaller, separately for width and height. In a window of 800 by 500 the width stays 580 and the
// height becomes 500 less two margins. The second row is the smallest window that still holds the
// full size.
void tst_AskAISheet::itFitsItsWindow_data()
{
    QTest::addColumn<QSize>("windowSize");
    QTest::addColumn<QSize>("sheetSize");
    const int margin = SheetHost::margin;
    QTest::addRow("room for it: 580 by 640") << QSize(1180, 820) << QSize(580, 640);
    QTest::addRow("just room for it") << QSize(580 + 2 * margin, 640 + 2 * margin) << QSize(580, 640);
    QTest::addRow("1600x1000 at twice the scale") << QSize(800, 500) << QSize(580, 500 - 2 * margin);
    QTest::addRow("short and narrow") << QSize(600, 380) << QSize(600 - 2 * margin, 380 - 2 * margin);
}

// Unlike the other tests, this one shows the sheet through a SheetHost in a real window, since the
// host decides how much room there is. It then takes the sheet through scrolling, typing, sending
// and closing at each size.
void tst_AskAISheet::itFitsItsWindow()
{
    QFETCH(QSize, windowSize);
    QFETCH(QSize, sheetSize);
    answerWith(R"({"ok":true,"say":"Your next event is Standup at 9:00."})");
    QWidget window;
    window.resize(windowSize);
    auto *host = new SheetHost(&window);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window, tessel::test::mustComeMs));
    int dismissed = 0;
    auto *sheet = new AskAISheet({}, {});
    sheet->setDismiss([&dismissed] { ++dismissed; });
    host->present(sheet);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::processEvents();

    QCOMPARE(sheet->size(), sheetSize);
    // The parts have different parents, so their rectangles are brought into the window's
    // coordinates before they are compared.
    const auto inWindow = [&window](QWidget *part) {
        return QRect(part->mapTo(&window, QPoint(0, 0)), part->size());
    };
    const int margin = SheetHost::margin;
    QVERIFY(window.rect().adjusted(margin, margin, -margin, -margin).contains(inWindow(sheet)));
    // The input bar and its send button lie whole inside the sheet, and so inside the window.
    auto *bar = sheet->findChild<QWidget *>(QStringLiteral("AskInputBar"));
    // The bar is looked up by object name. If that name changed, the test would stop here and not
    // go on with a null pointer.
    QVERIFY(bar && bar->isVisible());
    QVERIFY(inWindow(sheet).contains(inWindow(bar)));
    QVERIFY(inWindow(sheet).contains(inWindow(sheet->sendButton())));
    QVERIFY(inWindow(sheet).contains(inWindow(sheet->closeButton())));
    // The bar sits flush with the bottom edge, with no gap and no part cut off.
    QCOMPARE(inWindow(bar).bottom(), inWindow(sheet).bottom());
    // The greeting and the starters scroll above it: the last starter card can be brought into view.
    QScrollArea *conversation = sheet->conversation();
    QVERIFY(conversation->viewport()->height() > 0);
    StarterCard *last = sheet->starterCards().last();
    conversation->ensureWidgetVisible(last, 0, 0);
    // The card must fit in the visible area whole, so this also requires the area to be at least
    // as tall as one card in the shortest window.
    QVERIFY(conversation->viewport()->rect().contains(
        QRect(last->mapTo(conversation->viewport(), QPoint(0, 0)), last->size())));

    // Usable: the field has the keyboard, grows to four lines and keeps the bar inside; Return sends.
    QTRY_VERIFY(sheet->field()->hasFocus());
    QTest::keyClicks(sheet->field(), QStringLiteral("Lunch with Mira"));
    // Three more lines after the first make four, the maximum, so the bar is at its tallest for
    // the checks below.
    for (const char *line : {"the quarterly review", "a call with Lima", "drinks for Sam"}) {
        QTest::keyClick(sheet->field(), Qt::Key_Return, Qt::ShiftModifier);
        QTest::keyClicks(sheet->field(), QString::fromLatin1(line));
    }
    QVERIFY(!sheet->asking());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::processEvents();
    QCOMPARE(sheet->field()->height(), sheet->fieldHeight(AskAISheet::maxFieldLines));
    // The growing field must take its room from the conversation: the sheet keeps its size, the
    // bar stays inside and the conversation is still left with some height.
    QCOMPARE(sheet->size(), sheetSize);
    QVERIFY(inWindow(sheet).contains(inWindow(bar)));
    QVERIFY(inWindow(sheet).contains(inWindow(sheet->sendButton())));
    QVERIFY(conversation->viewport()->height() > 0);
    // Selecting everything lets the next keys replace the four lines. Otherwise the question would
    // be added to them.
    sheet->field()->selectAll();
    QTest::keyClicks(sheet->field(), QStringLiteral("What's next?"));
    QTest::keyClick(sheet->field(), Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(sheet->turns().size(), 1, 20000);
    QCOMPARE(sheet->turns().first().asked, QStringLiteral("What's next?"));
    // The field must still receive keys after the answer, so that Escape closes the sheet without
    // a click first.
    QTest::keyClick(sheet->field(), Qt::Key_Escape);
    QCOMPARE(dismissed, 1);
}

// The ring is 1 wide up to a size of 24 and 2 wide from 25, so the rows 24 and 25 stand on either
// side of the step.
void tst_AskAISheet::markRing_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<qreal>("ring");
    QTest::newRow("24") << 24 << 1.0;
    QTest::newRow("25") << 25 << 2.0;
    QTest::newRow("34") << 34 << 2.0;
    QTest::newRow("20") << 20 << 1.0;
}

void tst_AskAISheet::markRing()
{
    QFETCH(int, size);
    QFETCH(qreal, ring);
    QCOMPARE(TiverisMark::ringWidth(size), ring);
    QCOMPARE(TiverisMark(size).size(), QSize(size, size));
}

// Items fill a row from left to right until the next one no longer fits, and the gap of 8 applies
// both between items and between rows.
void tst_AskAISheet::flowLayoutSizesAndPlaces()
{
    QWidget host;
    auto *flow = new FlowLayout(&host, 8);
    flow->addWidget(new SheetBox(60, 20));
    flow->addWidget(new SheetBox(30, 20));
    flow->addWidget(new SheetBox(50, 20));
    // The first two items take 60 + 8 + 30 = 98, which fits in 100. The third would make it 156,
    // so it starts a second row, and the height is 20 + 8 + 20 = 48. The width reported is that of
    // the widest row, not the limit.
    QCOMPARE(flow->sizeFor(100), QSize(98, 48));
    QCOMPARE(flow->places(QRect(0, 0, 98, 48)),
             (QList<QRect>{QRect(0, 0, 60, 20), QRect(68, 0, 30, 20), QRect(0, 28, 50, 20)}));
    // No limit: one row.
    QCOMPARE(flow->sizeFor(std::nullopt), QSize(156, 20));
    // Wider than the limit: a row of its own, not shrunk.
    flow->addWidget(new SheetBox(150, 10));
    // The fourth item is 150 wide and gets a third row at y = 56, so the height is 48 + 8 + 10 =
    // 66. The reported width stops at the limit of 100, although the item keeps its 150 and
    // reaches past it.
    QCOMPARE(flow->sizeFor(100), QSize(100, 66));
    QCOMPARE(flow->places(QRect(0, 0, 100, 66)).last(), QRect(0, 56, 150, 10));
    // With no items there are no rows and so no gaps, and the size is zero.
    QCOMPARE(FlowLayout().sizeFor(100), QSize(0, 0));
}

QTEST_MAIN(tst_AskAISheet)
#include "tst_AskAISheet.moc"
