/*
 * Carries an AI request through an optional on-device attempt and then the gateway, ending in a
 * result or in the caller's fallback. `run` and `pellux` fill a shared run object, start its clock
 * and context guard, and launch the first attempt; the attempt's continuation then keeps the run
 * alive. Device and gateway share one time budget, so the gateway gets what the device left. An
 * outcome passes through `end`, which admits one ending per run, and then through
 * `aiDeliverLater`, which hands it over on a later turn of the loop.
 */
#include "kits/ai/NimbrelAI.h"

#include "kits/ai/GatewayErrorBody.h"
#include "kits/ai/GatewayPelluxResponse.h"
#include "kits/ai/NimbrelAIWire.h"
#include "platform/BootTimer.h"
#include "platform/TextCut.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tessel {

namespace {

const QString aiFence = QStringLiteral("```");
const QString aiJsonDemand = QStringLiteral("Respond with only valid JSON and nothing else.");

// Seconds as whole milliseconds, truncated, clamped to 64 bits.
qint64 aiMilliseconds(double seconds)
{
    // 1.2345 s gives 1234. The limit converts to the double 2^63, one above the largest qint64, so
    // the comparison must include equality or the cast below would overflow.
    const double ms = std::trunc(seconds * 1000.0);
    if (ms >= double(std::numeric_limits<qint64>::max())) return std::numeric_limits<qint64>::max();
    return qint64(ms);
}

// Hands a finished call's result to its caller on a later turn of the loop, and only while the caller's
// context lives.
void aiDeliverLater(const QPointer<const QObject> &context, bool hasContext, std::function<void()> deliver)
{
    // The flag is needed because a null QPointer alone cannot tell a caller that gave no context
    // from one whose context has been destroyed.
    if (!hasContext) {
        QTimer::singleShot(0, std::move(deliver));
        return;
    }
    if (!context) return;
    // With the context as receiver, Qt drops the pending delivery if the context is destroyed
    // before that turn comes.
    QTimer::singleShot(0, context.data(), std::move(deliver));
}

// One call in flight: what it needs to take its next step, the attempt now running, and the guard
// that cancels that attempt when the caller's context goes. Held by the attempt's continuation; a
// step that ends the call drops everything.
struct NimbrelAICallRun : std::enable_shared_from_this<NimbrelAICallRun>
{
    NimbrelAIConfig config;
    std::shared_ptr<NimbrelAITransport> transport;
    // Boot-clock time at which the call began; latency and remaining time are both measured from
    // it, across device and gateway attempts alike.
    qint64 startNs = 0;
    // Seconds for the whole call, not for one attempt.
    double budget = 0;
    QPointer<const QObject> context;
    bool hasContext = false;
    // Receiver of the context's `destroyed` signal; deleting it also removes the connection, so an
    // ended call no longer listens to a context that lives on.
    std::unique_ptr<QObject> contextGuard;
    // Cancel hook of the attempt now running; each new attempt replaces it.
    NimbrelAICancel current;
    bool ended = false;

    // Needs a run already owned by a shared pointer, since `weak_from_this` is empty otherwise and
    // the guard would then cancel nothing.
    void watch(const QObject *watched)
    {
        hasContext = watched != nullptr;
        context = watched;
        if (!watched) return;
        contextGuard = std::make_unique<QObject>();
        // The weak capture keeps the connection from holding the run, which owns the guard: a
        // strong one would form a cycle.
        QObject::connect(watched, &QObject::destroyed, contextGuard.get(), [weak = weak_from_this()] {
            if (const auto run = weak.lock()) run->cancel();
        });
    }

    [[nodiscard]] qint64 latencyMs() const
    {
        constexpr qint64 nsPerMs = 1'000'000;
        return (BootTimer::nowNs() - startNs) / nsPerMs;
    }

    [[nodiscard]] double remainingSeconds() const
    {
        const double elapsed = double(BootTimer::nowNs() - startNs) / 1e9;
        // With a budget of 10 s, 3.5 s spent leaves 6.5 and 12 s spent leaves 0, not -2.
        return std::max(budget - elapsed, 0.0);
    }

    // The caller's context is going: the attempt stops and nothing is delivered.
    void cancel()
    {
        if (ended) return;
        ended = true;
        // The guard is the receiver of the signal running now: it goes on a later turn.
        if (contextGuard) contextGuard.release()->deleteLater();
        // The hook is taken out of the member before it runs, and `ended` is already set, so a
        // call back into the run finds nothing left to stop.
        if (auto stop = std::exchange(current, nullptr)) stop();
    }

    // Marks the call ended; false when it had ended already (cancelled by its context).
    bool end()
    {
        if (ended) return false;
        ended = true;
        // The hook is dropped without being called, because this path is for a call that has its
        // outcome, not for one to be aborted.
        current = nullptr;
        if (contextGuard) contextGuard.release()->deleteLater();
        return true;
    }

    // Sends `request` under the hard time-out of `limit` seconds; `then` hears the outcome.
    void send(const NimbrelAIHttpRequest &request, double limit,
              std::function<void(NimbrelAIOutcome<NimbrelAIHttpAnswer>)> then)
    {
        // The operation holds its own copies of the transport pointer and the request, so it does
        // not depend on the caller's `request` reference staying valid.
        NimbrelAIOperation<NimbrelAIHttpAnswer> operation =
            [transport = transport,
             request](std::function<void(NimbrelAIOutcome<NimbrelAIHttpAnswer>)> done) {
                return transport->send(request, std::move(done));
            };
        current = withHardTimeout<NimbrelAIHttpAnswer>(limit, std::move(operation), std::move(then));
    }
};

// The JSON, text and guided calls after the device: the gateway in the time left, then the result.
struct NimbrelAIGatewayRun : NimbrelAICallRun
{
    NimbrelAIRequest request;
    std::function<NimbrelAIOutcome<std::any>(const GatewayCallResponse &)> decode;
    std::function<std::any()> fallback;
    std::function<void(NimbrelAIResult<std::any>)> done;

    void finish(NimbrelAIResult<std::any> result)
    {
        // The first ending wins: a result that comes after the context's cancellation, or after
        // another ending, is discarded here before `done` is moved away.
        if (!end()) return;
        // Measured before the delivery is queued, so the wait for the next turn of the loop is not
        // counted.
        result.latencyMs = latencyMs();
        aiDeliverLater(context, hasContext, [result = std::move(result), done = std::move(done)]() mutable {
            done(std::move(result));
        });
    }

    void fallBack(const NimbrelAIFallbackReason &reason)
    {
        if (!end()) return;
        const qint64 latency = latencyMs();
        // The fallback runs in the caller's turn, once, and only now that the call has fallen back.
        aiDeliverLater(context, hasContext,
                       [reason, latency, fallback = std::move(fallback), done = std::move(done)] {
                           NimbrelAIResult<std::any> result;
                           result.value = fallback();
                           result.path = NimbrelAIPath::fallback(reason);
                           result.latencyMs = latency;
                           done(std::move(result));
                       });
    }

    // Gives the device a share of the budget under the hard time-out. The continuation captures
    // the run strongly, which keeps it alive after `NimbrelAI::run` returns; a failure or time-out
    // leads on to the gateway rather than to the fallback.
    void startDevice(NimbrelAIOperation<std::any> device)
    {
        current = HardTimeout::race(budget * NimbrelAI::onDeviceBudgetShare, std::move(device),
                                    [self = shared(this)](NimbrelAIOutcome<std::any> outcome) {
                                        if (self->ended) return;
                                        if (!outcome.ok()) {
                                            // Whatever went wrong on the device, the gateway may still
                                            // answer.
                                            self->startGateway();
                                            return;
                                        }
                                        NimbrelAIResult<std::any> result;
                                        result.value = std::move(outcome.value());
                                        result.path = NimbrelAIPath::onDevice();
                                        // An explicit zero, unlike the gateway path, where the
                                        // cost stays absent if the answer names none.
                                        result.costUsd = 0;
                                        result.mode = QStringLiteral("on_device");
                                        self->finish(std::move(result));
                                    });
    }

    void startGateway()
    {
        // Measured afresh, so time spent on the device is deducted: of a 10 s budget with 4 s
        // used, the gateway gets 6 s and the body is built with 6000 ms.
        const double remaining = remainingSeconds();
        // Also ends a call whose budget was 0 from the start, so nothing is sent for it.
        if (remaining <= 0) {
            fallBack(NimbrelAIFallbackReason::timeout());
            return;
        }
        const auto body = NimbrelAIWire::callBody(request, aiMilliseconds(remaining));
        if (!body) {
            fallBack(NimbrelAI::reason(NimbrelAIError::encoding()));
            return;
        }
        // The request is built with at least 1 s even when less is left; with 0.3 s remaining, the
        // race in `send` still ends the attempt at 0.3 s.
        const auto http = NimbrelAIWire::request(config, NimbrelAIWire::callPath, *body,
                                                 std::max(remaining, 1.0), request.userProviderKey);
        if (!http) {
            fallBack(NimbrelAI::reason(NimbrelAIError::encoding()));
            return;
        }
        send(*http, remaining, [self = shared(this)](NimbrelAIOutcome<NimbrelAIHttpAnswer> outcome) {
            self->answered(outcome);
        });
    }

    // Checks the outcome from the outside in: transport, status, body shape, the gateway's own
    // "ok", and last the caller's decoder. The first check that fails picks the fallback reason,
    // so the order decides what the caller is told.
    void answered(const NimbrelAIOutcome<NimbrelAIHttpAnswer> &outcome)
    {
        if (ended) return;
        if (!outcome.ok()) {
            fallBack(NimbrelAI::reason(outcome.error()));
            return;
        }
        const NimbrelAIHttpAnswer &answer = outcome.value();
        if (answer.status != 200) {
            fallBack(NimbrelAI::reason(answer.status, answer.body));
            return;
        }
        const auto response = GatewayCallResponse::read(answer.body);
        if (!response) {
            fallBack(NimbrelAI::reason(NimbrelAIError::reading()));
            return;
        }
        // Status 200 is not enough: a well-formed body may still say "ok": false, and that counts
        // as a decode failure.
        if (!response->ok) {
            fallBack(NimbrelAIFallbackReason::decodeFailure());
            return;
        }
        NimbrelAIOutcome<std::any> value = decode(*response);
        if (!value.ok()) {
            fallBack(NimbrelAIFallbackReason::decodeFailure());
            return;
        }
        NimbrelAIResult<std::any> result;
        result.value = std::move(value.value());
        result.path = NimbrelAIPath::gateway(response->model);
        result.costUsd = response->costUsd;
        result.mode = response->mode;
        result.receiptId = response->receiptId;
        finish(std::move(result));
    }

    // `shared_from_this` comes from the base and yields a base pointer. The static cast holds
    // because the argument is already a gateway run; the run must be owned by a shared pointer.
    static std::shared_ptr<NimbrelAIGatewayRun> shared(NimbrelAIGatewayRun *run)
    {
        return std::static_pointer_cast<NimbrelAIGatewayRun>(run->shared_from_this());
    }
};

// The vote: one send with the whole budget.
struct NimbrelAIPelluxRun : NimbrelAICallRun
{
    std::function<std::optional<QString>()> fallback;
    std::function<void(NimbrelAIPelluxResult)> done;

    void finish(NimbrelAIPelluxResult result)
    {
        if (!end()) return;
        aiDeliverLater(context, hasContext, [result = std::move(result), done = std::move(done)]() mutable {
            done(std::move(result));
        });
    }

    void fallBack(const NimbrelAIFallbackReason &reason)
    {
        // As in the gateway run, ending comes before the fallback is queued, so a cancelled call
        // never runs the caller's fallback.
        if (!end()) return;
        aiDeliverLater(context, hasContext, [reason, fallback = std::move(fallback), done = std::move(done)] {
            NimbrelAIPelluxResult result;
            result.answer = fallback();
            result.path = NimbrelAIPath::fallback(reason);
            done(std::move(result));
        });
    }

    void answered(const NimbrelAIOutcome<NimbrelAIHttpAnswer> &outcome)
    {
        if (ended) return;
        if (!outcome.ok()) {
            fallBack(NimbrelAI::reason(outcome.error()));
            return;
        }
        const NimbrelAIHttpAnswer &answer = outcome.value();
        if (answer.status != 200) {
            fallBack(NimbrelAI::reason(answer.status, answer.body));
            return;
        }
        const auto response = GatewayPelluxResponse::read(answer.body);
        if (!response) {
            fallBack(NimbrelAI::reason(NimbrelAIError::reading()));
            return;
        }
        NimbrelAIPelluxResult result;
        // Below the floor the answer stays empty, yet agreement, votes and cost are still filled
        // in and the path is still the gateway's. A caller must therefore not take a gateway path
        // as proof of an answer.
        if (response->agreement >= NimbrelAI::pelluxAgreementFloor) result.answer = response->answer;
        result.agreement = response->agreement;
        QStringList models;
        for (const GatewayPelluxResponse::Vote &vote : response->votes) {
            result.votes.append(NimbrelAIVote{vote.model, vote.answer});
            models.append(vote.model);
        }
        // Votes from "m1" and "m2" give the name "m1+m2", in the order the gateway sent them; an
        // empty vote list gives an empty name.
        result.path = NimbrelAIPath::gateway(models.join(QLatin1Char('+')));
        result.costUsd = response->costUsd;
        finish(std::move(result));
    }
};

} // namespace

const QStringList &NimbrelAI::onDeviceTasks()
{
    static const QStringList tasks{QStringLiteral("classify"), QStringLiteral("extract"),
                                   QStringLiteral("summarize"), QStringLiteral("tag"),
                                   QStringLiteral("translate")};
    return tasks;
}

NimbrelAI::NimbrelAI(NimbrelAIConfig config, std::shared_ptr<NimbrelAITransport> transport,
                     std::shared_ptr<OnDeviceModel> onDevice)
    : m_config(std::move(config)), m_transport(std::move(transport)), m_onDevice(std::move(onDevice))
{
}

// Tests the request's own permission first, then the task, the model and the size. Task names must
// match exactly, including case, and a client built without a model simply goes to the gateway.
bool NimbrelAI::eligibleForOnDevice(const NimbrelAIRequest &request) const
{
    if (!request.allowOnDevice) return false;
    if (!onDeviceTasks().contains(request.task, Qt::CaseSensitive)) return false;
    if (!m_onDevice || !m_onDevice->isAvailable()) return false;
    // Prompt and system text count together, and an estimate exactly at the limit still passes.
    const qint64 characters =
        TextCut::length(request.user) + TextCut::length(request.system.value_or(QString()));
    return characters / charactersPerToken <= onDeviceInputTokenLimit;
}

// Appends the demand for JSON on a line of its own, so "Be brief." keeps its place at the front;
// absent and empty system texts both give the demand alone.
QString NimbrelAI::jsonSystemText(const std::optional<QString> &system)
{
    const QString given = system.value_or(QString());
    return given.isEmpty() ? aiJsonDemand : given + QLatin1Char('\n') + aiJsonDemand;
}

double NimbrelAI::budgetSeconds(double seconds)
{
    // Infinity and NaN become 0 as well, so an endless time-out cannot be asked for: such a call
    // times out at once instead of waiting forever.
    if (!std::isfinite(seconds) || seconds < 0) return 0;
    return seconds;
}

// The text call: it wraps the on-device reply, the gateway text and the fallback as `std::any` so
// that `run` can treat them alike, and `unerasing` adapts the caller's typed continuation.
void NimbrelAI::call(const NimbrelAIRequest &request, std::function<QString()> fallback,
                     const QObject *context, std::function<void(NimbrelAIResult<QString>)> done) const
{
    DeviceAttempt device;
    if (eligibleForOnDevice(request)) {
        // Captures the model's shared pointer and copies of both texts, since the attempt may
        // outlive this client and the request.
        device = [model = m_onDevice, system = request.system,
                  prompt = request.user](std::function<void(NimbrelAIOutcome<std::any>)> deliver) {
            return model->respond(system, prompt,
                                  [deliver = std::move(deliver)](NimbrelAIOutcome<QString> reply) {
                                      deliver(erased(std::move(reply)));
                                  });
        };
    }
    run(
        request, std::move(device),
        [](const GatewayCallResponse &response) -> NimbrelAIOutcome<std::any> {
            // A "json" value is not looked at here: an answer without "text" ends in the fallback
            // as a decode failure.
            if (!response.text) return NimbrelAIError::decode();
            return std::any(*response.text);
        },
        [fallback = std::move(fallback)] { return std::any(fallback()); }, context,
        unerasing(std::move(done)));
}

void NimbrelAI::run(const NimbrelAIRequest &request, DeviceAttempt onDevice, GatewayDecoder decode,
                    std::function<std::any()> fallback, const QObject *context, ErasedDone done) const
{
    auto run = std::make_shared<NimbrelAIGatewayRun>();
    // Taken before any work, so preparing the request counts against the budget.
    run->startNs = BootTimer::nowNs();
    run->config = m_config;
    run->transport = m_transport;
    run->budget = budgetSeconds(request.timeout.value_or(m_config.defaultTimeout));
    run->request = request;
    run->decode = std::move(decode);
    run->fallback = std::move(fallback);
    run->done = std::move(done);
    // Must precede the first attempt, because an ending reached at once already needs the context
    // to deliver to.
    run->watch(context);
    // An empty function means the device is not eligible, and the gateway then gets the whole
    // budget.
    if (onDevice)
        run->startDevice(std::move(onDevice));
    else
        run->startGateway();
}

// Asks several models through the gateway, with no on-device attempt. An encoding failure still
// reaches the caller on a later turn, not from inside this call.
void NimbrelAI::pellux(const NimbrelAIPelluxRequest &request,
                       std::function<std::optional<QString>()> fallback, const QObject *context,
                       std::function<void(NimbrelAIPelluxResult)> done) const
{
    auto run = std::make_shared<NimbrelAIPelluxRun>();
    run->startNs = BootTimer::nowNs();
    run->config = m_config;
    run->transport = m_transport;
    run->budget = budgetSeconds(request.timeout.value_or(m_config.defaultTimeout));
    run->fallback = std::move(fallback);
    run->done = std::move(done);
    run->watch(context);
    const auto http =
        NimbrelAIWire::request(m_config, NimbrelAIWire::pelluxPath, NimbrelAIWire::pelluxBody(request),
                               std::max(run->budget, 1.0), request.userProviderKey);
    if (!http) {
        run->fallBack(reason(NimbrelAIError::encoding()));
        return;
    }
    // The captured pointer keeps the run alive until the race settles; the local one goes when
    // this method returns.
    run->send(*http, run->budget,
              [run](NimbrelAIOutcome<NimbrelAIHttpAnswer> outcome) { run->answered(outcome); });
}

// Picks the JSON value an answer carries. A "json" field that cannot be written back is an error
// and does not fall through to the text, which is read just when "json" is absent.
NimbrelAIOutcome<QJsonValue> NimbrelAI::answerValue(const std::optional<QString> &text,
                                                    const std::optional<NimbrelAIJSON> &json)
{
    if (json) {
        const auto written = json->write();
        if (!written) return NimbrelAIError::reading();
        return *written;
    }
    if (!text) return NimbrelAIError::decode();
    QString body = text->trimmed();
    // Models often wrap JSON in a code fence: "```json", {"a":1} and "```" on three lines become
    // {"a":1} and a line break, which the parser ignores.
    if (body.startsWith(aiFence)) {
        QStringList lines = body.split(QLatin1Char('\n'));
        lines.removeFirst(); // the fence and its language tag
        body = lines.join(QLatin1Char('\n'));
        // Searches from the end, so backticks inside a JSON string before the closing fence
        // survive; without a closing fence the rest is kept whole.
        const qsizetype closing = body.lastIndexOf(aiFence);
        if (closing >= 0) body.truncate(closing);
    }
    const auto value = parseAnswer(body.toUtf8());
    if (!value) return NimbrelAIError::reading();
    return *value;
}

std::optional<QJsonValue> NimbrelAI::parseAnswer(const QByteArray &bytes)
{
    // The document reader takes only arrays and objects at the top: inside brackets, exactly one value
    // means the bytes held exactly one value and nothing else.
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson("[" + bytes + "]", &error);
    if (error.error != QJsonParseError::NoError || !document.isArray()) return std::nullopt;
    const QJsonArray array = document.array();
    // The bytes 5 become [5] and yield 5; "1,2" gives two elements and empty bytes give none, so
    // both are refused.
    if (array.size() != 1) return std::nullopt;
    return array.first();
}

// The code in the body outranks the status, being the more exact: a 429 with "budget_exceeded" is
// reported as the budget, not the daily cap. An unknown code, or a body that cannot be read,
// leaves the choice to the status.
NimbrelAIFallbackReason NimbrelAI::reason(qint64 status, const QByteArray &body)
{
    if (const auto error = GatewayErrorBody::read(body); error && error->code) {
        const QString &code = *error->code;
        if (code == QLatin1String("daily_cap")) return NimbrelAIFallbackReason::dailyCap();
        if (code == QLatin1String("budget_exceeded")) return NimbrelAIFallbackReason::budgetExceeded();
        if (code == QLatin1String("provider_unavailable"))
            return NimbrelAIFallbackReason::providerUnavailable();
        if (code == QLatin1String("timeout")) return NimbrelAIFallbackReason::timeout();
        if (code == QLatin1String("bad_key")) return NimbrelAIFallbackReason::badKey();
    }
    switch (status) {
    case 401:
        return NimbrelAIFallbackReason::badKey();
    case 413:
        return NimbrelAIFallbackReason::budgetExceeded();
    case 429:
        return NimbrelAIFallbackReason::dailyCap();
    case 503:
        return NimbrelAIFallbackReason::providerUnavailable();
    case 504:
        return NimbrelAIFallbackReason::timeout();
    default:
        // Keeps the number, so a status such as 500 still shows in the reason.
        return NimbrelAIFallbackReason::httpStatus(status);
    }
}

// Used where no usable answer came back. Both kinds of time-out merge into one reason, as do
// reading and decoding faults.
NimbrelAIFallbackReason NimbrelAI::reason(const NimbrelAIError &error)
{
    switch (error.kind) {
    case NimbrelAIError::Kind::hardTimeout:
    case NimbrelAIError::Kind::timedOut:
        return NimbrelAIFallbackReason::timeout();
    case NimbrelAIError::Kind::reading:
    case NimbrelAIError::Kind::decode:
        return NimbrelAIFallbackReason::decodeFailure();
    case NimbrelAIError::Kind::onDeviceUnavailable:
    case NimbrelAIError::Kind::other:
        break;
    }
    // The remaining kinds keep their error name, which is what tells them apart in the result.
    return NimbrelAIFallbackReason::transport(error.name);
}

} // namespace tessel
