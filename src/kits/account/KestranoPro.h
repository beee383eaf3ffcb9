#pragma once

#include "kits/account/KestranoAccountEvents.h"
#include "kits/account/KestranoAnchor.h"
#include "kits/account/KestranoAuthorization.h"
#include "kits/account/KestranoBrowserSignIn.h"
#include "kits/account/KestranoDeviceCodeSignIn.h"
#include "kits/account/KestranoLoopbackSignIn.h"
#include "kits/account/KestranoPasskeySignIn.h"
#include "kits/account/KestranoRenewal.h"
#include "kits/account/KestranoSessionStore.h"
#include "kits/account/KestranoSharedKeyring.h"
#include "kits/account/KestranoSignInMethod.h"
#include "kits/account/WebAuthSession.h"

#include <QDateTime>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace tessel {

// The client of the maker's account service (the hub): configuration, the session store behind the
// account gate, token claims and single-flight renewal, the shared keyring and its zero-click hand-off,
// and the browser sign-in with PKCE returning through the URL scheme or the loopback listener.
// The face of the kit: each call hands its work to the collaborator that owns it (configuration,
// session store, claims, renewal and upkeep, shared keyring and hand-off, browser and loopback
// sign-in, account pages), so callers need only this header.
// Functions are safe from any thread unless they say "main thread".
// Every sign-in ends in one SignInCompletion call on the main thread: a token (signed in and stored), a
// sentence for the person (failed), or neither (cancelled, superseded or stale).
namespace KestranoPro {

using SignInCompletion = KestranoAuthorization::Completion;

// ---- Configuration
void configure(const QString &product, const QString &urlScheme);
// Read before configure: a stderr line and a placeholder ("UNCONFIGURED-<bundle id>", "unconfigured").
[[nodiscard]] QString product();
void setProduct(const QString &product);
[[nodiscard]] QString urlScheme();
void setUrlScheme(const QString &scheme);
[[nodiscard]] bool isConfigured();
// The hub's origin, no trailing slash; ServiceEndpoints::hub() until set.
[[nodiscard]] QString hub();
void setHub(const QString &hub);

// ---- Session store
inline constexpr const char *notSignedInLine = KestranoSessionStore::notSignedInLine;
inline constexpr const char *accountLinkTitle = "Open your Kestrano account";
inline constexpr const char *downloadMyDataTitle = "Download my data";
inline constexpr const char *deleteMyAccountTitle = "Delete my account";
inline constexpr const char *accountDeletedLine =
    "Your Kestrano account is deleted and this app is signed out.";
inline constexpr const char *emailDefaultsKey = KestranoSessionStore::emailDefaultsKey;
inline constexpr const char *declinedDefaultsKey = KestranoSessionStore::declinedDefaultsKey;

// The keychain service of the session items: the bundle identifier followed by ".account".
[[nodiscard]] QString service();
// The account token; absent when none is stored or it expires within 60 seconds.
[[nodiscard]] std::optional<QString> token();
[[nodiscard]] QString email();
[[nodiscard]] std::optional<QString> syncToken();
[[nodiscard]] bool signedIn();
[[nodiscard]] QString signedInLine();
[[nodiscard]] std::optional<QString> absentKeychainProbeForSelfTest();
// Stores a sign-in reply when its attempt is still the newest (no attempt: always). The kit's flows
// call it; answers false for a stale attempt.
bool storeSignIn(const QJsonObject &reply, std::optional<quint64> attempt);
void signOut();
quint64 beginAuthAttempt();
// The ledger's current value (for tests and diagnostics).
[[nodiscard]] quint64 ledgerCurrent();

// ---- Account pages
[[nodiscard]] QUrl accountURL();
[[nodiscard]] QUrl yourDataURL();
[[nodiscard]] QUrl yourDataBrowserURL();
bool openDownloadMyData();
// Main thread. Completes true when the account has been deleted and this app signed out.
void openYourData(QWidget *from, std::function<void(bool)> completion);

// ---- Claims (pure)
[[nodiscard]] std::optional<QJsonObject> claims(const QString &token);
[[nodiscard]] std::optional<QDateTime> expiry(const QString &token);
[[nodiscard]] std::optional<QDateTime> issuedAt(const QString &token);
[[nodiscard]] std::optional<QString> cid(const QString &token);
[[nodiscard]] std::optional<QString> loginEmail(const QString &token);
[[nodiscard]] std::optional<QDateTime> tokenIssuedAt();
// The person id of the stored token, read without the expiry margin.
[[nodiscard]] std::optional<QString> cid();

// ---- Renewal
using RenewResult = KestranoRenewal::Result;
using RenewCompletion = KestranoRenewal::Completion;
void renewToken(RenewCompletion completion);
void renewIfOlder(double ageSeconds, RenewCompletion completion);
[[nodiscard]] bool renewDue(std::optional<QDateTime> issuedAt, const QDateTime &now,
                            std::optional<double> age);
[[nodiscard]] std::optional<double> autoRenewAge();
void setAutoRenewAge(std::optional<double> age);
// Main thread.
void keepSignInFresh();
void keyringLaunchCheck();

// ---- Shared keyring
inline constexpr const char *keyringService = KestranoSharedKeyring::service;
inline constexpr const char *keyringAccount = KestranoSharedKeyring::account;
inline constexpr const char *keyringLabel = KestranoSharedKeyring::label;
// Every keyring token the hub issues begins with this.
inline constexpr const char *keyringTokenPrefix = KestranoSharedKeyring::tokenPrefix;
[[nodiscard]] std::optional<QString> keyringAccessGroup();
[[nodiscard]] std::optional<QString> keyringLoad();
// The keyring token, or whether the item is there in a keyring left locked.
[[nodiscard]] KestranoSharedKeyring::Found keyringFind();
void keyringSave(const QString &token);
void keyringDelete();
[[nodiscard]] bool keyringAvailable();
void signInFromKeyring(std::function<void(bool)> completion);
void forgetKeyring(std::function<void()> completion = {});
// The label of this computer sent as "device_label".
[[nodiscard]] QString deviceLabel();

// ---- Browser sign-in
// Keeps a presentation window weakly; resolves to it, else the active window, else the first one.
using Anchor = KestranoAnchor;
void signIn(QWidget *from, SignInCompletion completion);
void signIn(QWidget *from, std::optional<KestranoSignInMethod> method, SignInCompletion completion);
void signInInBrowser(std::optional<KestranoSignInMethod> method, SignInCompletion completion);
void signInInBrowserByScheme(std::optional<KestranoSignInMethod> method, SignInCompletion completion);
[[nodiscard]] bool prefersBrowserTab(bool wired, bool schemeRegistered);
[[nodiscard]] bool browserReturnWired();
void setBrowserReturnWired(bool wired);
[[nodiscard]] bool loopbackReturn();
void setLoopbackReturn(bool on);
[[nodiscard]] bool callbackSchemeRegistered();
[[nodiscard]] QStringList macOneClickProblems(std::optional<QString> scheme = std::nullopt);
[[nodiscard]] QString pkceVerifier();
[[nodiscard]] QString pkceChallenge(const QString &verifier);
[[nodiscard]] std::optional<QUrl> authorizeURL(const QString &state, const QString &verifier,
                                               std::optional<KestranoSignInMethod> method,
                                               std::optional<QString> callback = std::nullopt);
void retireBrowserAttempt();
bool handleBrowserCallback(const QUrl &url);
// The same, saying what became of the address.
KestranoBrowserSignIn::Return takeBrowserCallback(const QUrl &url);
[[nodiscard]] QStringList browserCallbackSelftest();
// Trades an authorization code for the session at "/native/token".
void exchange(const QString &code, std::optional<QString> verifier, quint64 attempt,
              SignInCompletion completion);
// The sheet factory (default: sessions that fail to start).
void setWebAuthSessionFactory(WebAuthSession::Factory factory);
[[nodiscard]] bool sheetIsLive();

// ---- Loopback sign-in
using LoopbackPreflight = KestranoLoopbackSignIn::Preflight;
[[nodiscard]] QString loopbackPreflightName(LoopbackPreflight reading);
void signInViaLoopback(std::optional<KestranoSignInMethod> method, SignInCompletion completion,
                       std::function<void()> otherwise, std::function<bool()> gate = {});
void loopbackPreflight(const QUrl &authorize, const QUrl &callback,
                       std::function<void(LoopbackPreflight)> completion);
[[nodiscard]] LoopbackPreflight loopbackPreflightVerdict(int status, std::optional<QString> location,
                                                         const QString &hub, const QString &callback);
[[nodiscard]] bool loopbackHubAllows(const QString &hub, const QString &product);
void rememberLoopbackAllowed(const QString &hub, const QString &product);
void forgetLoopbackAllowed();
// Runs `body` with the product identifier and URL scheme both set to `product`, then restores them.
template <typename F> auto withBorrowedProduct(const QString &product, F body) -> decltype(body());
[[nodiscard]] QStringList loopbackReturnSelftest();
[[nodiscard]] QStringList loopbackLiveSelftest(double timeoutSeconds = 5);
// A test hook; the application never sets it.
void setLoopbackPreflightHook(
    std::function<void(const QUrl &, const QUrl &, std::function<void(LoopbackPreflight)>)> hook);

// ---- Device-code sign-in
// The code is approved on another device; `onCode` shows it (main thread, at most once, never after
// the completion). A newer start or a cancel silences the attempt before it.
using DeviceCode = KestranoDeviceCode;
void signInWithDeviceCode(const QString &deviceLabel, std::function<void(const DeviceCode &)> onCode,
                          SignInCompletion completion);
void cancelDeviceCodeSignIn();
// A device's label from its name, model word and machine identifier.
[[nodiscard]] QString deviceLabel(const QString &name, const QString &model, const QString &machine,
                                  bool isiOSAppOnMac);
[[nodiscard]] const QHash<QString, QString> &knownModels();

// ---- Passkey sign-in (main thread)
void signInWithPasskey(QWidget *from, SignInCompletion completion);
// A failure sentence of the passkey path starts the browser sign-in; a dismissal answers neither.
void signInPreferringPasskey(QWidget *from, SignInCompletion completion);

// ---- Sign-in method memory
inline constexpr const char *lastSignInMethodKey = "KestranoLastSignInMethod";
[[nodiscard]] std::optional<KestranoSignInMethod> lastSignInMethod();
void setLastSignInMethod(std::optional<KestranoSignInMethod> method);

// ---- Test hooks
// Forgets the looked-up keyring access group so the next use looks it up again.
void forgetKeyringAccessGroupForTests();
// Clears the once-per-process launch check and its in-flight flags.
void resetLaunchCheckForTests();

// Internal: the raw configuration values (no log when unset).
[[nodiscard]] std::optional<QString> configuredProduct();
[[nodiscard]] std::optional<QString> configuredUrlScheme();
void restoreConfiguration(std::optional<QString> product, std::optional<QString> scheme);

template <typename F> auto withBorrowedProduct(const QString &product, F body) -> decltype(body())
{
    const auto savedProduct = configuredProduct();
    const auto savedScheme = configuredUrlScheme();
    struct Restore
    {
        std::optional<QString> product, scheme;
        ~Restore() { restoreConfiguration(product, scheme); }
    } restore{savedProduct, savedScheme};
    setProduct(product);
    setUrlScheme(product);
    return body();
}

} // namespace KestranoPro

} // namespace tessel
