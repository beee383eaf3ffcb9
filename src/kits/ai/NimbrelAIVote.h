#pragma once

#include <QString>

#include <optional>

namespace tessel {

// One model's vote in a multi-model question: the model and what it answered, if anything.
struct NimbrelAIVote
{
    QString model;
    std::optional<QString> answer;

    friend bool operator==(const NimbrelAIVote &, const NimbrelAIVote &) = default;
};

} // namespace tessel
