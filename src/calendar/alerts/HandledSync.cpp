/*
 * Obtains and stores bearer tokens, and exchanges handled-alert keys with the web service. A
 * session request looks in the keychain off the main thread; failing that, it trades the shared
 * keyring at the hub for an SSO token, and that at the web service for a session, while later
 * callers wait for the same trade. Handled keys go into a stored cache and an outbox. Flushing
 * posts the outbox; pulling flushes first, merges the service's marks and answers from the cache.
 * A 401 on those calls clears the stored session, so a later request mints a new one.
 */
#include "calendar/alerts/HandledSync.h"

#include "kits/account/KestranoJson.h"
#include "platform/AppInfo.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/Keychain.h"
#include "platform/KeychainPrompts.h"
#include "platform/Platform.h"
#include "platform/ServiceEndpoints.h"
#include "platform/WebCall.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QStringDecoder>

#include <charconv>
#include <cmath>
#include <memory>

namespace tessel::calendar {

// Read on entry to `sessionToken` and `accountToken` alone, so setting it later does not stop a
// trade or a request already under way.
std::atomic<bool> HandledSync::shut{false};

namespace {
// Answers no session on the next turn, as the keychain's answers come.
void answerShut(HandledSync::TokenAnswer done)
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [done = std::move(done)] { done(std::nullopt); }, Qt::QueuedConnection);
}

// One trade in flight and everyone waiting for its answer. Main thread only.
struct HandledFlight
{
    QList<HandledSync::TokenAnswer> waiters;
};
// The slot for web session trades; null while none runs. It is handed out by reference so that
// `handledSingleFlight` can fill and empty it, and being static it outlives the continuations that
// keep that reference.
std::shared_ptr<HandledFlight> &handledMinting()
{
    static std::shared_ptr<HandledFlight> flight;
    return flight;
}
// A slot of its own, because the two trades answer different tokens: a caller waiting for an
// account token must not be given a web session.
std::shared_ptr<HandledFlight> &handledAccountMinting()
{
    static std::shared_ptr<HandledFlight> flight;
    return flight;
}
double handledSeconds(const QDateTime &when)
{
    return double(when.toMSecsSinceEpoch()) / 1000.0;
}

// Joins the flight in `slot`, or starts one with `body` when none runs.
void handledSingleFlight(std::shared_ptr<HandledFlight> &slot, HandledSync::TokenAnswer done,
                         const std::function<void(HandledSync::TokenAnswer)> &body)
{
    if (slot) {
        slot->waiters.append(std::move(done));
        return;
    }
    // The first caller is a waiter like the later ones, and the slot is filled before `body` runs,
    // so a request made while the trade is starting joins it.
    auto flight = std::make_shared<HandledFlight>();
    flight->waiters.append(std::move(done));
    slot = flight;
    // `body` has to answer exactly once on each path. Without an answer the slot would stay filled
    // and later callers would wait forever.
    body([&slot, flight](std::optional<QString> answer) {
        // Emptied before the waiters run: a waiter that asks again then starts a new flight
        // instead of appending to the list being walked here.
        if (slot == flight) slot.reset();
        for (const HandledSync::TokenAnswer &waiter : std::as_const(flight->waiters))
            waiter(answer);
    });
}

// Without a bearer no Authorization header is set. The SSO exchange uses this, as its token
// travels in the body.
QNetworkRequest handledRequest(const QUrl &url, const std::optional<QString> &bearer, bool json)
{
    QNetworkRequest request(url);
    if (bearer) request.setRawHeader("Authorization", "Bearer " + bearer->toUtf8());
    if (json) request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    return request;
}

void handledSend(const QNetworkRequest &request, const QByteArray &method, const QJsonObject *body,
                 std::function<void(const WebAnswer &)> done)
{
    // The body is turned into bytes before this call returns, so callers may pass the address of a
    // local object. A null body sends no bytes, as the GET in `pull` does.
    WebCall::send(HandledSync::session(), request, method,
                  body ? QJsonDocument(*body).toJson(QJsonDocument::Compact) : QByteArray(),
                  WebCall::Budget{HandledSync::noDataTimeoutMs, HandledSync::requestTimeoutMs},
                  &HandledSync::session(), std::move(done));
}

// Text that is not JSON, an empty body and a JSON array all answer none, so callers need one test
// for an unusable reply.
std::optional<QJsonObject> handledObject(const QByteArray &body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    return document.isObject() ? std::optional<QJsonObject>(document.object()) : std::nullopt;
}

QUrl handledUnder(const QUrl &base, const QString &component)
{
    // Joined as text rather than resolved as a relative address, which could replace the last path
    // segment of the base.
    return QUrl(base.toString() + QLatin1Char('/') + component);
}

// The queued share keys, oldest first. A missing list reads as empty, and entries that are not
// strings are skipped.
QStringList handledOutbox()
{
    QStringList keys;
    const auto list = Defaults::standard().arrayValue(QString::fromLatin1(HandledSync::outboxKey));
    for (const QVariant &item : list.value_or(QVariantList()))
        if (item.typeId() == QMetaType::QString) keys.append(item.toString());
    return keys;
}

void handledSetOutbox(const QStringList &keys)
{
    QVariantList list;
    for (const QString &key : keys)
        list.append(key);
    Defaults::standard().setValue(QString::fromLatin1(HandledSync::outboxKey), list);
}

// Checks the stored type instead of trying a conversion, since QVariant would also turn the text
// "12" or a boolean into a number.
bool handledIsNumber(const QVariant &value)
{
    const int type = value.typeId();
    return type == QMetaType::Double || type == QMetaType::LongLong || type == QMetaType::Int ||
           type == QMetaType::Float || type == QMetaType::UInt || type == QMetaType::ULongLong;
}

} // namespace

// ---- Addresses and clock

QUrl HandledSync::base()
{
    return QUrl(ServiceEndpoints::web());
}
QUrl HandledSync::hub()
{
    return QUrl(ServiceEndpoints::hub() + QStringLiteral("/native/web-handoff"));
}
QUrl HandledSync::accountHub()
{
    return QUrl(ServiceEndpoints::hub() + QStringLiteral("/native/handoff"));
}

QNetworkAccessManager &HandledSync::session()
{
    // Created on first use and kept for the rest of the run. It also serves as the context object
    // of the requests in `handledSend`.
    static QNetworkAccessManager *manager = WebCall::makeManager();
    return *manager;
}

// ---- Keychain items

KeychainItem HandledSync::KC::base(const QString &account)
{
    return KeychainItem{QString::fromLatin1(service), account, std::nullopt};
}

std::optional<QString> HandledSync::KC::read(const QString &account)
{
    // A missing item and one that could not be read look the same to the caller. `accountToken`
    // therefore asks `KeychainPrompts` separately whether the keyring stayed locked.
    const KeychainResult result = Keychain::read(base(account));
    if (!result.ok()) return std::nullopt;
    return QString::fromUtf8(result.data);
}

void HandledSync::KC::write(const QString &account, const QString &text)
{
    // The old item is removed first, so that the add does not meet an existing item for the same
    // account.
    Keychain::remove(base(account));
    Keychain::add(base(account), text.toUtf8());
}

void HandledSync::KC::remove(const QString &account)
{
    Keychain::remove(base(account));
}

// ---- Session

QString HandledSync::expiryText(double seconds)
{
    char buffer[64];
    // The fixed format without a precision gives the shortest digits that read back as the same
    // number, with no exponent. 1760000000.5 is kept as it is, while 1760000000 has no point and
    // gets ".0" below.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, seconds, std::chars_format::fixed);
    QString text = QString::fromLatin1(buffer, result.ptr - buffer);
    if (!text.contains(QLatin1Char('.'))) text += QStringLiteral(".0");
    return text;
}

void HandledSync::sessionToken(TokenAnswer done)
{
    if (shut) return answerShut(std::move(done));
    // The stored session is read where the keychain may take its time, never on the GUI thread.
    const double now = handledSeconds(Clock::now());
    // Shared between the keychain work, which fills it, and the continuation, which reads it
    // afterwards; empty means that no usable session was stored.
    auto stored = std::make_shared<std::optional<QString>>();
    Keychain::runThen(
        [stored, now] {
            const std::optional<QString> token = KC::read(QString::fromLatin1(sessionAccount));
            if (!token) return;
            bool parsed = false;
            const double exp =
                KC::read(QString::fromLatin1(sessionExpAccount)).value_or(QString()).toDouble(&parsed);
            // A missing or unreadable expiry counts as expired, and an infinite one is refused
            // because it would never run out. With the time at 1000 and the margin of 300, an
            // expiry of 1300 is too close and 1301 is accepted.
            if (parsed && std::isfinite(exp) && exp > now + expiryMarginSeconds) *stored = token;
        },
        [stored, done = std::move(done)]() mutable {
            if (*stored) {
                done(**stored);
                return;
            }
            // The refusal flag is not consulted here: a refused keyring is tried again on the next
            // request, and a success clears the flag.
            handledSingleFlight(handledMinting(), std::move(done),
                                [](TokenAnswer answer) { mint(std::move(answer)); });
        });
}

void HandledSync::clearSession()
{
    // Token and expiry go together, off the main thread. The call returns before they are gone,
    // and nobody is told when they are.
    Keychain::runThen(
        [] {
            KC::remove(QString::fromLatin1(sessionAccount));
            KC::remove(QString::fromLatin1(sessionExpAccount));
        },
        {});
}

bool HandledSync::connected()
{
    // The flag is stored in the defaults, so a refusal outlasts a restart until a later trade
    // succeeds. Without the flag the keyring counts as accepted.
    return keyring().has_value() &&
           !Defaults::standard().boolOr(QString::fromLatin1(keyringRefusedKey), false);
}

std::optional<QString> HandledSync::keyring()
{
    const QJsonValue group = AppInfo::value(QStringLiteral("KestranoKeyringAccessGroup"));
    // A group that still contains "$(" is an unreplaced placeholder and is treated as if there
    // were none.
    if (!group.isString() || group.toString().isEmpty() || group.toString().contains(QLatin1String("$(")))
        return std::nullopt;
    const KeychainResult result = Keychain::read(
        KeychainItem{QStringLiteral("app.kestrano.keyring"), QStringLiteral("keyring"), group.toString()});
    if (!result.ok()) return std::nullopt;
    // Stateless decoding reports a sequence cut off at the end as an error instead of holding it
    // back for more input. The error can be asked for only after the text has been decoded.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(result.data);
    if (decoder.hasError() || text.isEmpty()) return std::nullopt;
    return text;
}

QString HandledSync::fingerprint(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

std::optional<double> HandledSync::tokenExpiry(const QString &token)
{
    // The claims are the piece before the last: index 1 of three pieces, index 0 of two. The
    // signature is not checked; the result only tells whether a stored token is worth reusing.
    const QStringList pieces = token.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    if (pieces.size() != 2 && pieces.size() != 3) return std::nullopt;
    QString payload = pieces.at(pieces.size() - 2);
    // Tokens use the URL alphabet of Base64 without padding, so both are converted back first. A
    // payload of 10 characters gets two "=" to reach 12.
    payload.replace(QLatin1Char('-'), QLatin1Char('+')).replace(QLatin1Char('_'), QLatin1Char('/'));
    while (payload.size() % 4 != 0)
        payload += QLatin1Char('=');
    const auto decoded =
        QByteArray::fromBase64Encoding(payload.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return std::nullopt;
    const std::optional<QJsonObject> claims = handledObject(*decoded);
    if (!claims) return std::nullopt;
    const std::optional<QDateTime> exp = KestranoJson::time(claims->value(QStringLiteral("exp")));
    if (!exp) return std::nullopt;
    return handledSeconds(*exp);
}

void HandledSync::mint(TokenAnswer done)
{
    auto keyringToken = std::make_shared<std::optional<QString>>();
    // The keyring is read in the keychain work and traded in the continuation, because the network
    // manager belongs to the main thread.
    Keychain::runThen([keyringToken] { *keyringToken = keyring(); },
                      [keyringToken, done = std::move(done)] { tradeKeyring(*keyringToken, done); });
}

void HandledSync::tradeKeyring(const std::optional<QString> &keyringToken, TokenAnswer done)
{
    if (!keyringToken) {
        done(std::nullopt);
        return;
    }
    // Trailing slashes are cut, since an origin is written without one.
    QString origin = base().toString();
    while (origin.endsWith(QLatin1Char('/')))
        origin.chop(1);
    const QJsonObject handoff{{QStringLiteral("origin"), origin}};
    handledSend(handledRequest(hub(), keyringToken, true), "POST", &handoff, [done](const WebAnswer &answer) {
        if (!answer.http) {
            done(std::nullopt);
            return;
        }
        const QString refusedKey = QString::fromLatin1(keyringRefusedKey);
        // These three statuses count as a refusal of the keyring and are remembered for
        // `connected`. No answer at all, or another status, leaves the flag as it was, so an
        // outage does not look like a refusal.
        if (answer.status == 401 || answer.status == 403 || answer.status == 409) {
            Defaults::standard().setValue(refusedKey, true);
            done(std::nullopt);
            return;
        }
        const std::optional<QJsonObject> body = handledObject(answer.body);
        const QJsonValue sso = body ? body->value(QStringLiteral("sso_token")) : QJsonValue();
        if (answer.status != 200 || !sso.isString()) {
            done(std::nullopt);
            return;
        }
        // The hub accepted the keyring, so the flag is cleared now; a failure of the exchange
        // below does not set it again.
        Defaults::standard().setValue(refusedKey, false);
        // An empty token goes on as it came; the web service decides.
        const QJsonObject exchange{{QStringLiteral("sso_token"), sso.toString()}};
        handledSend(
            handledRequest(handledUnder(base(), QStringLiteral("auth/kestrano/keyring")), std::nullopt, true),
            "POST", &exchange, [done](const WebAnswer &web) {
                const std::optional<QJsonObject> reply = handledObject(web.body);
                const QJsonValue sess = reply ? reply->value(QStringLiteral("sess")) : QJsonValue();
                if (!web.http || web.status != 200 || !sess.isString() || sess.toString().isEmpty()) {
                    done(std::nullopt);
                    return;
                }
                const std::optional<QDateTime> exp = KestranoJson::time(reply->value(QStringLiteral("exp")));
                // Without a readable "exp" the session is taken to last an hour. With the margin
                // of 300 s it is then reused for 55 minutes.
                const double expiry = exp ? handledSeconds(*exp) : handledSeconds(Clock::now()) + 3600;
                const QString session = sess.toString();
                // The answer waits until the session is stored. The flight stays open for that
                // time, so callers reaching it meanwhile share this session instead of starting
                // another trade.
                Keychain::runThen(
                    [session, expiry] {
                        KC::write(QString::fromLatin1(sessionAccount), session);
                        KC::write(QString::fromLatin1(sessionExpAccount), expiryText(expiry));
                    },
                    [session, done] { done(session); });
            });
    });
}

// ---- Account token

void HandledSync::dropAccountToken()
{
    Keychain::runThen(
        [] {
            KC::remove(QString::fromLatin1(accountTokenAccount));
            KC::remove(QString::fromLatin1(accountKeyringAccount));
        },
        {});
}

void HandledSync::accountToken(TokenAnswer done)
{
    if (shut) return answerShut(std::move(done));
    // What the keychain work found, carried to the continuation on the main thread.
    struct Found
    {
        std::optional<QString> keyring;
        // The keyring stayed locked: what it keeps is out of reach, not gone.
        bool locked = false;
        std::optional<QString> stored;
        std::optional<QString> storedPrint;
    };
    auto found = std::make_shared<Found>();
    Keychain::runThen(
        [found] {
            found->keyring = keyring();
            found->locked = !found->keyring && KeychainPrompts::declined();
            // The stored token is of use only together with the keyring it came from, so without
            // one the other items are not read.
            if (!found->keyring) return;
            found->stored = KC::read(QString::fromLatin1(accountTokenAccount));
            if (found->stored) found->storedPrint = KC::read(QString::fromLatin1(accountKeyringAccount));
        },
        [found, done = std::move(done)]() mutable {
            if (!found->keyring) {
                // No keyring means signed out, and the stored token goes too. A locked one may
                // open later, so its token is kept and only this request goes unanswered.
                if (!found->locked) dropAccountToken();
                done(std::nullopt);
                return;
            }
            const QString print = fingerprint(*found->keyring);
            // The fingerprint ties the token to the keyring that minted it. After a change of
            // keyring the prints differ and the old token is not used, even if it has not expired.
            if (found->stored && found->storedPrint == print) {
                const std::optional<double> exp = tokenExpiry(*found->stored);
                if (exp && *exp > handledSeconds(Clock::now()) + expiryMarginSeconds) {
                    done(*found->stored);
                    return;
                }
            }
            // A keyring the hub refused is not traded again. A new keyring has another
            // fingerprint, so it passes this test and gets its own attempt.
            if (Defaults::standard().stringValue(QString::fromLatin1(refusedKeyringKey)) == print) {
                dropAccountToken();
                done(std::nullopt);
                return;
            }
            handledSingleFlight(handledAccountMinting(), std::move(done),
                                [keyringToken = *found->keyring, print](TokenAnswer answer) {
                                    mintAccountToken(keyringToken, print, std::move(answer));
                                });
        });
}

void HandledSync::mintAccountToken(const QString &keyringToken, const QString &print, TokenAnswer done)
{
    const QJsonObject body{{QStringLiteral("app"), QString::fromLatin1(accountApp)},
                           {QStringLiteral("platform"), QString::fromLatin1(Platform::wirePlatform)},
                           {QStringLiteral("device_label"), QString::fromLatin1(Platform::deviceWord)}};
    handledSend(
        handledRequest(accountHub(), keyringToken, true), "POST", &body,
        [print, done](const WebAnswer &answer) {
            const QString refusedKey = QString::fromLatin1(refusedKeyringKey);
            // Stores the fingerprint rather than a plain flag, so the refusal holds for this
            // keyring alone. Other failures store nothing and may be tried again.
            if (answer.http && (answer.status == 401 || answer.status == 403 || answer.status == 409)) {
                Defaults::standard().setValue(refusedKey, print);
                dropAccountToken();
                done(std::nullopt);
                return;
            }
            const std::optional<QJsonObject> reply = handledObject(answer.body);
            const QJsonValue token = reply ? reply->value(QStringLiteral("account_token")) : QJsonValue();
            if (!answer.http || answer.status != 200 || !token.isString() || token.toString().isEmpty()) {
                done(std::nullopt);
                return;
            }
            Defaults::standard().remove(refusedKey);
            const QString minted = token.toString();
            Keychain::runThen(
                [minted, print] {
                    // The token is stored with its keyring's fingerprint, which `accountToken`
                    // compares before reusing it.
                    KC::write(QString::fromLatin1(accountTokenAccount), minted);
                    KC::write(QString::fromLatin1(accountKeyringAccount), print);
                },
                [minted, done] { done(minted); });
        });
}

// ---- Handled alerts

QHash<QString, double> HandledSync::cached()
{
    const auto stored = Defaults::standard().dictionaryValue(QString::fromLatin1(cacheKey));
    if (!stored) return {};
    // The stored times are milliseconds since 1970, hence the factor. At 200000 s the threshold is
    // (200000 - 172800) * 1000 = 27200000, and a mark of exactly that age is dropped.
    const double threshold = (handledSeconds(Clock::now()) - cacheSeconds) * 1000.0;
    QHash<QString, double> kept;
    for (auto it = stored->begin(); it != stored->end(); ++it) {
        if (!handledIsNumber(it.value())) return {};
        const double when = it.value().toDouble();
        if (when > threshold) kept.insert(it.key(), when);
    }
    return kept;
}

void HandledSync::remember(const QHash<QString, double> &handled)
{
    // Starting from `cached` prunes old marks on each write, so the stored map does not keep
    // growing. For a key already present the new time wins.
    QHash<QString, double> next = cached();
    for (auto it = handled.begin(); it != handled.end(); ++it)
        next.insert(it.key(), it.value());
    QVariantMap stored;
    for (auto it = next.begin(); it != next.end(); ++it)
        stored.insert(it.key(), it.value());
    Defaults::standard().setValue(QString::fromLatin1(cacheKey), stored);
}

void HandledSync::record(const QString &key, std::function<void()> done)
{
    // `flush` calls its continuation without testing it, so the optional one is wrapped here.
    auto finish = [done] {
        if (done) done();
    };
    if (key.isEmpty()) {
        finish();
        return;
    }
    remember({{key, double(Clock::nowMs())}});
    QStringList outbox = handledOutbox();
    // A key already waiting keeps its place. Beyond 20 keys the oldest are dropped: with 21,
    // `mid(1)` leaves out the first.
    if (!outbox.contains(key)) {
        outbox.append(key);
        handledSetOutbox(outbox.mid(std::max<qsizetype>(0, outbox.size() - outboxLimit)));
    }
    flush(finish);
}

void HandledSync::flush(std::function<void()> done)
{
    // A copy of the queue as it is now; the answer comes later, when `record` may have added more
    // keys.
    const QStringList posted = handledOutbox();
    if (posted.isEmpty()) {
        done();
        return;
    }
    sessionToken([posted, done](std::optional<QString> token) {
        if (!token) {
            done();
            return;
        }
        const QJsonObject body{{QStringLiteral("keys"), QJsonArray::fromStringList(posted)}};
        handledSend(
            handledRequest(handledUnder(base(), QStringLiteral("api/calendar/alerts/handled")), token, true),
            "POST", &body, [posted, done](const WebAnswer &answer) {
                if (answer.http && answer.status == 200) {
                    // Only the posted keys are taken out of the current outbox, so those queued
                    // during the request stay for the next flush. After any other answer the
                    // outbox is left alone and is sent again later.
                    QStringList left;
                    for (const QString &key : handledOutbox())
                        if (!posted.contains(key)) left.append(key);
                    handledSetOutbox(left);
                } else if (answer.http && answer.status == 401) {
                    clearSession();
                }
                done();
            });
    });
}

void HandledSync::pull(std::function<void(QSet<QString>)> done)
{
    // Shared by the success and failure paths: without a session or a usable reply, the caller
    // still gets the marks this computer knows.
    auto answerCached = [done] {
        const QHash<QString, double> keys = cached();
        done(QSet<QString>(keys.keyBegin(), keys.keyEnd()));
    };
    // Flushing first lets the service learn this computer's marks before it is asked for the list.
    // The pull goes on even if the flush failed.
    flush([answerCached] {
        sessionToken([answerCached](std::optional<QString> token) {
            if (!token) {
                answerCached();
                return;
            }
            handledSend(handledRequest(handledUnder(base(), QStringLiteral("api/calendar/alerts/handled")),
                                       token, false),
                        "GET", nullptr, [answerCached](const WebAnswer &answer) {
                            const std::optional<QJsonObject> body = handledObject(answer.body);
                            const QJsonValue handled =
                                body ? body->value(QStringLiteral("handled")) : QJsonValue();
                            if (answer.http && answer.status == 200 && handled.isObject()) {
                                const double nowMs = double(Clock::nowMs());
                                QHash<QString, double> map;
                                const QJsonObject object = handled.toObject();
                                for (auto it = object.begin(); it != object.end(); ++it) {
                                    const bool number =
                                        it.value().isDouble() && std::isfinite(it.value().toDouble());
                                    // A key without a usable time still counts as handled. It is
                                    // dated now, which also keeps a non-number out of the cache,
                                    // where one would make `cached` answer empty.
                                    map.insert(it.key(), number ? it.value().toDouble() : nowMs);
                                }
                                remember(map);
                            } else if (answer.http && answer.status == 401) {
                                // The request is not repeated with a new session here; this pull
                                // answers from the cache, and a later call mints one.
                                clearSession();
                            }
                            answerCached();
                        });
        });
    });
}

} // namespace tessel::calendar
