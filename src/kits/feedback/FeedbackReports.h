#pragma once

#include "kits/feedback/FeedbackConfiguration.h"
#include "kits/feedback/FeedbackIntent.h"
#include "kits/feedback/FeedbackSendOutcome.h"

#include <QByteArray>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace tessel {

// The client of the feedback service's POST /report, with the outbox around it. Each operation takes
// its settings from one copy of the configuration made when it starts; bodies are built on the calling
// thread, outbox files are written, read and removed on the outbox queue, requests go out on the
// calling thread's manager and every completion runs on the calling thread, exactly once, on a later
// event-loop turn. Nothing here blocks the caller or throws.
namespace FeedbackReports {
using OutcomeDone = std::function<void(const Feedback::SendOutcome &)>;

// The report's "bundle": versions, time, system, channel, the host's attachment and extras, and the
// support code of a diagnostics upload the composer made. Host texts are redacted.
[[nodiscard]] QVariantMap bundle(const FeedbackConfiguration &configuration,
                                 const std::optional<QString> &screenshotError);
// The report body with a fresh "client_report_id".
[[nodiscard]] QVariantMap reportPayload(const FeedbackConfiguration &configuration, FeedbackIntent intent,
                                        const QString &message, const QString &contact,
                                        const QString &screenshotURL,
                                        const std::optional<QString> &screenshotError);

// The account's bearer token, trimmed; none without a source or when nothing is left.
void currentAccountToken(const FeedbackConfiguration &configuration,
                         std::function<void(std::optional<QString>)> done);

// One POST /report of a finished body; "Authorization" only for a non-empty token.
void postOutcome(const FeedbackConfiguration &configuration, const QByteArray &body,
                 const std::optional<QString> &token, OutcomeDone done);

// Builds, stores, posts and answers one report. Unconfigured: `failed`, nothing stored or sent.
// Sent: the stored copy is deleted (before `done`) and the submission recorded for the idea nudge.
// Refused or failed: the stored copy stays for a later flush.
void sendOutcome(FeedbackIntent intent, const QString &message, const QString &contact,
                 const QString &screenshotURL, const std::optional<QString> &screenshotError,
                 OutcomeDone done);

// Posts every stored report in name order without a token, deletes each one sent and answers how
// many were; 0 when the hub is not configured. A stored file that cannot be read is deleted.
void flushOutbox(std::function<void(int delivered)> done);
} // namespace FeedbackReports

} // namespace tessel
