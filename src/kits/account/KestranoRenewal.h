#pragma once

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

namespace tessel {

// Renews the stored account token at the hub, single-flight: calls made while a renewal of the same
// token is under way wait for its answer. A refusal signs this application out; a renewal whose
// sign-in changed meanwhile saves nothing. Process-wide; the waiters live under the session store's
// lock. Callable from any thread; every answer comes on the main thread.
class KestranoRenewal
{
public:
    struct Result
    {
        enum class Kind { refused, failed, renewed, notSignedIn };
        Kind kind = Kind::notSignedIn;
        QString text;
        static Result refused(const QString &reason) { return {Kind::refused, reason}; }
        static Result failed(const QString &sentence) { return {Kind::failed, sentence}; }
        static Result renewed() { return {Kind::renewed, {}}; }
        static Result notSignedIn() { return {Kind::notSignedIn, {}}; }
        bool operator==(const Result &) const = default;
    };
    using Completion = std::function<void(const Result &)>;

    static void renewToken(Completion completion);
    // Answers renewed at once when the token is younger than `ageSeconds`.
    static void renewIfOlder(double ageSeconds, Completion completion);
    [[nodiscard]] static bool renewDue(std::optional<QDateTime> issuedAt, const QDateTime &now,
                                       std::optional<double> age);
};

} // namespace tessel
