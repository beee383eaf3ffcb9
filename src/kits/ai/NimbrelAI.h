#pragma once

#include "kits/ai/AppleOnDeviceModel.h"
#include "kits/ai/GatewayCallResponse.h"
#include "kits/ai/GuidedOnDeviceModel.h"
#include "kits/ai/HardTimeout.h"
#include "kits/ai/NimbrelAIAnswerReader.h"
#include "kits/ai/NimbrelAIConfig.h"
#include "kits/ai/NimbrelAIPelluxRequest.h"
#include "kits/ai/NimbrelAIPelluxResult.h"
#include "kits/ai/NimbrelAIRequest.h"
#include "kits/ai/NimbrelAIResult.h"
#include "kits/ai/NimbrelAITransport.h"
#include "kits/ai/URLSessionTransport.h"

#include <QJsonValue>
#include <QStringList>

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <typeinfo>

class QObject;

namespace tessel {

// The one client of the maker's AI gateway and of the on-device model. A feature hands it a request,
// the type of answer it wants and a fallback; the client tries the device when the request qualifies
// (within half the time budget), then the gateway in the time left, and always hands back a value with
// the path it took and, on a fallback, the reason. It never fails, retries nothing and caches nothing.
//
// Immutable after construction; one instance serves every caller for the life of the process. Every
// call runs on the calling thread's event loop (the main thread in the program) and delivers its one
// result to `done` on a later turn of that loop, never from inside the call. When `context` is given
// and is destroyed first, the call's attempt is cancelled (its reply aborted) and `done` never runs.
// The fallback function is called at most once, and only when the call falls back.
class NimbrelAI
{
public:
    // The tasks the device may take, compared exactly.
    [[nodiscard]] static const QStringList &onDeviceTasks();
    // The largest estimated input, in tokens at 3 characters a token, that goes to the device.
    static constexpr qint64 onDeviceInputTokenLimit = 3000;
    static constexpr qint64 charactersPerToken = 3;
    // The share of the budget the device attempt may take.
    static constexpr double onDeviceBudgetShare = 0.5;
    // A vote keeps its answer from this agreement up.
    static constexpr double pelluxAgreementFloor = 0.67;

    explicit NimbrelAI(
        NimbrelAIConfig config,
        std::shared_ptr<NimbrelAITransport> transport = std::make_shared<URLSessionTransport>(),
        std::shared_ptr<OnDeviceModel> onDevice = std::make_shared<AppleOnDeviceModel>());

    [[nodiscard]] const NimbrelAIConfig &config() const { return m_config; }

    // The JSON call: the answer is read as a T (from the device's reply text, else the gateway's JSON or
    // text). T has `static std::optional<T> fromJson(const QJsonValue &)`, or is a plain JSON type.
    template <class T>
    void call(const NimbrelAIRequest &request, std::function<T()> fallback, const QObject *context,
              std::function<void(NimbrelAIResult<T>)> done) const;
    // The text call: the reply or the gateway's text exactly as given, not even trimmed. Chosen when no
    // answer type is named.
    void call(const NimbrelAIRequest &request, std::function<QString()> fallback, const QObject *context,
              std::function<void(NimbrelAIResult<QString>)> done) const;
    // Like the JSON call, but the device is tried only when it offers guided generation, and then yields
    // the T itself: no JSON instruction, no text to read.
    template <class T>
    void callGuided(const NimbrelAIRequest &request, std::function<T()> fallback, const QObject *context,
                    std::function<void(NimbrelAIResult<T>)> done) const;
    // A question put to several models at once by the gateway ("v1/pellux"). No device attempt and no
    // check of the budget before sending; the whole budget bounds the send.
    void pellux(const NimbrelAIPelluxRequest &request, std::function<std::optional<QString>()> fallback,
                const QObject *context, std::function<void(NimbrelAIPelluxResult)> done) const;

    // Whether the request may go to the device: allowed, a device task, the model available, and at
    // most `onDeviceInputTokenLimit` estimated tokens of user and system text.
    [[nodiscard]] bool eligibleForOnDevice(const NimbrelAIRequest &request) const;

    // Reads an answer as a T: a JSON value wins over text; text is trimmed and taken out of a fenced
    // code block; neither fails with "NimbrelAIDecodeError".
    template <class T>
    [[nodiscard]] static NimbrelAIOutcome<T> decode(const std::optional<QString> &text,
                                                    const std::optional<NimbrelAIJSON> &json);
    // The one JSON value a decode reads T from.
    [[nodiscard]] static NimbrelAIOutcome<QJsonValue> answerValue(const std::optional<QString> &text,
                                                                  const std::optional<NimbrelAIJSON> &json);
    // Exactly one JSON value of any kind (a bare scalar too) with nothing around it but white space.
    [[nodiscard]] static std::optional<QJsonValue> parseAnswer(const QByteArray &bytes);

    // The reason of a refusal: the error body's code when it names one, else the status.
    [[nodiscard]] static NimbrelAIFallbackReason reason(qint64 status, const QByteArray &body);
    [[nodiscard]] static NimbrelAIFallbackReason reason(const NimbrelAIError &error);
    // The budget in seconds as the client uses it: not finite or below 0 counts as 0.
    [[nodiscard]] static double budgetSeconds(double seconds);

private:
    using DeviceAttempt = NimbrelAIOperation<std::any>;
    using GatewayDecoder = std::function<NimbrelAIOutcome<std::any>(const GatewayCallResponse &)>;
    using ErasedDone = std::function<void(NimbrelAIResult<std::any>)>;

    void run(const NimbrelAIRequest &request, DeviceAttempt onDevice, GatewayDecoder decode,
             std::function<std::any()> fallback, const QObject *context, ErasedDone done) const;

    template <class T> static NimbrelAIOutcome<std::any> erased(NimbrelAIOutcome<T> outcome)
    {
        if (!outcome.ok()) return outcome.error();
        return std::any(std::move(outcome.value()));
    }
    template <class T> static ErasedDone unerasing(std::function<void(NimbrelAIResult<T>)> done)
    {
        return [done = std::move(done)](NimbrelAIResult<std::any> result) {
            done(NimbrelAIResult<T>{std::any_cast<T>(std::move(result.value)), result.path, result.costUsd,
                                    result.latencyMs, result.mode, result.receiptId});
        };
    }
    // The JSON call's instructions to the device: the caller's, then the demand for JSON alone.
    [[nodiscard]] static QString jsonSystemText(const std::optional<QString> &system);

    NimbrelAIConfig m_config;
    std::shared_ptr<NimbrelAITransport> m_transport;
    std::shared_ptr<OnDeviceModel> m_onDevice;
};

template <class T>
NimbrelAIOutcome<T> NimbrelAI::decode(const std::optional<QString> &text,
                                      const std::optional<NimbrelAIJSON> &json)
{
    const NimbrelAIOutcome<QJsonValue> value = answerValue(text, json);
    if (!value.ok()) return value.error();
    std::optional<T> read = NimbrelAIAnswerReader<T>::read(value.value());
    if (!read) return NimbrelAIError::reading();
    return std::move(*read);
}

template <class T>
void NimbrelAI::call(const NimbrelAIRequest &request, std::function<T()> fallback, const QObject *context,
                     std::function<void(NimbrelAIResult<T>)> done) const
{
    DeviceAttempt device;
    if (eligibleForOnDevice(request)) {
        device = [model = m_onDevice, system = jsonSystemText(request.system),
                  prompt = request.user](std::function<void(NimbrelAIOutcome<std::any>)> deliver) {
            return model->respond(system, prompt,
                                  [deliver = std::move(deliver)](NimbrelAIOutcome<QString> reply) {
                                      if (!reply.ok()) {
                                          deliver(reply.error());
                                          return;
                                      }
                                      deliver(erased(decode<T>(reply.value(), std::nullopt)));
                                  });
        };
    }
    run(
        request, std::move(device),
        [](const GatewayCallResponse &response) { return erased(decode<T>(response.text, response.json)); },
        [fallback = std::move(fallback)] { return std::any(fallback()); }, context,
        unerasing(std::move(done)));
}

template <class T>
void NimbrelAI::callGuided(const NimbrelAIRequest &request, std::function<T()> fallback,
                           const QObject *context, std::function<void(NimbrelAIResult<T>)> done) const
{
    DeviceAttempt device;
    auto guided = std::dynamic_pointer_cast<GuidedOnDeviceModel>(m_onDevice);
    if (guided && eligibleForOnDevice(request)) {
        device = [guided, system = request.system,
                  prompt = request.user](std::function<void(NimbrelAIOutcome<std::any>)> deliver) {
            return guided->respondGuided(system, prompt, typeid(T),
                                         [deliver = std::move(deliver)](NimbrelAIOutcome<std::any> made) {
                                             // A value of another type than asked for is no answer.
                                             if (made.ok() && made.value().type() != typeid(T))
                                                 deliver(NimbrelAIError::reading());
                                             else
                                                 deliver(std::move(made));
                                         });
        };
    }
    run(
        request, std::move(device),
        [](const GatewayCallResponse &response) { return erased(decode<T>(response.text, response.json)); },
        [fallback = std::move(fallback)] { return std::any(fallback()); }, context,
        unerasing(std::move(done)));
}

} // namespace tessel
