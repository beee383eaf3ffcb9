#pragma once

#include <QString>

#include <atomic>
#include <optional>

namespace tessel::menubar {

// The product web session of the menu bar face between launches: one keychain item (service
// "com.kestrano.tessel.calendar.mac.session", account "session") holding {"t": token, "e": e-mail,
// "x": expiry in seconds since 1970, 0 when unknown}.
//
// It stays shut until the program's entry sets `allowed` on the normal launch path, so self-test,
// render and command-line runs neither read nor write it. Keychain failures never surface: a failed
// read is an empty vault, a failed write leaves what was there. Main thread.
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

    static constexpr const char *service = "com.kestrano.tessel.calendar.mac.session";
    static constexpr const char *account = "session";

    static std::atomic<bool> allowed;

    // Nothing when shut, when no item is stored, or when its token is missing or empty.
    [[nodiscard]] static std::optional<Session> load();
    // Replaces the item's value in place, or adds the item when there is none.
    static void save(const QString &token, const QString &email, double exp);
    static void clear();
};

} // namespace tessel::menubar
