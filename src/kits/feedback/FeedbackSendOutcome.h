#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace tessel::Feedback {

// The answer to one report: sent with the service's reference code, refused with the service's own
// words (at most 300 characters, shown as plain text), or failed without detail. A plain value.
struct SendOutcome
{
    enum class Kind { sent, refused, failed };

    Kind kind = Kind::failed;
    QString text; // the code of `sent`, the reply of `refused`

    [[nodiscard]] static SendOutcome sent(const QString &code) { return {Kind::sent, code}; }
    [[nodiscard]] static SendOutcome refused(const QString &reply) { return {Kind::refused, reply}; }
    [[nodiscard]] static SendOutcome failed() { return {}; }

    // How the service's answer to POST /report reads: `status` is 0 when no HTTP answer came.
    [[nodiscard]] static SendOutcome fromAnswer(int status, const QByteArray &body);

    [[nodiscard]] std::optional<QString> code() const;
    [[nodiscard]] std::optional<QString> refusal() const;

    friend bool operator==(const SendOutcome &, const SendOutcome &) = default;
};

// A refusal shown to a person is cut to this many characters.
inline constexpr int refusalCap = 300;

} // namespace tessel::Feedback
