#pragma once

#include "kits/ai/NimbrelAIOutcome.h"

#include <any>
#include <utility>

namespace tessel {

// The race that bounds every attempt of the AI client: an operation against a timer on the boot-time
// clock, which keeps counting while the machine sleeps. The first to finish wins. When the timer wins,
// the operation is cancelled (a network reply is aborted) before the caller hears "NimbrelAITimeout",
// and whatever the operation would still deliver is dropped. A limit of 0 or less (or not a number)
// fires at the next turn of the loop. Everything runs on the calling thread's event loop; `done` runs
// exactly once, unless the returned hook cancels the race first (which cancels the operation too).
namespace HardTimeout {
NimbrelAICancel race(double seconds, NimbrelAIOperation<std::any> operation,
                     std::function<void(NimbrelAIOutcome<std::any>)> done);
// The limit in nanoseconds: 0 for 0 or less or not a number, clamped where it would overflow.
[[nodiscard]] qint64 limitNs(double seconds);
} // namespace HardTimeout

template <class T>
NimbrelAICancel withHardTimeout(double seconds, NimbrelAIOperation<T> operation,
                                std::function<void(NimbrelAIOutcome<T>)> done)
{
    NimbrelAIOperation<std::any> erased =
        [operation = std::move(operation)](std::function<void(NimbrelAIOutcome<std::any>)> deliver) {
            return operation([deliver = std::move(deliver)](NimbrelAIOutcome<T> outcome) {
                if (outcome.ok())
                    deliver(NimbrelAIOutcome<std::any>(std::any(std::move(outcome.value()))));
                else
                    deliver(NimbrelAIOutcome<std::any>(outcome.error()));
            });
        };
    return HardTimeout::race(seconds, std::move(erased),
                             [done = std::move(done)](NimbrelAIOutcome<std::any> outcome) {
                                 if (outcome.ok())
                                     done(NimbrelAIOutcome<T>(std::any_cast<T>(std::move(outcome.value()))));
                                 else
                                     done(NimbrelAIOutcome<T>(outcome.error()));
                             });
}

} // namespace tessel
