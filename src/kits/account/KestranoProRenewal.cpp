// The account kit's token claims, single-flight renewal, freshness check and launch check.

#include "kits/account/KestranoAccountGate.h"
#include "kits/account/KestranoJson.h"
#include "kits/account/KestranoPro.h"
#include "kits/account/KestranoProState.h"
#include "platform/Activation.h"
#include "platform/Defaults.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QTimer>

namespace tessel::KestranoPro {

namespace {
// An entry exists from just before a renewal request goes out until its answer is handled. Its
// list holds the caller that started the request and those that joined it.
struct RenewWaiters
{
    QHash<QString, QList<RenewCompletion>> byToken;
};

RenewWaiters &renewWaiters()
{
    static RenewWaiters waiters;
    return waiters;
}

// These fields carry no lock, unlike the waiters, so they count on being used from one thread. The
// completion that clears autoRenewInFlight comes through onMain.
struct LaunchState
{
    bool autoRenewInFlight = false;
    bool keyringLaunchChecked = false;
    bool keyringHandoffInFlight = false;
    bool observing = false;
    QTimer *hourlyTimer = nullptr;
    // In seconds: 604800 is 7 days of 86400. An empty value turns automatic renewal off, since
    // renewDue then answers false.
    std::optional<double> autoRenewAge = 604800.0;
};

LaunchState &launchState()
{
    static LaunchState state;
    return state;
}

// Strict standard Base64: the alphabet only, padding only at the end.
std::optional<QByteArray> renewalStrictBase64(const QString &text)
{
    const QByteArray bytes = text.toLatin1();
    // toLatin1 may drop characters outside Latin-1 or turn them into question marks. The size
    // check catches the first case and the decoder the second, as a question mark is not in the
    // alphabet.
    if (text.size() != bytes.size()) return std::nullopt;
    auto decoded = QByteArray::fromBase64Encoding(bytes, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return std::nullopt;
    return *decoded;
}

// The caller must not hold renewLock, which is taken here. Taking the entry out ends the single
// flight, so the next renewToken for this token sends a new request. The completions run outside
// the lock, so one of them may call renewToken again without a deadlock.
void renewalFinish(const QString &token, const RenewResult &result)
{
    QList<RenewCompletion> waiting;
    {
        QMutexLocker lock(&detail::renewLock());
        waiting = renewWaiters().byToken.take(token);
    }
    detail::onMain([waiting, result] {
        for (const RenewCompletion &completion : waiting)
            completion(result);
    });
}

// Under renewLock: no store or sign-out since `ledgerAtStart`, and the stored token is the one sent.
bool renewalSameSignIn(quint64 ledgerAtStart, const QString &sent)
{
    return detail::ledger() == ledgerAtStart && detail::kcLoad(QStringLiteral("token")) == sent;
}

// Every path must end in renewalFinish, or the waiters would stay in the table and later calls for
// this token would join a request that is already over. Only 400 and 401 clear the sign-in; a
// transport error or another status leaves the stored items alone.
void renewalTakeAnswer(const QString &sent, quint64 ledgerAtStart, const detail::HttpAnswer &answer)
{
    if (answer.transportError) {
        renewalFinish(sent, RenewResult::failed(answer.errorText));
        return;
    }
    const QJsonObject body = KestranoJson::object(answer.body);
    auto text = [&body](const char *key) {
        const QJsonValue value = body.value(QLatin1String(key));
        return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
    };
    if (answer.status == 400 || answer.status == 401) {
        // A 401 with only an "error" string of "expired" gives "expired"; with neither string the
        // reason is "refused".
        const QString reason = text("reason").value_or(text("error").value_or(QStringLiteral("refused")));
        {
            QMutexLocker lock(&detail::renewLock());
            if (!renewalSameSignIn(ledgerAtStart, sent)) {
                // Unlocked by hand because renewalFinish locks the same mutex, and a QMutex cannot
                // be locked twice by one thread.
                lock.unlock();
                renewalFinish(sent,
                              RenewResult::failed(QStringLiteral("The sign-in changed while renewing")));
                return;
            }
            detail::kcSave(QStringLiteral("token"), QString());
            detail::kcSave(QStringLiteral("email"), QString());
            detail::kcSave(QStringLiteral("sync"), QString());
            if (reason == QLatin1String("session_revoked") || reason == QLatin1String("account_deleted"))
                Defaults::standard().setValue(QString::fromLatin1(declinedDefaultsKey), true);
        }
        detail::publishSignedInAddress();
        detail::postAccountDidChange();
        renewalFinish(sent, RenewResult::refused(reason));
        return;
    }
    const std::optional<QString> fresh = text("account_token");
    if (answer.status == 200 && fresh && !fresh->isEmpty()) {
        {
            QMutexLocker lock(&detail::renewLock());
            if (!renewalSameSignIn(ledgerAtStart, sent)) {
                lock.unlock();
                renewalFinish(sent, RenewResult::failed(QStringLiteral(
                                        "The sign-in changed while renewing; nothing was saved")));
                return;
            }
            detail::kcSave(QStringLiteral("token"), *fresh);
            const std::optional<QString> address = text("email");
            if (address && !address->isEmpty()) detail::kcSave(QStringLiteral("email"), *address);
        }
        detail::publishSignedInAddress();
        renewalFinish(sent, RenewResult::renewed());
        return;
    }
    // A 200 without a usable account_token lands here too. With no "error" string its text is "The
    // account service answered 200", and the stored token stays.
    renewalFinish(sent, RenewResult::failed(text("error").value_or(
                            QStringLiteral("The account service answered %1").arg(answer.status))));
}

void renewalKeyringAttempt()
{
    LaunchState &state = launchState();
    if (state.keyringHandoffInFlight) return;
    // Set before the call: if the callback ran before signInFromKeyring returned, setting it
    // afterwards would leave it true and block later attempts.
    state.keyringHandoffInFlight = true;
    signInFromKeyring([](bool) { launchState().keyringHandoffInFlight = false; });
}

void renewalLookAgain()
{
    renewalKeyringAttempt();
    keepSignInFresh();
}
} // namespace

// ---- Claims

std::optional<QJsonObject> claims(const QString &token)
{
    // The text before the last dot is decoded as one Base64 block of JSON, and what follows the
    // dot is dropped unread. No dot gives -1 and an empty first part gives 0; both mean no claims.
    // A second dot would remain in the block and fail the strict decoding.
    const qsizetype dot = token.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0) return std::nullopt;
    QString part = token.left(dot);
    part.replace(QLatin1Char('-'), QLatin1Char('+')).replace(QLatin1Char('_'), QLatin1Char('/'));
    // The strict decoder wants whole groups of four: 22 characters get two equals signs and become
    // 24.
    while (part.size() % 4 != 0)
        part.append(QLatin1Char('='));
    const std::optional<QByteArray> bytes = renewalStrictBase64(part);
    if (!bytes) return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(*bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
    return document.object();
}

std::optional<QDateTime> expiry(const QString &token)
{
    const auto c = claims(token);
    return c ? KestranoJson::time(c->value(QStringLiteral("exp"))) : std::nullopt;
}

std::optional<QDateTime> issuedAt(const QString &token)
{
    const auto c = claims(token);
    return c ? KestranoJson::time(c->value(QStringLiteral("iat"))) : std::nullopt;
}

std::optional<QString> cid(const QString &token)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_-]{8,128}$"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    const auto c = claims(token);
    if (!c) return std::nullopt;
    const QJsonValue value = c->value(QStringLiteral("cid"));
    if (!value.isString() || !pattern.match(value.toString()).hasMatch()) return std::nullopt;
    return value.toString();
}

std::optional<QString> loginEmail(const QString &token)
{
    const auto c = claims(token);
    if (!c) return std::nullopt;
    QString address;
    const QJsonValue login = c->value(QStringLiteral("login_email"));
    const QJsonValue plain = c->value(QStringLiteral("email"));
    // A string login_email wins even when it is empty; the plain email counts only when
    // login_email is absent or not a string.
    if (login.isString())
        address = login.toString();
    else if (plain.isString())
        address = plain.toString();
    address = address.trimmed().toLower();
    if (address.isEmpty()) return std::nullopt;
    return address;
}

std::optional<QDateTime> tokenIssuedAt()
{
    const auto t = token();
    return t ? issuedAt(*t) : std::nullopt;
}

std::optional<QString> cid()
{
    const auto stored = detail::kcLoad(QStringLiteral("token"));
    return stored ? cid(*stored) : std::nullopt;
}

// ---- Renewal

void renewToken(RenewCompletion completion)
{
    if (!KestranoAccountGate::admit([] { return QStringLiteral("renew"); })) {
        detail::onMain([completion] { completion(RenewResult::notSignedIn()); });
        return;
    }
    const std::optional<QString> current = token();
    if (!current) {
        detail::onMain([completion] { completion(RenewResult::notSignedIn()); });
        return;
    }
    quint64 ledgerAtStart = 0;
    {
        QMutexLocker lock(&detail::renewLock());
        auto &waiters = renewWaiters().byToken;
        if (waiters.contains(*current)) {
            waiters[*current].append(std::move(completion));
            return;
        }
        waiters.insert(*current, {std::move(completion)});
        // Read after the token and outside its read, so a new sign-in may slip in between and
        // already be counted here. The comparison with the stored token in renewalSameSignIn
        // catches that case; the ledger catches changes made after this point.
        ledgerAtStart = detail::ledger();
    }
    QNetworkRequest request = detail::hubRequest(QStringLiteral("/native/renew"));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setRawHeader("Authorization", "Bearer " + current->toUtf8());
    const QByteArray body =
        QJsonDocument(QJsonObject{{QStringLiteral("app"), product()}}).toJson(QJsonDocument::Compact);
    const QString sent = *current;
    detail::send(request, "POST", body, {30000, false, false},
                 [sent, ledgerAtStart](const detail::HttpAnswer &answer) {
                     renewalTakeAnswer(sent, ledgerAtStart, answer);
                 });
}

void renewIfOlder(double ageSeconds, RenewCompletion completion)
{
    const std::optional<QDateTime> issued = tokenIssuedAt();
    // With ageSeconds 3600 the limit is 3,600,000 ms: a token issued 59 minutes ago (3,540,000 ms)
    // is answered as renewed with no request, one of exactly an hour is renewed. An unknown issue
    // time also goes on to renewToken.
    if (issued && issued->msecsTo(now()) < qint64(ageSeconds * 1000.0)) {
        detail::onMain([completion] { completion(RenewResult::renewed()); });
        return;
    }
    renewToken(std::move(completion));
}

// The limit itself counts as due: at an age of 604800 a token is due from 604,800,000 ms, while
// one of 6 days (518,400,000 ms) is not. An unknown issue time is never due, the reverse of
// renewIfOlder.
bool renewDue(std::optional<QDateTime> issuedAt, const QDateTime &now, std::optional<double> age)
{
    if (!age || !issuedAt) return false;
    return *age * 1000.0 <= double(issuedAt->msecsTo(now));
}

std::optional<double> autoRenewAge()
{
    return launchState().autoRenewAge;
}
void setAutoRenewAge(std::optional<double> age)
{
    launchState().autoRenewAge = age;
}

// The result is ignored. After a failure the stored token is still due, so the next activation or
// hourly tick tries again. The flag keeps those ticks from queueing more completions while one
// renewal runs.
void keepSignInFresh()
{
    LaunchState &state = launchState();
    if (state.autoRenewInFlight) return;
    const std::optional<QDateTime> issued = tokenIssuedAt();
    if (!renewDue(issued, now(), state.autoRenewAge)) return;
    state.autoRenewInFlight = true;
    renewToken([](const RenewResult &) { launchState().autoRenewInFlight = false; });
}

void keyringLaunchCheck()
{
    LaunchState &state = launchState();
    // Leaving here does not use up the one check, so a call made before the configuration is set
    // or the gate is open can be repeated later.
    if (!configuredProduct() || !configuredUrlScheme() || !KestranoAccountGate::isOpen() ||
        state.keyringLaunchChecked)
        return;
    state.keyringLaunchChecked = true;
    renewalKeyringAttempt();
    keepSignInFresh();
    // Kept apart from keyringLaunchChecked, so that a check repeated after
    // resetLaunchCheckForTests does not connect the signal twice or start a second timer. The
    // application object must exist by now: it is the connection's context and the timer's parent.
    if (!state.observing) {
        state.observing = true;
        QObject::connect(&Activation::shared(), &Activation::appDidBecomeActive, QCoreApplication::instance(),
                         [](QObject *) { renewalLookAgain(); });
        state.hourlyTimer = new QTimer(QCoreApplication::instance());
        state.hourlyTimer->setInterval(3600 * 1000);
        QObject::connect(state.hourlyTimer, &QTimer::timeout, [] { renewalLookAgain(); });
        state.hourlyTimer->start();
    }
}

// The observer, the timer and the renewal age stay as they are, and so do waiters of a request
// still under way.
void resetLaunchCheckForTests()
{
    LaunchState &state = launchState();
    state.keyringLaunchChecked = false;
    state.keyringHandoffInFlight = false;
    state.autoRenewInFlight = false;
}

} // namespace tessel::KestranoPro
