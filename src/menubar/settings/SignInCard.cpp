/*
 * Turns the feed's sign-in state into a card with a title, a text and up to two buttons, or into
 * no card at all. face() holds the wording as a plain function of the state, and rebuild() applies
 * its result to widgets that the constructor makes once. Both feed signals lead to rebuild(), so
 * the card is derived afresh from the feed each time. Clicks go straight to the feed, and the card
 * changes only when the feed reports back.
 */
#include "menubar/settings/SignInCard.h"

#include "menubar/feed/CalendarFeed.h"
#include "menubar/kit/AccountLine.h"
#include "menubar/kit/GoldButton.h"
#include "menubar/kit/KitLabel.h"
#include "menubar/kit/Theme.h"
#include "platform/Keychain.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tessel::menubar {

// Uses nothing but its arguments, so the wording for a state can be had without a card. An empty
// button text means that button is hidden. While a sign-in runs, the "opening" label replaces the
// filled one only in states whose button offers to sign in; the two unlocking states keep their
// label.
SignInCard::Face SignInCard::face(const SignIn &signIn, bool signingIn)
{
    const QString opening = QStringLiteral("Opening sign-in\u2026");
    switch (signIn.kind) {
    case SignIn::Kind::noKeyring:
        return {QStringLiteral("Connect your Kestrano account"),
                QStringLiteral(
                    "Tessel Calendar for Linux reads your calendar through your Kestrano account. Sign in "
                    "once and your meeting alerts start here. Already signed in to another Kestrano app on "
                    "this computer? It connects by itself."),
                signingIn ? opening : QStringLiteral("Continue with Kestrano"),
                QStringLiteral("Check again")};
    // The detail is placed inside a sentence and followed by a full stop here, so it reads best
    // without one of its own.
    case SignIn::Kind::refused:
        return {QStringLiteral("Sign-in needs attention"),
                QStringLiteral("Your Kestrano account answered: ") + signIn.detail +
                    QStringLiteral(". Sign in again to keep your alerts coming."),
                signingIn ? opening : QStringLiteral("Sign in again"), QStringLiteral("Check again")};
    // No buttons: the text promises another read shortly and asks nothing of the person.
    case SignIn::Kind::offline:
        return {QStringLiteral("Reading your calendar again shortly"),
                QStringLiteral("The last read did not reach Tessel Calendar (") + signIn.detail +
                    QStringLiteral("). Alerts keep running from the events already on this computer."),
                {},
                {}};
    // The keyring's own prompt has to be answered first, so this state and the next one offer no
    // button.
    case SignIn::Kind::keyringWaiting:
        return {QStringLiteral("Waiting for your keyring"),
                QStringLiteral("Your keyring asks for its password before Tessel Calendar can read or save "
                               "your Kestrano sign-in there."),
                {},
                {}};
    case SignIn::Kind::keyringCreating:
        return {QStringLiteral("Waiting for your new keyring"),
                QStringLiteral("No keyring has been made on this computer yet. It asks for a password for a "
                               "new one, where Tessel Calendar can save your Kestrano sign-in."),
                {},
                {}};
    // Shares its title and buttons with notSaved; only the text tells a keyring that was never
    // created from one that stayed locked.
    case SignIn::Kind::keyringNotCreated:
        return {QStringLiteral("Your sign-in was not saved"),
                QStringLiteral("No keyring was created, so none keeps your Kestrano sign-in for Tessel "
                               "Calendar. Continue with Kestrano and choose a password for the new keyring "
                               "when it asks."),
                signingIn ? opening : QStringLiteral("Continue with Kestrano"),
                QStringLiteral("Check again")};
    case SignIn::Kind::notSaved:
        return {QStringLiteral("Your sign-in was not saved"),
                QStringLiteral("Your keyring stayed locked, so it keeps no Kestrano sign-in for Tessel "
                               "Calendar. Continue with Kestrano and unlock the keyring when it asks."),
                signingIn ? opening : QStringLiteral("Continue with Kestrano"),
                QStringLiteral("Check again")};
    // The sign-in still exists in the keyring, so the card offers unlocking and not a new sign-in.
    case SignIn::Kind::keyringLocked:
        return {QStringLiteral("Your keyring is locked"),
                QStringLiteral("Your Kestrano sign-in is kept in your keyring, which stayed locked. Nothing "
                               "was removed: unlock it to read your calendar again."),
                QStringLiteral("Unlock Keyring"),
                {}};
    case SignIn::Kind::disconnectWaiting:
        return {QStringLiteral("Disconnecting waits for your keyring"),
                QStringLiteral("Your keyring is locked, so Tessel Calendar cannot yet remove the session it "
                               "kept there. Unlock the keyring to finish disconnecting this computer; until "
                               "then, nothing is read from your account."),
                QString::fromLatin1(AccountLine::finishDisconnectText),
                {}};
    // Both fall through to a Face with every text empty, which rebuild() takes as the order to
    // hide the card.
    case SignIn::Kind::signedIn:
    case SignIn::Kind::unknown:
        break;
    }
    return {};
}

SignInCard::SignInCard(CalendarFeed &feed, QWidget *parent)
    : KitPanel(&Theme::card, &Theme::line, Theme::radius, parent), m_feed(feed)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(8);
    m_title = new KitLabel(QString(), 15, QFont::DemiBold, &Theme::ink, this);
    m_text = new KitLabel(QString(), 12.5, QFont::Normal, &Theme::ink2, this);
    m_text->setWrapping(true);
    column->addWidget(m_title);
    column->addWidget(m_text);
    m_buttons = new QWidget(this);
    auto *row = new QHBoxLayout(m_buttons);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // The click handlers hold the feed and not the card, so the feed must outlive the buttons.
    CalendarFeed *source = &m_feed;
    m_filled = new GoldButton(
        QString(), true,
        [source] {
            // The action is chosen at the moment of the click from the feed's current state, not
            // from the label. Unlocking is tested first, then a waiting disconnect, and everything
            // else starts a sign-in. A new state with its own label in face() needs a matching
            // branch here if it should do something other than sign in.
            if (source->signIn().needsUnlock())
                source->unlockKeyring();
            else if (source->signIn().disconnectWaits())
                source->finishDisconnect();
            else
                source->signInWithKestrano();
        },
        m_buttons);
    // This label never changes after construction; rebuild() only shows or hides the button,
    // according to whether the face has a plain text.
    m_plain = new GoldButton(
        QStringLiteral("Check again"), false, [source] { source->refresh(); }, m_buttons);
    row->addWidget(m_filled);
    row->addWidget(m_plain);
    row->addStretch(1);
    column->addWidget(m_buttons);
    connect(&m_feed, &CalendarFeed::signInChanged, this, &SignInCard::rebuild);
    connect(&m_feed, &CalendarFeed::signingInChanged, this, &SignInCard::rebuild);
    // Has to come last: rebuild() uses the labels, both buttons and their row without checking for
    // null. It also gives the card its first content, before any signal arrives.
    rebuild();
}

QString SignInCard::titleText() const
{
    return m_title->text();
}
QString SignInCard::bodyText() const
{
    return m_text->text();
}

// Sets every part from the current state and keeps nothing from the previous one, so it can run
// repeatedly and the order of the two signals does not matter.
void SignInCard::rebuild()
{
    const Face f = face(m_feed.signIn(), m_feed.signingIn());
    // No space at all while nothing needs the person; a parentless card is shown by its owner.
    if (f.title.isEmpty())
        hide();
    else if (parentWidget())
        show();
    m_title->setText(f.title);
    // Where no keyring keeps the sign-in, it ends with the program: said before the person signs in.
    const bool memoryOnly = Keychain::memoryOnly() && m_feed.signIn().needsSignIn();
    // The extra sentence is added here and not in face(), whose result therefore does not depend
    // on the keyring's mode.
    m_text->setText(memoryOnly ? f.text + QLatin1Char(' ') + QString::fromLatin1(AccountLine::memoryOnlyText)
                               : f.text);
    m_filled->setVisible(!f.filled.isEmpty());
    m_filled->setText(f.filled);
    // Disabled during a sign-in whatever the label says, so a second click cannot start another
    // one.
    m_filled->setEnabled(!m_feed.signingIn());
    // The label's length changes, for example from "Continue with Kestrano" to the shorter opening
    // text, so the row must ask for the size again.
    m_filled->updateGeometry();
    m_plain->setVisible(!f.plain.isEmpty());
    // Hiding the whole row when both texts are empty keeps the column from reserving room and
    // spacing for it.
    m_buttons->setVisible(!f.filled.isEmpty() || !f.plain.isEmpty());
}

} // namespace tessel::menubar
