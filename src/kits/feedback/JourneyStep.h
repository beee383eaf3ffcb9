#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace tessel {

// A step of the product journey that the failure records stamp the first time it is reached. The raw
// value is the key the stamp is kept under and the text that is sent. A plain value, any thread.
enum class JourneyStep { opened, signed_in, first_action, first_success };

[[nodiscard]] QString rawValue(JourneyStep step);
// None for any text that is not one of the raw values, exactly.
[[nodiscard]] std::optional<JourneyStep> journeyStep(const QString &raw);
[[nodiscard]] QList<JourneyStep> allJourneySteps();

} // namespace tessel
