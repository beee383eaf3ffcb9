#pragma once

#include <QString>

class QObject;

#include <atomic>
#include <functional>
#include <optional>

namespace tessel::menubar {

// The product web session of the menu bar face between launches: one keychain item (service
// "com.kestrano.tessel.calendar.mac.session", account "session") holding {"t": token, "e": e-mail,
// "x": expiry in seconds since 1970, 0 when unknown}.
//
// It stays shut until the program's entry sets `allowed` on the normal launch path, so self-test,
// render and command-line runs neither read nor write it. Keychain failures never surface: a failed
// read is an empty vault, a failed write leaves what was there.
//
// A removal holds even when the keychain cannot make it at once (the keyring is locked, its prompt
// dismissed): the session is then signed out here, in the settings ("feed.session.signedOut"), so that no
// read, in this run or a later one, takes it back; the first read that reaches the item removes it, and
// the next session saved takes its place.
//
// The main thread never waits on the keychain: it reads through `loadThen` (read on the keychain's
// worker, answered on the main thread), and its `save` and `clear` go to that worker, in order with
// the reads, when the keychain is one that may block. `load` itself is for that worker and for tests.
class SessionVault
{
public:
    struct Session
    {
        QString token;
        QString email;
        double exp = 0;
        bool operator==(const Session &) const = default;
    };
    // What a read of the vault found: the session, or none; `locked` when the item is there in a keyring
    // the person left locked, out of reach until they unlock it; `signedOut` when the session was removed
    // here, whether or not the keychain has let it go yet; `removalWaits` when it has not: the session
    // removed here is still kept, in a keyring the person left locked.
    struct Found
    {
        std::optional<Session> session;
        bool locked = false;
        bool signedOut = false;
        bool removalWaits = false;
        bool operator==(const Found &) const = default;
    };

    static constexpr const char *service = "com.kestrano.tessel.calendar.mac.session";
    static constexpr const char *account = "session";
    // Set while a removed session is still in the keychain.
    static constexpr const char *signedOutKey = "feed.session.signedOut";

    static std::atomic<bool> allowed;

    // Nothing when shut, when no item is stored, or when its token is missing or empty.
    [[nodiscard]] static std::optional<Session> load();
    [[nodiscard]] static Found find();
    // `load` (`find`) on the keychain's worker, `done` on the main thread unless `context` is gone by
    // then; with a keychain that answers at once, `done` runs before this returns.
    static void loadThen(const QObject *context, std::function<void(std::optional<Session>)> done);
    static void findThen(const QObject *context, std::function<void(Found)> done);
    // Replaces the item's value in place, or adds the item when there is none.
    static void save(const QString &token, const QString &email, double exp);
    // Removes the session; one the keychain keeps out of reach for now goes at the first read that can.
    static void clear();
    // The same, then `done` on the main thread (unless `context` is gone) with whether the removal still
    // waits for the keychain; with a keychain that answers at once, before this returns.
    static void clearThen(const QObject *context, std::function<void(bool removalWaits)> done);
};

} // namespace tessel::menubar
