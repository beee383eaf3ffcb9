#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace tessel {

// What a person sends through the feedback hub: an idea, a bug report or praise. A plain value; its
// `id` is the wire value of a report's "intent" and the only text it is made from.
class FeedbackIntent
{
public:
    enum Kind { idea, bug, praise };

    constexpr FeedbackIntent(Kind kind) : m_kind(kind) {}

    // None for any text but "idea", "bug" and "praise", exactly.
    [[nodiscard]] static std::optional<FeedbackIntent> fromId(const QString &id);
    // In the order the composer lists them.
    [[nodiscard]] static QList<FeedbackIntent> allCases();

    [[nodiscard]] constexpr Kind kind() const { return m_kind; }
    [[nodiscard]] QString id() const;
    [[nodiscard]] QString label() const;
    [[nodiscard]] QString shortLabel() const;
    // The symbol's name; the composer maps it to its own icon.
    [[nodiscard]] QString icon() const;
    [[nodiscard]] QString prompt() const;
    [[nodiscard]] QString noun() const;

    friend constexpr bool operator==(FeedbackIntent, FeedbackIntent) = default;

private:
    Kind m_kind;
};

} // namespace tessel
