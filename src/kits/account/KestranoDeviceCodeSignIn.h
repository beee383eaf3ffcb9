#pragma once

#include "kits/account/KestranoAuthorization.h"
#include "kits/account/KestranoDeviceCode.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <functional>

namespace tessel {

// The device-code sign-in: the hub hands out a short code that the person approves on another device,
// and the kit polls "/native/device/token" until the code is approved, expires or is refused. One
// attempt is current at a time; starting a newer one or cancelling silences the one before, which then
// never calls its caller. Start and cancel from any thread; `onCode` and the completion run on the main
// thread, each at most once.
class KestranoDeviceCodeSignIn
{
public:
    using Completion = KestranoAuthorization::Completion;
    using OnCode = std::function<void(const KestranoDeviceCode &)>;
    // Runs `work` on the main thread after `seconds`.
    using Scheduler = std::function<void(double seconds, std::function<void()> work)>;
    // Seconds on a monotonic clock.
    using Uptime = std::function<double()>;

    inline static const QString notConfiguredLine = QStringLiteral("KestranoPro.configure was not called");
    inline static const QString startFailedLine =
        QStringLiteral("The account service could not start a device sign-in");
    inline static const QString noTokenLine = QStringLiteral("The account service answered without a token");
    inline static const QString expiredLine = QStringLiteral("The code expired. Ask for a new one.");
    inline static const QString unreachableLine = QStringLiteral("The account service could not be reached.");

    static void signIn(const QString &deviceLabel, OnCode onCode, Completion completion);
    static void cancel();

    // The label of a device from its name, model word and machine identifier.
    [[nodiscard]] static QString deviceLabel(const QString &name, const QString &model,
                                             const QString &machine, bool isiOSAppOnMac);
    [[nodiscard]] static const QHash<QString, QString> &knownModels();

    // The pause after a 429: "Retry-After" seconds (else twice `every`), at most 60, at least `every`.
    [[nodiscard]] static double slowDownPause(const QByteArray &retryAfter, double every);
    // The pause after `failures` failed polls in a row, before the random second is added.
    [[nodiscard]] static double failurePause(int failures, double every);
    // The wait for a pause with `timeLeft` seconds before the deadline.
    [[nodiscard]] static double waitFor(double pause, double timeLeft);

    // Test hooks; an empty function brings back the single-shot timer and the monotonic clock.
    static void setSchedulerForTests(Scheduler scheduler);
    static void setUptimeForTests(Uptime uptime);
};

} // namespace tessel
