#pragma once

#include "kits/account/KestranoAuthorization.h"
#include "kits/account/KestranoSignInMethod.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

namespace tessel {

// The loopback sign-in: a listener on 127.0.0.1 is the callback, a preflight asks once per hub and
// product whether the hub accepts such a callback, and when it cannot be used the caller's other path
// takes over. Process-wide: the remembered hubs (under their own lock, any thread) and two test hooks
// (set before use). The flow itself starts and answers on the main thread.
class KestranoLoopbackSignIn
{
public:
    // `unreachable`: the account service gave no answer at all.
    enum class Preflight { allowed, refused, unknown, unreachable };
    using Completion = KestranoAuthorization::Completion;

    [[nodiscard]] static QString preflightName(Preflight reading);
    // `otherwise` runs on the main thread when the loopback cannot be used; `gate` replaces the
    // account gate's admission when given.
    static void signIn(std::optional<KestranoSignInMethod> method, Completion completion,
                       std::function<void()> otherwise, std::function<bool()> gate = {});
    static void preflight(const QUrl &authorize, const QUrl &callback,
                          std::function<void(Preflight)> completion);
    [[nodiscard]] static Preflight preflightVerdict(int status, std::optional<QString> location,
                                                    const QString &hub, const QString &callback);
    [[nodiscard]] static bool hubAllows(const QString &hub, const QString &product);
    static void rememberAllowed(const QString &hub, const QString &product);
    static void forgetAllowed();
    [[nodiscard]] static QStringList returnSelftest();
    [[nodiscard]] static QStringList liveSelftest(double timeoutSeconds);

    // A test hook; the application never sets it.
    static void
    setPreflightHook(std::function<void(const QUrl &, const QUrl &, std::function<void(Preflight)>)> hook);
};

} // namespace tessel
