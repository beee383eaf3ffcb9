#pragma once

#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace tessel {

// One in-app browser sheet that returns through a callback scheme. This system has no embedded
// browser: the default factory makes sessions that fail to start. Tests install a fake. A session is
// made, started and ended on the main thread; the browser sign-in keeps the live one.
class WebAuthSession
{
public:
    struct Error
    {
        bool cancelledLogin = false; // the person closed the sheet
        QString description;
    };
    // Exactly one of the two is set when the session ends.
    using Completion = std::function<void(std::optional<QUrl> callback, std::optional<Error> error)>;
    using Factory = std::function<std::unique_ptr<WebAuthSession>(
        const QUrl &url, const QString &callbackScheme, bool ephemeral, Completion completion)>;
    virtual ~WebAuthSession() = default;
    virtual bool start() = 0;
    virtual void cancel() = 0;
};

} // namespace tessel
