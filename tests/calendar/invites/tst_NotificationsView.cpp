/*
 * Drives the invitations panel as a user and a server would and compares what it then shows. A
 * test first builds its WindowWorld, then either scripts web replies and seeds a session or asks
 * the InviteStore for its fixture invitations, and loads the store with loadNow. The view reads
 * that store, so a change made through either one is followed by settle() before the next check.
 * Stores are declared before the views and sheets that point to them, because locals are destroyed
 * in reverse order. The default locale, the theme and the reconnect wait limit live outside these
 * objects, so a test that depends on one sets it itself.
 */
#include "InvitePanelTest.h"
#include "calendar/invites/CapsuleButton.h"
#include "calendar/invites/FittedLine.h"
#include "calendar/invites/InviteRow.h"
#include "calendar/invites/InviteSheet.h"
#include "calendar/invites/InviteStore.h"
#include "calendar/invites/NotificationsView.h"
#include "calendar/invites/Quiet.h"
#include "calendar/invites/RSVPBar.h"
#include "calendar/invites/RSVPButtons.h"
#include "calendar/invites/ReconnectReturn.h"
#include "calendar/invites/SectionLabel.h"
#include "calendar/invites/UndoToast.h"
#include "calendar/look/Format.h"
#include "calendar/look/TesselTheme.h"
#include "calendar/look/Theme.h"
#include "calendar/shell/WindowTestWorld.h"
#include "platform/Appearance.h"
#include "platform/Spring.h"
#include "support/FakeBrowser.h"
#include "support/ShotFolder.h"

#include <QJsonArray>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTimeZone>
#include <QToolButton>
#include <QWheelEvent>

using namespace tessel;
using namespace tessel::calendar;
using invitetest::loadNow;
using invitetest::settle;
using tessel::test::FakeReply;
using tessel::test::ShotFolder;
using tessel::test::WindowWorld;

namespace {
// The same constants script the replies and count the requests, so one load of the store is
// counted as one request to the suite path.
const QString viewSuitePath = QStringLiteral("/api/calendar/suite");
const QString viewAccountsPath = QStringLiteral("/api/calendar/accounts");

// Returns symbol, title and body of the first message block on show, or an empty list when there
// is none. It reads the hidden flags of the block and its direct parent instead of isVisible(),
// which is false for every child of a view that was never shown, as in contentStates.
QStringList quietTexts(const NotificationsView &view)
{
    const auto quiets = view.findChildren<Quiet *>();
    for (const Quiet *quiet : quiets)
        if (!quiet->isHidden() && quiet->parentWidget() && !quiet->parentWidget()->isHidden())
            return {quiet->symbol(), quiet->title(), quiet->body()};
    return {};
}

// A colour of the role appears in the picture.
bool shows(const QImage &image, const QColor &colour)
{
    // Only exact matches count, so a blended edge pixel is no hit. The mask drops the alpha byte:
    // 0xff112233 and 0x00112233 both compare as 0x112233.
    const QRgb wanted = colour.rgb();
    for (int y = 0; y < image.height(); y += 1)
        for (int x = 0; x < image.width(); x += 1)
            if ((image.pixel(x, y) & 0xffffff) == (wanted & 0xffffff)) return true;
    // Also the result for a null image, whose height of 0 keeps the loops from running.
    return false;
}
} // namespace

// Captures the addresses the panel asks the desktop to open.
// The invitations panel, its rows, sheet and answer bar, offscreen (its toast: tst_InviteToast).
class tst_NotificationsView : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    // Qt Test calls a slot whose name ends in _data for the rows of its namesake, then runs that
    // namesake once per row with a fresh set of locals.
    void contentStates_data();
    void contentStates();
    void failedReloadKeepsTheList();
    void labelCountsAllWhileConfirmationCountsReplies();
    void confirmationWords_data();
    void confirmationWords();
    void menuDisabledWhenNothingCanBeAnswered();
    void accountsHairlines();
    void longLinesStayOnOneLine();
    void pullLoadsAgainOnceAndWheelNotchesNever();
    void reconnectRunsOneFlowAndReloads();
    void reconnectTimesOutSilently();
    void reconnectEndsWhenNoBrowserOpens_data();
    void reconnectEndsWhenNoBrowserOpens();
    void rowsAndSheet();
    void sheetAnswerClosesItAndTheRowLeaves();
    void answerBarOrderAndOneCallPerTap();
    void whenText_data();
    void whenText();
    void screenshots_data();
    void screenshots();
};

// Runs once before the tests. Expected texts such as ", 3:30 PM" depend on the time zone and the
// default locale, so both are fixed here and not left to the machine.
void tst_NotificationsView::initTestCase()
{
    qputenv("TZ", "UTC");
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
}

// The setup word tells contentStates how to prepare the world and the store. The content is passed
// as an int and cast back to one for the comparison, and texts holds the three strings that
// quietTexts returns, with an empty list standing for no message on show.
void tst_NotificationsView::contentStates_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<int>("content");
    QTest::addColumn<QStringList>("texts");
    QTest::addRow("loading") << "idle" << int(NotificationsView::Content::loading) << QStringList{};
    QTest::addRow("signed out") << "signedOut" << int(NotificationsView::Content::signedOut)
                                << QStringList{
                                       "person.crop.circle.badge.checkmark", "Answer invitations here",
                                       "Sign in to any Kestrano app on this computer and your invitations "
                                       "appear here, ready to answer."};
    QTest::addRow("all caught up") << "empty" << int(NotificationsView::Content::caughtUp)
                                   << QStringList{"checkmark.seal", "All caught up",
                                                  "Invitations awaiting your answer appear here."};
    QTest::addRow("pull to refresh") << "failed" << int(NotificationsView::Content::pullToRefresh)
                                     << QStringList{"arrow.clockwise", "Pull to refresh",
                                                    "Check your connection, then pull down to try again."};
    QTest::addRow("list") << "fixtures" << int(NotificationsView::Content::list) << QStringList{};
}

// Turns the setup word into a world, a store and a load, then checks that content(), the message
// texts and the rows agree with each other.
void tst_NotificationsView::contentStates()
{
    QFETCH(QString, setup);
    QFETCH(int, content);
    QFETCH(QStringList, texts);
    WindowWorld world;
    // Every setup but "signedOut" gets a session that runs out an hour after the world's own
    // clock, so a missing session is the one thing that sets that case apart.
    if (setup != QLatin1String("signedOut"))
        world.seedSession(QStringLiteral("sess"), HandledSync::expiryText(world.nowSeconds() + 3600));
    // Only "failed" meets a 503 here. "empty" gets a good reply without invitations, which is what
    // separates "All caught up" from "Pull to refresh".
    world.web.on("GET", viewSuitePath,
                 setup == QLatin1String("failed") ? FakeReply::text("down", 503)
                                                  : FakeReply::json(R"({"invites":[]})"));
    world.web.on("GET", viewAccountsPath, FakeReply::json(R"({"extra":[]})"));
    InviteStore store(setup == QLatin1String("fixtures") ? QStringList{"-fixtureInvites"} : QStringList{});
    // "idle" skips the load, so the view is checked against a store that has not been asked for
    // anything yet.
    if (setup != QLatin1String("idle")) QVERIFY(loadNow(store));
    NotificationsView view(&store);
    settle();
    QCOMPARE(int(view.content()), content);
    QCOMPARE(quietTexts(view), texts);
    // The fixtures are the one setup with rows. In the others the list and the reconnect buttons
    // must both be empty, so nothing may linger beside the message.
    if (setup == QLatin1String("fixtures")) {
        QCOMPARE(view.rows().size(), 5);
        QCOMPARE(view.findChildren<SectionLabel *>().first()->text(), QStringLiteral("ACCOUNTS"));
    } else {
        QVERIFY(view.rows().isEmpty());
        QVERIFY(view.reconnectButtons().isEmpty()); // a signed-out store has no accounts either
    }
}

// A failed load is treated differently once there is something to show: the status becomes failed,
// yet the row from the first load stays. In contentStates the same 503 on a first load leads to
// the pull-to-refresh message.
void tst_NotificationsView::failedReloadKeepsTheList()
{
    WindowWorld world;
    world.seedSession(QStringLiteral("sess"), HandledSync::expiryText(world.nowSeconds() + 3600));
    // The replies are handed out in order, one for each loadNow below: first a list with one
    // invitation, then the 503. Swapping them would leave nothing to keep when the failure comes.
    world.web.onSequence(
        "GET", viewSuitePath,
        {FakeReply::json(R"({"invites":[{"id":"1","calendarId":"c","start":"2025-03-20T15:00:00Z"}]})"),
         FakeReply::text("down", 503)});
    world.web.on("GET", viewAccountsPath, FakeReply::json(R"({"extra":[]})"));
    InviteStore store({});
    NotificationsView view(&store);
    QVERIFY(loadNow(store));
    QVERIFY(loadNow(store));
    QCOMPARE(store.status().kind, InviteStore::Status::failed);
    QCOMPARE(view.content(), NotificationsView::Content::list);
    QCOMPARE(view.rows().size(), 1);
}

// The section label counts every open invitation, while the confirmation counts only those that
// can be answered from here. One of the five fixtures can only be answered in its own calendar, so
// the two numbers differ.
void tst_NotificationsView::labelCountsAllWhileConfirmationCountsReplies()
{
    WindowWorld world;
    InviteStore store({QStringLiteral("-fixtureInvites")});
    // Ten minutes is far longer than the test runs, so no answer leaves its undo window between
    // two checks.
    store.setUndoSeconds(600);
    QVERIFY(loadNow(store));
    // The undo takes back both answers, not just the latest. After the decline one answer is held,
    // so 5 - 1 = 4 invitations are open, and without the link-only one 3 can be answered.
    store.answer(store.invites().at(0), RSVP::accepted);
    store.answer(store.invites().at(1), RSVP::accepted);
    store.undo();
    store.answer(store.invites().at(2), RSVP::declined); // four open, three of them answerable
    // Built after the answers were given, so the view has to read the store's present state and
    // cannot rely on having seen the changes happen.
    NotificationsView view(&store);
    settle();
    QCOMPARE(view.sectionText(), QStringLiteral("Invitations (4)"));
    QCOMPARE(view.findChildren<SectionLabel *>().last()->text(), QStringLiteral("INVITATIONS (4)"));
    view.askAnswerAll(RSVP::accepted);
    QVERIFY(view.confirmation());
    QCOMPARE(view.confirmation()->text(), QStringLiteral("Accept 3 invitations?"));
    QCOMPARE(view.confirmAll(), RSVP(RSVP::accepted));
    QStringList buttons;
    for (QAbstractButton *button : view.confirmation()->buttons())
        buttons << button->text();
    // Sorted because QMessageBox arranges its buttons by platform convention, so their order is
    // not fixed.
    buttons.sort();
    QCOMPARE(buttons, (QStringList{"Accept All", "Cancel"}));
    // Cancel answers nothing.
    for (QAbstractButton *button : view.confirmation()->buttons())
        if (button->text() == QLatin1String("Cancel")) button->click();
    settle();
    // Cancelling also clears the chosen answer. The one answer still held is the decline given
    // before the question was asked.
    QVERIFY(!view.confirmAll());
    QCOMPARE(store.holdingCount(), 1);
    // Confirming holds the three.
    view.askAnswerAll(RSVP::tentative);
    for (QAbstractButton *button : view.confirmation()->buttons())
        if (button->text() == QLatin1String("Reply Maybe to All")) button->click();
    settle();
    // The earlier decline and the three new answers make 4 held, while the note speaks only of the
    // 3 that this confirmation answered.
    QCOMPARE(store.holdingCount(), 4);
    QCOMPARE(store.note(), QStringLiteral("Answered maybe 3 invitations"));
    store.undo();
}

// Covers singular and plural titles and the wording for each answer. The answer travels as an int
// so that -1 can stand for no choice.
void tst_NotificationsView::confirmationWords_data()
{
    QTest::addColumn<int>("answer"); // -1: none chosen
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("button");
    QTest::addRow("accept one") << int(RSVP::accepted) << 1 << "Accept 1 invitation?"
                                << "Accept All";
    QTest::addRow("decline three") << int(RSVP::declined) << 3 << "Decline 3 invitations?"
                                   << "Decline All";
    QTest::addRow("maybe one") << int(RSVP::tentative) << 1 << "Reply maybe to 1 invitation?"
                               << "Reply Maybe to All";
    QTest::addRow("none chosen") << -1 << 2 << "Answer 2 invitations?"
                                 << "";
}

void tst_NotificationsView::confirmationWords()
{
    QFETCH(int, answer);
    QFETCH(int, count);
    QFETCH(QString, title);
    QFETCH(QString, button);
    // A negative number becomes an empty optional; any other is cast back to the RSVP case it was
    // made from.
    const std::optional<RSVP> chosen =
        answer < 0 ? std::nullopt : std::optional<RSVP>(RSVP(RSVP::Case(answer)));
    QCOMPARE(NotificationsView::confirmationTitle(chosen, count), title);
    // There is a button wording only for a chosen answer, so the button column of the "none
    // chosen" row is not compared.
    if (chosen) QCOMPARE(NotificationsView::confirmationButton(*chosen), button);
}

// Answering all holds four of the five fixtures and leaves the link-only row. The menu must then
// be disabled although a row is still listed: what matters is whether something can be answered,
// not whether the list is empty.
void tst_NotificationsView::menuDisabledWhenNothingCanBeAnswered()
{
    WindowWorld world;
    InviteStore store({QStringLiteral("-fixtureInvites")});
    store.setUndoSeconds(600);
    QVERIFY(loadNow(store));
    NotificationsView view(&store);
    settle();
    QVERIFY(view.answerAllEnabled());
    store.answerAll(RSVP::accepted);
    settle();
    QCOMPARE(view.rows().size(), 1); // the one that cannot be answered here stays
    QVERIFY(!view.answerAllEnabled());
    QCOMPARE(view.answerAllButton()->accessibleName(), QStringLiteral("Answer all invitations"));
    view.askAnswerAll(RSVP::declined);
    // Asking directly, past the disabled menu, must not open a confirmation either.
    QVERIFY(!view.confirmation());
    store.undo();
}

// Hairlines stand between accounts and not around them, so two accounts give one line. The
// accounts card does not count as content: without invitations the panel still reports caughtUp.
void tst_NotificationsView::accountsHairlines()
{
    WindowWorld world;
    world.seedSession(QStringLiteral("sess"), HandledSync::expiryText(world.nowSeconds() + 3600));
    world.web.on("GET", viewSuitePath, FakeReply::json(R"({"invites":[]})"));
    world.web.on("GET", viewAccountsPath, FakeReply::json(R"({"extra":[
        {"account":"first@example.com","needsReconnect":true},
        {"account":"second@example.com","needsReconnect":true}]})"));
    InviteStore store({});
    QVERIFY(loadNow(store));
    NotificationsView view(&store);
    settle();
    QCOMPARE(view.reconnectButtons().size(), 2);
    QCOMPARE(view.accountHairlines(), 1);
    QCOMPARE(view.content(), NotificationsView::Content::caughtUp);
}

// Uses texts too long for a 520-pixel panel to check both ways a FittedLine gives way: the account
// name shrinks and then loses its middle, while the place keeps its size and loses its end.
void tst_NotificationsView::longLinesStayOnOneLine()
{
    WindowWorld world;
    world.seedSession(QStringLiteral("sess"), HandledSync::expiryText(world.nowSeconds() + 3600));
    const QString account = QStringLiteral("a.very.long.calendar.account.name.for.the.whole.team@"
                                           "departments.of.an.organisation.example.com");
    world.web.on("GET", viewSuitePath, FakeReply::json(R"({"invites":[{"id":"1","calendarId":"c",
        "title":"Lunch with the whole planning group to go over the members' dinner and its many courses",
        "start":"2026-03-20T12:00:00Z","end":"2026-03-20T13:00:00Z","reply":true,
        "where":"The long hall on the third floor of the old building by the river, past the library"}]})"));
    world.web.on(
        "GET", viewAccountsPath,
        FakeReply::json(
            QStringLiteral(R"({"extra":[{"account":"%1","needsReconnect":true}]})").arg(account).toUtf8()));
    InviteStore store({});
    QVERIFY(loadNow(store));
    NotificationsView view(&store);
    // The view is sized and shown before measuring, since the widths and heights compared below
    // come from a finished layout.
    view.resize(520, 600);
    view.show();
    settle();
    // The account shrinks to four fifths of its size, then loses its middle, keeping both ends.
    FittedLine *name = nullptr;
    // Found by its full text: text() keeps the whole account even while shownText() is shortened.
    for (FittedLine *line : view.findChildren<FittedLine *>())
        if (line->text() == account) name = line;
    QVERIFY(name);
    // A precondition for the checks that follow: at its normal size the account must be wider than
    // the line, or there would be nothing to shorten.
    QVERIFY(name->width() < QFontMetrics(name->font()).horizontalAdvance(account));
    const QString shown = name->shownText();
    // U+2026 is the ellipsis. Present but not last means the cut is inside the text, and the next
    // two checks confirm that both ends survived.
    QVERIFY2(shown.contains(QChar(0x2026)) && !shown.endsWith(QChar(0x2026)), qPrintable(shown));
    QVERIFY(shown.startsWith(QStringLiteral("a.very")));
    QVERIFY(shown.endsWith(QStringLiteral(".com")));
    // The cast drops the fraction, so a 16-pixel font gives 16 * 0.8 = 12.8 and is expected as 12.
    QCOMPARE(name->shownFont().pixelSize(), int(name->font().pixelSize() * 0.8));
    QCOMPARE(name->toolTip(), account);
    // Measured with the shrunken font, since that is the one the shortened text is drawn in.
    QVERIFY(QFontMetrics(name->shownFont()).horizontalAdvance(shown) <= name->contentsRect().width());
    // The row's place is one line cut at its end; a short place is shown whole at its size.
    QCOMPARE(view.rows().size(), 1);
    FittedLine *place = view.rows().first()->findChild<FittedLine *>();
    QVERIFY(place);
    QVERIFY2(place->shownText().endsWith(QChar(0x2026)), qPrintable(place->shownText()));
    QVERIFY(place->shownText().startsWith(QStringLiteral("The long hall")));
    // Unlike the account, the place must not shrink before it is cut.
    QCOMPARE(place->shownFont(), place->font());
    // The wrapped title leaves room for every line below it inside the row's upper part.
    QAbstractButton *open = view.rows().first()->openButton();
    // Each label's rectangle is mapped into the button's coordinates first, because a label may
    // sit inside another child and its own position would then be relative to that child.
    for (QLabel *line : open->findChildren<QLabel *>())
        QVERIFY2(open->rect().contains(QRect(line->mapTo(open, QPoint()), line->size())),
                 qPrintable(line->text()));
    QVERIFY(place->height() >= QFontMetrics(place->font()).height());
    // The counterpart to the cut lines: a text that fits is shown whole and has no tooltip, while
    // the shortened account above carries its full text in one.
    FittedLine fits(QStringLiteral("Room 4"), Qt::ElideRight, 1.0);
    fits.resize(300, 20);
    QCOMPARE(fits.shownText(), QStringLiteral("Room 4"));
    QVERIFY(fits.toolTip().isEmpty());
}

// Tells a touchpad pull from a mouse wheel. A pull needs 64 pixels past the top and loads once per
// gesture; wheel notches must not load, however many there are.
void tst_NotificationsView::pullLoadsAgainOnceAndWheelNotchesNever()
{
    WindowWorld world;
    world.seedSession(QStringLiteral("sess"), HandledSync::expiryText(world.nowSeconds() + 3600));
    world.web.on("GET", viewSuitePath, FakeReply::json(R"({"invites":[]})"));
    world.web.on("GET", viewAccountsPath, FakeReply::json(R"({"extra":[]})"));
    InviteStore store({});
    QVERIFY(loadNow(store));
    NotificationsView view(&store);
    view.resize(520, 600);
    settle();
    // The events go to the viewport, the widget on which a scroll area receives its wheel events.
    QWidget *viewport = view.scrollArea()->viewport();
    // Sends one wheel event and lets the view react. A touchpad is imitated by pixel deltas with a
    // scroll phase, a mouse wheel by an angle delta alone without a phase.
    const auto turn = [&](QPoint pixels, QPoint angle, Qt::ScrollPhase phase) {
        QWheelEvent wheel(QPointF(100, 100), QPointF(100, 100), pixels, angle, Qt::NoButton, Qt::NoModifier,
                          phase, false);
        QCoreApplication::sendEvent(viewport, &wheel);
        settle();
    };
    const auto loads = [&] { return int(world.web.requestsTo(viewSuitePath).size()); };
    // The load made before the view existed is already in the count, so the checks compare with
    // this number and not with zero.
    const int before = loads();
    // Ten notches add up to an angle of 1200, far beyond 64, so a view that added up angles as if
    // they were pixels would load here.
    for (int notch = 0; notch < 10; ++notch)
        turn({}, QPoint(0, 120), Qt::NoScrollPhase);
    QCOMPARE(loads(), before);
    QVERIFY(store.status().kind != InviteStore::Status::loading);
    // A touchpad pull of 64 pixels past the top loads once, however far it goes on.
    turn(QPoint(0, 30), QPoint(0, 30), Qt::ScrollBegin);
    // Now 30 + 30 = 60 pixels, still below 64, so the store must remain ready.
    turn(QPoint(0, 30), QPoint(0, 30), Qt::ScrollUpdate);
    QCOMPARE(store.status().kind, InviteStore::Status::ready);
    // The third step brings the pull to 90 pixels and past the limit, which starts the load.
    turn(QPoint(0, 30), QPoint(0, 30), Qt::ScrollUpdate);
    QVERIFY(QTest::qWaitFor([&] { return loads() == before + 1; }, tessel::test::mustComeMs));
    // 200 more pixels without a new ScrollBegin belong to the same pull. The count is compared
    // only after the store is ready again, so that a second load would have had time to show.
    turn(QPoint(0, 200), QPoint(0, 200), Qt::ScrollUpdate);
    QVERIFY(QTest::qWaitFor([&] { return store.status().kind == InviteStore::Status::ready; },
                            tessel::test::mustComeMs));
    QCOMPARE(loads(), before + 1);
    // The next pull loads again.
    turn(QPoint(0, 70), QPoint(0, 70), Qt::ScrollBegin);
    // A new ScrollBegin starts the sum afresh, and its 70 pixels pass the limit in a single event.
    QVERIFY(QTest::qWaitFor([&] { return loads() == before + 2; }, tessel::test::mustComeMs));
    QVERIFY(QTest::qWaitFor([&] { return store.status().kind == InviteStore::Status::ready; },
                            tessel::test::mustComeMs));
}

// Follows one reconnect from the click through the browser and back: the handoff request, the
// opened page, the returning address, the notice and the reload.
void tst_NotificationsView::reconnectRunsOneFlowAndReloads()
{
    WindowWorld world;
    world.seedSession(QStringLiteral("sess"), HandledSync::expiryText(world.nowSeconds() + 3600));
    world.web.on("GET", viewSuitePath, FakeReply::json(R"({"invites":[]})"));
    world.web.on("GET", viewAccountsPath, FakeReply::json(R"({"extra":[
        {"account":"first@example.com","needsReconnect":true},
        {"account":"second@example.com","needsReconnect":true}]})"));
    test::FakeBrowser browser;
    InviteStore store({});
    QVERIFY(loadNow(store));
    NotificationsView view(&store);
    settle();
    QSignalSpy notices(&view, &NotificationsView::notice);
    const auto buttons = view.reconnectButtons();
    // Both buttons are pressed before the event loop turns. The second press falls into the
    // running flow and must be ignored, which the single opened page and the single handoff
    // request prove.
    buttons.at(0)->click();
    buttons.at(1)->click();
    QVERIFY(view.reconnecting());
    QVERIFY(QTest::qWaitFor([&] { return ReconnectReturn::waiting(); }, tessel::test::mustComeMs));
    QCOMPARE(browser.opened().size(), 1);
    QCOMPARE(browser.opened().first().path(), QStringLiteral("/native/open"));
    QCOMPARE(world.web.requestsTo(QStringLiteral("/api/native/handoff")).size(), 1);
    // An address that is not the app's own is refused and does not end the wait: the right one is
    // still accepted just below.
    QVERIFY(!ReconnectReturn::offer(QUrl(QStringLiteral("https://elsewhere.example/?accounts=added"))));
    // Counted right before the return, so the one extra request found later can only come from the
    // finished flow.
    const int suitesBefore = int(world.web.requestsTo(viewSuitePath).size());
    QVERIFY(ReconnectReturn::offer(QUrl(QStringLiteral("tesselcalendar://reconnect?accounts=added"))));
    QVERIFY(QTest::qWaitFor([&] { return !view.reconnecting(); }, tessel::test::mustComeMs));
    QCOMPARE(notices.size(), 1);
    QCOMPARE(notices.first().first().toString(),
             QStringLiteral("Account connected. Your calendars are catching up."));
    QCOMPARE(int(world.web.requestsTo(viewSuitePath).size()), suitesBefore + 1);
    // The address that was accepted a moment ago is refused now, because no flow is waiting for it
    // any more.
    QVERIFY(!ReconnectReturn::offer(QUrl(QStringLiteral("tesselcalendar://reconnect?accounts=added"))));
    // Reconnect works again.
    view.reconnectButtons().first()->click();
    QVERIFY(QTest::qWaitFor([&] { return browser.opened().size() == 2; }, tessel::test::mustComeMs));
}

// Two ways for a flow to end without a notice: the wait runs out, or the panel is closed. Neither
// is reported to the user as an error.
void tst_NotificationsView::reconnectTimesOutSilently()
{
    WindowWorld world;
    test::FakeBrowser browser;
    // The limit is 50 milliseconds and must be set before reconnect() starts the wait it applies
    // to.
    ReconnectReturn::setWaitLimitForTesting(50);
    InviteStore store({QStringLiteral("-fixtureInvites")});
    QVERIFY(loadNow(store));
    NotificationsView view(&store);
    // The panel is shown so that the hide() further down really closes something.
    view.show();
    settle();
    QSignalSpy notices(&view, &NotificationsView::notice);
    QSignalSpy loads(&store, &InviteStore::statusChanged);
    view.reconnect();
    // The fixture's test-run page, opened without asking the service.
    QVERIFY(QTest::qWaitFor([&] { return !browser.opened().isEmpty(); }, tessel::test::mustComeMs));
    QCOMPARE(browser.opened().first().query(), QStringLiteral("to=reconnect"));
    QVERIFY(world.web.requests().isEmpty());
    // The browser never comes back: the wait ends like a cancelled sign-in.
    QVERIFY(QTest::qWaitFor([&] { return !view.reconnecting(); }, tessel::test::mustComeMs));
    QCOMPARE(notices.size(), 0);
    QVERIFY(!ReconnectReturn::waiting());
    // Closing the panel ends a waiting flow the same way.
    ReconnectReturn::setWaitLimitForTesting(0);
    // With the limit now at 0 the flow is still waiting when it is checked, so it is hide() that
    // ends it and not the clock.
    view.reconnect();
    QVERIFY(QTest::qWaitFor([&] { return ReconnectReturn::waiting(); }, tessel::test::mustComeMs));
    QVERIFY(view.reconnecting());
    view.hide();
    // Checked straight after hide() without turning the event loop: closing must end the flow at
    // once.
    QVERIFY(!view.reconnecting());
    QVERIFY(!ReconnectReturn::waiting());
    QCOMPARE(notices.size(), 0);
}

// The launcher can report its failure immediately or only after the page has been taken for
// opened. The second case reaches the waiting state first and has to be brought back from it.
void tst_NotificationsView::reconnectEndsWhenNoBrowserOpens_data()
{
    QTest::addColumn<test::FakeBrowser::Ending>("ending");
    QTest::addRow("the launcher finds no browser at once") << test::FakeBrowser::Ending::failsAtOnce;
    QTest::addRow("the launcher finds no browser after the settle time")
        << test::FakeBrowser::Ending::failsLate;
}

void tst_NotificationsView::reconnectEndsWhenNoBrowserOpens()
{
    QFETCH(test::FakeBrowser::Ending, ending);
    WindowWorld world;
    test::FakeBrowser browser(ending);
    ReconnectReturn::setWaitLimitForTesting(0);
    InviteStore store({QStringLiteral("-fixtureInvites")});
    QVERIFY(loadNow(store));
    NotificationsView view(&store);
    view.show();
    settle();
    QSignalSpy notices(&view, &NotificationsView::notice);
    QSignalSpy ended(&view, &NotificationsView::reconnectEnded);
    view.reconnect();
    // Holds even for failsAtOnce: the flow has started when reconnect() returns, and its end is
    // only seen once the loop turns.
    QVERIFY(view.reconnecting());
    // The waiting state is checked only for the late failure; an immediate one need not pass
    // through it.
    if (ending == test::FakeBrowser::Ending::failsLate) {
        // Taken for opened at first: the flow waits for the browser's return.
        QVERIFY(QTest::qWaitFor([&] { return ReconnectReturn::waiting(); }, tessel::test::mustComeMs));
        QVERIFY(view.reconnecting());
        QCOMPARE(notices.size(), 0);
    }
    QVERIFY(QTest::qWaitFor([&] { return !view.reconnecting(); }, tessel::test::mustComeMs));
    QCOMPARE(browser.opened().size(), 1);
    QCOMPARE(browser.opened().first().query(), QStringLiteral("to=reconnect"));
    // One failed attempt gives exactly one notice and one end signal. Two notices would mean that
    // the launcher's failure and the ended wait were both reported.
    QCOMPARE(notices.size(), 1);
    QCOMPARE(notices.first().first().toString(), QString::fromLatin1(NotificationsView::notOpenedSentence));
    QCOMPARE(ended.size(), 1);
    QVERIFY(!ReconnectReturn::waiting());
    // Reconnect can be pressed again, and opens again.
    browser.setEnding(test::FakeBrowser::Ending::opens);
    view.reconnect();
    QVERIFY(QTest::qWaitFor([&] { return ReconnectReturn::waiting(); }, tessel::test::mustComeMs));
    QCOMPARE(browser.opened().size(), 2);
    view.hide();
    QVERIFY(!view.reconnecting());
    // Still the notice from the failed attempt: closing the panel during the second one added
    // none.
    QCOMPARE(notices.size(), 1);
}

// Compares what rows and sheets offer for each kind of invitation. Of the fixtures, index 0 has a
// place and repeats, index 2 has neither, and index 4 can only be answered through its link.
void tst_NotificationsView::rowsAndSheet()
{
    WindowWorld world;
    InviteStore store({QStringLiteral("-fixtureInvites")});
    QVERIFY(loadNow(store));
    NotificationsView view(&store);
    view.resize(720, 800);
    view.show();
    settle();
    const auto rows = view.rows();
    QCOMPARE(rows.size(), 5);
    InviteRow *weekly = rows.at(0);
    QVERIFY(weekly->answers());
    QVERIFY(!weekly->linkButton());
    QCOMPARE(weekly->answers()->buttons().first()->height(), RSVPButtons::compactHeight);
    // The order is title, time, place, repetition. A line without content is left out and not
    // shown empty, which is why the board row has only two.
    QCOMPARE(weekly->lines(), (QStringList{"TEST Weekly check-in", InviteSheet::when(store.invites().at(0)),
                                           "TEST Room 4", "Repeats"}));
    InviteRow *board = rows.at(2);
    QCOMPARE(board->lines().size(), 2); // no place, no "Repeats"
    InviteRow *outlook = rows.at(4);
    QVERIFY(!outlook->answers());
    QVERIFY(outlook->linkButton());
    QCOMPARE(outlook->linkButton()->text(), QStringLiteral("Answer in its calendar"));
    QCOMPARE(outlook->linkButton()->height(), 44);

    // The row opens the sheet; the link invitation's sheet carries its link as a bar, 50 tall.
    QTest::mouseClick(outlook->openButton(), Qt::LeftButton);
    settle();
    InviteSheet *sheet = view.openedSheet();
    QVERIFY(sheet);
    QVERIFY(sheet->linkButton());
    QVERIFY(!sheet->bar());
    // Waits for the height because the sheet's layout may not have given the button its final size
    // yet.
    QVERIFY(QTest::qWaitFor([&] { return sheet->linkButton()->height() == InviteSheet::linkHeight; },
                            tessel::test::mustComeMs));
    QCOMPARE(sheet->lines(), (QStringList{"TEST Outlook review", InviteSheet::when(store.invites().at(4))}));
    QTest::keyClick(sheet, Qt::Key_W, Qt::ControlModifier);
    QVERIFY(QTest::qWaitFor([&] { return !view.openedSheet(); }, tessel::test::mustComeMs));

    // A reply invitation's sheet has the bar and no link; Escape closes it.
    QTest::mouseClick(board->openButton(), Qt::LeftButton);
    settle();
    // Fetched again, since the sheet opened before has been closed and its pointer must not be
    // used.
    sheet = view.openedSheet();
    QVERIFY(sheet && sheet->bar() && !sheet->linkButton());
    QVERIFY(
        QTest::qWaitFor([&] { return sheet->bar()->buttons().first()->height() == RSVPButtons::fullHeight; },
                        tessel::test::mustComeMs));
    QTest::keyClick(sheet, Qt::Key_Escape);
    QVERIFY(QTest::qWaitFor([&] { return !view.openedSheet(); }, tessel::test::mustComeMs));
    // Closing a sheet from the keyboard, by Ctrl+W or Escape, gives no answer.
    QCOMPARE(store.holdingCount(), 0);

    // A panel taller than the screen opens a sheet that still fits it, its answer bar in reach.
    const QRect room = view.screen()->availableGeometry();
    // Makes the panel 200 pixels taller than the usable screen, so a sheet that simply copied the
    // panel's height would not fit.
    view.resize(720, room.height() + 200);
    settle();
    view.openSheet(store.invites().at(0));
    settle();
    sheet = view.openedSheet();
    QVERIFY(sheet && sheet->bar());
    QVERIFY2(room.contains(sheet->window()->geometry()), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                                        .arg(sheet->window()->x())
                                                                        .arg(sheet->window()->y())
                                                                        .arg(sheet->window()->width())
                                                                        .arg(sheet->window()->height())));
    // Mapped to global coordinates because the screen's available area is given in them. The bar
    // is checked on its own, as it is the part that has to stay clickable.
    const QRect bar(sheet->bar()->mapToGlobal(QPoint(0, 0)), sheet->bar()->size());
    QVERIFY(room.contains(bar));
    QTest::keyClick(sheet, Qt::Key_Escape);
    QVERIFY(QTest::qWaitFor([&] { return !view.openedSheet(); }, tessel::test::mustComeMs));
}

void tst_NotificationsView::sheetAnswerClosesItAndTheRowLeaves()
{
    WindowWorld world;
    InviteStore store({QStringLiteral("-fixtureInvites")});
    store.setUndoSeconds(600);
    QVERIFY(loadNow(store));
    NotificationsView view(&store);
    view.resize(720, 800);
    view.show();
    settle();
    view.openSheet(store.invites().at(1));
    settle();
    InviteSheet *sheet = view.openedSheet();
    QVERIFY(sheet && sheet->bar());
    // The bar's order is Decline, Maybe, Accept, so index 2 accepts.
    QTest::mouseClick(sheet->bar()->buttons().at(2), Qt::LeftButton); // Accept
    QVERIFY(QTest::qWaitFor([&] { return !view.openedSheet(); }, tessel::test::mustComeMs));
    settle();
    // A held invitation keeps its place in invites() and only its row leaves the view, so index 1
    // still names the one just answered.
    QCOMPARE(store.holding().value(store.invites().at(1).key()).answer, RSVP(RSVP::accepted));
    QCOMPARE(view.rows().size(), 4);
    QCOMPARE(view.undoToast()->form(), UndoToast::Form::undo);
    store.undo();
}

// Uses the bar alone, without a store: a callback collects the answers, so a button that fired
// twice or not at all would show in the list.
void tst_NotificationsView::answerBarOrderAndOneCallPerTap()
{
    QList<RSVP> calls;
    RSVPBar bar([&](RSVP answer) { calls.append(answer); });
    bar.resize(500, 70);
    bar.show();
    settle();
    QStringList words;
    // Clicking in the order of the buttons lets the words and the answers be compared side by
    // side: the first word belongs to the first call, and so on.
    for (CapsuleButton *button : bar.buttons()) {
        words << button->text();
        QTest::mouseClick(button, Qt::LeftButton);
    }
    QCOMPARE(words, (QStringList{"Decline", "Maybe", "Accept"}));
    QCOMPARE(calls, (QList<RSVP>{RSVP::declined, RSVP::tentative, RSVP::accepted}));
    QCOMPARE(bar.buttons().at(2)->look().fill, Theme::accent());
    QCOMPARE(bar.buttons().at(0)->look().fill, Theme::raised());
    QCOMPARE(bar.accessibleName(), QStringLiteral("Answer this invitation"));
    QCOMPARE(bar.buttons().first()->height(), RSVPButtons::fullHeight);
}

// Each row gives the ending expected after the date. The clock style follows the locale, and an
// all-day invitation shows no time.
void tst_NotificationsView::whenText_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<bool>("allDay");
    QTest::addColumn<QString>("tail");
    QTest::addRow("12-hour") << "en_US" << false << ", 3:30 PM";
    QTest::addRow("24-hour") << "en_GB" << false << ", 15:30";
    QTest::addRow("all day") << "en_US" << true << ", all day";
}

// Checks the text from both ends: it must start with the full date and finish with the row's
// ending.
void tst_NotificationsView::whenText()
{
    QFETCH(QString, locale);
    QFETCH(bool, allDay);
    QFETCH(QString, tail);
    QLocale::setDefault(QLocale(locale));
    Invite invite;
    invite.title = QStringLiteral("T");
    // The start keeps its 15:30 in the all-day row too, so that row proves the time is left out
    // and not merely missing.
    invite.start = QDateTime(QDate(2026, 3, 20), QTime(15, 30), QTimeZone::utc());
    invite.allDay = allDay;
    const QString text = InviteSheet::when(invite);
    const QString date = Format::fullDate(QDate(2026, 3, 20));
    // Restored before the first check, because a failing QVERIFY2 returns from the function and
    // would leave the row's locale set for later tests. Both texts are already made by then.
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    QVERIFY2(text.endsWith(tail), qPrintable(text));
    QVERIFY2(text.startsWith(date), qPrintable(text));
    // Guards the comparison above, which would also pass if the date came out too short to name
    // its year.
    QVERIFY(date.contains(QStringLiteral("2026")));
}

void tst_NotificationsView::screenshots_data()
{
    QTest::addColumn<QString>("theme");
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QSize>("size");
    QTest::addRow("classic light 720x800") << "classic" << false << QSize(720, 800);
    QTest::addRow("classic light 520x600") << "classic" << false << QSize(520, 600);
    QTest::addRow("midnight dark 720x800") << "midnight" << true << QSize(720, 800);
    QTest::addRow("midnight dark 520x600") << "midnight" << true << QSize(520, 600);
}

// Saves a picture of each state of the panel, its confirmation, sheets and a row for one theme and
// size, and checks a few colours so that a blank or wrongly themed picture fails.
void tst_NotificationsView::screenshots()
{
    QFETCH(QString, theme);
    QFETCH(bool, dark);
    QFETCH(QSize, size);
    WindowWorld world;
    ShotFolder shots(QStringLiteral("tst_NotificationsView"));
    TesselTheme::activate(theme);
    Appearance::Scope appearance(dark);
    const QString stem = QStringLiteral("%1-%2x%3-").arg(theme).arg(size.width()).arg(size.height());
    // The toasts come in with the spring: each picture is taken once every motion has settled.
    Spring::Stepped frames;
    // Lets pending changes reach the widget first, since they may start a motion, and only then
    // runs the springs to their end. A failed check in here returns from the lambda alone: the
    // test counts as failed but goes on to the next picture.
    auto shoot = [&](QWidget &widget, const QString &name) {
        settle();
        Spring::stepUntilIdle();
        const QImage image = widget.grab().toImage();
        QVERIFY(image.save(shots.file(stem + name + QStringLiteral(".png"))));
        // The theme's ground colour must appear somewhere, which ties the picture to the chosen
        // theme and appearance.
        QVERIFY2(shows(image, Theme::ground().resolve(dark)), qPrintable(name));
    };

    { // loading, then signed out
        // No session has been seeded yet, so one store serves two pictures: loading before its
        // load and signed out after it.
        InviteStore store({});
        NotificationsView view(&store);
        view.resize(size);
        shoot(view, QStringLiteral("loading"));
        QVERIFY(loadNow(store));
        shoot(view, QStringLiteral("signed-out"));
        QCOMPARE(view.content(), NotificationsView::Content::signedOut);
    }
    { // the fixture list with the accounts card and a link row, a long title, the toasts, the sheets
        InviteStore store({QStringLiteral("-fixtureInvites")});
        store.setUndoSeconds(600);
        QVERIFY(loadNow(store));
        NotificationsView view(&store);
        view.resize(size);
        view.show();
        shoot(view, QStringLiteral("list"));
        const QImage list = view.grab().toImage();
        QVERIFY(shows(list, Theme::accent().resolve(dark))); // the Accept buttons
        store.answer(store.invites().at(0), RSVP::accepted);
        shoot(view, QStringLiteral("undo-toast"));
        // The ink colour is that of the toast's capsule, so this looks for the toast in the
        // picture.
        QVERIFY(shows(view.grab().toImage(), Theme::ink().resolve(dark)));
        store.setFailure(InviteStore::notConfirmed(QStringLiteral("TEST Dinner with a member")));
        shoot(view, QStringLiteral("failure-banner"));
        // Clears the failure and takes back the answer, so the confirmation that follows counts
        // the full list again.
        store.setFailure(std::nullopt);
        store.undo();
        view.askAnswerAll(RSVP::accepted);
        settle();
        QVERIFY(view.confirmation());
        shoot(*view.confirmation(), QStringLiteral("confirmation"));
        view.confirmation()->reject();
        settle();
        // Index 1 can be answered in the sheet and index 4 has only a link, which gives one
        // picture of each kind of sheet.
        for (const int index : {1, 4}) {
            InviteSheet sheet(store.invites().at(index), &store);
            // Capped at 520 by 600: the 720x800 rows become 520x600, and the smaller rows keep
            // their size.
            sheet.resize(std::min(size.width(), 520), std::min(size.height(), 600));
            sheet.show();
            shoot(sheet, QStringLiteral("sheet-%1")
                             .arg(index == 1 ? QStringLiteral("reply") : QStringLiteral("link")));
        }
        // A copy, so the long title does not change the invitation in the store.
        Invite long_ = store.invites().at(1);
        long_.title =
            QStringLiteral("TEST A very long invitation title that goes on and on about the quarterly "
                           "planning of the members' dinner and its many courses");
        InviteSheet longSheet(long_, &store);
        longSheet.resize(std::min(size.width(), 520), 600);
        longSheet.show();
        shoot(longSheet, QStringLiteral("sheet-long-title"));
        // The sheet must keep the whole title, which is over 100 characters, and wrap it instead
        // of cutting it.
        QVERIFY(longSheet.lines().first().size() > 100);
        InviteRow longRow(long_, &store, {});
        longRow.show();
        settle();
        // Measured once shown, as the panel's layout measures its rows.
        longRow.resize(size.width() - 40, longRow.heightForWidth(size.width() - 40));
        settle();
        QVERIFY(longRow.sizeHint().height() > 0);
        shoot(longRow, QStringLiteral("row-long-title"));
        store.answerAll(RSVP::declined);
        shoot(view, QStringLiteral("all-caught-up-held"));
        store.undo();
    }
    { // all caught up, and pull to refresh
        // Seeded only now, because the first block needed the same world without a session.
        world.seedSession(QStringLiteral("sess"), HandledSync::expiryText(world.nowSeconds() + 3600));
        world.web.on("GET", viewSuitePath, FakeReply::json(R"({"invites":[]})"));
        world.web.on("GET", viewAccountsPath, FakeReply::json(R"({"extra":[]})"));
        InviteStore store({});
        QVERIFY(loadNow(store));
        NotificationsView view(&store);
        view.resize(size);
        shoot(view, QStringLiteral("all-caught-up"));
        QCOMPARE(view.content(), NotificationsView::Content::caughtUp);
        // A second store that has never loaded anything. The first one already has a good load
        // behind it, and a failure after that would not count as a first failed load.
        InviteStore failing({});
        // Replaces the good reply only after the first store has loaded.
        world.web.on("GET", viewSuitePath, FakeReply::text("down", 503));
        QVERIFY(loadNow(failing));
        NotificationsView failed(&failing);
        failed.resize(size);
        shoot(failed, QStringLiteral("pull-to-refresh"));
        QCOMPARE(failed.content(), NotificationsView::Content::pullToRefresh);
    }
    // The theme is set for the whole process, so it is put back for whatever runs next.
    TesselTheme::activate(QStringLiteral("classic"));
}

QTEST_MAIN(tst_NotificationsView)
#include "tst_NotificationsView.moc"
