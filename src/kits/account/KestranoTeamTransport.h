#pragma once

#include "kits/account/KestranoTeamError.h"

#include <QByteArray>
#include <QJsonObject>
#include <QNetworkRequest>
#include <QSet>
#include <QStringList>

#include <functional>
#include <optional>

namespace tessel::KestranoTeam {

// A team request ready to go: the request with its address and headers, the method and the body.
struct Prepared
{
    QNetworkRequest request;
    QByteArray method = "GET";
    QByteArray body;

    // Sends `object` as the body, with "Content-Type" "application/json".
    void setJson(const QJsonObject &object);
};

// Every team request waits at most this long.
inline constexpr int requestTimeoutMs = 20000;

// An identifier as one segment of a path: "/" and every character a path cannot carry are
// percent-encoded, so "a/b" stays one segment. Nothing for "", "." and "..", which would name
// another resource.
[[nodiscard]] std::optional<QString> pathSegment(const QString &identifier);

// The request for a path below the hub, given as its segments (each one encoded as above): GET, no
// local cache, a 20 s budget and "Authorization: Bearer <token>". The token is `bearer`, else the
// account's sync token read in place (a keychain read: off the main thread). Fails with `notSignedIn`
// without a token, and with `network` when the hub is no URL or a segment cannot be one.
[[nodiscard]] Result<Prepared> request(const QStringList &segments, const std::optional<QString> &bearer);

// The same for the team calls: without `bearer` the sync token is read on the keychain's worker, so the
// main thread never waits on it. `done` runs on the main thread.
void prepare(const QStringList &segments, const std::optional<QString> &bearer,
             std::function<void(Result<Prepared>)> done);

// Sends a prepared request; `done` runs once on the main thread with the reply's JSON object when the
// status is 200 to 299 or in `allow` and the body is a JSON object. Otherwise 401, 402 and 403 answer
// `unauthorized`, `noActiveSeats` and `notAnAdmin`, every other status `server` with it (a success
// without an object too), and a failed transfer `network`.
void send(const Prepared &prepared, const QSet<int> &allow, std::function<void(Result<QJsonObject>)> done);

// `prepare`, `shape` (the method and body), then `send`; the first failure reaches `done`.
void call(const QStringList &segments, const std::optional<QString> &bearer,
          std::function<void(Prepared &)> shape, const QSet<int> &allow,
          std::function<void(Result<QJsonObject>)> done);

} // namespace tessel::KestranoTeam
