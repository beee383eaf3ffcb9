#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace tessel::calendar {

// An answer to an invitation, as the web service's wire words name it. A plain value with its button
// word, its past-tense label and the name of its bundled symbol. Any thread.
class RSVP
{
public:
    enum Case { accepted, declined, tentative };

    constexpr RSVP(Case value) : m_case(value) {} // NOLINT(google-explicit-constructor)

    // Exactly "accepted", "declined" or "tentative" (case-sensitive); nothing else reads.
    [[nodiscard]] static std::optional<RSVP> fromRawValue(const QString &raw);
    // accepted, declined, tentative.
    [[nodiscard]] static const QList<RSVP> &allCases();

    [[nodiscard]] constexpr Case value() const { return m_case; }
    [[nodiscard]] QString rawValue() const;
    // "Accept", "Decline", "Maybe".
    [[nodiscard]] QString word() const;
    // "Accepted", "Declined", "Answered maybe".
    [[nodiscard]] QString past() const;
    // "checkmark.circle.fill", "xmark.circle.fill", "questionmark.circle.fill".
    [[nodiscard]] QString symbol() const;

    constexpr bool operator==(const RSVP &) const = default;

private:
    Case m_case;
};

} // namespace tessel::calendar
