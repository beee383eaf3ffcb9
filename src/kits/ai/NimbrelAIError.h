#pragma once

#include <QString>

namespace tessel {

// Why one step of an AI call failed: the hard time-out, the transfer's own time-out, an answer that
// could not be read, or a named failure of the transport or a model. A plain value; the client turns it
// into a fallback reason and never shows it to people.
struct NimbrelAIError
{
    enum class Kind {
        hardTimeout,         // the hard time-out fired ("NimbrelAITimeout")
        timedOut,            // the transfer's own time-out ran out
        reading,             // a JSON answer broke the reading rules
        decode,              // an answer held neither JSON nor text, or was not ok ("NimbrelAIDecodeError")
        onDeviceUnavailable, // the system has no on-device model ("OnDeviceUnavailable")
        other,               // anything else, named by `name`
    };
    Kind kind = Kind::other;
    QString name; // the error type's name, as the transport reason carries it

    [[nodiscard]] static NimbrelAIError hardTimeout();
    [[nodiscard]] static NimbrelAIError timedOut();
    [[nodiscard]] static NimbrelAIError reading();
    [[nodiscard]] static NimbrelAIError decode();
    [[nodiscard]] static NimbrelAIError onDeviceUnavailable();
    [[nodiscard]] static NimbrelAIError other(const QString &name);
    // The body writer's refusal (a number that is not finite).
    [[nodiscard]] static NimbrelAIError encoding();

    friend bool operator==(const NimbrelAIError &, const NimbrelAIError &) = default;
};

} // namespace tessel
