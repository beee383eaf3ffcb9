/*
 * Reads the vote answer in two levels: one field reader for the outer object and a fresh one for
 * each vote, with either able to reject the whole body.
 */
#include "kits/ai/GatewayPelluxResponse.h"

#include "kits/ai/GatewayFields.h"

#include <QJsonArray>

namespace tessel {

std::optional<GatewayPelluxResponse> GatewayPelluxResponse::read(const QByteArray &body)
{
    const auto object = GatewayFields::objectOf(body);
    if (!object) return std::nullopt;
    GatewayFields fields(*object);
    GatewayPelluxResponse response;
    response.answer = fields.string(QStringLiteral("answer"));
    response.agreement = fields.number(QStringLiteral("agreement"), true).value_or(0);
    const auto votes = fields.array(QStringLiteral("votes"), true);
    // When "votes" is missing or no array, the loop runs over an empty list and the outer check
    // below rejects the body.
    for (const QJsonValue &element : votes.value_or(QJsonArray())) {
        if (!element.isObject()) return std::nullopt;
        GatewayFields voteFields(element.toObject());
        Vote vote;
        vote.model = voteFields.string(QStringLiteral("model"), true).value_or(QString());
        vote.answer = voteFields.string(QStringLiteral("answer"));
        // The vote's reader keeps its own fault flag, which the outer `ok()` does not see, so it
        // is checked before the vote is added.
        if (!voteFields.ok()) return std::nullopt;
        response.votes.append(vote);
    }
    response.costUsd = fields.number(QStringLiteral("cost_usd"));
    response.mode = fields.string(QStringLiteral("mode"));
    if (!fields.ok()) return std::nullopt;
    return response;
}

} // namespace tessel
