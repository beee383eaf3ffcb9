#pragma once

#include <QObject>

namespace tessel {

// What the person has said to the keyring's own prompts in this run. A keyring prompt the person
// dismissed is remembered: no call asks again until the person asks for the keyring themselves (a
// sign-in, a reconnect, the "Unlock Keyring" button) or the program starts again, and meanwhile every
// call that meets the locked keyring fails at once, as the dismissed one did, removing nothing.
//
// The state itself is a pair of atomics, set from the keychain's worker as prompts open and close and
// read from any thread. The one instance, `shared()`, lives on the main thread for the faces to watch:
// its signals follow the state there, queued, once the application object exists.
class KeychainPrompts : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool open READ open NOTIFY openChanged)
    Q_PROPERTY(bool declined READ declined NOTIFY declinedChanged)
public:
    // Main thread only, after the application object exists.
    static KeychainPrompts &shared();

    // A keyring prompt is on screen now. Any thread.
    [[nodiscard]] static bool open();
    // The person dismissed a keyring prompt in this run and has not asked for the keyring since. Any
    // thread.
    [[nodiscard]] static bool declined();
    // What the prompt on screen asks for, or the last one did once none is: the password of a new keyring
    // (the secret service had none to keep items in), rather than the one that unlocks the keyring there
    // is. Any thread.
    [[nodiscard]] static bool createsKeyring();
    // Whether a call may put a prompt on screen: false while the last answer stands as a dismissal.
    [[nodiscard]] static bool mayAsk() { return !declined(); }

    // The person asked for the keyring: the next call that meets it locked shows its prompt again. Any
    // thread.
    static void askAgain();

    // From the keychain's worker: a prompt came on screen (one for a new keyring's password, or not) or
    // went; the person dismissed one.
    static void noteOpen(bool open, bool createsKeyring = false);
    static void noteDismissed();

signals:
    void openChanged();
    void declinedChanged();

private:
    KeychainPrompts() = default;
    // Brings the published state up to the atomics, on the main thread.
    static void publish();
    void follow();

    bool m_open = false;
    bool m_declined = false;
};

} // namespace tessel
