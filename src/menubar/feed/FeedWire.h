#pragma once

#include "menubar/feed/FeedExchange.h"
#include "menubar/feed/FeedReply.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <functional>
#include <optional>

class QNetworkAccessManager;
class QNetworkRequest;

namespace tessel::menubar {

// The feed's requests to the product web service and the account hub: the plain GET and POST with a
// bearer session, and the two-request keyring trade. Stateless apart from one network manager made on
// first use and never released. Main thread: each answer is handed back there when it arrives; the
// keyring trade reads the keychain on its worker first when the keychain may block.
class FeedWire
{
public:
    // Request time budgets, in milliseconds.
    static constexpr int requestTimeoutMs = 60000;
    static constexpr int noDataTimeoutMs = 20000;
    static constexpr int wholeTransferTimeoutMs = 40000;
    static constexpr int exchangeTimeoutMs = 12000;

    // Trades the shared keyring for a product web session (hub hand-off, then the web service).
    // Reads the keyring and the stored address on the keychain's worker; `done` runs on the main thread.
    static void exchangeKeyring(std::function<void(const FeedExchange &)> done);
    // GET or POST of `path` (beginning with "/", query included) under the product's web origin with
    // the bearer session token.
    static void get(const QString &path, const QString &token, std::function<void(const FeedReply &)> done);
    static void post(const QString &path, const QString &token, const QJsonObject &body,
                     std::function<void(const FeedReply &)> done);

private:
    // The trade itself, once the keyring and the address of the last session are read.
    static void exchangeWith(const std::optional<QString> &keyring,
                             const std::optional<QString> &previousEmail,
                             std::function<void(const FeedExchange &)> done);
    static QNetworkAccessManager &session();
    static void send(QNetworkRequest request, const QByteArray &method, const QByteArray &body, int wholeMs,
                     std::function<void(const FeedReply &)> done);
};

} // namespace tessel::menubar
