#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

class QMutex;

namespace tessel {

// The account session of this application in the keychain (token, address, sync token) and the
// ledger that tells a sign-in attempt whether it is still the newest. Process-wide state behind one
// lock (`lock`) that also serialises storing, signing out and the renewal's waiters; safe from any
// thread. Every keychain call asks the account gate first.
class KestranoSessionStore
{
public:
    static constexpr const char *notSignedInLine = "Not signed in on this computer.";
    static constexpr const char *emailDefaultsKey = "kestrano.account.email";
    static constexpr const char *declinedDefaultsKey = "kestrano.account.keyringHandoffDeclined";
    // A token that expires within this margin reads as absent.
    static constexpr qint64 expiryMarginMs = 60 * 1000;

    // The kit's one lock for session state: the ledger, the renewal waiters, storing and signing out.
    [[nodiscard]] static QMutex &lock();
    // Under `lock`.
    [[nodiscard]] static quint64 &ledger();

    // The bundle identifier followed by ".account".
    [[nodiscard]] static QString service();
    [[nodiscard]] static std::optional<QString> token();
    [[nodiscard]] static QString email();
    [[nodiscard]] static std::optional<QString> syncToken();
    [[nodiscard]] static bool signedIn();
    [[nodiscard]] static QString signedInLine();
    [[nodiscard]] static std::optional<QString> absentKeychainProbeForSelfTest();
    [[nodiscard]] static std::optional<QDateTime> tokenIssuedAt();
    // The person id of the stored token, read without the expiry margin.
    [[nodiscard]] static std::optional<QString> storedCid();

    // False when `attempt` is no longer the current one, or when the keychain did not keep the token
    // (the attempt then stays current).
    static bool storeSignIn(const QJsonObject &reply, std::optional<quint64> attempt);
    static void signOut();
    static quint64 beginAuthAttempt();
    [[nodiscard]] static quint64 ledgerCurrent();

    // Raw item read: counts one keychain call, asks no gate.
    [[nodiscard]] static std::optional<QString> readItem(const QString &service, const QString &account);
    // Asks the gate with "keychain read of <account>".
    [[nodiscard]] static std::optional<QString> load(const QString &account);
    // Asks the gate with "keychain write of <account>"; a delete then, for a non-empty value, an add.
    // False when the value was not kept.
    static bool save(const QString &account, const QString &value);
    // Mirrors the signed-in address into the standard defaults.
    static void publishSignedInAddress();
    static void postAccountDidChange();
};

} // namespace tessel
