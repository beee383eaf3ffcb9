#pragma once

#include "kits/account/KestranoPro.h"

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QNetworkRequest>

#include <functional>
#include <optional>

// Internal state and helpers shared by the account kit's sources. Not for callers outside the kit.
namespace tessel::KestranoPro::detail {

// The kit's one lock for session state: the ledger, the renewal waiters, storing and signing out.
QMutex &renewLock();
// Under renewLock.
quint64 &ledger();
// Guards the browser-return switches and the loopback preflight memory.
QMutex &wiredLock();

// Raw item read: counts one keychain call, asks no gate.
std::optional<QString> kcRead(const QString &service, const QString &account);
// Asks the gate with "keychain read of <account>".
std::optional<QString> kcLoad(const QString &account);
// Asks the gate with "keychain write of <account>"; a delete then, for a non-empty value, an add.
void kcSave(const QString &account, const QString &value);
void publishSignedInAddress();
void postAccountDidChange();

// Runs `work` on the main thread, later.
void onMain(std::function<void()> work);

struct HttpAnswer
{
    int status = 0; // 0 when no HTTP response came
    QByteArray body;
    bool transportError = false;
    QString errorText;   // the transport error's description
    QByteArray location; // the "Location" header
};
struct HttpOptions
{
    int timeoutMs = 30000;
    bool noRedirects = false; // answer the first response, redirects included
    bool ephemeral = false;   // no cookies, no cache
};
// Sends one request from the main thread's network access; `done` runs on the main thread.
void send(const QNetworkRequest &request, const QByteArray &verb, const QByteArray &body,
          const HttpOptions &options, std::function<void(const HttpAnswer &)> done);
QNetworkRequest hubRequest(const QString &path);

} // namespace tessel::KestranoPro::detail
