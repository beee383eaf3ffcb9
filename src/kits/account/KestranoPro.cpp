/*
 * Gives the application one set of plain functions over the account collaborators. Apart from
 * configure, the browser sign-in entry points and the sign-in method memory, each function
 * forwards a single call and keeps no state here, so what it reads or changes lives in the
 * collaborator it names. The browser entry points do decide something: they choose between the
 * loopback listener and the URL scheme, and pass the losing route along as a fallback. Call
 * configure first, because until then the product and scheme read as placeholders.
 */
#include "kits/account/KestranoPro.h"

#include "kits/account/KestranoAccountPages.h"
#include "kits/account/KestranoBrowserSignIn.h"
#include "kits/account/KestranoClaims.h"
#include "kits/account/KestranoConfiguration.h"
#include "kits/account/KestranoHubClient.h"
#include "kits/account/KestranoKeyringHandoff.h"
#include "kits/account/KestranoSchemeReturn.h"
#include "kits/account/KestranoSignInUpkeep.h"
#include "platform/Defaults.h"

namespace tessel::KestranoPro {

// ---- Configuration

void configure(const QString &product, const QString &urlScheme)
{
    // Product and scheme are set before the launch check is handed over, so the check finds the
    // real values and not the placeholders.
    KestranoConfiguration::configure(product, urlScheme);
    // The check belongs to the main thread while configure may be called from any thread, hence
    // the hop through onMain.
    KestranoHubClient::onMain([] { KestranoSignInUpkeep::launchCheck(); });
}

QString product()
{
    return KestranoConfiguration::product();
}
void setProduct(const QString &product)
{
    KestranoConfiguration::setProduct(product);
}
QString urlScheme()
{
    return KestranoConfiguration::urlScheme();
}
void setUrlScheme(const QString &scheme)
{
    KestranoConfiguration::setUrlScheme(scheme);
}
bool isConfigured()
{
    return KestranoConfiguration::isConfigured();
}
QString hub()
{
    return KestranoConfiguration::hub();
}
void setHub(const QString &hub)
{
    KestranoConfiguration::setHub(hub);
}
// Unlike product(), this answers nullopt when nothing is set, with no placeholder and no line on
// stderr. withBorrowedProduct saves through this one: saving the placeholder would later restore
// it as if it had been configured.
std::optional<QString> configuredProduct()
{
    return KestranoConfiguration::configuredProduct();
}
std::optional<QString> configuredUrlScheme()
{
    return KestranoConfiguration::configuredUrlScheme();
}
// Takes optionals so that an unset value can be put back as unset. If the product was never
// configured, withBorrowedProduct saves nullopt, sets its own product, runs its body and hands
// nullopt back here, also when the body throws.
void restoreConfiguration(std::optional<QString> product, std::optional<QString> scheme)
{
    KestranoConfiguration::restore(std::move(product), std::move(scheme));
}

// ---- Session store

QString service()
{
    return KestranoSessionStore::service();
}
std::optional<QString> token()
{
    return KestranoSessionStore::token();
}
QString email()
{
    return KestranoSessionStore::email();
}
std::optional<QString> syncToken()
{
    return KestranoSessionStore::syncToken();
}
bool signedIn()
{
    return KestranoSessionStore::signedIn();
}
QString signedInLine()
{
    return KestranoSessionStore::signedInLine();
}
std::optional<QString> absentKeychainProbeForSelfTest()
{
    return KestranoSessionStore::absentKeychainProbeForSelfTest();
}
// The attempt number ties a reply to the sign-in that asked for it. If attempt 7 is overtaken by
// attempt 8, a late reply for 7 is refused with false and cannot replace the session of 8. Passing
// nullopt skips that test.
bool storeSignIn(const QJsonObject &reply, std::optional<quint64> attempt)
{
    return KestranoSessionStore::storeSignIn(reply, attempt);
}
void signOut()
{
    KestranoSessionStore::signOut();
}
quint64 beginAuthAttempt()
{
    return KestranoSessionStore::beginAuthAttempt();
}
quint64 ledgerCurrent()
{
    return KestranoSessionStore::ledgerCurrent();
}

// ---- Account pages

QUrl accountURL()
{
    return KestranoAccountPages::accountURL();
}
QUrl yourDataURL()
{
    return KestranoAccountPages::yourDataURL();
}
QUrl yourDataBrowserURL()
{
    return KestranoAccountPages::yourDataBrowserURL();
}
bool openDownloadMyData()
{
    return KestranoAccountPages::openDownloadMyData();
}
// Goes to the browser sign-in and not to the account pages like its neighbours, since it works
// from a window and reports an outcome.
void openYourData(QWidget *from, std::function<void(bool)> completion)
{
    KestranoBrowserSignIn::openYourData(from, std::move(completion));
}

// ---- Claims

std::optional<QJsonObject> claims(const QString &token)
{
    return KestranoClaims::claims(token);
}
std::optional<QDateTime> expiry(const QString &token)
{
    return KestranoClaims::expiry(token);
}
std::optional<QDateTime> issuedAt(const QString &token)
{
    return KestranoClaims::issuedAt(token);
}
std::optional<QString> cid(const QString &token)
{
    return KestranoClaims::cid(token);
}
std::optional<QString> loginEmail(const QString &token)
{
    return KestranoClaims::loginEmail(token);
}
// Reads the stored token, whereas issuedAt(token) reads the text it is given.
std::optional<QDateTime> tokenIssuedAt()
{
    return KestranoSessionStore::tokenIssuedAt();
}
// Can still answer when token() does not. With 30 seconds left, token() is already absent because
// of its 60-second margin, but the person id can still be read here, so a result from this
// function is no proof of a usable session.
std::optional<QString> cid()
{
    return KestranoSessionStore::storedCid();
}

// ---- Renewal

void renewToken(RenewCompletion completion)
{
    KestranoRenewal::renewToken(std::move(completion));
}
void renewIfOlder(double ageSeconds, RenewCompletion completion)
{
    KestranoRenewal::renewIfOlder(ageSeconds, std::move(completion));
}
bool renewDue(std::optional<QDateTime> issuedAt, const QDateTime &now, std::optional<double> age)
{
    return KestranoRenewal::renewDue(std::move(issuedAt), now, age);
}
std::optional<double> autoRenewAge()
{
    return KestranoSignInUpkeep::autoRenewAge();
}
void setAutoRenewAge(std::optional<double> age)
{
    KestranoSignInUpkeep::setAutoRenewAge(age);
}
// Calls straight through with no hop to the main thread, so the caller has to be there already.
void keepSignInFresh()
{
    KestranoSignInUpkeep::keepSignInFresh();
}
// The same check that configure queues. It is held to once per process, so a call after that one
// has run does not repeat it until resetLaunchCheckForTests clears the record. There is no thread
// hop here, unlike in configure.
void keyringLaunchCheck()
{
    KestranoSignInUpkeep::launchCheck();
}
void resetLaunchCheckForTests()
{
    KestranoSignInUpkeep::resetForTests();
}

// ---- Shared keyring

std::optional<QString> keyringAccessGroup()
{
    return KestranoSharedKeyring::accessGroup();
}
std::optional<QString> keyringLoad()
{
    return KestranoSharedKeyring::load();
}
// Use this instead of keyringLoad when the reason for a missing token matters: keyringLoad can
// only answer nullopt, while this one tells a locked keyring from an absent item.
KestranoSharedKeyring::Found keyringFind()
{
    return KestranoSharedKeyring::find();
}
void keyringSave(const QString &token)
{
    KestranoSharedKeyring::save(token);
}
void keyringDelete()
{
    KestranoSharedKeyring::remove();
}
bool keyringAvailable()
{
    return KestranoSharedKeyring::available();
}
void forgetKeyringAccessGroupForTests()
{
    KestranoSharedKeyring::forgetAccessGroupForTests();
}
void signInFromKeyring(std::function<void(bool)> completion)
{
    KestranoKeyringHandoff::signIn(std::move(completion));
}
void forgetKeyring(std::function<void()> completion)
{
    KestranoKeyringHandoff::forget(std::move(completion));
}
void signInWithPasskey(QWidget *from, SignInCompletion completion)
{
    KestranoPasskeySignIn::signIn(from, std::move(completion));
}

void signInPreferringPasskey(QWidget *from, SignInCompletion completion)
{
    KestranoPasskeySignIn::signInPreferring(from, std::move(completion));
}

void signInWithDeviceCode(const QString &deviceLabel, std::function<void(const DeviceCode &)> onCode,
                          SignInCompletion completion)
{
    KestranoDeviceCodeSignIn::signIn(deviceLabel, std::move(onCode), std::move(completion));
}

void cancelDeviceCodeSignIn()
{
    KestranoDeviceCodeSignIn::cancel();
}

// Works from the values passed in; the overload without arguments describes this computer.
QString deviceLabel(const QString &name, const QString &model, const QString &machine, bool isiOSAppOnMac)
{
    return KestranoDeviceCodeSignIn::deviceLabel(name, model, machine, isiOSAppOnMac);
}

// Hands out a reference to the collaborator's table, not a copy.
const QHash<QString, QString> &knownModels()
{
    return KestranoDeviceCodeSignIn::knownModels();
}

QString deviceLabel()
{
    return KestranoKeyringHandoff::deviceLabel();
}

// ---- Browser sign-in

namespace {
// Whether the scheme's return comes back here is the desktop's answer, asked off the main thread: when
// it does, `byScheme` starts the sign-in; when it does not (a copy run from its build folder, no
// handler), the loopback listener takes the return, with `byScheme` as its fallback. An answer kept
// from before starts the sign-in at once and is asked afresh for next time.
void signInWhereTheReturnComes(std::optional<KestranoSignInMethod> method, const SignInCompletion &completion,
                               const std::function<void()> &byScheme)
{
    // Captures copies because the desktop's answer can arrive after this function has returned,
    // when references to its parameters would dangle.
    auto start = [method, completion, byScheme](bool back) {
        if (back) {
            byScheme();
            return;
        }
        // Passes both the completion and the fallback: the first reports the outcome, the second
        // takes over if the listener cannot do the job.
        KestranoLoopbackSignIn::signIn(method, completion, byScheme);
    };
    // Tests whether an answer is kept, not what it says. A kept false also enters this branch and
    // leads to the loopback listener.
    if (const std::optional<bool> known = KestranoSchemeReturn::known()) {
        start(*known);
        // Asked after the start and with an empty callback, so the fresh answer cannot start a
        // second sign-in. If the kept answer was false and the desktop now says true, this sign-in
        // still uses the loopback.
        KestranoSchemeReturn::ask({});
        return;
    }
    // With no kept answer, the sign-in waits for the desktop, and start runs when it replies.
    KestranoSchemeReturn::ask(start);
}
} // namespace

void signIn(QWidget *from, SignInCompletion completion)
{
    // Passing nullopt selects the overload with three parameters, so this is not a recursion; it
    // leaves the sign-in method open.
    signIn(from, std::nullopt, std::move(completion));
}

// The loopback comes first when it is on; whatever keeps it from working hands over to the browser.
void signIn(QWidget *from, std::optional<KestranoSignInMethod> method, SignInCompletion completion)
{
    if (KestranoBrowserSignIn::loopbackReturn()) {
        // The fallback may run long after this call, when the window could be closed. QPointer
        // then turns null, where a raw pointer would dangle.
        QPointer<QWidget> window(from);
        // The completion is copied, not moved, because both the listener and the fallback need it.
        KestranoLoopbackSignIn::signIn(method, completion, [window, method, completion] {
            KestranoBrowserSignIn::signInFrom(window, method, completion);
        });
        // Without this return a second sign-in would start beside the loopback one, with the same
        // completion.
        return;
    }
    // With no return wired up, there is no point in asking the desktop where the scheme leads, so
    // the browser sign-in starts directly. The raw window pointer is enough because the call is
    // made at once.
    if (!KestranoBrowserSignIn::returnWired()) {
        KestranoBrowserSignIn::signInFrom(from, method, std::move(completion));
        return;
    }
    QPointer<QWidget> window(from);
    signInWhereTheReturnComes(method, completion, [window, method, completion] {
        KestranoBrowserSignIn::signInFrom(window, method, completion);
    });
}

// The variant without a window: its fallback is signInByScheme, and it does not look at
// returnWired. The loopback setting still comes first, as in signIn.
void signInInBrowser(std::optional<KestranoSignInMethod> method, SignInCompletion completion)
{
    if (KestranoBrowserSignIn::loopbackReturn()) {
        KestranoLoopbackSignIn::signIn(method, completion, [method, completion] {
            KestranoBrowserSignIn::signInByScheme(method, completion);
        });
        return;
    }
    signInWhereTheReturnComes(method, completion, [method, completion] {
        KestranoBrowserSignIn::signInByScheme(method, completion);
    });
}

// Goes straight to the scheme, consulting neither the loopback setting nor the desktop.
void signInInBrowserByScheme(std::optional<KestranoSignInMethod> method, SignInCompletion completion)
{
    KestranoBrowserSignIn::signInByScheme(method, std::move(completion));
}
bool prefersBrowserTab(bool wired, bool schemeRegistered)
{
    return KestranoBrowserSignIn::prefersBrowserTab(wired, schemeRegistered);
}
bool browserReturnWired()
{
    return KestranoBrowserSignIn::returnWired();
}
void setBrowserReturnWired(bool wired)
{
    KestranoBrowserSignIn::setReturnWired(wired);
}
bool loopbackReturn()
{
    return KestranoBrowserSignIn::loopbackReturn();
}
void setLoopbackReturn(bool on)
{
    KestranoBrowserSignIn::setLoopbackReturn(on);
}
bool callbackSchemeRegistered()
{
    return KestranoBrowserSignIn::callbackSchemeRegistered();
}
QStringList macOneClickProblems(std::optional<QString> scheme)
{
    return KestranoBrowserSignIn::oneClickProblems(std::move(scheme));
}
// Keep the result until the exchange. The authorization address carries only the challenge derived
// from it, and the code is traded against the verifier itself, so a newly made one would not
// match.
QString pkceVerifier()
{
    return KestranoAuthorization::pkceVerifier();
}
QString pkceChallenge(const QString &verifier)
{
    return KestranoAuthorization::pkceChallenge(verifier);
}
std::optional<QUrl> authorizeURL(const QString &state, const QString &verifier,
                                 std::optional<KestranoSignInMethod> method, std::optional<QString> callback)
{
    return KestranoAuthorization::authorizeURL(state, verifier, method, std::move(callback));
}
void retireBrowserAttempt()
{
    KestranoBrowserSignIn::retireAttempt();
}
bool handleBrowserCallback(const QUrl &url)
{
    return KestranoBrowserSignIn::handleCallback(url);
}
KestranoBrowserSignIn::Return takeBrowserCallback(const QUrl &url)
{
    return KestranoBrowserSignIn::takeCallback(url);
}
QStringList browserCallbackSelftest()
{
    return KestranoBrowserSignIn::callbackSelftest();
}
void exchange(const QString &code, std::optional<QString> verifier, quint64 attempt,
              SignInCompletion completion)
{
    KestranoAuthorization::exchange(code, std::move(verifier), attempt, std::move(completion));
}
void setWebAuthSessionFactory(WebAuthSession::Factory factory)
{
    KestranoBrowserSignIn::setSessionFactory(std::move(factory));
}
bool sheetIsLive()
{
    return KestranoBrowserSignIn::sheetIsLive();
}

// ---- Loopback sign-in

QString loopbackPreflightName(LoopbackPreflight reading)
{
    return KestranoLoopbackSignIn::preflightName(reading);
}
// The caller chooses the loopback outright: the loopbackReturn setting is not consulted here, and
// `otherwise` is the caller's own fallback.
void signInViaLoopback(std::optional<KestranoSignInMethod> method, SignInCompletion completion,
                       std::function<void()> otherwise, std::function<bool()> gate)
{
    KestranoLoopbackSignIn::signIn(method, std::move(completion), std::move(otherwise), std::move(gate));
}
void loopbackPreflight(const QUrl &authorize, const QUrl &callback,
                       std::function<void(LoopbackPreflight)> completion)
{
    KestranoLoopbackSignIn::preflight(authorize, callback, std::move(completion));
}
LoopbackPreflight loopbackPreflightVerdict(int status, std::optional<QString> location, const QString &hub,
                                           const QString &callback)
{
    return KestranoLoopbackSignIn::preflightVerdict(status, std::move(location), hub, callback);
}
// The permission is looked up by hub and product together, so both must be the ones passed to
// rememberLoopbackAllowed.
bool loopbackHubAllows(const QString &hub, const QString &product)
{
    return KestranoLoopbackSignIn::hubAllows(hub, product);
}
void rememberLoopbackAllowed(const QString &hub, const QString &product)
{
    KestranoLoopbackSignIn::rememberAllowed(hub, product);
}
void forgetLoopbackAllowed()
{
    KestranoLoopbackSignIn::forgetAllowed();
}
QStringList loopbackReturnSelftest()
{
    return KestranoLoopbackSignIn::returnSelftest();
}
QStringList loopbackLiveSelftest(double timeoutSeconds)
{
    return KestranoLoopbackSignIn::liveSelftest(timeoutSeconds);
}
void setLoopbackPreflightHook(
    std::function<void(const QUrl &, const QUrl &, std::function<void(LoopbackPreflight)>)> hook)
{
    KestranoLoopbackSignIn::setPreflightHook(std::move(hook));
}

// ---- Sign-in method memory

std::optional<KestranoSignInMethod> lastSignInMethod()
{
    const std::optional<QString> raw =
        Defaults::standard().stringValue(QString::fromLatin1(lastSignInMethodKey));
    // Nothing stored means no remembered method, and fromText is not asked to read a missing
    // value.
    if (!raw) return std::nullopt;
    return KestranoSignInMethods::fromText(*raw);
}

void setLastSignInMethod(std::optional<KestranoSignInMethod> method)
{
    // Clearing removes the entry instead of storing an empty text, so lastSignInMethod finds
    // nothing and answers nullopt. The stored text outlasts the run, so fromText has to keep
    // reading whatever text() has written before.
    if (method)
        Defaults::standard().setValue(QString::fromLatin1(lastSignInMethodKey),
                                      KestranoSignInMethods::text(*method));
    else
        Defaults::standard().remove(QString::fromLatin1(lastSignInMethodKey));
}

} // namespace tessel::KestranoPro
