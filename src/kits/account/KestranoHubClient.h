#pragma once

#include "platform/BoundedBody.h"

#include <QByteArray>
#include <QNetworkRequest>
#include <QString>

#include <functional>

namespace tessel {

// The account kit's way to the hub: sends each request from the main thread's network access and runs
// its answer, and any other follow-up work, on the main thread. Process-wide and stateless but for the
// network access, which it makes on first use on the main thread and keeps for the process. Callable
// from any thread.
class KestranoHubClient
{
public:
    struct Answer
    {
        int status = 0; // 0 when no HTTP response came
        QByteArray body;
        bool transportError = false;
        QString errorText;     // the transport error's description
        QByteArray location;   // the "Location" header
        QByteArray retryAfter; // the "Retry-After" header
    };
    struct Options
    {
        int timeoutMs = 30000;
        bool noRedirects = false; // answer the first response, redirects included
        bool ephemeral = false;   // no cookies, no cache
        // A longer answer is cut off and answers as a transport error.
        qint64 bodyBytes = BoundedBody::defaultLimit;
    };

    // `done` runs on the main thread.
    static void send(const QNetworkRequest &request, const QByteArray &verb, const QByteArray &body,
                     const Options &options, std::function<void(const Answer &)> done);
    // A request to `path` on the configured hub.
    [[nodiscard]] static QNetworkRequest hubRequest(const QString &path);
    // True on the application's main thread.
    [[nodiscard]] static bool onMainThread();
    // Runs `work` on the main thread, later; nothing without an application.
    static void onMain(std::function<void()> work);
};

} // namespace tessel
