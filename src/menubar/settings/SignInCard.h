#pragma once

#include "menubar/kit/Card.h"

namespace tessel::menubar {

class CalendarFeed;
class GoldButton;
class KitLabel;
struct SignIn;

// The note card that shows only while the account connection needs something from the person: not
// connected yet, refused by the account service, offline, or held up by the desktop's keyring (its prompt
// to unlock it or to make a new one open, the sign-in kept in it locked, not saved because it stayed
// locked or none was made, or a Disconnect waiting for it). Signed in, or before the state is known, it
// hides and takes no space. It follows the feed's sign-in state and whether a sign-in runs.
class SignInCard : public KitPanel
{
    Q_OBJECT
public:
    explicit SignInCard(CalendarFeed &feed, QWidget *parent = nullptr);

    // What the card says for a state; an empty title means the card is not shown.
    struct Face
    {
        QString title;
        QString text;
        QString filled; // empty: no filled button
        QString plain;  // empty: no plain button
        bool operator==(const Face &) const = default;
    };
    [[nodiscard]] static Face face(const SignIn &signIn, bool signingIn);

    [[nodiscard]] GoldButton *filledButton() const { return m_filled; }
    [[nodiscard]] GoldButton *plainButton() const { return m_plain; }
    [[nodiscard]] QString titleText() const;
    [[nodiscard]] QString bodyText() const;

private:
    void rebuild();

    CalendarFeed &m_feed;
    KitLabel *m_title = nullptr;
    KitLabel *m_text = nullptr;
    GoldButton *m_filled = nullptr;
    GoldButton *m_plain = nullptr;
    QWidget *m_buttons = nullptr;
};

} // namespace tessel::menubar
