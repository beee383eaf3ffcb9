#pragma once

#include <QString>

namespace tessel::menubar {

// What a keyring trade gave (see `FeedWire::exchangeKeyring`): a session, a refusal or a passing failure
// with the sentence for the person, no keyring at all, or one kept in the desktop keyring the person left
// locked. A plain value, any thread.
struct FeedExchange
{
    enum class Kind { ok, refused, transient, noKeyring, keyringLocked };
    Kind kind = Kind::noKeyring;
    QString token;  // ok: the session token
    QString email;  // ok: the account's address, may be empty
    double exp = 0; // ok: expiry in seconds since 1970, 0 when unknown
    QString reason; // refused, transient

    static FeedExchange ok(const QString &token, const QString &email, double exp)
    {
        return {Kind::ok, token, email, exp, {}};
    }
    static FeedExchange refused(const QString &reason) { return {Kind::refused, {}, {}, 0, reason}; }
    static FeedExchange transient(const QString &reason) { return {Kind::transient, {}, {}, 0, reason}; }
    static FeedExchange noKeyring() { return {}; }
    static FeedExchange keyringLocked() { return {Kind::keyringLocked, {}, {}, 0, {}}; }
    bool operator==(const FeedExchange &) const = default;
};

} // namespace tessel::menubar
