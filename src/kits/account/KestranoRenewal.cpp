/*
 * Exchanges the stored account token for a fresh one at the hub and tells the callers how it went.
 * A call moves off the main thread, passes the gate, reads the token and either joins the waiters
 * for that token or sends the request. The answer goes back to the keychain's worker, where it is
 * checked against the current sign-in under the session store's lock before anything is saved or
 * cleared. The waiters are then taken out of the shared table and their completions handed to the
 * main thread.
 */
#include "kits/account/KestranoRenewal.h"

#include "kits/account/KestranoAccountGate.h"
#include "kits/account/KestranoConfiguration.h"
#include "kits/account/KestranoHubClient.h"
#include "kits/account/KestranoJson.h"
#include "kits/account/KestranoSessionStore.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/Keychain.h"

#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QMutex>
#include <QMutexLocker>

namespace tessel {

namespace {
struct RenewWaiters
{
    QHash<QString, QList<KestranoRenewal::Completion>> byToken;
};

// Under the session store's lock.
RenewWaiters &renewWaiters()
{
    static RenewWaiters waiters;
    return waiters;
}

// Must be called without the session store's lock, which it takes to remove the entry. Once the
// entry is gone, a new call with the same token sends a new request. The completions run from a
// copied list with the lock released, so they may start another renewal.
void renewalFinish(const QString &token, const KestranoRenewal::Result &result)
{
    QList<KestranoRenewal::Completion> waiting;
    {
        QMutexLocker lock(&KestranoSessionStore::lock());
        waiting = renewWaiters().byToken.take(token);
    }
    KestranoHubClient::onMain([waiting, result] {
        for (const KestranoRenewal::Completion &completion : waiting)
            completion(result);
    });
}

// Under the session store's lock: no store or sign-out since `ledgerAtStart`, and the stored token is the one
// sent.
bool renewalSameSignIn(quint64 ledgerAtStart, const QString &sent)
{
    // The ledger also moves when KestranoSessionStore::beginAuthAttempt runs, so merely starting a
    // sign-in makes a pending renewal's answer void. A missing token compares unequal to the sent
    // one.
    return KestranoSessionStore::ledger() == ledgerAtStart &&
           KestranoSessionStore::load(QStringLiteral("token")) == sent;
}

// Does keychain work, so it belongs on the worker. Neither a refusal nor a success advances the
// ledger: a sign-in attempt begun before the renewal keeps its number and can still be stored
// afterwards.
void renewalTakeAnswer(const QString &sent, quint64 ledgerAtStart, const KestranoHubClient::Answer &answer)
{
    if (answer.transportError) {
        renewalFinish(sent, KestranoRenewal::Result::failed(answer.errorText));
        return;
    }
    const QJsonObject body = KestranoJson::object(answer.body);
    auto text = [&body](const char *key) {
        const QJsonValue value = body.value(QLatin1String(key));
        return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
    };
    if (answer.status == 400 || answer.status == 401) {
        const QString reason = text("reason").value_or(text("error").value_or(QStringLiteral("refused")));
        {
            QMutexLocker lock(&KestranoSessionStore::lock());
            if (!renewalSameSignIn(ledgerAtStart, sent)) {
                // renewalFinish locks this same non-recursive mutex, so calling it with the lock
                // held would deadlock.
                lock.unlock();
                renewalFinish(sent, KestranoRenewal::Result::failed(
                                        QStringLiteral("The sign-in changed while renewing")));
                return;
            }
            KestranoSessionStore::save(QStringLiteral("token"), QString());
            KestranoSessionStore::save(QStringLiteral("email"), QString());
            KestranoSessionStore::save(QStringLiteral("sync"), QString());
            // Just these two reasons set the flag that signOut sets and storeSignIn removes.
            // Another refusal, such as the default "refused", clears the three items and leaves
            // the flag as it was.
            if (reason == QLatin1String("session_revoked") || reason == QLatin1String("account_deleted"))
                Defaults::standard().setValue(QString::fromLatin1(KestranoSessionStore::declinedDefaultsKey),
                                              true);
        }
        KestranoSessionStore::publishSignedInAddress();
        KestranoSessionStore::postAccountDidChange();
        renewalFinish(sent, KestranoRenewal::Result::refused(reason));
        return;
    }
    const std::optional<QString> fresh = text("account_token");
    if (answer.status == 200 && fresh && !fresh->isEmpty()) {
        {
            QMutexLocker lock(&KestranoSessionStore::lock());
            if (!renewalSameSignIn(ledgerAtStart, sent)) {
                lock.unlock();
                renewalFinish(sent, KestranoRenewal::Result::failed(QStringLiteral(
                                        "The sign-in changed while renewing; nothing was saved")));
                return;
            }
            KestranoSessionStore::save(QStringLiteral("token"), *fresh);
            const std::optional<QString> address = text("email");
            // A reply without an address keeps the stored one, unlike storeSignIn, where a missing
            // address deletes it.
            if (address && !address->isEmpty()) KestranoSessionStore::save(QStringLiteral("email"), *address);
        }
        KestranoSessionStore::publishSignedInAddress();
        renewalFinish(sent, KestranoRenewal::Result::renewed());
        return;
    }
    renewalFinish(sent, KestranoRenewal::Result::failed(text("error").value_or(
                            QStringLiteral("The account service answered %1").arg(answer.status))));
}

} // namespace

// The gate's refusal and a missing or nearly expired token both answer notSignedIn, without a
// request.
void KestranoRenewal::renewToken(Completion completion)
{
    // The token is in the keychain: read it on the keychain's worker, never on the main thread.
    if (KestranoHubClient::onMainThread()) {
        Keychain::runOnWorker([completion = std::move(completion)] { renewToken(completion); });
        return;
    }
    if (!KestranoAccountGate::admit([] { return QStringLiteral("renew"); })) {
        KestranoHubClient::onMain([completion] { completion(KestranoRenewal::Result::notSignedIn()); });
        return;
    }
    const std::optional<QString> current = KestranoSessionStore::token();
    if (!current) {
        KestranoHubClient::onMain([completion] { completion(KestranoRenewal::Result::notSignedIn()); });
        return;
    }
    quint64 ledgerAtStart = 0;
    {
        QMutexLocker lock(&KestranoSessionStore::lock());
        auto &waiters = renewWaiters().byToken;
        // The lookup and the insert share one lock, so of two callers with the same token exactly
        // one sends. The entry must be in place before the request leaves, or a quick answer would
        // find nobody to tell.
        if (waiters.contains(*current)) {
            waiters[*current].append(std::move(completion));
            return;
        }
        waiters.insert(*current, {std::move(completion)});
        ledgerAtStart = KestranoSessionStore::ledger();
    }
    QNetworkRequest request = KestranoHubClient::hubRequest(QStringLiteral("/native/renew"));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setRawHeader("Authorization", "Bearer " + current->toUtf8());
    const QByteArray body =
        QJsonDocument(QJsonObject{{QStringLiteral("app"), KestranoConfiguration::product()}})
            .toJson(QJsonDocument::Compact);
    const QString sent = *current;
    KestranoHubClient::send(request, "POST", body, {30000, false, false},
                            [sent, ledgerAtStart](const KestranoHubClient::Answer &answer) {
                                // The answer is copied into the task because the reference need
                                // not outlive this callback, while the task runs later on the
                                // worker.
                                Keychain::runOnWorker([sent, ledgerAtStart, answer] {
                                    renewalTakeAnswer(sent, ledgerAtStart, answer);
                                });
                            });
}

void KestranoRenewal::renewIfOlder(double ageSeconds, Completion completion)
{
    if (KestranoHubClient::onMainThread()) {
        Keychain::runOnWorker(
            [ageSeconds, completion = std::move(completion)] { renewIfOlder(ageSeconds, completion); });
        return;
    }
    const std::optional<QDateTime> issued = KestranoSessionStore::tokenIssuedAt();
    // For ageSeconds 60 the limit is 60,000 ms: a token aged 59,999 ms is left alone, one aged
    // 60,000 ms is renewed. With no usable token, renewToken gives the notSignedIn answer.
    if (issued && issued->msecsTo(Clock::now()) < qint64(ageSeconds * 1000.0)) {
        KestranoHubClient::onMain([completion] { completion(KestranoRenewal::Result::renewed()); });
        return;
    }
    renewToken(std::move(completion));
}

bool KestranoRenewal::renewDue(std::optional<QDateTime> issuedAt, const QDateTime &now,
                               std::optional<double> age)
{
    // Without an age or an issue time nothing is due, so a caller never renews on a guess. The
    // comparison includes the limit: age 60 is due at 60,000 ms.
    if (!age || !issuedAt) return false;
    return *age * 1000.0 <= double(issuedAt->msecsTo(now));
}

} // namespace tessel
