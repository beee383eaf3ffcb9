/*
 * Checks the card kit's widgets by building them directly, driving them with clicks and key
 * presses, then reading back their state or their painted pixels. Wordings that depend on the
 * sign-in state are tabled in _data slots and compared with static functions, so those tests need
 * no widget. The live cases instead push states into a CalendarFeed, or press buttons wired to an
 * AppState, and watch the card or line follow. init() and cleanup() wrap each test and each data
 * row with a temporary home, an emptied Stats record and a pinned appearance. Animated values are
 * polled, since they change only while events are processed.
 */
#include "kits/diagnostics/Stats.h"
#include "menubar/alerts/AlertController.h"
#include "menubar/feed/CalendarFeed.h"
#include "menubar/kit/AccountLine.h"
#include "menubar/kit/Card.h"
#include "menubar/kit/GoldButton.h"
#include "menubar/kit/GoldSwitch.h"
#include "menubar/kit/KitLabel.h"
#include "menubar/kit/Mark.h"
#include "menubar/kit/Row.h"
#include "menubar/kit/Segments.h"
#include "menubar/kit/Theme.h"
#include "menubar/presence/AppState.h"
#include "menubar/settings/SignInCard.h"
#include "menubar/settings/TurnOnCard.h"
#include "platform/Appearance.h"
#include "support/TempHome.h"

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>

using namespace tessel;
using namespace tessel::menubar;

// The card kit: cards, rows, segments, buttons and the switch, the sign-in and turn-on cards, the
// account line and the mark.
class tst_CardKit : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void cardNoteAndEmptyContent();
    void rowDividerUnlessLast();
    void segmentsWithEqualValues();
    void goldButtonWidensForLongTitles();
    void goldButtonPressedFromTheKeyboard_data();
    void goldButtonPressedFromTheKeyboard();
    void goldSwitchFlipsAndSlides();
    void signInFaces_data();
    void signInFaces();
    void signInCardFollowsTheFeed();
    void turnOnCardActions();
    void accountText_data();
    void accountText();
    void accountLineDotAndWrap();
    void markFallsBackToTheAppIcon();

private:
    // Held by pointer because its lifetime is shorter than the test object's: init() makes a new
    // one for each test or data row and cleanup() ends it.
    std::unique_ptr<test::TempHome> m_home;
};

// QTest calls this before each test function, and again before each data row. Stats and the
// appearance are shared by the whole process, so without this step the counts one test leaves
// behind would break the exact counts in the next.
void tst_CardKit::init()
{
    m_home = std::make_unique<test::TempHome>();
    Stats::clearRecorded();
    Appearance::shared().setOverride(false);
}

// Passing nullopt drops the override that init() set, rather than choosing the other value. The
// home goes last, after the shared appearance has been put back.
void tst_CardKit::cleanup()
{
    Appearance::shared().setOverride(std::nullopt);
    m_home.reset();
}

void tst_CardKit::cardNoteAndEmptyContent()
{
    Card plain(QStringLiteral("Account"), std::nullopt);
    QVERIFY(!plain.noteLabel());
    // The title was given as "Account", so the capitals are in the label's text itself and are not
    // just a matter of how it is painted.
    QCOMPARE(plain.findChild<KitLabel *>(QStringLiteral("cardTitle"))->text(), QStringLiteral("ACCOUNT"));
    // The card is never shown, so it gets its size by hand. The height comes from its own size
    // hint, which leaves an empty body at its natural height.
    plain.resize(300, plain.sizeHint().height());
    // An empty card still draws its rounded ground and border.
    const QImage image = plain.grab().toImage();
    const QWidget *body = plain.body();
    // Read after grab(), which lays out the hidden card before it paints. Before that the body's
    // geometry would not have been settled.
    QVERIFY(body->height() >= 12);
    const QPoint middle = body->geometry().center();
    // Widget geometry is in logical pixels and the grabbed image in device pixels. At a ratio of
    // 2, the point (150, 40) is looked up at (300, 80).
    QCOMPARE(image.pixelColor(middle * image.devicePixelRatio()).rgb(), Theme::card().rgb());
    Card noted(QStringLiteral("Support"), QStringLiteral("A note."));
    QVERIFY(noted.noteLabel());
    QCOMPARE(noted.noteLabel()->text(), QStringLiteral("A note."));
}

void tst_CardKit::rowDividerUnlessLast()
{
    // The third argument marks the last row of a card, and that alone differs in what the divider
    // checks look at: false keeps the divider, true drops it. The detail is optional, and without
    // one no label is made for it.
    Row middle(QStringLiteral("Label"), QStringLiteral("Detail"), false, new QWidget);
    Row last(QStringLiteral("Label"), std::nullopt, true, nullptr);
    QVERIFY(middle.hasDivider());
    QVERIFY(!last.hasDivider());
    QCOMPARE(middle.detailWidget()->text(), QStringLiteral("Detail"));
    QVERIFY(!last.detailWidget());
    // Outside text is never read as markup.
    Row outside(QStringLiteral("<b>x</b>"), std::nullopt, true, nullptr);
    // A QLabel left at its default AutoText format would take this string for rich text and show a
    // bold x. The format is checked because text() returns the same string either way.
    QCOMPARE(outside.labelWidget()->textFormat(), Qt::PlainText);
}

void tst_CardKit::segmentsWithEqualValues()
{
    QList<QVariant> picked;
    // Two segments carry the value 1 on purpose. Selection goes by value and not by position, so a
    // current value of 1 marks indexes 0 and 1 together.
    Segments segments(
        {{1, QStringLiteral("One")}, {1, QStringLiteral("Also one")}, {2, QStringLiteral("Two")}}, 1,
        [&picked](const QVariant &v) { picked.append(v); });
    QCOMPARE(segments.selectedIndexes(), (QList<int>{0, 1}));
    // click() takes an index and the callback receives that segment's value: index 1 gives 1 and
    // index 2 gives 2, which makes the list {1, 2}.
    segments.click(1);
    segments.click(2);
    QCOMPARE(picked, (QList<QVariant>{1, 2}));
    // Picking does not move the selection by itself.
    QCOMPARE(segments.selected(), QVariant(1));
    // The widget is never shown, so it is sized here before a segment's rectangle is used to aim
    // the mouse.
    segments.resize(segments.sizeHint());
    QTest::mouseClick(&segments, Qt::LeftButton, {}, segments.segmentRect(0).center());
    // The pick before this one was 2, so a mouse click that got lost would leave 2 at the end of
    // the list and fail here.
    QCOMPARE(picked.last(), QVariant(1));
}

void tst_CardKit::goldButtonWidensForLongTitles()
{
    GoldButton small(QStringLiteral("Open"), false, {});
    GoldButton long_(QStringLiteral("A much longer title that stays on one line"), true, {});
    // The titles have 42 characters and 4. The width must grow with the text while the height
    // stays the same, which together rule out wrapping or cutting the longer one.
    QVERIFY(long_.sizeHint().width() > small.sizeHint().width() * 4);
    QCOMPARE(long_.sizeHint().height(), small.sizeHint().height());
    int pressed = 0;
    GoldButton action(QStringLiteral("Go"), true, [&pressed] { ++pressed; });
    action.click();
    QCOMPARE(pressed, 1);
    // Pressing eases the face down to 97 percent and back.
    action.resize(action.sizeHint());
    action.show();
    QVERIFY(QTest::qWaitForWindowExposed(&action, tessel::test::mustComeMs));
    QTest::mousePress(&action, Qt::LeftButton);
    // Waits for the full press before letting go, so that the way back is checked from 1.0. A
    // release sent straight away could catch the face before it had moved, and the wait for 0.0
    // would then prove nothing.
    QTRY_COMPARE(action.pressAmount(), 1.0);
    QTest::mouseRelease(&action, Qt::LeftButton);
    QTRY_COMPARE(action.pressAmount(), 0.0);
    // One press came from click() and one from the mouse press and release, so the animation
    // neither swallows a press nor adds one.
    QCOMPARE(pressed, 2);
}

void tst_CardKit::goldButtonPressedFromTheKeyboard_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<int>("presses");
    QTest::addRow("Return") << int(Qt::Key_Return) << Qt::KeyboardModifiers() << 1;
    // The keypad's Enter arrives with KeypadModifier set. A check that wants no modifiers at all
    // would refuse it, while the Ctrl row below needs a modifier that is refused.
    QTest::addRow("Enter on the keypad")
        << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier) << 1;
    QTest::addRow("Space") << int(Qt::Key_Space) << Qt::KeyboardModifiers() << 1;
    QTest::addRow("Ctrl+Return is not a press")
        << int(Qt::Key_Return) << Qt::KeyboardModifiers(Qt::ControlModifier) << 0;
}

// With the focus, Return presses the button as Space does, once however long it is held.
void tst_CardKit::goldButtonPressedFromTheKeyboard()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(int, presses);
    int pressed = 0;
    GoldButton button(QStringLiteral("Finish"), true, [&pressed] { ++pressed; });
    button.show();
    QVERIFY(QTest::qWaitForWindowExposed(&button, test::mustComeMs));
    // The focus is given as if by Tab, the way a keyboard user would reach the button.
    button.setFocus(Qt::TabFocusReason);
    QTest::keyClick(&button, Qt::Key(key), modifiers);
    QCOMPARE(pressed, presses);
    // Held down: the key repeats, the button is pressed once more at the most.
    const auto repeat = [&button, key, modifiers](QEvent::Type type) {
        QKeyEvent event(type, key, modifiers, QString(), true);
        QApplication::sendEvent(&button, &event);
    };
    QTest::keyPress(&button, Qt::Key(key), modifiers);
    repeat(QEvent::KeyPress);
    repeat(QEvent::KeyPress);
    QTest::keyRelease(&button, Qt::Key(key), modifiers);
    // The total covers both rounds. A key that presses gives 1 for the click and 1 for the hold,
    // so 2, and the two repeats add nothing. For Ctrl+Return it stays 0.
    QCOMPARE(pressed, 2 * presses);
}

void tst_CardKit::goldSwitchFlipsAndSlides()
{
    GoldSwitch toggle(false);
    QCOMPARE(toggle.sizeHint(), QSize(40, 24));
    QVERIFY(toggle.isCheckable()); // assistive technology sees a toggle
    toggle.click();
    QVERIFY(toggle.isChecked());
    // The checked state changes at once, while the knob needs the event loop to move. This must
    // stay ahead of the polling line below, which processes events and lets the slide finish.
    QVERIFY(toggle.knobPosition() < 1.0); // still sliding
    QTRY_COMPARE(toggle.knobPosition(), 1.0);
    toggle.click();
    QTRY_COMPARE(toggle.knobPosition(), 0.0);
}

// An empty filled or plain text means that the face has no such button, and an empty title goes
// with the states where the card has nothing to say. QTest turns the plain literals into QString
// as UTF-8, so the ellipsis arrives intact.
void tst_CardKit::signInFaces_data()
{
    QTest::addColumn<SignIn>("signIn");
    QTest::addColumn<bool>("signingIn");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("filled");
    QTest::addColumn<QString>("plain");
    QTest::addRow("no keyring") << SignIn::noKeyring() << false << "Connect your Kestrano account"
                                << "Continue with Kestrano"
                                << "Check again";
    // Same state as the row above. A sign-in under way changes the filled button's text alone, and
    // the second button stays as a way to look again.
    QTest::addRow("no keyring, signing in") << SignIn::noKeyring() << true << "Connect your Kestrano account"
                                            << "Opening sign-in\u2026"
                                            << "Check again";
    QTest::addRow("refused") << SignIn::refused("expired") << false << "Sign-in needs attention"
                             << "Sign in again"
                             << "Check again";
    QTest::addRow("offline: no buttons")
        << SignIn::offline("no network") << false << "Reading your calendar again shortly"
        << ""
        << "";
    QTest::addRow("kept in the locked keyring: unlock it")
        << SignIn::keyringLocked() << false << "Your keyring is locked"
        << "Unlock Keyring"
        << "";
    QTest::addRow("not saved: sign in again") << SignIn::notSaved() << false << "Your sign-in was not saved"
                                              << "Continue with Kestrano"
                                              << "Check again";
    QTest::addRow("a new keyring's prompt open: no buttons")
        << SignIn::keyringCreating() << false << "Waiting for your new keyring"
        << ""
        << "";
    QTest::addRow("no keyring created: sign in again")
        << SignIn::keyringNotCreated() << false << "Your sign-in was not saved"
        << "Continue with Kestrano"
        << "Check again";
    // Disconnected while the keyring stayed locked: its button finishes the Disconnect, never unlocks the
    // sign-in back.
    QTest::addRow("a Disconnect waiting for the keyring: finish it")
        << SignIn::disconnectWaiting() << false << "Disconnecting waits for your keyring"
        << "Finish Disconnecting"
        << "";
    QTest::addRow("signed in: nothing") << SignIn::signedIn("a@b.c") << false << ""
                                        << ""
                                        << "";
    QTest::addRow("unknown: nothing") << SignIn::unknown() << false << ""
                                      << ""
                                      << "";
}

void tst_CardKit::signInFaces()
{
    QFETCH(SignIn, signIn);
    QFETCH(bool, signingIn);
    QFETCH(QString, title);
    QFETCH(QString, filled);
    QFETCH(QString, plain);
    // face() is static and works from the state and the flag alone, so a wording can be checked
    // without a feed or a card. signInCardFollowsTheFeed() covers how the card applies it.
    const SignInCard::Face face = SignInCard::face(signIn, signingIn);
    QCOMPARE(face.title, title);
    QCOMPARE(face.filled, filled);
    QCOMPARE(face.plain, plain);
}

void tst_CardKit::signInCardFollowsTheFeed()
{
    // Declared before the host so that it is destroyed after it: the card refers to the feed and
    // is deleted as the host's child.
    CalendarFeed feed;
    QWidget host;
    auto *column = new QVBoxLayout(&host);
    auto *card = new SignInCard(feed, &host);
    column->addWidget(card);
    // A child of a hidden window is never visible. With the host shown, isVisible() tells whether
    // the card has hidden itself.
    host.show();
    // Unknown: no space at all.
    QVERIFY(!card->isVisible());
    // The reason is set into the sentence between "answered: " and the full stop, so an empty one
    // leaves the two side by side in the text expected below.
    feed.setSignIn(SignIn::refused(QString()));
    QVERIFY(card->isVisible());
    QCOMPARE(card->bodyText(),
             QStringLiteral("Your Kestrano account answered: . Sign in again to keep your alerts coming."));
    QVERIFY(card->filledButton()->isEnabled());
    // The click goes to the feed and comes back to the card: the feed reports a sign-in under way,
    // and the card then rewords and disables the button, so a second start cannot be clicked
    // meanwhile.
    card->filledButton()->click();
    QVERIFY(feed.signingIn());
    QCOMPARE(card->filledButton()->text(), QStringLiteral("Opening sign-in\u2026"));
    QVERIFY(!card->filledButton()->isEnabled());
    QVERIFY(card->plainButton()->isEnabled());
    QCOMPARE(Stats::recorded().count(QStringLiteral("signin.start")), 1);
    feed.setSignIn(SignIn::offline(QStringLiteral("timed out")));
    QVERIFY(!card->filledButton()->isVisible());
    QVERIFY(!card->plainButton()->isVisible());
    QVERIFY(card->bodyText().contains(QStringLiteral("(timed out)")));
    feed.setSignIn(SignIn::signedIn(QStringLiteral("a@b.c")));
    QVERIFY(!card->isVisible());
}

void tst_CardKit::turnOnCardActions()
{
    // Made before the host, so that the state outlives the card that refers to it.
    auto state = AppState::makeForTesting();
    QWidget host;
    auto *column = new QVBoxLayout(&host);
    auto *card = new TurnOnCard(*state, &host);
    column->addWidget(card);
    host.show();
    QCOMPARE(Stats::recorded().count(QStringLiteral("funnel:onboarding:shown")), 1);
    // Kept as a base, so that the checks below measure what the two buttons add and do not depend
    // on what was counted earlier.
    const int tests = Stats::recorded().count(QStringLiteral("alert.test"));
    card->testButton()->click();
    QCOMPARE(Stats::recorded().count(QStringLiteral("alert.test")), tests + 1);
    QVERIFY(!state->macOn()); // a test alert does not turn alerts on
    QCOMPARE(Stats::recorded().count(QStringLiteral("funnel:onboarding:tested")), 1);
    card->turnOnButton()->click();
    QVERIFY(state->macOn());
    QCOMPARE(Stats::recorded().count(QStringLiteral("alert.test")),
             tests + 1); // turning on shows no test alert
    QCOMPARE(Stats::recorded().count(QStringLiteral("onboarding.turn-on")), 1);
    // Every time it comes on screen, not once per launch.
    host.hide();
    host.show();
    QCOMPARE(Stats::recorded().count(QStringLiteral("funnel:onboarding:shown")), 2);
}

void tst_CardKit::accountText_data()
{
    QTest::addColumn<SignIn>("signIn");
    QTest::addColumn<QString>("text");
    QTest::addRow("signed in") << SignIn::signedIn("ada@example.com") << "Signed in with ada@example.com";
    // An empty address switches to a wording of its own, so the sentence never ends in "with" and
    // nothing after it.
    QTest::addRow("signed in, no address") << SignIn::signedIn("") << "Signed in with your Kestrano account";
    // The reason "x" does not appear in the expected text, here or for offline. The sign-in card's
    // body is where it is spelled out.
    QTest::addRow("refused") << SignIn::refused("x") << "Sign-in needs attention";
    QTest::addRow("offline") << SignIn::offline("x") << "Offline, showing what was last read";
    QTest::addRow("no keyring") << SignIn::noKeyring() << "Waiting for your Kestrano sign-in";
    QTest::addRow("keyring prompt open")
        << SignIn::keyringWaiting() << "Waiting for your keyring to be unlocked";
    QTest::addRow("kept in the locked keyring")
        << SignIn::keyringLocked() << "Your Kestrano sign-in is kept in the locked keyring";
    // The card gives this state and the one without a created keyring the same title. The account
    // line tells them apart by naming the cause.
    QTest::addRow("not saved") << SignIn::notSaved()
                               << "Your Kestrano sign-in was not saved because the keyring stayed locked";
    // Where there was no keyring yet, what its prompt asked was a password for a new one.
    QTest::addRow("a new keyring's prompt open")
        << SignIn::keyringCreating() << "Waiting for a password for your new keyring";
    QTest::addRow("no keyring created")
        << SignIn::keyringNotCreated()
        << "Your Kestrano sign-in was not saved because no keyring was created";
    QTest::addRow("a Disconnect waiting for the keyring")
        << SignIn::disconnectWaiting() << "Disconnecting this computer waits for your keyring to be unlocked";
    QTest::addRow("unknown") << SignIn::unknown() << "Connecting to your calendar";
}

void tst_CardKit::accountText()
{
    QFETCH(SignIn, signIn);
    QFETCH(QString, text);
    QCOMPARE(AccountLine::accountText(signIn), text);
}

void tst_CardKit::accountLineDotAndWrap()
{
    CalendarFeed feed;
    AccountLine line(feed);
    QVERIFY(!line.dotIsOk());
    feed.setSignIn(
        SignIn::signedIn(QStringLiteral("a.very.long.address.that.wraps@an-example-domain.example.com")));
    QVERIFY(line.dotIsOk());
    QVERIFY(line.text().startsWith(QStringLiteral("Signed in with a.very")));
    line.setFixedWidth(140);
    // The integer division drops padding smaller than a line: with a line spacing of 15, a height
    // of 34 counts as 2 lines.
    const int lines = line.heightForWidth(140) / line.fontMetrics().lineSpacing();
    QVERIFY2(lines <= 2, qPrintable(QString::number(lines)));
    line.resize(140, line.heightForWidth(140));
    const QImage image = line.grab().toImage();
    // The green dot sits at the left.
    bool green = false;
    // Scans the leftmost 8 logical pixels, which is 16 columns at a ratio of 2, and stops at the
    // first hit. The colour has to match exactly, so blended pixels at the dot's edge do not
    // count.
    for (int y = 0; y < image.height() && !green; ++y)
        for (int x = 0; x < 8 * image.devicePixelRatio() && !green; ++x)
            green = image.pixelColor(x, y).rgb() == Theme::ok().rgb();
    QVERIFY(green);
}

void tst_CardKit::markFallsBackToTheAppIcon()
{
    QVERIFY(!Mark::image(56).isNull());
    // Both sources have to be taken away before the null check, because an application icon would
    // otherwise stand in for the missing file.
    Mark::setImagePathForTesting(QStringLiteral("/no/such/mark.svg"));
    QApplication::setWindowIcon(QIcon());
    QVERIFY(Mark::image(56).isNull()); // neither: nothing is drawn
    QPixmap icon(16, 16);
    icon.fill(Qt::red);
    QApplication::setWindowIcon(QIcon(icon));
    const QImage fallback = Mark::image(56);
    // The icon holds 16 by 16 pixels and QIcon does not enlarge a pixmap beyond its size, so
    // getting 56 by 56 back shows that the mark scales the fallback itself.
    QCOMPARE(fallback.size(), QSize(56, 56));
    QCOMPARE(fallback.pixelColor(28, 28).rgb(), QColor(Qt::red).rgb());
    // The path is shared by the whole process, so it is set back to the bundled mark for whatever
    // draws one afterwards.
    Mark::setImagePathForTesting(QStringLiteral(":/icons/TesselMark.svg"));
}

// Creates the QApplication that the widgets, grabs and window icon above depend on, then runs the
// private slots in the order they are declared.
QTEST_MAIN(tst_CardKit)
#include "tst_CardKit.moc"
