/*
 * Sends the feed's requests through one network manager and trades a keyring for a calendar
 * session. Requests pass through `send`, which sets the time limits and reduces the answer to a
 * FeedReply, where code 0 means no HTTP answer. The trade has two steps: the account hub turns the
 * keyring token into a short hand-off token, and the calendar service turns that into a session.
 * Each way a step can end maps to one FeedExchange, refused or transient, so the caller can tell a
 * verdict from a passing failure.
 */
#include "menubar/feed/FeedWire.h"

#include "kits/account/KestranoJson.h"
#include "kits/account/KestranoPerson.h"
#include "kits/account/KestranoPro.h"
#include "menubar/feed/CalendarOrigin.h"
#include "menubar/feed/SessionVault.h"
#include "platform/Defaults.h"
#include "platform/Keychain.h"
#include "platform/WebCall.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QUrl>

#include <algorithm>

namespace tessel::menubar {

namespace {
const QString wirePersonCidKey = QStringLiteral("personCid");

// Slashes are trimmed at both ends, so the hub gets the same origin text whether or not the base
// was written with a closing slash.
QString wireOriginText()
{
    QString origin = CalendarOrigin::base().toString();
    while (origin.startsWith(QLatin1Char('/')))
        origin.remove(0, 1);
    while (origin.endsWith(QLatin1Char('/')))
        origin.chop(1);
    return origin;
}

QByteArray wireBody(const QJsonObject &body)
{
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

// Gives nothing for a missing body, a missing key or a value that isn't text. An empty string does
// come through, which is why the token checks below also test isEmpty.
std::optional<QString> wireText(const std::optional<QJsonObject> &json, const QString &key)
{
    if (!json) return std::nullopt;
    const QJsonValue value = json->value(key);
    return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
}

QNetworkRequest wireJsonPost(const QUrl &url)
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    return request;
}
} // namespace

QNetworkAccessManager &FeedWire::session()
{
    // Made on first use and not deleted here, so connections can be reused from one request to the
    // next.
    static QNetworkAccessManager *manager = WebCall::makeManager();
    return *manager;
}

void FeedWire::send(QNetworkRequest request, const QByteArray &method, const QByteArray &body, int wholeMs,
                    std::function<void(const FeedReply &)> done)
{
    // The caller's limit can only shorten the whole transfer, since the smaller of the two counts.
    // The limit on silence is the same for all requests.
    WebCall::send(session(), std::move(request), method, body,
                  WebCall::Budget{noDataTimeoutMs, std::min(wholeMs, wholeTransferTimeoutMs)}, &session(),
                  [done = std::move(done)](const WebAnswer &answer) {
                      FeedReply reply;
                      reply.code = answer.status;
                      const QJsonDocument document = QJsonDocument::fromJson(answer.body);
                      // The status is kept even when the body isn't a JSON object, so a 200 may
                      // arrive with `json` empty and readers must test both.
                      if (answer.http && document.isObject()) reply.json = document.object();
                      done(reply);
                  });
}

void FeedWire::get(const QString &path, const QString &token, std::function<void(const FeedReply &)> done)
{
    const QUrl url(CalendarOrigin::base().toString() + path, QUrl::StrictMode);
    // An address that can't be used is answered on the spot with code 0, like a failed request.
    // `done` then runs before get returns.
    if (!url.isValid() || url.scheme().isEmpty()) {
        done(FeedReply{});
        return;
    }
    QNetworkRequest request(url);
    request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    request.setRawHeader("Accept", "application/json");
    send(request, "GET", QByteArray(), requestTimeoutMs, std::move(done));
}

void FeedWire::post(const QString &path, const QString &token, const QJsonObject &body,
                    std::function<void(const FeedReply &)> done)
{
    QNetworkRequest request(QUrl(CalendarOrigin::base().toString() + path));
    request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    send(request, "POST", wireBody(body), requestTimeoutMs, std::move(done));
}

void FeedWire::exchangeKeyring(std::function<void(const FeedExchange &)> done)
{
    // What the trade needs from the keychain, gathered in one go so that all of it can be read
    // away from the main thread.
    struct Read
    {
        KestranoSharedKeyring::Found keyring;
        std::optional<QString> previousEmail;
    };
    auto read = [] {
        Read found{KestranoPro::keyringFind(), std::nullopt};
        // The stored session is read only when there is a token to trade, which spares a keychain
        // read otherwise.
        if (found.keyring.token) {
            if (const auto stored = SessionVault::load()) found.previousEmail = stored->email;
        }
        return found;
    };
    auto trade = [](const Read &found, const std::function<void(const FeedExchange &)> &done) {
        // Kept, but in a keyring the person left locked: nothing to trade until they unlock it.
        if (!found.keyring.token && found.keyring.locked) return done(FeedExchange::keyringLocked());
        // Without a token this calls `done` at once, so on the direct path a caller may get its
        // answer before exchangeKeyring returns.
        exchangeWith(found.keyring.token, found.previousEmail, done);
    };
    // A store that answers at once is read here; any other on the keychain's worker.
    if (!Keychain::mayBlock()) {
        trade(read(), done);
        return;
    }
    Keychain::runOnWorker([read, trade, done = std::move(done)] {
        const Read found = read();
        // The trade goes back to the application's thread, where the shared network manager is
        // used. With the application object already gone there is no thread to return to, and
        // `done` is dropped.
        QCoreApplication *app = QCoreApplication::instance();
        if (!app) return;
        QMetaObject::invokeMethod(
            app, [found, trade, done] { trade(found, done); }, Qt::QueuedConnection);
    });
}

void FeedWire::exchangeWith(const std::optional<QString> &keyring,
                            const std::optional<QString> &previousEmail,
                            std::function<void(const FeedExchange &)> done)
{
    if (!keyring) {
        done(FeedExchange::noKeyring());
        return;
    }

    QJsonObject handoff;
    handoff.insert(QStringLiteral("origin"), wireOriginText());
    // Adds what is known of the person from earlier: the id saved by the last successful trade and
    // the address of the stored session.
    const auto fields =
        KestranoPerson::handoffFields(Defaults::standard().stringValue(wirePersonCidKey), previousEmail);
    for (auto it = fields.begin(); it != fields.end(); ++it)
        handoff.insert(it.key(), it.value());

    QNetworkRequest request = wireJsonPost(CalendarOrigin::hub());
    request.setRawHeader("Authorization", "Bearer " + keyring->toUtf8());
    send(request, "POST", wireBody(handoff), exchangeTimeoutMs, [done](const FeedReply &hub) {
        // No HTTP answer says nothing about the keyring, so this is transient and not a refusal.
        if (hub.code == 0) {
            done(FeedExchange::transient(QStringLiteral("account hub unreachable")));
            return;
        }
        const std::optional<QString> sso = wireText(hub.json, QStringLiteral("sso_token"));
        if (hub.code == 400) {
            done(
                FeedExchange::refused(QStringLiteral("the account hub has no hand-off for Tessel Calendar")));
            return;
        }
        // The hub's own sentence is passed on when it sent one as text; the fixed sentence covers
        // an answer without it.
        if (hub.code == 401 || hub.code == 409) {
            done(
                FeedExchange::refused(wireText(hub.json, QStringLiteral("reason"))
                                          .value_or(QStringLiteral("the account hub refused this keyring"))));
            return;
        }
        // A 200 without a usable token lands here too and reads "account hub 200"; so does a 503,
        // as "account hub 503".
        if (hub.code != 200 || !sso || sso->isEmpty()) {
            done(FeedExchange::transient(QStringLiteral("account hub ") + QString::number(hub.code)));
            return;
        }

        QJsonObject body;
        body.insert(QStringLiteral("sso_token"), *sso);
        // The hand-off token travels in the body and this request carries no Authorization header;
        // the keyring token goes to the hub alone.
        const QNetworkRequest request =
            wireJsonPost(QUrl(CalendarOrigin::base().toString() + QStringLiteral("/auth/kestrano/keyring")));
        send(request, "POST", wireBody(body), exchangeTimeoutMs, [done, sso = *sso](const FeedReply &web) {
            if (web.code == 0) {
                done(FeedExchange::transient(QStringLiteral("Tessel Calendar unreachable")));
                return;
            }
            const std::optional<QString> sess = wireText(web.json, QStringLiteral("sess"));
            // `sess` can only be set when the body was a JSON object, which is what makes reading
            // web.json directly below valid.
            if (web.code == 200 && sess && !sess->isEmpty()) {
                // Saved only once the service has accepted the token, so a failed trade leaves the
                // earlier id in place. The next trade sends it to the hub.
                if (const std::optional<QString> cid = KestranoPerson::cid(sso))
                    Defaults::standard().setValue(wirePersonCidKey, *cid);
                const QString email = wireText(web.json, QStringLiteral("email")).value_or(QString());
                const std::optional<QDateTime> exp =
                    KestranoJson::time(web.json->value(QStringLiteral("exp")));
                // Milliseconds become seconds with the fraction kept: 1500 ms gives 1.5. An
                // unreadable expiry becomes 0, the value for unknown.
                done(FeedExchange::ok(*sess, email, exp ? double(exp->toMSecsSinceEpoch()) / 1000.0 : 0.0));
                return;
            }
            // Only 401 is a refusal in this step, while the hub also refuses with 400 and 409.
            // Other codes, and a 200 without a session, fall through to transient.
            if (web.code == 401) {
                done(FeedExchange::refused(
                    wireText(web.json, QStringLiteral("reason"))
                        .value_or(QStringLiteral("Tessel Calendar refused the sign-in"))));
                return;
            }
            done(FeedExchange::transient(QStringLiteral("Tessel Calendar ") + QString::number(web.code)));
        });
    });
}

} // namespace tessel::menubar
