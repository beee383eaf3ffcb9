/*
 * Signs a person in through their browser: it opens a one-shot local listener, asks the hub once
 * whether it accepts that listener's address, then opens the authorize page and trades the
 * returned code for a token. `signIn` drives the chain, and each later step runs from the previous
 * step's callback, so it first checks that the attempt is still live. Hubs that accepted the
 * address are remembered for the life of the process, which lets later sign-ins skip the question.
 * When the local way cannot be used, control passes to the caller's `otherwise`; when the hub
 * gives no reply, the attempt ends with an error. Two self-tests cover the pure decisions and a
 * real round trip over a socket.
 */
#include "kits/account/KestranoLoopbackSignIn.h"

#include "kits/account/KestranoAccountGate.h"
#include "kits/account/KestranoBrowserSignIn.h"
#include "kits/account/KestranoConfiguration.h"
#include "kits/account/KestranoDeviceCodeSignIn.h"
#include "kits/account/KestranoHubClient.h"
#include "kits/account/KestranoLoopbackReturn.h"
#include "kits/account/KestranoSessionStore.h"
#include "platform/AppInfo.h"
#include "platform/DesktopOpener.h"
#include "platform/Guarded.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QMutexLocker>
#include <QSemaphore>
#include <QSet>
#include <QTcpSocket>
#include <QUuid>

namespace tessel {

namespace {
// Holds the replacement for the network preflight. While the hook is empty, `signIn` uses the real
// `preflight`.
struct LoopbackFlowState
{
    std::function<void(const QUrl &, const QUrl &, std::function<void(KestranoLoopbackSignIn::Preflight)>)>
        preflightHook;
};

LoopbackFlowState &loopbackFlowState()
{
    static LoopbackFlowState state;
    return state;
}

// The hubs and products whose preflight allowed the loopback callback, read from any thread.
Guarded<QSet<QString>> &loopbackAllowedKeys()
{
    // A function-local static is built on first use, so it is ready even when another static's
    // constructor asks for it.
    static Guarded<QSet<QString>> keys;
    return keys;
}

// Joins hub and product into one set key. The space keeps pairs apart that plain joining would
// merge: "ab" with "c" gives "ab c", while "a" with "bc" gives "a bc".
QString loopbackKey(const QString &hub, const QString &product)
{
    return hub + QLatin1Char(' ') + product;
}

// Picks the name handed to the listener for its browser pages: the display name, then the bundle
// name, then a fixed phrase. An entry that is missing, not a string or empty counts as absent, so
// the result is never empty.
QString loopbackAppName()
{
    const QJsonValue display = AppInfo::value(QStringLiteral("CFBundleDisplayName"));
    if (display.isString() && !display.toString().isEmpty()) return display.toString();
    const QJsonValue name = AppInfo::value(QStringLiteral("CFBundleName"));
    if (name.isString() && !name.toString().isEmpty()) return name.toString();
    return QStringLiteral("the app");
}

// A blocking GET on a raw socket, for the live self-test: the HTTP status, 0 when none came.
int loopbackLiveGet(const QString &address, const QString &query, int timeoutMs)
{
    const QUrl url(address);
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(url.port()));
    if (!socket.waitForConnected(timeoutMs)) return 0;
    // `query` must bring its own leading "?", since it is appended straight to the path. The Host
    // header repeats the listener's port because the listener checks it against its own address.
    socket.write("GET " + url.path().toUtf8() + query.toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1:" +
                 QByteArray::number(url.port()) + "\r\nAccept: */*\r\n\r\n");
    socket.flush();
    QByteArray received;
    QElapsedTimer clock;
    clock.start();
    // Only the status line matters, so reading stops at the first line end. The whole read may
    // take `timeoutMs` plus one second, however many pieces arrive.
    while (!received.contains("\r\n") && clock.elapsed() < timeoutMs + 1000) {
        // The clock can pass the limit between the loop test and this line. Qt takes a wait of -1
        // as endless, so the value is held at 1 or more.
        if (!socket.waitForReadyRead(int(std::max<qint64>(1, timeoutMs + 1000 - clock.elapsed())))) break;
        received += socket.readAll();
    }
    // "HTTP/1.1 200 OK" splits into three parts and the second gives 200. With fewer than two
    // parts, or a second part that is no number, the result is 0.
    const QList<QByteArray> parts = received.left(received.indexOf("\r\n")).split(' ');
    return parts.size() >= 2 ? parts.at(1).toInt() : 0;
}
} // namespace

QString KestranoLoopbackSignIn::preflightName(Preflight reading)
{
    switch (reading) {
    case KestranoLoopbackSignIn::Preflight::allowed:
        return QStringLiteral("allowed");
    case KestranoLoopbackSignIn::Preflight::refused:
        return QStringLiteral("refused");
    case KestranoLoopbackSignIn::Preflight::unknown:
        return QStringLiteral("unknown");
    case KestranoLoopbackSignIn::Preflight::unreachable:
        return QStringLiteral("unreachable");
    }
    // Reached only for a value outside the enum. Leaving out a `default` lets the compiler warn
    // when a new reading has no name here.
    return {};
}

// Replaces the network preflight for later sign-ins; an empty function brings the real one back.
// The hook must call its completion, because the sign-in goes no further until it has a reading.
void KestranoLoopbackSignIn::setPreflightHook(
    std::function<void(const QUrl &, const QUrl &, std::function<void(KestranoLoopbackSignIn::Preflight)>)>
        hook)
{
    loopbackFlowState().preflightHook = std::move(hook);
}

// True once a preflight for this exact hub and product has been read as allowed. Both strings must
// match character for character, so another spelling of the same hub is asked again.
bool KestranoLoopbackSignIn::hubAllows(const QString &hub, const QString &product)
{
    return loopbackAllowedKeys().get().contains(loopbackKey(hub, product));
}

void KestranoLoopbackSignIn::rememberAllowed(const QString &hub, const QString &product)
{
    // Inserting a key that is already there changes nothing, so two sign-ins may both report the
    // same hub.
    loopbackAllowedKeys().with([&](QSet<QString> &keys) { keys.insert(loopbackKey(hub, product)); });
}

void KestranoLoopbackSignIn::forgetAllowed()
{
    loopbackAllowedKeys().with([](QSet<QString> &keys) { keys.clear(); });
}

// Turns the hub's reply to the authorize request into a reading without any network use, so the
// self-test can run it on fixed rows. Only two redirects count as allowed: back to this callback,
// or to the hub's own login page. Whatever is not clearly an acceptance, a refusal or silence
// stays unknown, and `signIn` treats that like a refusal.
KestranoLoopbackSignIn::Preflight KestranoLoopbackSignIn::preflightVerdict(int status,
                                                                           std::optional<QString> location,
                                                                           const QString &hub,
                                                                           const QString &callback)
{
    if (status == 0) return KestranoLoopbackSignIn::Preflight::unreachable;
    if (status == 400) return KestranoLoopbackSignIn::Preflight::refused;
    // A redirect needs both a 3xx status and a Location. A 200 page, a 503 and a 302 without
    // Location all end here as unknown.
    if (status < 300 || status > 399 || !location) return KestranoLoopbackSignIn::Preflight::unknown;
    const QUrl base(hub, QUrl::StrictMode);
    if (!base.isValid() || base.scheme().isEmpty()) return KestranoLoopbackSignIn::Preflight::unknown;
    const QUrl relative(*location, QUrl::StrictMode);
    if (!relative.isValid()) return KestranoLoopbackSignIn::Preflight::unknown;
    const QUrl resolved = base.resolved(relative);
    if (!resolved.isValid()) return KestranoLoopbackSignIn::Preflight::unknown;
    // The "?" is part of the comparison so that a longer path, such as the callback followed by
    // "x", does not pass as the callback.
    if (resolved.toString(QUrl::FullyEncoded).startsWith(callback + QLatin1Char('?')))
        return KestranoLoopbackSignIn::Preflight::allowed;
    // The hub's login page means it took the request and wants the person to sign in first.
    // Scheme, host and port must all match the hub, and the path must be exactly "/login", so
    // "/maintenance" on the same hub stays unknown. `port()` gives -1 when none is written, so an
    // explicit default port differs from an omitted one.
    if (resolved.scheme() == base.scheme() && resolved.host() == base.host() &&
        resolved.port() == base.port() && resolved.path() == QLatin1String("/login"))
        return KestranoLoopbackSignIn::Preflight::allowed;
    return KestranoLoopbackSignIn::Preflight::unknown;
}

void KestranoLoopbackSignIn::preflight(const QUrl &authorize, const QUrl &callback,
                                       std::function<void(Preflight)> completion)
{
    // Hub and callback are captured as text before sending, so the reply is judged against the hub
    // that was configured when the question was asked. The callback is fully encoded because the
    // verdict compares it with a fully encoded URL.
    const QString base = KestranoConfiguration::hub();
    const QString callbackText = callback.toString(QUrl::FullyEncoded);
    KestranoHubClient::send(QNetworkRequest(authorize), "GET", QByteArray(), {4000, true, true},
                            [base, callbackText, completion](const KestranoHubClient::Answer &answer) {
                                std::optional<QString> location;
                                // An empty Location is passed on as none, which the verdict reads
                                // as unknown instead of resolving it to the hub address itself.
                                if (!answer.location.isEmpty()) location = QString::fromUtf8(answer.location);
                                completion(preflightVerdict(answer.status, location, base, callbackText));
                            });
}

// Starts one attempt and returns at once. The outcome arrives through `completion`, or through
// `otherwise` when the local way is not usable. A given `gate` replaces the account gate's own
// check.
void KestranoLoopbackSignIn::signIn(std::optional<KestranoSignInMethod> method, Completion completion,
                                    std::function<void()> otherwise, std::function<bool()> gate)
{
    const bool admitted =
        gate ? gate() : KestranoAccountGate::admit([] { return QStringLiteral("browser sign-in"); });
    // Refusal comes before anything is retired or created, so a closed gate leaves an earlier
    // attempt untouched by this call.
    if (!admitted) {
        KestranoHubClient::onMain([completion] {
            completion(std::nullopt, QString::fromLatin1(KestranoAccountGate::closedMessage));
        });
        return;
    }
    KestranoBrowserSignIn::retireAttempt();
    const quint64 n = KestranoSessionStore::beginAuthAttempt();
    const QString state = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    // The same verifier must reach both `authorizeURL` and `exchange`: under PKCE the hub accepts
    // the code only with the verifier that matches the authorize request.
    const QString verifier = KestranoAuthorization::pkceVerifier();

    auto onCode = [verifier, n, completion](const QString &code, KestranoLoopbackReturn::Reply reply) {
        KestranoAuthorization::exchange(
            code, verifier, n,
            [reply, completion](std::optional<QString> token, std::optional<QString> error) {
                // The browser's connection is still held open for this result, so the reply goes
                // first and the page does not wait for whatever `completion` does.
                reply(token.has_value());
                completion(token, error);
            });
    };
    auto answer = [completion](std::optional<QString> token, std::optional<QString> error) {
        KestranoHubClient::onMain([completion, token, error] { completion(token, error); });
    };
    // The lifetime is in seconds, as the live self-test's use shows, so the person has ten minutes
    // to come back from the browser.
    const std::shared_ptr<KestranoLoopbackReturn> listener =
        KestranoLoopbackReturn::create(state, loopbackAppName(), 600, onCode, answer);
    // The steps below hold the listener weakly, so a callback that arrives late does not keep an
    // ended attempt alive; it finds nothing and stops.
    const std::weak_ptr<KestranoLoopbackReturn> weak = listener;

    auto fallback = [weak, otherwise] {
        KestranoHubClient::onMain([weak, otherwise] {
            const auto self = weak.lock();
            // Ending the attempt and testing it are one step here: only the caller that really
            // ended it goes on. So `otherwise` runs at most once, and not for an attempt that a
            // newer one replaced.
            if (!self || !self->abandonIfCurrent()) return;
            if (otherwise) otherwise();
        });
    };
    auto openStep = [weak](const QUrl &address) {
        KestranoHubClient::onMain([weak, address] {
            const auto self = weak.lock();
            // Time passes before the main thread gets here, and the attempt may have ended or been
            // replaced meanwhile; without this check a browser page would open for a dead sign-in.
            if (!self || !self->liveAndCurrent()) return;
            // A launcher that finds no browser only after the settle time ends the sign-in too, while it
            // still waits for its code.
            DesktopOpener::shared().open(
                address, &DesktopOpener::shared(),
                [weak](bool opened) {
                    if (opened) return;
                    const auto waiting = weak.lock();
                    if (!waiting || !waiting->liveAndCurrent()) return;
                    waiting->finish(std::nullopt, QStringLiteral("Could not open your browser"));
                },
                DesktopOpener::LateFailure::report);
        });
    };
    // No other way of signing in gets further while the service does not answer: the sign-in ends
    // with that reason, for the person to be told.
    auto unreachable = [weak] {
        KestranoHubClient::onMain([weak] {
            const auto self = weak.lock();
            if (!self || !self->liveAndCurrent()) return;
            self->finish(std::nullopt, KestranoDeviceCodeSignIn::unreachableLine);
        });
    };
    listener->start([state, verifier, method, fallback, openStep,
                     unreachable](std::optional<QString> callback) {
        if (!callback) {
            fallback();
            return;
        }
        const std::optional<QUrl> address =
            KestranoAuthorization::authorizeURL(state, verifier, method, *callback);
        if (!address) {
            fallback();
            return;
        }
        // A remembered hub goes straight to the browser, saving the round trip of the preflight.
        if (hubAllows(KestranoConfiguration::hub(), KestranoConfiguration::product())) {
            openStep(*address);
            return;
        }
        // Only an allowed reading is remembered, so a refused or unknown hub is asked again at the
        // next sign-in. Refused and unknown both lead to the fallback. `address` is copied in
        // because the reading may arrive after this callback has returned.
        auto take = [address, fallback, openStep, unreachable](KestranoLoopbackSignIn::Preflight reading) {
            if (reading == KestranoLoopbackSignIn::Preflight::allowed) {
                rememberAllowed(KestranoConfiguration::hub(), KestranoConfiguration::product());
                openStep(*address);
            } else if (reading == KestranoLoopbackSignIn::Preflight::unreachable) {
                unreachable();
            } else {
                fallback();
            }
        };
        const auto hook = loopbackFlowState().preflightHook;
        if (hook)
            hook(*address, QUrl(*callback), take);
        else
            preflight(*address, QUrl(*callback), take);
    });
}

// Checks the request, preflight and page rules on fixed input, with no socket or network. Returns
// one sentence per broken rule; an empty list means all held.
QStringList KestranoLoopbackSignIn::returnSelftest()
{
    using Kind = KestranoLoopbackReturn::RequestKind;
    QStringList failures;
    const QString state = QStringLiteral("S1");
    const QString host = QStringLiteral("127.0.0.1:50123");
    auto head = [](const QString &line, const QString &hostHeader = QStringLiteral("127.0.0.1:50123")) {
        return line + QStringLiteral("\r\nHost: ") + hostHeader + QStringLiteral("\r\nAccept: */*");
    };
    // Compares kind and text together, so the wrong-state case also proves that the stranger's
    // code is not passed along.
    auto check = [&](const QString &requestHead, KestranoLoopbackReturn::Request expected,
                     const char *failure) {
        if (KestranoLoopbackReturn::verdict(requestHead, state, host) != expected)
            failures << QString::fromLatin1(failure);
    };
    const QString control = QStringLiteral("GET /kestrano-auth?state=S1&code=c HTTP/1.1");
    check(head(control), {Kind::code, QStringLiteral("c")}, "the real return trip was not taken");
    check(head(QStringLiteral("GET /kestrano-auth?state=S2&code=c HTTP/1.1")), {Kind::wrongState, {}},
          "a return trip with another sign-in's state was not refused");
    check(head(control, QStringLiteral("example.com:50123")), {Kind::other, {}},
          "a request addressed to another host (DNS rebinding) was taken");
    check(head(QStringLiteral("POST /kestrano-auth?state=S1&code=c HTTP/1.1")), {Kind::other, {}},
          "a POST was taken as the return trip");
    check(head(QStringLiteral("GET /kestrano-authx?state=S1&code=c HTTP/1.1")), {Kind::other, {}},
          "a look-alike path was taken as the return trip");
    // Only the kind is compared here, which leaves the wording for an error without a description
    // free to change.
    if (KestranoLoopbackReturn::verdict(
            head(QStringLiteral("GET /kestrano-auth?state=S1&error=access_denied HTTP/1.1")), state, host)
            .kind != Kind::hubError)
        failures << QStringLiteral("a hub error on the return trip was not reported");

    struct Row
    {
        int status;
        std::optional<QString> location;
        KestranoLoopbackSignIn::Preflight expected;
        const char *label;
    };
    const QString hubBase = QStringLiteral("https://hub.example.com");
    const QString callback = QStringLiteral("http://127.0.0.1:50123/kestrano-auth");
    // Each row gives a status, a Location, the expected reading and words for the failure message.
    // A 503 read as refused would report "the hub preflight read an outage (503) as refused, not
    // unknown".
    const QList<Row> rows = {
        {302, QStringLiteral("/login?callbackURL=%2Fnative%2Fauthorize"),
         KestranoLoopbackSignIn::Preflight::allowed, "the hub's own sign-in page"},
        {302, callback + QStringLiteral("?code=c&state=S1"), KestranoLoopbackSignIn::Preflight::allowed,
         "straight back to this callback"},
        {302, QStringLiteral("https://elsewhere.example.org/down"),
         KestranoLoopbackSignIn::Preflight::unknown, "a redirect somewhere else"},
        {302, hubBase + QStringLiteral("/maintenance"), KestranoLoopbackSignIn::Preflight::unknown,
         "a redirect to another page on the hub"},
        {302, std::nullopt, KestranoLoopbackSignIn::Preflight::unknown, "a redirect with no Location"},
        {400, std::nullopt, KestranoLoopbackSignIn::Preflight::refused, "the hub refusing the callback"},
        {200, std::nullopt, KestranoLoopbackSignIn::Preflight::unknown, "a page instead of a redirect"},
        {503, std::nullopt, KestranoLoopbackSignIn::Preflight::unknown, "an outage"},
        {0, std::nullopt, KestranoLoopbackSignIn::Preflight::unreachable, "no answer"},
    };
    for (const Row &row : rows) {
        const Preflight got = preflightVerdict(row.status, row.location, hubBase, callback);
        if (got != row.expected)
            failures << QStringLiteral("the hub preflight read %1 (%2) as %3, not %4")
                            .arg(QString::fromLatin1(row.label))
                            .arg(row.status)
                            .arg(preflightName(got), preflightName(row.expected));
    }

    // Such a request must count as `other`, so that a stray visit with the right state leaves the
    // sign-in waiting for its code.
    check(head(QStringLiteral("GET /kestrano-auth?state=S1 HTTP/1.1")), {Kind::other, {}},
          "a request with this state but no code or error ended the sign-in");
    check(head(QStringLiteral(
              "GET /kestrano-auth?state=S1&error=x&error_description=The+user+said+no HTTP/1.1")),
          {Kind::hubError, QStringLiteral("The user said no")},
          "a form-encoded hub error was not read as words");
    if (KestranoLoopbackReturn::page(KestranoLoopbackReturn::Page::signedIn, QStringLiteral("<b>x</b>"))
            .contains(QLatin1String("<b>")))
        failures << QStringLiteral("the app name reached the page unescaped");
    return failures;
}

// Runs a real listener and plays the browser against it, blocking the calling thread, so it must
// not be called on the listener thread. Starting the listener ends whichever attempt is current,
// so running this during a sign-in cancels that sign-in.
QStringList KestranoLoopbackSignIn::liveSelftest(double timeoutSeconds)
{
    const int timeoutMs = int(timeoutSeconds * 1000);
    struct Shared
    {
        QMutex lock;
        QStringList codes;
        int answers = 0;
        QSemaphore codeArrived;
        QSemaphore ready;
        std::optional<QString> address;
    };
    // Shared ownership lets a callback that comes after this method has returned still write to
    // valid memory. `lock` guards `codes` and `answers`; `address` is handed over by the `ready`
    // semaphore instead.
    auto shared = std::make_shared<Shared>();
    const QString testCode = QStringLiteral("LIVE-CODE-1");
    auto listener = KestranoLoopbackReturn::create(
        QStringLiteral("LIVE-SELFTEST"), QStringLiteral("selftest"), timeoutSeconds + 5,
        [shared](const QString &code, KestranoLoopbackReturn::Reply reply) {
            {
                QMutexLocker lock(&shared->lock);
                shared->codes << code;
            }
            // The reply is sent outside the lock, and it is what lets the held request below
            // receive its page.
            reply(true);
            shared->codeArrived.release();
        },
        [shared](std::optional<QString>, std::optional<QString>) {
            QMutexLocker lock(&shared->lock);
            ++shared->answers;
        });
    listener->start([shared](std::optional<QString> address) {
        shared->address = address;
        shared->ready.release();
    });
    // The address may be read only after the acquire, since the callback writes it before its
    // release. A timeout short-circuits past that read.
    if (!shared->ready.tryAcquire(1, timeoutMs) || !shared->address) {
        listener->abandon();
        return {QStringLiteral("the listener did not start on 127.0.0.1 in this process")};
    }
    QStringList failures;
    // The wrong state goes first because an accepted code ends the attempt. The real request after
    // it then also proves that a refused one leaves the listener waiting.
    if (loopbackLiveGet(*shared->address, QStringLiteral("?state=SOMEONE-ELSE&code=x"), timeoutMs) != 400)
        failures << QStringLiteral("a hand-back carrying another sign-in's state was not refused");
    const int status =
        loopbackLiveGet(*shared->address, QStringLiteral("?state=LIVE-SELFTEST&code=") + testCode, timeoutMs);
    if (status != 200)
        failures << QStringLiteral(
                        "the real hand-back got %1, not 200: the listener does not answer inside this "
                        "process")
                        .arg(status);
    // The browser side may see its 200 before the callback reaches its release, so the arrival is
    // awaited before the codes are examined.
    if (!shared->codeArrived.tryAcquire(1, timeoutMs))
        failures << QStringLiteral("the code never reached the sign-in");
    {
        QMutexLocker lock(&shared->lock);
        // Comparing the whole list catches a code delivered twice, as well as the "x" from the
        // refused request.
        if (shared->codes != QStringList{testCode})
            failures << QStringLiteral("the sign-in received ") + QLatin1Char('[') +
                            shared->codes.join(", ") + QStringLiteral("], not exactly the one code");
        // An attempt ends by code or by answer, not both, so a delivered code must leave this
        // count at zero.
        if (shared->answers != 0)
            failures << QStringLiteral("a successful hand-back also answered as a cancel");
    }
    listener->abandon();
    return failures;
}

} // namespace tessel
