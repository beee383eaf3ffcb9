#pragma once

#include "platform/BoundedBody.h"

#include <QByteArray>
#include <QNetworkRequest>

#include <functional>

class QNetworkAccessManager;
class QObject;

namespace tessel {

// One HTTP answer as the product's web clients read it. `status` is the HTTP status code, or 0 when the
// transfer failed (no network, refused, timed out, an answer longer than its budget) or the answer was
// not HTTP; `http` tells the two
// apart for clients that treat "no answer" differently from "an answer without a status".
struct WebAnswer
{
    int status = 0;
    bool http = false;
    QByteArray body;
};

// The plain HTTP plumbing the account feed and the calendar window share: a manager that keeps no
// cookies and no cache, and requests with an explicit time budget. Everything runs on the thread that
// owns the manager (the main thread in the program); the completion runs there too.
namespace WebCall {

// Budgets of one request. `noDataMs` aborts a transfer that receives nothing for that long; `wholeMs`
// aborts it when it has not finished by then (milliseconds; zero means no limit of that kind).
// `bodyBytes` bounds the answer's body: a longer one is cut off and answers like a dropped transfer.
struct Budget
{
    int noDataMs = 0;
    int wholeMs = 0;
    qint64 bodyBytes = BoundedBody::defaultLimit;
};

// A manager for one face of the program: it never adds stored cookies to a request, never stores the
// ones an answer sets, and has no cache.
[[nodiscard]] QNetworkAccessManager *makeManager(QObject *parent = nullptr);

// Sends `method` ("GET", "POST") with `body` (sent only when not null) and calls `done` exactly once
// with the answer. When `context` is destroyed before the answer arrives, `done` is not called.
void send(QNetworkAccessManager &manager, QNetworkRequest request, const QByteArray &method,
          const QByteArray &body, Budget budget, const QObject *context,
          std::function<void(const WebAnswer &)> done);

} // namespace WebCall

} // namespace tessel
