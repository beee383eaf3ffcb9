#pragma once

#include <QMetaType>
#include <QString>

namespace tessel::menubar {

// The account feed's sign-in state towards the product's web service, as the feed publishes it and the
// panel and settings pages read it. A plain value: a state and, for three of them, a text (the e-mail
// address of `signedIn`, the reason of `refused` and `offline`). Two values are equal when state and
// text are.
class SignIn
{
public:
    enum class State { unknown, signedIn, refused, offline, noKeyring };

    SignIn() = default;
    [[nodiscard]] static SignIn signedIn(const QString &email) { return {State::signedIn, email}; }
    [[nodiscard]] static SignIn refused(const QString &reason) { return {State::refused, reason}; }
    [[nodiscard]] static SignIn offline(const QString &reason) { return {State::offline, reason}; }
    [[nodiscard]] static SignIn unknown() { return {State::unknown, {}}; }
    [[nodiscard]] static SignIn noKeyring() { return {State::noKeyring, {}}; }

    [[nodiscard]] State state() const { return m_state; }
    // The e-mail address of `signedIn`, the reason of `refused` and `offline`; empty otherwise.
    [[nodiscard]] QString text() const { return m_text; }
    // The person has to act: the keyring was refused or there is none.
    [[nodiscard]] bool needsSignIn() const { return m_state == State::refused || m_state == State::noKeyring; }
    [[nodiscard]] bool signedIn() const { return m_state == State::signedIn; }

    bool operator==(const SignIn &) const = default;

private:
    SignIn(State state, const QString &text) : m_state(state), m_text(text) {}
    State m_state = State::unknown;
    QString m_text;
};

} // namespace tessel::menubar

Q_DECLARE_METATYPE(tessel::menubar::SignIn)
