#pragma once

#include "platform/WebCall.h"

#include <QByteArray>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QNetworkAccessManager;

namespace tessel {

// The feedback hub's requests and its way back to the thread that asked. Each thread that calls the
// hub gets its own network manager (no cookies, no cache), made on first use and dropped when the
// thread ends; answers and hand-backs run on that thread's event loop, so a caller on the main thread
// never waits on the network or the disk.
namespace FeedbackWire {

inline constexpr int reportTimeoutMs = 60000;
inline constexpr int rewardsTimeoutMs = 8000;
inline constexpr int screenshotTimeoutMs = 45000;

// The calling thread's manager; it is also the context that hand-backs run in.
[[nodiscard]] QNetworkAccessManager &manager();

// A handle on the calling thread that work on another thread can give results back to.
class Return
{
public:
    Return();
    // Runs `work` on the thread that made the handle, on its next event-loop turn; dropped when that
    // thread has ended.
    void post(std::function<void()> work) const;

private:
    QPointer<QObject> m_context;
};

// The feedback service's address for `path` ("/report"), or none when the base address is no
// usable URL.
[[nodiscard]] std::optional<QUrl> address(const QString &path);

// Sends one request on the calling thread's manager; `done` runs on this thread. An address that
// cannot be formed answers as a failed transfer, on the next turn.
void send(const std::optional<QUrl> &url, QNetworkRequest request, const QByteArray &method,
          const QByteArray &body, int timeoutMs, std::function<void(const WebAnswer &)> done);

} // namespace FeedbackWire

} // namespace tessel
