#pragma once

#include "platform/Keychain.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>
#include <QUrl>

#include <atomic>
#include <functional>
#include <optional>

class QNetworkAccessManager;

namespace tessel::calendar {

// The calendar window's holder of the product web service: its address and a web session of the
// window's own, kept in the keychain (service "com.kestrano.tessel.calendar.session") and minted from
// the shared keyring when missing or about to expire, with a single trade in flight however many clients
// ask at once. Every web client of the window asks `base()` for the address and `sessionToken()` for a
// bearer token, and clears the session on a 401. It also carries the window's handled-alert marks.
//
// Static members only. Everything runs on the main thread: answers come back there as continuations.
// This session is independent of the menu bar face's vault.
class HandledSync
{
public:
    static constexpr const char *service = "com.kestrano.tessel.calendar.session";
    static constexpr const char *accountApp = "tesselcal";
    static constexpr const char *sessionAccount = "tc.session";
    static constexpr const char *sessionExpAccount = "tc.session.exp";
    static constexpr const char *accountTokenAccount = "kes.account";
    static constexpr const char *accountKeyringAccount = "kes.account.keyring";
    static constexpr const char *keyringRefusedKey = "handled.keyringRefused";
    static constexpr const char *refusedKeyringKey = "kesAccount.refusedKeyring";
    static constexpr const char *outboxKey = "handled.outbox";
    static constexpr const char *cacheKey = "handled.cache";
    static constexpr int outboxLimit = 20;
    static constexpr double cacheSeconds = 172800; // 48 hours
    static constexpr double expiryMarginSeconds = 300;
    // Time budgets: 8 s without data on the window's manager, 60 s per request.
    static constexpr int noDataTimeoutMs = 8000;
    static constexpr int requestTimeoutMs = 60000;

    using TokenAnswer = std::function<void(std::optional<QString>)>;

    // A demo run keeps the window's session shut, as it keeps the menu bar face's vault shut: every
    // client is answered no session on the next turn (a stored one is not read, no trade is made), so
    // the window sends nothing to the account or web services. The program's entry shuts it through
    // `AccountDoor::open`; it is open otherwise. Any thread.
    static std::atomic<bool> shut;

    // The product web service's origin; the hub's web hand-off endpoint; the hub's account hand-off.
    [[nodiscard]] static QUrl base();
    [[nodiscard]] static QUrl hub();
    [[nodiscard]] static QUrl accountHub();

    // A stored session that expires more than 300 s from now, else the answer of the one trade in
    // flight (started when none runs). Nothing when signed out, refused, unreachable or shut.
    static void sessionToken(TokenAnswer done);
    static void clearSession();
    // A keyring is present and the hub did not refuse it last time.
    [[nodiscard]] static bool connected();
    // The shared keyring token: the item of the manifest's keyring group; no gate, no prefix test.
    [[nodiscard]] static std::optional<QString> keyring();
    // SHA-256 of the text's UTF-8 bytes, 64 lower-case hex digits.
    [[nodiscard]] static QString fingerprint(const QString &text);
    // The "exp" claim of a token, in seconds since 1970.
    [[nodiscard]] static std::optional<double> tokenExpiry(const QString &token);
    // An account-service token minted from the keyring (not used by the program yet); none while shut.
    static void accountToken(TokenAnswer done);
    static void dropAccountToken();

    // Handled alerts: `record` remembers and queues a share key, then flushes; `pull` flushes, pulls
    // and answers the keys handled within the last 48 hours.
    static void record(const QString &key, std::function<void()> done = {});
    static void pull(std::function<void(QSet<QString>)> done);
    // The handled cache, pruned to the last 48 hours; empty when any stored value is not a number.
    [[nodiscard]] static QHash<QString, double> cached();

    // Seconds since 1970 as the shortest plain decimal, ".0" for whole seconds ("1760000000.0").
    [[nodiscard]] static QString expiryText(double seconds);

    // The keychain items of the window's session.
    struct KC
    {
        [[nodiscard]] static KeychainItem base(const QString &account);
        [[nodiscard]] static std::optional<QString> read(const QString &account);
        static void write(const QString &account, const QString &text);
        static void remove(const QString &account);
    };

    // The window's manager: no cookies, no cache.
    static QNetworkAccessManager &session();

private:
    static void mint(TokenAnswer done);
    // Trades a keyring token (read off the GUI thread by `mint`) for a window session.
    static void tradeKeyring(const std::optional<QString> &keyringToken, TokenAnswer done);
    static void mintAccountToken(const QString &keyring, const QString &fingerprint, TokenAnswer done);
    static void remember(const QHash<QString, double> &handled);
    static void flush(std::function<void()> done);
};

} // namespace tessel::calendar
