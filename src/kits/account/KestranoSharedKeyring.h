#pragma once

#include <QString>

#include <optional>

namespace tessel {

// The keyring item the maker's applications share: one token under an access group, found by service
// and account, that lets another of the maker's applications sign in without asking. Process-wide; it
// keeps only the looked-up access group (under its own lock) and is safe from any thread. Every call
// asks the account gate and does nothing while it is closed.
class KestranoSharedKeyring
{
public:
    static constexpr const char *service = "app.kestrano.keyring";
    static constexpr const char *account = "keyring";
    static constexpr const char *label = "Kestrano account";
    // Every keyring token the hub issues begins with this.
    static constexpr const char *tokenPrefix = "kes_";

    // What a read of the item found: its token, or none; `locked` when the item is there in a keyring
    // the person left locked, out of reach until they unlock it.
    struct Found
    {
        std::optional<QString> token;
        bool locked = false;
        bool operator==(const Found &) const = default;
    };

    // Looked up once: the application's declared group, else one derived from a probe item.
    [[nodiscard]] static std::optional<QString> accessGroup();
    [[nodiscard]] static Found find();
    [[nodiscard]] static std::optional<QString> load();
    static void save(const QString &token);
    static void remove();
    [[nodiscard]] static bool available();
    // Forgets the looked-up access group so the next use looks it up again.
    static void forgetAccessGroupForTests();
};

} // namespace tessel
