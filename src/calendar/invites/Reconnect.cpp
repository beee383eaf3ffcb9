/*
 * Chooses the address to open for reconnecting an account, and reads the result out of the address
 * that comes back. `startURL` asks for a session token, trades it by a POST for a hand-off
 * address, and falls back to `page()` when a step yields nothing usable. `outcome` stands apart
 * from that path: it keeps no state and maps the returned query to one of four sentences.
 */
#include "calendar/invites/Reconnect.h"

#include "calendar/alerts/HandledSync.h"
#include "platform/KeychainPrompts.h"
#include "platform/WebCall.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QUrlQuery>

#include <optional>

namespace tessel::calendar::Reconnect {

QUrl page()
{
    QUrl url(HandledSync::base().toString() + QStringLiteral("/native/open"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("to"), QStringLiteral("reconnect"));
    url.setQuery(query);
    return url;
}

void startURL(bool testRun, std::function<void(const QUrl &)> done)
{
    // Leaves before the keyring prompt and the network are reached; here `done` runs before the
    // function returns.
    if (testRun) {
        done(page());
        return;
    }
    // Reconnecting is the person asking for the keyring: a prompt dismissed earlier may show again.
    KeychainPrompts::askAgain();
    HandledSync::sessionToken([done](std::optional<QString> token) {
        if (!token) {
            done(page());
            return;
        }
        QNetworkRequest request(QUrl(HandledSync::base().toString() + QStringLiteral("/api/native/handoff")));
        request.setRawHeader("Authorization", "Bearer " + token->toUtf8());
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        const QByteArray body =
            QJsonDocument(QJsonObject{{QStringLiteral("to"), QStringLiteral("reconnect")}})
                .toJson(QJsonDocument::Compact);
        WebCall::send(HandledSync::session(), request, "POST", body,
                      WebCall::Budget{handoffTimeoutMs, handoffTimeoutMs}, &HandledSync::session(),
                      [done](const WebAnswer &answer) {
                          // A body that is not a JSON object leaves `text` null, so the `isString`
                          // test below sends it to the plain page like a failed request.
                          const QJsonDocument document = QJsonDocument::fromJson(answer.body);
                          const QJsonValue text = document.isObject()
                                                      ? document.object().value(QStringLiteral("url"))
                                                      : QJsonValue();
                          if (!answer.http || answer.status != 200 || !text.isString()) {
                              done(page());
                              return;
                          }
                          // Strict parsing makes a malformed address invalid instead of repairing
                          // it, so the check below turns it down.
                          const QUrl address(text.toString(), QUrl::StrictMode);
                          const QUrl base = HandledSync::base();
                          // Only an address on the web service itself is opened.
                          const bool same = address.isValid() && !text.toString().isEmpty() &&
                                            address.scheme() == base.scheme() &&
                                            address.host(QUrl::FullyEncoded) == base.host(QUrl::FullyEncoded);
                          done(same ? address : page());
                      });
    });
}

QString outcome(const QUrl &returned)
{
    // Items are read by hand so that "accounts" (no value) and "accounts=" (empty value) stay apart.
    std::optional<QString> accounts;
    bool accountsSeen = false;
    bool connected = false;
    // The query stays encoded until it is split, so an encoded "&" or "=" inside a value cannot
    // cut an item in two; names and values are decoded one by one afterwards.
    const QString query = returned.query(QUrl::FullyEncoded);
    if (returned.hasQuery()) {
        for (const QString &item : query.split(QLatin1Char('&'))) {
            const qsizetype equals = item.indexOf(QLatin1Char('='));
            const QString name =
                QUrl::fromPercentEncoding(item.left(equals < 0 ? item.size() : equals).toUtf8());
            if (name == QLatin1String("connected")) connected = true;
            // The first `accounts` item counts even when it has no value: in
            // "accounts&accounts=full" the second is passed over and `accounts` stays unset.
            if (name == QLatin1String("accounts") && !accountsSeen) {
                accountsSeen = true;
                if (equals >= 0) accounts = QUrl::fromPercentEncoding(item.mid(equals + 1).toUtf8());
            }
        }
    }
    // An `accounts` item with an equals sign decides alone, and `connected` matters only without
    // one. So "connected&accounts=full" gives the full sentence, "connected&accounts" counts as
    // added, and "connected&accounts=" ends in the unfinished sentence.
    const QString value = accounts ? *accounts : connected ? QStringLiteral("added") : QString();
    if (value == QLatin1String("added") || value == QLatin1String("already"))
        return QString::fromLatin1(connectedSentence);
    if (value == QLatin1String("scope")) return QString::fromLatin1(scopeSentence);
    if (value == QLatin1String("full")) return QString::fromLatin1(fullSentence);
    return QString::fromLatin1(unfinishedSentence);
}

} // namespace tessel::calendar::Reconnect
