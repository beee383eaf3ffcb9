#pragma once

#include <QMetaType>
#include <QString>

namespace tessel::menubar {

// The account feed's sign-in state towards the product's web service, as the feed publishes it and the
// panel and settings pages read it. A plain value: a kind and, for three kinds, a text (the e-mail
// address of `signedIn`, the reason of `refused` and `offline`). Two values are equal when kind and
// text are.
//
// Five kinds belong to the desktop's keyring, where the sign-in is kept, and say what its prompt asked:
// `keyringWaiting` while the prompt that unlocks the keyring is on screen and the feed waits for it;
// `keyringCreating` while the prompt asks for the password of a new keyring instead (there was none to
// keep the sign-in in); `keyringLocked` once the person dismissed an unlock and a read found
// the sign-in in the locked keyring: it is still kept there, out of reach until they unlock the keyring;
// `notSaved` once the person dismissed an unlock and nothing of the sign-in is kept: the keyring stayed
// locked when it was to be saved; `keyringNotCreated` once the person cancelled the new keyring, so there
// is none to keep it. After either of the last two they sign in again. A sixth, `disconnectWaiting`,
// holds once the person disconnected this computer and left the keyring locked: the session removed here
// is still kept there until they unlock it, and nothing is read meanwhile; unlocking finishes the
// Disconnect.
struct SignIn
{
    enum class Kind {
        signedIn,
        refused,
        offline,
        unknown,
        noKeyring,
        keyringWaiting,
        keyringCreating,
        keyringLocked,
        notSaved,
        keyringNotCreated,
        disconnectWaiting
    };

    Kind kind = Kind::unknown;
    // The e-mail address of `signedIn` (may be empty), the reason of `refused` and `offline`.
    QString detail;

    [[nodiscard]] static SignIn signedIn(const QString &email) { return {Kind::signedIn, email}; }
    [[nodiscard]] static SignIn refused(const QString &reason) { return {Kind::refused, reason}; }
    [[nodiscard]] static SignIn offline(const QString &reason) { return {Kind::offline, reason}; }
    [[nodiscard]] static SignIn unknown() { return {Kind::unknown, {}}; }
    [[nodiscard]] static SignIn noKeyring() { return {Kind::noKeyring, {}}; }
    [[nodiscard]] static SignIn keyringWaiting() { return {Kind::keyringWaiting, {}}; }
    [[nodiscard]] static SignIn keyringCreating() { return {Kind::keyringCreating, {}}; }
    [[nodiscard]] static SignIn keyringLocked() { return {Kind::keyringLocked, {}}; }
    [[nodiscard]] static SignIn notSaved() { return {Kind::notSaved, {}}; }
    [[nodiscard]] static SignIn keyringNotCreated() { return {Kind::keyringNotCreated, {}}; }
    [[nodiscard]] static SignIn disconnectWaiting() { return {Kind::disconnectWaiting, {}}; }

    // The person has to sign in: the keyring was refused, there is none, or the sign-in was not saved.
    [[nodiscard]] bool needsSignIn() const
    {
        return kind == Kind::refused || kind == Kind::noKeyring || kind == Kind::notSaved ||
               kind == Kind::keyringNotCreated;
    }
    [[nodiscard]] bool signedIn() const { return kind == Kind::signedIn; }
    // The feed waits for the person's answer to the keyring's prompt.
    [[nodiscard]] bool waitsForKeyring() const
    {
        return kind == Kind::keyringWaiting || kind == Kind::keyringCreating;
    }
    // The person has to unlock the keyring that keeps the sign-in.
    [[nodiscard]] bool needsUnlock() const { return kind == Kind::keyringLocked; }
    // The Disconnect waits for the person to unlock the keyring that still keeps the session.
    [[nodiscard]] bool disconnectWaits() const { return kind == Kind::disconnectWaiting; }

    bool operator==(const SignIn &) const = default;
};

} // namespace tessel::menubar

Q_DECLARE_METATYPE(tessel::menubar::SignIn)
