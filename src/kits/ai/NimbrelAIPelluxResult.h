#pragma once

#include "kits/ai/NimbrelAIPath.h"
#include "kits/ai/NimbrelAIVote.h"

#include <QList>
#include <QString>

#include <optional>

namespace tessel {

// The outcome of a multi-model question. `answer` is kept only when the models agreed enough (0.67);
// the path of a gateway answer names every voting model joined by "+". A fallen-back vote has the
// fallback's answer, agreement 0, no votes and no cost.
struct NimbrelAIPelluxResult
{
    std::optional<QString> answer;
    double agreement = 0;
    QList<NimbrelAIVote> votes;
    NimbrelAIPath path = NimbrelAIPath::gateway(QString());
    std::optional<double> costUsd;
};

} // namespace tessel
