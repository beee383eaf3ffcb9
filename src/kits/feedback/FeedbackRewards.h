#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace tessel::Feedback {

// The rewards programme copy: what confirmed bugs and built ideas earn, in the texts each view shows.
// Decoded from the service's JSON (every key required, unknown keys allowed); the built-in copy
// stands in whenever no decodable copy is stored. A plain value; shown as plain text only.
struct Rewards
{
    struct Copy
    {
        QString settings_line;
        QString sheet_line;
        QString confirm_bug;
        QString confirm_idea;
        friend bool operator==(const Copy &, const Copy &) = default;
    };

    qint64 base_usd = 0;
    qint64 max_usd = 0;
    QString source;
    Copy copy;

    [[nodiscard]] static Rewards builtin();
    // None when the bytes are no JSON object, a key is missing or a value has another type.
    [[nodiscard]] static std::optional<Rewards> decode(const QByteArray &json);

    friend bool operator==(const Rewards &, const Rewards &) = default;
};

} // namespace tessel::Feedback
