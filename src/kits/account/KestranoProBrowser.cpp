// The browser sign-in with PKCE: the return path, the pending URL-scheme attempt, the in-app sheet
// slot, the token exchange and the account data page.

#include "kits/account/KestranoAccountGate.h"
#include "kits/account/KestranoJson.h"
#include "kits/account/KestranoLoopbackReturn.h"
#include "kits/account/KestranoPro.h"
#include "kits/account/KestranoProState.h"
#include "platform/AppInfo.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDesktopServices>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutexLocker>
#include <QRandomGenerator>
#include <QUrlQuery>
#include <QUuid>
#include <QWidget>

namespace tessel::KestranoPro {

namespace {
// One sign-in that waits for its answer through the app's URL scheme. The state ties an incoming
// callback to this attempt, the verifier goes into the token exchange, and the attempt number
// travels on to storeSignIn. A browser-tab sign-in records one, and so does a sheet sign-in whose
// method is link.
struct BrowserAttempt
{
    QString state;
    QString verifier;
    quint64 attempt = 0;
    SignInCompletion completion;
};

// Shared state behind the functions here, split by thread: the attempt and the sheet slot are used
// without a lock and so belong to the main thread, while the two switches may be read from
// elsewhere and go through browserSwitch and browserSetSwitch.
struct BrowserState
{
    std::optional<BrowserAttempt> attempt; // main thread
    // The single sheet slot, used by sign-in and by the account data page. It holds the owning
    // reference while the sheet runs, as the closures keep only weak ones.
    std::shared_ptr<WebAuthSession> live;  // main thread
    std::shared_ptr<Anchor> liveAnchor;
    bool returnWired = false; // under wiredLock
    bool loopback = false;    // under wiredLock
    WebAuthSession::Factory factory;
};

BrowserState &browserState()
{
    static BrowserState state;
    return state;
}

// The switches that other threads read live under wiredLock.
bool browserSwitch(bool BrowserState::*which)
{
    // The member pointer lets one locked accessor serve both switches, so neither is read without
    // the lock.
    QMutexLocker lock(&detail::wiredLock());
    return browserState().*which;
}
void browserSetSwitch(bool BrowserState::*which, bool on)
{
    QMutexLocker lock(&detail::wiredLock());
    browserState().*which = on;
}

constexpr bool sheetIsEphemeral = true;

// The sheet of this system: there is no embedded browser, so it never starts.
class NoWebAuthSession : public WebAuthSession
{
public:
    // Returning false sends callers down their could-not-open path. The completion handed to
    // browserMakeSession is not kept in this case, so that path is what answers the user.
    bool start() override { return false; }
    void cancel() override {}
};

std::shared_ptr<WebAuthSession> browserMakeSession(const QUrl &url, const QString &scheme,
                                                   WebAuthSession::Completion completion)
{
    // Works on a copy, so the callable stays alive for the whole call even if the factory is
    // replaced meanwhile.
    const WebAuthSession::Factory factory = browserState().factory;
    if (factory)
        return std::shared_ptr<WebAuthSession>(factory(url, scheme, sheetIsEphemeral, std::move(completion)));
    return std::make_shared<NoWebAuthSession>();
}

// Base64 in the URL alphabet without padding, so the text needs no escaping in a query. 32 bytes
// come out as 43 characters.
QString browserUrlSafe(const QByteArray &bytes)
{
    return QString::fromLatin1(
        bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// A random UUID in upper case without braces, 36 characters long. Callbacks are compared with it
// exactly, case included.
QString browserNewState()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

// With duplicate names the first item wins. An absent name gives nullopt, while a name with no
// value gives an empty string, which is why callers test the code for both.
std::optional<QString> browserFirstItem(const QUrlQuery &query, const QString &name)
{
    for (const auto &item : query.queryItems(QUrl::FullyDecoded)) {
        if (item.first == name) return item.second;
    }
    return std::nullopt;
}

// Posts each answer to the main thread; the first to arrive there passes, later ones are dropped.
SignInCompletion browserOnceRelay(SignInCompletion completion)
{
    // Shared by all copies of the relay. It is read and written only inside the posted block, so
    // it needs no lock.
    auto used = std::make_shared<bool>(false);
    return [completion, used](std::optional<QString> token, std::optional<QString> error) {
        detail::onMain([completion, used, token, error] {
            // The flag is set before the completion runs, so an answer triggered from inside the
            // completion is dropped too.
            if (*used) return;
            *used = true;
            completion(token, error);
        });
    };
}

// Unlike browserOnceRelay this has no guard against a second answer; callers clear the pending
// attempt before or together with answering. Two empty values mean the sign-in ended without a
// message, as after a cancel.
void browserAnswerOnMain(const SignInCompletion &completion, std::optional<QString> token,
                         std::optional<QString> error)
{
    detail::onMain([completion, token, error] { completion(token, error); });
}

// What a started attempt hands back to its caller: the values to remember until the callback, and
// the address to open.
struct BrowserStart
{
    quint64 attempt = 0;
    QString state;
    QString verifier;
    QUrl address;
};

// Asks the account gate to admit the sign-in named `label`, retires the attempt before it and begins
// a new one with its authorize address. When it cannot start, hands `refuse` the reason instead.
std::optional<BrowserStart> browserBeginAttempt(const QString &label,
                                                std::optional<KestranoSignInMethod> method,
                                                const std::function<void(const QString &)> &refuse)
{
    // The gate is asked before anything is touched, so a refused sign-in leaves an attempt already
    // in progress alone.
    if (!KestranoAccountGate::admit([label] { return label; })) {
        refuse(QString::fromLatin1(KestranoAccountGate::closedMessage));
        return std::nullopt;
    }
    // The older attempt is answered and cleared before the new number is drawn. This happens even
    // if building the address fails afterwards.
    retireBrowserAttempt();
    BrowserStart start;
    start.attempt = beginAuthAttempt();
    start.state = browserNewState();
    start.verifier = pkceVerifier();
    const std::optional<QUrl> address = authorizeURL(start.state, start.verifier, method);
    if (!address) {
        // Runs before this function returns, so callers may pass a refuse callback that captures
        // their locals by reference.
        refuse(QStringLiteral("Could not build the sign-in URL"));
        return std::nullopt;
    }
    start.address = *address;
    return start;
}

// Signs in through the sheet. The sheet's completion checks the returned state and code and then
// exchanges the code; a link sign-in can also be finished by handleBrowserCallback, so the answers
// go through one relay.
void signInShared(const std::shared_ptr<Anchor> &anchor, std::optional<KestranoSignInMethod> method,
                  SignInCompletion completion)
{
    const SignInCompletion relay = browserOnceRelay(std::move(completion));
    const std::optional<BrowserStart> begun = browserBeginAttempt(
        QStringLiteral("web sign-in"), method, [&relay](const QString &why) { relay(std::nullopt, why); });
    if (!begun) return;
    const quint64 n = begun->attempt;
    const QString state = begun->state;
    const QString verifier = begun->verifier;
    // The closures below need the session, which is created only after them, so they share this
    // holder and it is filled in later. It is weak because the session may own the closure; a
    // strong reference there would keep both alive forever.
    auto session = std::make_shared<std::weak_ptr<WebAuthSession>>();
    // Only a link sign-in is recorded as pending, which lets a callback arriving through the URL
    // scheme complete it while the sheet is still open.
    if (method == KestranoSignInMethod::link) {
        browserState().attempt = BrowserAttempt{
            state, verifier, n, [relay, session](std::optional<QString> token, std::optional<QString> error) {
                const auto running = session->lock();
                // Closes the sheet only if the slot still holds this very session, so a newer
                // sheet is left untouched.
                if (running && browserState().live == running) {
                    browserState().live.reset();
                    browserState().liveAnchor.reset();
                    running->cancel();
                }
                relay(token, error);
            }};
    }
    auto finished = [state, verifier, n, relay, session](std::optional<QUrl> callback,
                                                         std::optional<WebAuthSession::Error> error) {
        // The session may report from another thread, and the slot and the attempt belong to the
        // main thread, so the work moves there first.
        detail::onMain([state, verifier, n, relay, session, callback, error] {
            const auto running = session->lock();
            if (running && browserState().live == running) {
                browserState().live.reset();
                browserState().liveAnchor.reset();
            }
            // Compared by state, so a sheet that ends late cannot clear an attempt begun after it.
            if (browserState().attempt && browserState().attempt->state == state)
                browserState().attempt.reset();
            if (error) {
                // Closing the sheet is not an error to show: the caller gets neither token nor
                // text. Other failures carry their description.
                if (error->cancelledLogin)
                    relay(std::nullopt, std::nullopt);
                else
                    relay(std::nullopt, error->description);
                return;
            }
            if (!callback || !callback->isValid()) {
                relay(std::nullopt, QStringLiteral("Sign-in did not complete"));
                return;
            }
            const QUrlQuery query(*callback);
            const auto gotState = browserFirstItem(query, QStringLiteral("state"));
            const auto code = browserFirstItem(query, QStringLiteral("code"));
            // The state must equal the one sent and the code must be non-empty before anything is
            // exchanged. A mismatch here ends the sign-in with a message, whereas
            // handleBrowserCallback ignores it and keeps waiting.
            if (!gotState || *gotState != state || !code || code->isEmpty()) {
                relay(std::nullopt, QStringLiteral("Sign-in could not be verified"));
                return;
            }
            exchange(*code, verifier, n, relay);
        });
    };
    const std::shared_ptr<WebAuthSession> created = browserMakeSession(begun->address, urlScheme(), finished);
    *session = created;
    // The slot is filled before start(), so a completion that arrives quickly finds its session
    // there, and the session stays owned after this function returns.
    browserState().live = created;
    browserState().liveAnchor = anchor;
    if (!created->start()) {
        // Undoes what was set up above, but only where the slot and the attempt are still this
        // sign-in's own.
        if (browserState().live == created) {
            browserState().live.reset();
            browserState().liveAnchor.reset();
        }
        if (browserState().attempt && browserState().attempt->state == state) browserState().attempt.reset();
        relay(std::nullopt, QStringLiteral("Could not open the sign-in window"));
    }
}

// Picks the route when the loopback return is off or has handed over. The browser tab needs both
// the wired return and the registered scheme, since otherwise the code could not get back to the
// app; if either is missing the sheet is used.
void browserFallback(QWidget *from, std::optional<KestranoSignInMethod> method, SignInCompletion completion)
{
    if (browserReturnWired() && callbackSchemeRegistered()) {
        signInInBrowserByScheme(method, std::move(completion));
        return;
    }
    auto anchor = std::make_shared<Anchor>();
    anchor->window = from;
    signInShared(anchor, method, std::move(completion));
}
} // namespace

// ---- Anchor

QWidget *Anchor::resolved() const
{
    // Tries the given window, then the active one, then the first top-level widget. The result is
    // null when the application has no widgets at all, so callers must allow for that.
    if (window) return window;
    if (QWidget *active = QApplication::activeWindow()) return active;
    const QWidgetList windows = QApplication::topLevelWidgets();
    if (!windows.isEmpty()) return windows.first();
    return nullptr;
}

// ---- Switches

bool browserReturnWired()
{
    return browserSwitch(&BrowserState::returnWired);
}

void setBrowserReturnWired(bool wired)
{
    browserSetSwitch(&BrowserState::returnWired, wired);
}

bool loopbackReturn()
{
    return browserSwitch(&BrowserState::loopback);
}

void setLoopbackReturn(bool on)
{
    browserSetSwitch(&BrowserState::loopback, on);
}

void setWebAuthSessionFactory(WebAuthSession::Factory factory)
{
    // Set without a lock, so call it on the main thread. An empty factory brings back the session
    // that never starts.
    browserState().factory = std::move(factory);
}
// Also true while the account data page is open, because it shares the slot with sign-in.
bool sheetIsLive()
{
    return browserState().live != nullptr;
}
bool prefersBrowserTab(bool wired, bool schemeRegistered)
{
    return wired && schemeRegistered;
}

bool callbackSchemeRegistered()
{
    // Must come first: the configured scheme is dereferenced on the next line.
    if (!isConfigured()) return false;
    // The scheme is lowered before the lookup, so a configured "MyApp" is searched for as "myapp".
    return AppInfo::urlSchemes().contains(configuredUrlScheme()->toLower());
}

// Collects every problem found instead of stopping at the first; an empty list means none of these
// checks failed.
QStringList macOneClickProblems(std::optional<QString> scheme)
{
    // The argument of value_or is evaluated even when a scheme is passed, so the isConfigured()
    // test is needed in both cases. With no scheme passed and nothing configured the text is
    // empty, which the second check reports.
    QString examined = scheme.value_or(isConfigured() ? *configuredUrlScheme() : QString()).toLower();
    QStringList problems;
    if (!browserReturnWired())
        problems << QStringLiteral(
            "browserReturnWired is false: Continue with Kestrano opens the sign-in sheet, "
            "which this system does not have");
    if (examined.isEmpty())
        problems << QStringLiteral("no callback scheme: call configure(...) first or pass scheme:");
    else if (!AppInfo::urlSchemes().contains(examined))
        problems << QStringLiteral("Info.plist does not claim ") + examined +
                        QStringLiteral("://, so the browser cannot hand the code back");
    bool grouped = false;
    const QJsonValue groups = AppInfo::value(QStringLiteral("keychain-access-groups"));
    if (groups.isArray()) {
        for (const QJsonValue &group : groups.toArray()) {
            // Compares only the ending, because the group name starts with a prefix that differs
            // between signing teams.
            if (group.isString() && group.toString().endsWith(QLatin1String(".app.kestrano.keyring")))
                grouped = true;
        }
    }
    if (!grouped)
        problems << QStringLiteral("the signature lacks the app.kestrano.keyring access group: no zero-click "
                                   "sign-in from the keyring");
    return problems;
}

// ---- PKCE and the authorize address

QString pkceVerifier()
{
    // The bytes start uninitialized and are all overwritten from the system generator before
    // encoding. The 43 characters that result are the shortest verifier PKCE permits.
    QByteArray bytes(32, Qt::Uninitialized);
    QRandomGenerator::system()->generate(bytes.begin(), bytes.end());
    return browserUrlSafe(bytes);
}

// Hashes the verifier's text, not the 32 bytes it was made from, as the S256 method requires. The
// server repeats this on the verifier sent by exchange, so both must use the same string.
QString pkceChallenge(const QString &verifier)
{
    return browserUrlSafe(QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256));
}

// Builds the address the user signs in at, or nullopt when the hub address is invalid or has no
// scheme. Only the challenge goes into it; the verifier stays in the app until the exchange.
std::optional<QUrl> authorizeURL(const QString &state, const QString &verifier,
                                 std::optional<KestranoSignInMethod> method, std::optional<QString> callback)
{
    QUrl url(hub() + QStringLiteral("/native/authorize"), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty()) return std::nullopt;
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("app"), product());
    // The default return address has the host "auth", which is what handleBrowserCallback looks
    // for. Change the two together.
    query.addQueryItem(QStringLiteral("callback"),
                       callback.value_or(urlScheme() + QStringLiteral("://auth")));
    query.addQueryItem(QStringLiteral("state"), state);
    query.addQueryItem(QStringLiteral("code_challenge"), pkceChallenge(verifier));
    query.addQueryItem(QStringLiteral("code_challenge_method"), QStringLiteral("S256"));
    if (method) {
        for (const auto &item : KestranoSignInMethods::hubHint(*method))
            query.addQueryItem(item.first, item.second);
    }
    // Encode every reserved character of the values ("://" in the callback included).
    QString encoded;
    for (const auto &item : query.queryItems(QUrl::FullyDecoded)) {
        if (!encoded.isEmpty()) encoded += QLatin1Char('&');
        encoded += QString::fromLatin1(QUrl::toPercentEncoding(item.first)) + QLatin1Char('=') +
                   QString::fromLatin1(QUrl::toPercentEncoding(item.second));
    }
    url.setQuery(encoded, QUrl::StrictMode);
    if (!url.isValid()) return std::nullopt;
    return url;
}

// ---- Starting a sign-in

void signIn(QWidget *from, SignInCompletion completion)
{
    // Without a method, authorizeURL adds no hint items to the address.
    signIn(from, std::nullopt, std::move(completion));
}

void signIn(QWidget *from, std::optional<KestranoSignInMethod> method, SignInCompletion completion)
{
    if (loopbackReturn()) {
        // The fallback may run after the window is gone. The guarded pointer is then null, and
        // Anchor::resolved looks for another window.
        QPointer<QWidget> window(from);
        // The completion is copied, not moved, because the fallback closure needs it as well.
        signInViaLoopback(method, completion,
                          [window, method, completion] { browserFallback(window, method, completion); });
        return;
    }
    browserFallback(from, method, std::move(completion));
}

// Differs from signIn in its fallback: it goes straight to the URL scheme and does not open the
// sheet, so it needs no window.
void signInInBrowser(std::optional<KestranoSignInMethod> method, SignInCompletion completion)
{
    if (loopbackReturn()) {
        signInViaLoopback(method, completion,
                          [method, completion] { signInInBrowserByScheme(method, completion); });
        return;
    }
    signInInBrowserByScheme(method, std::move(completion));
}

// Opens the address in the user's browser and returns. After a successful open the caller is
// answered later, by handleBrowserCallback through exchange or by retireBrowserAttempt when
// another sign-in starts.
void signInInBrowserByScheme(std::optional<KestranoSignInMethod> method, SignInCompletion completion)
{
    const std::optional<BrowserStart> begun =
        browserBeginAttempt(QStringLiteral("browser sign-in"), method, [&completion](const QString &why) {
            browserAnswerOnMain(completion, std::nullopt, why);
        });
    if (!begun) return;
    const QString state = begun->state;
    // Recorded before the browser opens, so that a quick return already finds its attempt.
    browserState().attempt = BrowserAttempt{state, begun->verifier, begun->attempt, completion};
    if (!QDesktopServices::openUrl(begun->address)) {
        if (browserState().attempt && browserState().attempt->state == state) browserState().attempt.reset();
        browserAnswerOnMain(completion, std::nullopt, QStringLiteral("Could not open your browser"));
    }
}

// ---- The return

void retireBrowserAttempt()
{
    // A loopback sign-in is retired as well, even when no URL-scheme attempt is pending.
    KestranoLoopbackReturn::retireCurrent();
    if (!browserState().attempt) return;
    // Copied out first, as the reset destroys the stored completion. The attempt is cleared before
    // its caller is answered, so a late callback can no longer match it.
    const SignInCompletion completion = browserState().attempt->completion;
    browserState().attempt.reset();
    browserAnswerOnMain(completion, std::nullopt, std::nullopt);
}

// Tells whether the URL was a sign-in return. True can also mean that it was recognised and
// ignored, so that the app does not go on to open it as an ordinary link. Call it on the main
// thread.
bool handleBrowserCallback(const QUrl &url)
{
    if (!isConfigured() || url.scheme().isEmpty()) return false;
    if (url.scheme().compare(*configuredUrlScheme(), Qt::CaseInsensitive) != 0) return false;
    // Other hosts under the same scheme, such as "open", are ordinary app links and go back to the
    // app.
    if (url.host().compare(QLatin1String("auth"), Qt::CaseInsensitive) != 0) return false;
    if (!browserState().attempt) return true;
    const QUrlQuery query(url);
    const auto state = browserFirstItem(query, QStringLiteral("state"));
    // A wrong state leaves the pending attempt in place, so a stray or outdated link cannot end
    // the real sign-in.
    if (!state || *state != browserState().attempt->state) return true;
    const auto code = browserFirstItem(query, QStringLiteral("code"));
    if (!code || code->isEmpty()) return true;
    // The attempt is taken out before the exchange, so the same URL delivered twice starts only
    // one: the second finds no attempt.
    const BrowserAttempt pending = *browserState().attempt;
    browserState().attempt.reset();
    exchange(*code, pending.verifier, pending.attempt, pending.completion);
    return true;
}

// ---- The token exchange

void exchange(const QString &code, std::optional<QString> verifier, quint64 attempt,
              SignInCompletion completion)
{
    // Trades the code for an account token. Each branch of the reply handler answers the
    // completion once; the outcome is read from the body, with only transport errors handled
    // apart.
    QNetworkRequest request = detail::hubRequest(QStringLiteral("/native/token"));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    QJsonObject body{{QStringLiteral("code"), code}, {QStringLiteral("app"), product()}};
    // The verifier is sent only if the caller has one. It must be the one whose challenge went
    // into the authorize address.
    if (verifier) body.insert(QStringLiteral("code_verifier"), *verifier);
    detail::send(request, "POST", QJsonDocument(body).toJson(QJsonDocument::Compact), {30000, false, false},
                 [attempt, completion](const detail::HttpAnswer &answer) {
                     if (answer.transportError) {
                         completion(std::nullopt, answer.errorText);
                         return;
                     }
                     const QJsonDocument document = QJsonDocument::fromJson(answer.body);
                     if (!document.isObject()) {
                         completion(std::nullopt,
                                    QStringLiteral("The account service returned an unreadable response"));
                         return;
                     }
                     const QJsonObject reply = document.object();
                     const QJsonValue token = reply.value(QStringLiteral("account_token"));
                     if (token.isString() && !token.toString().isEmpty()) {
                         // When storeSignIn returns false, the caller gets two empty values, the
                         // same quiet ending as a cancel, and the received token is not passed on.
                         if (storeSignIn(reply, attempt))
                             completion(token.toString(), std::nullopt);
                         else
                             completion(std::nullopt, std::nullopt);
                         return;
                     }
                     const QJsonValue error = reply.value(QStringLiteral("error"));
                     completion(std::nullopt,
                                error.isString() ? error.toString()
                                                 : QStringLiteral("The account service refused the sign-in"));
                 });
}

// ---- The account data page

void openYourData(QWidget *from, std::function<void(bool)> completion)
{
    auto anchor = std::make_shared<Anchor>();
    anchor->window = from;
    // The slot holds one sheet at a time, so the page is refused while a sign-in sheet or another
    // data page is open.
    if (!KestranoAccountGate::admit([] { return QStringLiteral("your data"); }) || browserState().live) {
        detail::onMain([completion] { completion(false); });
        return;
    }
    auto session = std::make_shared<std::weak_ptr<WebAuthSession>>();
    // How the page ended is ignored: the user may have deleted the account there and then simply
    // closed it. Renewing the token shows which it was.
    auto ended = [completion, session](std::optional<QUrl>, std::optional<WebAuthSession::Error>) {
        detail::onMain([completion, session] {
            const auto running = session->lock();
            if (running && browserState().live == running) {
                browserState().live.reset();
                browserState().liveAnchor.reset();
            }
            if (!token()) {
                completion(false);
                return;
            }
            renewToken([completion](const RenewResult &result) {
                // True only when the renewal is refused as "account_deleted"; a successful renewal
                // or another failure gives false.
                completion(result == RenewResult::refused(QStringLiteral("account_deleted")));
            });
        });
    };
    const std::shared_ptr<WebAuthSession> created = browserMakeSession(yourDataURL(), urlScheme(), ended);
    *session = created;
    // Takes the slot before start(), as signInShared does, so that the end of the page finds its
    // own session.
    browserState().live = created;
    browserState().liveAnchor = anchor;
    if (!created->start()) {
        browserState().live.reset();
        browserState().liveAnchor.reset();
        detail::onMain([completion] { completion(false); });
    }
}

// ---- Self-test

QStringList browserCallbackSelftest()
{
    // Runs the real callback handler against the live state, so the configuration and any pending
    // attempt are saved first and put back at the end. Call it on the main thread. An empty list
    // means every check passed.
    QStringList problems;
    const auto savedProduct = configuredProduct();
    const auto savedScheme = configuredUrlScheme();
    const std::optional<BrowserAttempt> savedAttempt = browserState().attempt;
    // Placeholders are set only where nothing is configured; without them the handler would reject
    // each URL at its first test.
    if (!savedProduct) setProduct(QStringLiteral("selftest"));
    if (!savedScheme) setUrlScheme(QStringLiteral("selftest"));
    const QString scheme = *configuredUrlScheme();
    auto answered = std::make_shared<bool>(false);
    // The test attempt only raises a flag when answered, which shows whether a wrong state reached
    // the caller.
    browserState().attempt =
        BrowserAttempt{QStringLiteral("S1"), QStringLiteral("v"), 0,
                       [answered](std::optional<QString>, std::optional<QString>) { *answered = true; }};

    if (handleBrowserCallback(QUrl(QStringLiteral("https://example.com/auth?state=S1&code=c"))))
        problems << QStringLiteral("an https URL was taken as the callback");
    if (handleBrowserCallback(QUrl(scheme + QStringLiteral("://open?path=/x"))))
        problems << QStringLiteral("an ordinary app link was taken as the callback");
    if (!handleBrowserCallback(QUrl(scheme + QStringLiteral("://auth?state=WRONG&code=c"))))
        problems << QStringLiteral("a wrong-state callback was passed on to the app");
    if (!browserState().attempt || browserState().attempt->state != QLatin1String("S1"))
        problems << QStringLiteral("a wrong-state callback ended the real attempt");
    if (*answered) problems << QStringLiteral("a wrong-state callback answered the caller");
    // Cleared before the callback with the matching state, so the handler stops at its no-attempt
    // branch and no token request is sent.
    browserState().attempt.reset();
    if (!handleBrowserCallback(QUrl(scheme + QStringLiteral("://auth?state=S1&code=c"))))
        problems << QStringLiteral("a stale callback with no attempt was passed on to the app");

    browserState().attempt = savedAttempt;
    restoreConfiguration(savedProduct, savedScheme);
    return problems;
}

} // namespace tessel::KestranoPro
