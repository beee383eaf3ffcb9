#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace tessel {

// The gateway's answer to "v1/pellux" with status 200: the agreed answer, how far the models agreed,
// and each model's vote in the gateway's order. "agreement" and "votes" are required; "mode" is read
// (and must be a string) but not used.
struct GatewayPelluxResponse
{
    struct Vote
    {
        QString model;
        std::optional<QString> answer;
    };

    std::optional<QString> answer;
    double agreement = 0;
    QList<Vote> votes;
    std::optional<double> costUsd;
    std::optional<QString> mode;

    [[nodiscard]] static std::optional<GatewayPelluxResponse> read(const QByteArray &body);
};

} // namespace tessel
