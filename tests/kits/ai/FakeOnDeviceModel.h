// On-device models for the AI client's tests: a model that answers a scripted reply (or fails) after a
// delay on the event loop, records what it was asked, and notes when it is cancelled. The guided kind
// also generates a scripted value directly.
#pragma once

#include "kits/ai/GuidedOnDeviceModel.h"

#include <QPointer>
#include <QTimer>

#include <memory>

namespace tessel::test {

struct FakeModelAsk
{
    std::optional<QString> system;
    QString prompt;
};

class FakeOnDeviceModel : public GuidedOnDeviceModel
{
public:
    bool available = true;
    int delayMs = 0;
    NimbrelAIOutcome<QString> reply = QString();
    std::any generated;  // what respondGuided yields
    bool guided = false; // as a plain model, respondGuided is never expected

    QList<FakeModelAsk> asks;
    int cancels = 0;
    // A rude model keeps going after a cancel and delivers anyway; whoever cancelled must drop it.
    bool ignoresCancel = false;
    int lateDeliveries = 0;

    [[nodiscard]] bool isAvailable() const override { return available; }

    NimbrelAICancel respond(const std::optional<QString> &system, const QString &prompt,
                            std::function<void(NimbrelAIOutcome<QString>)> done) override
    {
        asks.append({system, prompt});
        return later([done, reply = reply] { done(reply); });
    }

    NimbrelAICancel respondGuided(const std::optional<QString> &system, const QString &prompt,
                                  std::type_index,
                                  std::function<void(NimbrelAIOutcome<std::any>)> done) override
    {
        asks.append({system, prompt});
        return later([done, generated = generated] { done(NimbrelAIOutcome<std::any>(generated)); });
    }

private:
    NimbrelAICancel later(std::function<void()> deliver)
    {
        auto cancelled = std::make_shared<bool>(false);
        auto *timer = new QTimer;
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, timer, [this, timer, cancelled, deliver] {
            timer->deleteLater();
            if (*cancelled) ++lateDeliveries;
            deliver();
        });
        timer->start(delayMs);
        QPointer<QTimer> guard(timer);
        return [this, cancelled, guard] {
            if (*cancelled) return;
            *cancelled = true;
            ++cancels;
            if (guard && !ignoresCancel) guard->deleteLater();
        };
    }
};

// The plain model: the same fake, without guided generation.
class FakePlainModel : public OnDeviceModel
{
public:
    FakeOnDeviceModel inner;
    [[nodiscard]] bool isAvailable() const override { return inner.isAvailable(); }
    NimbrelAICancel respond(const std::optional<QString> &system, const QString &prompt,
                            std::function<void(NimbrelAIOutcome<QString>)> done) override
    {
        return inner.respond(system, prompt, std::move(done));
    }
};

} // namespace tessel::test
