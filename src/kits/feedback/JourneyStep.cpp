/*
 * Maps each journey step to its text and back; `journeyStep` compares against `rawValue` for every
 * listed step, so the texts are written in one place.
 */
#include "kits/feedback/JourneyStep.h"

namespace tessel {

QString rawValue(JourneyStep step)
{
    switch (step) {
    case JourneyStep::opened:
        return QStringLiteral("opened");
    case JourneyStep::signed_in:
        return QStringLiteral("signed_in");
    case JourneyStep::first_action:
        return QStringLiteral("first_action");
    case JourneyStep::first_success:
        return QStringLiteral("first_success");
    }
    return {};
}

// A new step must be added here as well as in `rawValue`, or its text will not be read back.
QList<JourneyStep> allJourneySteps()
{
    return {JourneyStep::opened, JourneyStep::signed_in, JourneyStep::first_action,
            JourneyStep::first_success};
}

std::optional<JourneyStep> journeyStep(const QString &raw)
{
    for (const JourneyStep step : allJourneySteps())
        if (rawValue(step) == raw) return step;
    return std::nullopt;
}

} // namespace tessel
