/*
 * Runs a hub sign-in in the desktop's browser or in a web sheet and brings the returned code back
 * to its caller. Both ways start in browserBeginAttempt, which retires the pending attempt and
 * makes a fresh state and verifier. The code returns through takeCallback or the sheet's finish
 * callback, and is exchanged only if its state matches. The pending attempt and the live sheet sit
 * in one unlocked BrowserState, so code touching them belongs on the main thread; the return-path
 * switches have their own guard.
 */
#include "kits/account/KestranoBrowserSignIn.h"

#include "kits/account/KestranoAccountGate.h"
#include "kits/account/KestranoAccountPages.h"
#include "kits/account/KestranoAnchor.h"
#include "kits/account/KestranoConfiguration.h"
#include "kits/account/KestranoHubClient.h"
#include "kits/account/KestranoLoopbackReturn.h"
#include "kits/account/KestranoRenewal.h"
#include "kits/account/KestranoSchemeReturn.h"
#include "kits/account/KestranoSessionStore.h"
#include "platform/AppInfo.h"
#include "platform/Guarded.h"
#include "platform/Keychain.h"

#include <QDesktopServices>
#include <QJsonArray>
#include <QUrlQuery>
#include <QUuid>
#include <QWidget>

namespace tessel {

namespace {
// What must survive until the browser returns: the state to match, the verifier the exchange
// needs, the number that lets the session store turn down a superseded sign-in, and the caller to
// answer.
struct BrowserAttempt
{
    QString state;
    QString verifier;
    quint64 attempt = 0;
    KestranoBrowserSignIn::Completion completion;
};

// `live` and `liveAnchor` are set and cleared together. `live` keeps the sheet alive, while the
// finish callbacks refer to it weakly.
struct BrowserState
{
    std::optional<BrowserAttempt> attempt; // main thread
    std::shared_ptr<WebAuthSession> live;  // main thread
    std::shared_ptr<KestranoAnchor> liveAnchor;
    // While this is empty, browserMakeSession hands out a sheet that refuses to start.
    WebAuthSession::Factory factory;
};

BrowserState &browserState()
{
    static BrowserState state;
    return state;
}

// The return-path switches, which other threads read.
struct BrowserSwitches
{
    bool returnWired = false;
    bool loopback = false;
};

Guarded<BrowserSwitches> &browserSwitches()
{
    static Guarded<BrowserSwitches> switches;
    return switches;
}

constexpr bool sheetIsEphemeral = true;

// The sheet of this system: there is no embedded browser, so it never starts.
class NoWebAuthSession : public WebAuthSession
{
public:
    // The false is what turns a sheet sign-in into "Could not open the sign-in window".
    bool start() override { return false; }
    void cancel() override {}
};

// Without a factory the completion is dropped uncalled, so callers must act on start() returning
// false or their own caller would never be answered.
std::shared_ptr<WebAuthSession> browserMakeSession(const QUrl &url, const QString &scheme,
                                                   WebAuthSession::Completion completion)
{
    const WebAuthSession::Factory factory = browserState().factory;
    if (factory)
        return std::shared_ptr<WebAuthSession>(factory(url, scheme, sheetIsEphemeral, std::move(completion)));
    return std::make_shared<NoWebAuthSession>();
}

QString browserNewState()
{
    // The state is compared exactly, case included, when it returns, so the hub has to echo it
    // unchanged.
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

// The first of duplicate names wins: `code=a&code=b` gives a. A missing name gives nullopt but
// `code=` gives an empty string, which is why callers test for both.
std::optional<QString> browserFirstItem(const QUrlQuery &query, const QString &name)
{
    for (const auto &item : query.queryItems(QUrl::FullyDecoded)) {
        if (item.first == name) return item.second;
    }
    return std::nullopt;
}

// Posts each answer to the main thread; the first to arrive there passes, later ones are dropped.
KestranoBrowserSignIn::Completion browserOnceRelay(KestranoBrowserSignIn::Completion completion)
{
    // Shared by all copies of the relay. It is read and written only on the main thread, so a
    // plain bool is enough.
    auto used = std::make_shared<bool>(false);
    return [completion, used](std::optional<QString> token, std::optional<QString> error) {
        KestranoHubClient::onMain([completion, used, token, error] {
            if (*used) return;
            *used = true;
            completion(token, error);
        });
    };
}

// Unlike browserOnceRelay this lets a second answer through, so whoever answers a pending attempt
// clears it first.
void browserAnswerOnMain(const KestranoBrowserSignIn::Completion &completion, std::optional<QString> token,
                         std::optional<QString> error)
{
    KestranoHubClient::onMain([completion, token, error] { completion(token, error); });
}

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
    // Asked before anything changes, so a refused run leaves a pending attempt as it was.
    if (!KestranoAccountGate::admit([label] { return label; })) {
        refuse(QString::fromLatin1(KestranoAccountGate::closedMessage));
        return std::nullopt;
    }
    // The earlier caller is told of the cancel and its attempt cleared before a new number is
    // drawn, so two attempts are never pending together.
    KestranoBrowserSignIn::retireAttempt();
    BrowserStart start;
    start.attempt = KestranoSessionStore::beginAuthAttempt();
    start.state = browserNewState();
    start.verifier = KestranoAuthorization::pkceVerifier();
    // No callback is passed, so the hub returns to the configured scheme's `auth` address. A
    // failure here comes after the earlier attempt was retired, which leaves nothing pending.
    const std::optional<QUrl> address =
        KestranoAuthorization::authorizeURL(start.state, start.verifier, method);
    if (!address) {
        refuse(QStringLiteral("Could not build the sign-in URL"));
        return std::nullopt;
    }
    start.address = *address;
    return start;
}

// Signs in through a sheet. The finish callback, a link's return through takeCallback and a failed
// start can each report an end, so all of them go through one relay and the caller hears only the
// first.
void signInShared(const std::shared_ptr<KestranoAnchor> &anchor, std::optional<KestranoSignInMethod> method,
                  KestranoBrowserSignIn::Completion completion)
{
    const KestranoBrowserSignIn::Completion relay = browserOnceRelay(std::move(completion));
    const std::optional<BrowserStart> begun = browserBeginAttempt(
        QStringLiteral("web sign-in"), method, [&relay](const QString &why) { relay(std::nullopt, why); });
    if (!begun) return;
    const quint64 n = begun->attempt;
    const QString state = begun->state;
    const QString verifier = begun->verifier;
    // The callbacks need the sheet before it exists, so they share this holder, filled in once the
    // sheet is made. It is weak because the sheet may own the callback, and a strong pointer would
    // then keep both alive for ever.
    auto session = std::make_shared<std::weak_ptr<WebAuthSession>>();
    // Only a link sign-in is also registered as the pending attempt, so its code may arrive
    // through the app's callback address while the sheet is open. For the other methods
    // takeCallback finds nothing pending from this sheet.
    if (method == KestranoSignInMethod::link) {
        browserState().attempt = BrowserAttempt{
            state, verifier, n, [relay, session](std::optional<QString> token, std::optional<QString> error) {
                const auto running = session->lock();
                if (running && browserState().live == running) {
                    // Cleared before cancel(), so a finish callback set off by it no longer finds
                    // this sheet as the live one; `running` keeps the sheet alive during the call.
                    browserState().live.reset();
                    browserState().liveAnchor.reset();
                    running->cancel();
                }
                relay(token, error);
            }};
    }
    auto finished = [state, verifier, n, relay, session](std::optional<QUrl> callback,
                                                         std::optional<WebAuthSession::Error> error) {
        // Moves to the main thread before touching the shared state, whichever thread the sheet
        // finishes on.
        KestranoHubClient::onMain([state, verifier, n, relay, session, callback, error] {
            const auto running = session->lock();
            // A newer sign-in may have put its own sheet here; the comparison keeps this late
            // finish from clearing that one.
            if (running && browserState().live == running) {
                browserState().live.reset();
                browserState().liveAnchor.reset();
            }
            // The state is compared for the same reason: only this sheet's own link attempt is
            // dropped, not a newer one.
            if (browserState().attempt && browserState().attempt->state == state)
                browserState().attempt.reset();
            if (error) {
                // Closing the sheet is no failure: neither token nor error tells the caller it was
                // cancelled.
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
            // A return without this attempt's own state may belong to another sign-in, so its code
            // is never exchanged; a missing or empty code ends the same way.
            if (!gotState || *gotState != state || !code || code->isEmpty()) {
                relay(std::nullopt, QStringLiteral("Sign-in could not be verified"));
                return;
            }
            KestranoAuthorization::exchange(*code, verifier, n, relay);
        });
    };
    const std::shared_ptr<WebAuthSession> created =
        browserMakeSession(begun->address, KestranoConfiguration::urlScheme(), finished);
    *session = created;
    // Recorded before start(), so a sheet that finishes at once is still recognised as the live
    // one.
    browserState().live = created;
    browserState().liveAnchor = anchor;
    // Undoes the registration made above, the link attempt included. If the finish callback has
    // already answered, the relay drops this message.
    if (!created->start()) {
        if (browserState().live == created) {
            browserState().live.reset();
            browserState().liveAnchor.reset();
        }
        if (browserState().attempt && browserState().attempt->state == state) browserState().attempt.reset();
        relay(std::nullopt, QStringLiteral("Could not open the sign-in window"));
    }
}

// Takes the browser tab only when the app has wired the return and the desktop delivers the
// callback scheme; otherwise a tab could not hand its code back. `from` matters only to the sheet.
void browserFallback(QWidget *from, std::optional<KestranoSignInMethod> method,
                     KestranoBrowserSignIn::Completion completion)
{
    if (KestranoBrowserSignIn::returnWired() && KestranoBrowserSignIn::callbackSchemeRegistered()) {
        KestranoBrowserSignIn::signInByScheme(method, std::move(completion));
        return;
    }
    auto anchor = std::make_shared<KestranoAnchor>();
    anchor->window = from;
    signInShared(anchor, method, std::move(completion));
}
} // namespace

void KestranoBrowserSignIn::signInFrom(QWidget *from, std::optional<KestranoSignInMethod> method,
                                       Completion completion)
{
    browserFallback(from, method, std::move(completion));
}

// ---- Switches

bool KestranoBrowserSignIn::returnWired()
{
    return browserSwitches().get().returnWired;
}

void KestranoBrowserSignIn::setReturnWired(bool wired)
{
    browserSwitches().with([wired](BrowserSwitches &switches) { switches.returnWired = wired; });
}

bool KestranoBrowserSignIn::loopbackReturn()
{
    return browserSwitches().get().loopback;
}

void KestranoBrowserSignIn::setLoopbackReturn(bool on)
{
    browserSwitches().with([on](BrowserSwitches &switches) { switches.loopback = on; });
}

void KestranoBrowserSignIn::setSessionFactory(WebAuthSession::Factory factory)
{
    browserState().factory = std::move(factory);
}
bool KestranoBrowserSignIn::sheetIsLive()
{
    return browserState().live != nullptr;
}
// The rule of browserFallback as a pure function of its two inputs; browserFallback tests them
// itself, so a change to one has to be made in both.
bool KestranoBrowserSignIn::prefersBrowserTab(bool wired, bool schemeRegistered)
{
    return wired && schemeRegistered;
}

bool KestranoBrowserSignIn::callbackSchemeRegistered()
{
    // Must come first: the scheme below is dereferenced without a further test.
    if (!KestranoConfiguration::isConfigured()) return false;
    // The manifest's claim alone is not enough: the desktop must also hand the return to this program.
    return AppInfo::urlSchemes().contains(KestranoConfiguration::configuredUrlScheme()->toLower()) &&
           KestranoSchemeReturn::known().value_or(false);
}

// Lists everything that stands in the way of a one-click sign-in; an empty list means no check
// failed. The checks do not stop at the first problem, so one call reports them all.
QStringList KestranoBrowserSignIn::oneClickProblems(std::optional<QString> scheme)
{
    // value_or's argument is evaluated even when `scheme` is given, hence the guard around the
    // dereference. Lower case is needed because the lookup below is case-sensitive.
    QString examined =
        scheme
            .value_or(KestranoConfiguration::isConfigured() ? *KestranoConfiguration::configuredUrlScheme()
                                                            : QString())
            .toLower();
    QStringList problems;
    if (!returnWired())
        problems << QStringLiteral(
            "browserReturnWired is false: Continue with Kestrano opens the sign-in sheet, "
            "which this system does not have");
    if (examined.isEmpty())
        problems << QStringLiteral("no callback scheme: call configure(...) first or pass scheme:");
    else if (!AppInfo::urlSchemes().contains(examined))
        problems << QStringLiteral("Info.plist does not claim ") + examined +
                        QStringLiteral("://, so the browser cannot hand the code back");
    // Stays false when the value is missing or not an array. Only the ending is compared, its
    // leading dot included: ABC.app.kestrano.keyring counts, a bare app.kestrano.keyring does not.
    bool grouped = false;
    const QJsonValue groups = AppInfo::value(QStringLiteral("keychain-access-groups"));
    if (groups.isArray()) {
        for (const QJsonValue &group : groups.toArray()) {
            if (group.isString() && group.toString().endsWith(QLatin1String(".app.kestrano.keyring")))
                grouped = true;
        }
    }
    if (!grouped)
        problems << QStringLiteral("the signature lacks the app.kestrano.keyring access group: no zero-click "
                                   "sign-in from the keyring");
    return problems;
}

// ---- Starting a sign-in

void KestranoBrowserSignIn::signInByScheme(std::optional<KestranoSignInMethod> method, Completion completion)
{
    const std::optional<BrowserStart> begun =
        browserBeginAttempt(QStringLiteral("browser sign-in"), method, [&completion](const QString &why) {
            browserAnswerOnMain(completion, std::nullopt, why);
        });
    if (!begun) return;
    const QString state = begun->state;
    // Set before the browser opens, so that a quick return finds its attempt pending.
    browserState().attempt = BrowserAttempt{state, begun->verifier, begun->attempt, completion};
    if (!QDesktopServices::openUrl(begun->address)) {
        // Without this the failed attempt would stay pending and be answered again as cancelled by
        // the next sign-in.
        if (browserState().attempt && browserState().attempt->state == state) browserState().attempt.reset();
        browserAnswerOnMain(completion, std::nullopt, QStringLiteral("Could not open your browser"));
    }
}

// ---- The return

void KestranoBrowserSignIn::retireAttempt()
{
    // Runs even when no attempt is pending here, since a loopback return is kept apart from
    // BrowserState.
    KestranoLoopbackReturn::retireCurrent();
    if (!browserState().attempt) return;
    // Copied out first, because the reset destroys the attempt that holds it. For a link sign-in
    // this completion also closes the sheet if it is still live.
    const KestranoBrowserSignIn::Completion completion = browserState().attempt->completion;
    browserState().attempt.reset();
    browserAnswerOnMain(completion, std::nullopt, std::nullopt);
}

// Sorts a link opened in the app. notOurs means the address is not the sign-in callback and the
// app may handle it itself; the other results mean it belongs to the sign-in, even if no attempt
// could use it.
KestranoBrowserSignIn::Return KestranoBrowserSignIn::takeCallback(const QUrl &url)
{
    if (!KestranoConfiguration::isConfigured() || url.scheme().isEmpty()) return Return::notOurs;
    if (url.scheme().compare(*KestranoConfiguration::configuredUrlScheme(), Qt::CaseInsensitive) != 0)
        return Return::notOurs;
    if (url.host().compare(QLatin1String("auth"), Qt::CaseInsensitive) != 0) return Return::notOurs;
    if (!browserState().attempt) return Return::nothingPending;
    const QUrlQuery query(url);
    const auto state = browserFirstItem(query, QStringLiteral("state"));
    // The pending attempt is left alone, so a stale or stray link cannot end a sign-in that is
    // still under way.
    if (!state || *state != browserState().attempt->state) return Return::otherAttempt;
    const auto code = browserFirstItem(query, QStringLiteral("code"));
    if (!code || code->isEmpty()) {
        // The service ended this attempt with an error of its own: no code will follow, so the caller
        // hears the reason now instead of waiting for ever.
        std::optional<QString> error = browserFirstItem(query, QStringLiteral("error_description"));
        // The description is preferred; with only `error=access_denied`, the caller is told
        // access_denied.
        if (!error || error->isEmpty()) error = browserFirstItem(query, QStringLiteral("error"));
        // Nothing usable arrived, so the attempt stays pending and a complete return can still
        // finish it.
        if (!error || error->isEmpty()) return Return::incomplete;
        const Completion completion = browserState().attempt->completion;
        browserState().attempt.reset();
        browserAnswerOnMain(completion, std::nullopt, *error);
        return Return::serviceRefused;
    }
    // Taken out before the exchange starts, so the same link delivered twice finds nothing pending
    // instead of spending the code again. From here on, a newer sign-in overtakes this one through
    // the attempt number, no longer through retireAttempt.
    const BrowserAttempt pending = *browserState().attempt;
    browserState().attempt.reset();
    KestranoAuthorization::exchange(*code, pending.verifier, pending.attempt, pending.completion);
    return Return::codeTaken;
}

bool KestranoBrowserSignIn::handleCallback(const QUrl &url)
{
    // True for stale and wrong-state returns as well, which keeps them out of the app's ordinary
    // link handling.
    return takeCallback(url) != Return::notOurs;
}

// ---- The account data page

void KestranoBrowserSignIn::openYourData(QWidget *from, std::function<void(bool)> completion)
{
    auto anchor = std::make_shared<KestranoAnchor>();
    anchor->window = from;
    // A sheet already open is left in place rather than replaced, as it may be a sign-in in
    // progress.
    if (!KestranoAccountGate::admit([] { return QStringLiteral("your data"); }) || browserState().live) {
        KestranoHubClient::onMain([completion] { completion(false); });
        return;
    }
    auto session = std::make_shared<std::weak_ptr<WebAuthSession>>();
    // How the sheet ended is ignored: the page reports nothing back, so each ending leads to the
    // same check.
    auto ended = [completion, session](std::optional<QUrl>, std::optional<WebAuthSession::Error>) {
        KestranoHubClient::onMain([completion, session] {
            const auto running = session->lock();
            if (running && browserState().live == running) {
                browserState().live.reset();
                browserState().liveAnchor.reset();
            }
            Keychain::runOnWorker([completion] {
                // Without a stored token there is nothing to renew, hence no way to ask the hub.
                if (!KestranoSessionStore::token()) {
                    KestranoHubClient::onMain([completion] { completion(false); });
                    return;
                }
                KestranoRenewal::renewToken([completion](const KestranoRenewal::Result &result) {
                    // Only a refusal naming `account_deleted` counts; a successful renewal,
                    // another refusal or a failure reports false.
                    completion(result == KestranoRenewal::Result::refused(QStringLiteral("account_deleted")));
                });
            });
        });
    };
    const std::shared_ptr<WebAuthSession> created =
        browserMakeSession(KestranoAccountPages::yourDataURL(), KestranoConfiguration::urlScheme(), ended);
    *session = created;
    browserState().live = created;
    browserState().liveAnchor = anchor;
    if (!created->start()) {
        browserState().live.reset();
        browserState().liveAnchor.reset();
        KestranoHubClient::onMain([completion] { completion(false); });
    }
}

// ---- Self-test

QStringList KestranoBrowserSignIn::callbackSelftest()
{
    QStringList problems;
    const auto savedProduct = KestranoConfiguration::configuredProduct();
    const auto savedScheme = KestranoConfiguration::configuredUrlScheme();
    const std::optional<BrowserAttempt> savedAttempt = browserState().attempt;
    // Fills in only what is unset, so a configured app is tested with its own scheme.
    if (!savedProduct) KestranoConfiguration::setProduct(QStringLiteral("selftest"));
    if (!savedScheme) KestranoConfiguration::setUrlScheme(QStringLiteral("selftest"));
    const QString scheme = *KestranoConfiguration::configuredUrlScheme();
    auto answered = std::make_shared<bool>(false);
    browserState().attempt =
        BrowserAttempt{QStringLiteral("S1"), QStringLiteral("v"), 0,
                       [answered](std::optional<QString>, std::optional<QString>) { *answered = true; }};

    if (handleCallback(QUrl(QStringLiteral("https://example.com/auth?state=S1&code=c"))))
        problems << QStringLiteral("an https URL was taken as the callback");
    if (handleCallback(QUrl(scheme + QStringLiteral("://open?path=/x"))))
        problems << QStringLiteral("an ordinary app link was taken as the callback");
    if (!handleCallback(QUrl(scheme + QStringLiteral("://auth?state=WRONG&code=c"))))
        problems << QStringLiteral("a wrong-state callback was passed on to the app");
    // Checked apart from the result above, since true only says the link was kept from the app,
    // not that `S1` survived it.
    if (!browserState().attempt || browserState().attempt->state != QLatin1String("S1"))
        problems << QStringLiteral("a wrong-state callback ended the real attempt");
    if (*answered) problems << QStringLiteral("a wrong-state callback answered the caller");
    // Cleared first because the next link carries the right state and a code: with `S1` still
    // pending it would start a real exchange with the hub.
    browserState().attempt.reset();
    if (!handleCallback(QUrl(scheme + QStringLiteral("://auth?state=S1&code=c"))))
        problems << QStringLiteral("a stale callback with no attempt was passed on to the app");

    // Puts back a sign-in that was pending before the test, and the saved settings, unset ones
    // included.
    browserState().attempt = savedAttempt;
    KestranoConfiguration::restore(savedProduct, savedScheme);
    return problems;
}

} // namespace tessel
