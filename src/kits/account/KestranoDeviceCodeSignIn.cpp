/*
 * Signs in with a device code: signIn() asks the hub for a code, hands it to the caller and polls
 * until a token, a refusal or the expiry ends the attempt. One shared id, guarded by a lock, names
 * the pending attempt; a new sign-in replaces it and cancel() clears it. Timers and replies
 * compare their own id with it and stop when it differs. Whoever ends an attempt must first
 * consume the id, so the completion runs at most once, and not at all for an attempt cancelled or
 * replaced while pending.
 */
#include "kits/account/KestranoDeviceCodeSignIn.h"

#include "kits/account/KestranoAccountGate.h"
#include "kits/account/KestranoConfiguration.h"
#include "kits/account/KestranoHubClient.h"
#include "kits/account/KestranoJson.h"
#include "kits/account/KestranoSessionStore.h"
#include "platform/Clock.h"
#include "platform/Keychain.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QMutexLocker>
#include <QRandomGenerator>
#include <QTimer>
#include <QUrl>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

namespace tessel {

namespace {
// The longest expiry taken from the hub: keeps the deadline and the wall-clock date in range.
constexpr double deviceCodeLongestExpiry = 366.0 * 86400.0;
// Twelve transport failures in a row are tolerated and the thirteenth ends the attempt; an answer
// of 428 or 429 starts the count again.
constexpr int deviceCodeLastFailure = 12;

// Guards the attempt id only. The scheduler and uptime hooks are read without it, so they should
// be set before a sign-in starts.
QMutex &deviceCodeLock()
{
    static QMutex lock;
    return lock;
}

// Empty when no sign-in is pending.
std::optional<QUuid> &deviceCodeAttempt()
{
    static std::optional<QUuid> attempt;
    return attempt;
}

KestranoDeviceCodeSignIn::Scheduler &deviceCodeScheduler()
{
    static KestranoDeviceCodeSignIn::Scheduler scheduler;
    return scheduler;
}

KestranoDeviceCodeSignIn::Uptime &deviceCodeUptimeHook()
{
    static KestranoDeviceCodeSignIn::Uptime uptime;
    return uptime;
}

double deviceCodeUptime()
{
    if (const auto &hook = deviceCodeUptimeHook()) return hook();
    // A monotonic clock that starts at its first use, so setting the computer's clock neither
    // shortens nor extends a sign-in. Only differences between its readings have a meaning.
    static const QElapsedTimer started = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return double(started.nsecsElapsed()) / 1e9;
}

void deviceCodeAfter(double seconds, std::function<void()> work)
{
    if (const auto &scheduler = deviceCodeScheduler()) {
        scheduler(seconds, std::move(work));
        return;
    }
    // A single-shot timer on the main thread; the longest wait a timer takes is about 24 days.
    const qint64 ms = qint64(std::clamp(seconds, 0.0, 2e9 / 1000.0) * 1000.0);
    // A single-shot timer needs an event loop in its thread, which the calling thread may lack.
    // With the application object as context, the work is dropped if that object is destroyed
    // first.
    KestranoHubClient::onMain([ms, work = std::move(work)]() mutable {
        QTimer::singleShot(std::chrono::milliseconds(ms), QCoreApplication::instance(), std::move(work));
    });
}

bool deviceCodeIsCurrent(const QUuid &attempt)
{
    // Only looks: the attempt stays pending, so an answer to the caller still has to go through
    // deviceCodeConsumeCurrent().
    QMutexLocker locker(&deviceCodeLock());
    return deviceCodeAttempt() && *deviceCodeAttempt() == attempt;
}

bool deviceCodeConsumeCurrent(const QUuid &attempt)
{
    QMutexLocker locker(&deviceCodeLock());
    // The comparison and the reset share one lock, so of two threads ending the same attempt only
    // one gets true.
    if (!deviceCodeAttempt() || *deviceCodeAttempt() != attempt) return false;
    deviceCodeAttempt().reset();
    return true;
}

std::optional<double> deviceCodeNumber(const QJsonValue &value)
{
    // A number sent as a text, such as "5", counts as missing, and the caller's default applies.
    if (!value.isDouble() || !std::isfinite(value.toDouble())) return std::nullopt;
    return value.toDouble();
}

std::optional<QNetworkRequest> deviceCodeRequest(const QString &path)
{
    QUrl url(KestranoConfiguration::hub() + path, QUrl::StrictMode);
    // A hub origin that gives no scheme or host yields no request, which the callers report as a
    // failed start.
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty()) return std::nullopt;
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    return request;
}

// What one attempt carries from poll to poll.
struct DeviceCodePolling
{
    QUuid attempt;
    QString deviceCode;
    QString product;
    double every = 5;
    double deadline = 0; // on the uptime clock
    KestranoDeviceCodeSignIn::Completion completion;

    // Answers the caller once, unless the attempt has been cancelled or superseded.
    void done(std::optional<QString> token, std::optional<QString> sentence) const
    {
        if (!deviceCodeConsumeCurrent(attempt)) return;
        KestranoHubClient::onMain(
            [completion = completion, token, sentence] { completion(token, sentence); });
    }
};

// Declared ahead because deviceCodeAgain() and deviceCodePoll() call each other.
void deviceCodePoll(std::shared_ptr<const DeviceCodePolling> polling, int failures);

void deviceCodeAgain(const std::shared_ptr<const DeviceCodePolling> &polling, double pause, int failures)
{
    // The time left caps the pause, so the last wait ends near the deadline instead of running a
    // full pause beyond it.
    const double timeLeft = std::max(0.0, polling->deadline - deviceCodeUptime());
    deviceCodeAfter(KestranoDeviceCodeSignIn::waitFor(pause, timeLeft),
                    [polling, failures] { deviceCodePoll(polling, failures); });
}

void deviceCodePoll(std::shared_ptr<const DeviceCodePolling> polling, int failures)
{
    // The attempt may have been cancelled or replaced during the wait.
    if (!deviceCodeIsCurrent(polling->attempt)) return;
    // Checked before each request, so a code that arrives already expired ends without a poll.
    if (deviceCodeUptime() >= polling->deadline) {
        polling->done(std::nullopt, KestranoDeviceCodeSignIn::expiredLine);
        return;
    }
    const auto request = deviceCodeRequest(QStringLiteral("/native/device/token"));
    if (!request) {
        polling->done(std::nullopt, KestranoDeviceCodeSignIn::startFailedLine);
        return;
    }
    const QJsonObject body{{QStringLiteral("device_code"), polling->deviceCode},
                           {QStringLiteral("app"), polling->product}};
    KestranoHubClient::Options options;
    // Four intervals, at most 30 seconds: an interval of 5 allows 20000 ms, one of 10 allows 30000
    // ms.
    options.timeoutMs = int(std::min(4.0 * polling->every, 30.0) * 1000.0);
    KestranoHubClient::send(
        *request, "POST", QJsonDocument(body).toJson(QJsonDocument::Compact), options,
        [polling, failures](const KestranoHubClient::Answer &answer) {
            // Asked again because a cancel may have come while the request was under way; its
            // reply must then change nothing.
            if (!deviceCodeIsCurrent(polling->attempt)) return;
            if (answer.transportError) {
                const int count = failures + 1;
                if (count > deviceCodeLastFailure) {
                    polling->done(std::nullopt, KestranoDeviceCodeSignIn::unreachableLine);
                    return;
                }
                // Up to one second of random delay keeps many clients from retrying in step after
                // a shared outage.
                const double jitter = QRandomGenerator::global()->generateDouble();
                deviceCodeAgain(
                    polling, KestranoDeviceCodeSignIn::failurePause(count, polling->every) + jitter, count);
                return;
            }
            const QJsonObject reply = KestranoJson::object(answer.body);
            switch (answer.status) {
            case 200: {
                const QJsonValue token = reply.value(QStringLiteral("account_token"));
                // A 200 without a usable token ends the attempt; it is not polled again.
                if (!token.isString() || token.toString().isEmpty()) {
                    polling->done(std::nullopt, KestranoDeviceCodeSignIn::noTokenLine);
                    return;
                }
                // Consumed before anything is stored, so a sign-in cancelled up to this point
                // leaves no session behind. From here on cancel() has no effect on it. The
                // completion is called directly below, because done() would find the id gone and
                // stay silent.
                if (!deviceCodeConsumeCurrent(polling->attempt)) return;
                // Storing writes the keychain: on its worker, then the answer on the main thread.
                Keychain::runOnWorker([reply, completion = polling->completion, value = token.toString()] {
                    KestranoSessionStore::storeSignIn(reply, std::nullopt);
                    KestranoHubClient::onMain([completion, value] { completion(value, std::nullopt); });
                });
                return;
            }
            case 410:
                polling->done(std::nullopt, KestranoDeviceCodeSignIn::expiredLine);
                return;
            // Taken as still waiting for the person: polls again at the normal interval, with the
            // failure count back at zero.
            case 428:
                deviceCodeAgain(polling, polling->every, 0);
                return;
            // The hub asks for a slower pace; only this one pause is lengthened, and the stored
            // interval stays as it was.
            case 429:
                deviceCodeAgain(
                    polling, KestranoDeviceCodeSignIn::slowDownPause(answer.retryAfter, polling->every), 0);
                return;
            // Any other status is final, a 500 included; only transport errors are retried.
            default: {
                const QJsonValue error = reply.value(QStringLiteral("error"));
                polling->done(std::nullopt,
                              error.isString()
                                  ? error.toString()
                                  : QStringLiteral("The account service answered %1").arg(answer.status));
                return;
            }
            }
        });
}
} // namespace

void KestranoDeviceCodeSignIn::signIn(const QString &deviceLabel, OnCode onCode, Completion completion)
{
    const QUuid attempt = QUuid::createUuid();
    {
        QMutexLocker locker(&deviceCodeLock());
        // Replaces a sign-in that is still pending. Its timers and replies then find another id
        // and stop, without calling its completion.
        deviceCodeAttempt() = attempt;
    }
    // Ends the attempt before polling has begun, under the same rule as done(): whoever consumes
    // the id may answer.
    auto fail = [attempt, completion](const QString &sentence) {
        if (!deviceCodeConsumeCurrent(attempt)) return;
        KestranoHubClient::onMain([completion, sentence] { completion(std::nullopt, sentence); });
    };
    // Checked before product() is read below, so the placeholder for an unset product is never
    // sent to the hub.
    if (!KestranoConfiguration::isConfigured()) {
        fail(notConfiguredLine);
        return;
    }
    if (!KestranoAccountGate::admit([] { return QStringLiteral("device-code sign-in"); })) {
        fail(QString::fromLatin1(KestranoAccountGate::closedMessage));
        return;
    }
    const auto request = deviceCodeRequest(QStringLiteral("/native/device/start"));
    if (!request) {
        fail(startFailedLine);
        return;
    }
    // Read once and carried along, so that the polls name the same product as the start request.
    const QString product = KestranoConfiguration::product();
    const QJsonObject body{{QStringLiteral("app"), product}, {QStringLiteral("device_label"), deviceLabel}};
    KestranoHubClient::send(
        *request, "POST", QJsonDocument(body).toJson(QJsonDocument::Compact), {},
        [attempt, product, onCode = std::move(onCode), completion,
         fail](const KestranoHubClient::Answer &answer) {
            if (!deviceCodeIsCurrent(attempt)) return;
            if (answer.transportError) {
                fail(answer.errorText);
                return;
            }
            // The status is not examined: a reply with the three texts is a device code.
            const QJsonObject reply = KestranoJson::object(answer.body);
            const QJsonValue deviceCode = reply.value(QStringLiteral("device_code"));
            const QJsonValue userCode = reply.value(QStringLiteral("user_code"));
            const QJsonValue verification = reply.value(QStringLiteral("verification_url"));
            if (!deviceCode.isString() || !userCode.isString() || !verification.isString()) {
                fail(startFailedLine);
                return;
            }
            // An interval of 1 becomes 3, and a missing one becomes 5 seconds.
            const double every =
                std::max(deviceCodeNumber(reply.value(QStringLiteral("interval"))).value_or(5), 3.0);
            // Missing means 600 seconds. A negative value is raised to at least -1, which still
            // puts the deadline in the past, so the first poll reports the code as expired. The
            // upper bound keeps the conversion to milliseconds below within qint64.
            const double expiresIn =
                std::clamp(deviceCodeNumber(reply.value(QStringLiteral("expires_in"))).value_or(600), -1.0,
                           deviceCodeLongestExpiry);
            auto polling = std::make_shared<DeviceCodePolling>();
            polling->attempt = attempt;
            polling->deviceCode = deviceCode.toString();
            polling->product = product;
            polling->every = every;
            // The deadline runs on the uptime clock, while the expiry given to the caller is a
            // wall-clock date; both come from the same expiresIn.
            polling->deadline = deviceCodeUptime() + expiresIn;
            polling->completion = completion;
            const KestranoDeviceCode code(userCode.toString(), verification.toString(),
                                          Clock::now().toUTC().addMSecs(qint64(expiresIn * 1000.0)), every);
            // The attempt is checked once more when the main thread gets to it, so that a code
            // cancelled in between is not shown.
            KestranoHubClient::onMain([attempt, onCode, code] {
                if (deviceCodeIsCurrent(attempt) && onCode) onCode(code);
            });
            // The first poll goes out at once, without waiting for an interval.
            deviceCodePoll(std::move(polling), 0);
        });
}

void KestranoDeviceCodeSignIn::cancel()
{
    QMutexLocker locker(&deviceCodeLock());
    // Nothing is aborted: a waiting timer or a request under way runs out and stops at its next
    // check of the id. The completion is not called.
    deviceCodeAttempt().reset();
}

QString KestranoDeviceCodeSignIn::deviceLabel(const QString &name, const QString &model,
                                              const QString &machine, bool isiOSAppOnMac)
{
    if (isiOSAppOnMac) return QStringLiteral("Mac");
    // A name equal to the model says nothing about which device it is, so only then is the machine
    // identifier used. With "iPhone" for both, iPhone14,7 gives "iPhone 14", and an identifier
    // outside the table, such as iPhone99,1, gives "iPhone (iPhone99,1)".
    if (name != model || machine.isEmpty()) return name;
    const auto known = knownModels().constFind(machine);
    if (known != knownModels().cend()) return *known;
    return name + QStringLiteral(" (") + machine + QLatin1Char(')');
}

const QHash<QString, QString> &KestranoDeviceCodeSignIn::knownModels()
{
    static const QHash<QString, QString> table{
        {QStringLiteral("iPad15,3"), QStringLiteral("iPad Air 11-inch (M3)")},
        {QStringLiteral("iPad16,1"), QStringLiteral("iPad mini (A17 Pro)")},
        {QStringLiteral("iPhone11,8"), QStringLiteral("iPhone XR")},
        {QStringLiteral("iPhone14,2"), QStringLiteral("iPhone 13 Pro")},
        {QStringLiteral("iPhone14,7"), QStringLiteral("iPhone 14")},
        {QStringLiteral("iPhone18,1"), QStringLiteral("iPhone 17 Pro")},
        {QStringLiteral("iPhone18,2"), QStringLiteral("iPhone 17 Pro Max")},
        {QStringLiteral("iPhone19,3"), QStringLiteral("iPhone 18 Pro Max")},
    };
    return table;
}

double KestranoDeviceCodeSignIn::slowDownPause(const QByteArray &retryAfter, double every)
{
    bool ok = false;
    const double header = retryAfter.trimmed().toDouble(&ok);
    // A header that is not a plain number of seconds, such as an HTTP date, falls back to twice
    // the interval.
    const double asked = ok && std::isfinite(header) && header >= 0 ? header : 2.0 * every;
    // The interval is applied last and so wins over the 60-second cap. For an interval of 5, a
    // header of 12 gives 12, none gives 10, 1 gives 5 and 500 gives 60.
    return std::max(std::min(asked, 60.0), every);
}

double KestranoDeviceCodeSignIn::failurePause(int failures, double every)
{
    // Doubles with each failure: an interval of 5 gives 10, 20, 40 and then 60 seconds. The
    // exponent stops at 5, so the factor never exceeds 32.
    const double factor = std::pow(2.0, std::min(failures, 5));
    return std::min(every * factor, 60.0);
}

double KestranoDeviceCodeSignIn::waitFor(double pause, double timeLeft)
{
    // The half-second floor keeps polls from following each other without pause near the deadline.
    // A pause of 10 with 3 seconds left gives 3, and with nothing left 0.5.
    return std::max(0.5, std::min(pause, std::max(0.5, timeLeft)));
}

void KestranoDeviceCodeSignIn::setSchedulerForTests(Scheduler scheduler)
{
    // An empty function brings back the main-thread timer.
    deviceCodeScheduler() = std::move(scheduler);
}

void KestranoDeviceCodeSignIn::setUptimeForTests(Uptime uptime)
{
    // Deadlines are readings of this clock, so changing it during an attempt would compare times
    // from two different clocks.
    deviceCodeUptimeHook() = std::move(uptime);
}

} // namespace tessel
