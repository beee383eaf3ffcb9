/*
 * Shows the feed's sign-in state as a sentence beside a painted dot. The constructor takes the
 * first text from the feed and then listens for its change signal, which sets the label anew and
 * asks for a repaint. The state itself is not stored here: the dot's colour is read from the feed
 * at each paint, so the feed has to outlive the widget.
 */
#include "menubar/kit/AccountLine.h"

#include "menubar/feed/CalendarFeed.h"
#include "menubar/kit/KitLabel.h"
#include "menubar/kit/Theme.h"

#include <QHBoxLayout>
#include <QPainter>

namespace tessel::menubar {

// Of the texts here only the signed-in one uses `detail`; the reason carried by `refused` and
// `offline` is not shown. `unknown` leaves the switch and gets the connecting text at the end.
QString AccountLine::accountText(const SignIn &signIn)
{
    switch (signIn.kind) {
    case SignIn::Kind::signedIn:
        return signIn.detail.isEmpty() ? QStringLiteral("Signed in with your Kestrano account")
                                       : QStringLiteral("Signed in with ") + signIn.detail;
    case SignIn::Kind::refused:
        return QStringLiteral("Sign-in needs attention");
    case SignIn::Kind::offline:
        return QStringLiteral("Offline, showing what was last read");
    case SignIn::Kind::noKeyring:
        return QStringLiteral("Waiting for your Kestrano sign-in");
    case SignIn::Kind::keyringWaiting:
        return QStringLiteral("Waiting for your keyring to be unlocked");
    case SignIn::Kind::keyringCreating:
        return QStringLiteral("Waiting for a password for your new keyring");
    case SignIn::Kind::keyringLocked:
        return QStringLiteral("Your Kestrano sign-in is kept in the locked keyring");
    case SignIn::Kind::notSaved:
        return QStringLiteral("Your Kestrano sign-in was not saved because the keyring stayed locked");
    case SignIn::Kind::keyringNotCreated:
        return QStringLiteral("Your Kestrano sign-in was not saved because no keyring was created");
    case SignIn::Kind::disconnectWaiting:
        return QStringLiteral("Disconnecting this computer waits for your keyring to be unlocked");
    case SignIn::Kind::unknown:
        break;
    }
    return QStringLiteral("Connecting to your calendar");
}

AccountLine::AccountLine(CalendarFeed &feed, QWidget *parent) : QWidget(parent), m_feed(feed)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(13, 0, 0, 0); // the dot's 7 points and the 6-point gap
    row->setSpacing(0);
    m_label = new KitLabel(accountText(feed.signIn()), 11.5, QFont::Normal, &Theme::ink2, this);
    m_label->setWrapping(true);
    m_label->setMaxLines(2);
    row->addWidget(m_label, 1);
    connect(&m_feed, &CalendarFeed::signInChanged, this, [this] {
        m_label->setText(accountText(m_feed.signIn()));
        // The label takes care of its own text; this repaint is for the dot, which the line itself
        // draws.
        update();
    });
}

QString AccountLine::text() const
{
    return m_label->text();
}

bool AccountLine::dotIsOk() const
{
    return m_feed.signIn().signedIn();
}

void AccountLine::paintEvent(QPaintEvent *)
{
    const Theme::Scheme scheme(*this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(dotIsOk() ? Theme::ok() : Theme::muted());
    const int lineHeight = m_label->fontMetrics().lineSpacing();
    // Centres the 7-point dot on the label's first line, not on the whole label, so it stays put
    // when the text wraps. With a line spacing of 15 it starts 4 below the label's top.
    const qreal top = m_label->geometry().top() + (lineHeight - 7) / 2.0;
    painter.drawEllipse(QRectF(0, top, 7, 7));
}

} // namespace tessel::menubar
