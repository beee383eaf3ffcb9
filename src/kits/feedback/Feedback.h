#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace tessel {

// The feedback hub's failure and journey hooks that features call: a failed action, the first
// try of a feature and its first success. Any thread; never blocks or fails.
// Minimal for now: keeps every call in memory, in order, until the failure records are built.
namespace Feedback {

// An error as the hooks take it: its domain, code and the sentence for a person.
struct Error
{
    QString domain;
    qint64 code = 0;
    QString description;
    friend bool operator==(const Error &, const Error &) = default;
};

// One hook call as made.
struct Call
{
    QString hook; // "failed", "tried" or "succeeded"
    QString feature;
    std::optional<QString> reason;
    std::optional<Error> error;
    QString event;
    std::optional<QString> account;
    int count = 1;
    friend bool operator==(const Call &, const Call &) = default;
};

void failed(const QString &feature, const std::optional<QString> &reason, const std::optional<Error> &error,
            const QString &event = QStringLiteral("action_failed"),
            const std::optional<QString> &account = {}, int count = 1);
void tried(const QString &feature);
void succeeded(const QString &feature);

[[nodiscard]] QList<Call> recorded();
void clearRecorded();

} // namespace Feedback

} // namespace tessel
