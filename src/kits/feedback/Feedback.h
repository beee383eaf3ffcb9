#pragma once

#include "kits/feedback/FeedbackConfiguration.h"
#include "kits/feedback/FeedbackDelivery.h"
#include "kits/feedback/FeedbackIntent.h"
#include "kits/feedback/FeedbackRewards.h"
#include "kits/feedback/FeedbackScreenshotUploadResult.h"
#include "kits/feedback/FeedbackSendOutcome.h"

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <concepts>
#include <functional>
#include <optional>
#include <type_traits>

class QWidget;

namespace tessel {

class Defaults;

// The feedback hub's one face: its settings, the reports to the feedback service with their outbox,
// the screenshot upload, the rewards copy, the contact address, the window snapshot, and the failure
// and journey hooks that features call. Each job is done by a type of its own in this folder.
//
// The asynchronous operations may be called from any thread that runs an event loop; each takes a
// copy of the settings when it starts, never blocks the caller, never throws, and calls its
// completion exactly once, on the calling thread, on a later turn of its event loop.
namespace Feedback {

// --- Settings ---
[[nodiscard]] FeedbackConfiguration configuration();
// Changes the settings under their lock (the host at launch; the reporter for `composerDiagCode`).
void configure(const std::function<void(FeedbackConfiguration &)> &change);
// Passes a line to the host's log handler; dropped without one.
void log(const QString &line);

inline constexpr const char *screenshotNotAttachedNote = "Screenshot didn't upload; your words were sent.";

// --- Reports ---
using OutcomeDone = std::function<void(const SendOutcome &)>;
using CodeDone = std::function<void(const std::optional<QString> &code)>;

// The body a report would carry now, with a fresh "client_report_id".
[[nodiscard]] QVariantMap reportPayload(FeedbackIntent intent, const QString &message, const QString &contact,
                                        const QString &screenshotURL,
                                        const std::optional<QString> &screenshotError);
// The report's diagnostics bundle.
[[nodiscard]] QVariantMap bundle(const std::optional<QString> &screenshotError);
void sendOutcome(FeedbackIntent intent, const QString &message, const QString &contact,
                 const QString &screenshotURL, const std::optional<QString> &screenshotError,
                 OutcomeDone done);
void send(FeedbackIntent intent, const QString &message, const QString &contact, const QString &screenshotURL,
          const std::optional<QString> &screenshotError, CodeDone done);
void postOutcome(const QByteArray &body, const std::optional<QString> &token, OutcomeDone done);
void post(const QByteArray &body, const std::optional<QString> &token, CodeDone done);
// Uploads the picture first (as "image/jpeg"), then sends the words whatever became of it.
void deliverOutcome(FeedbackIntent intent, const QString &message, const QString &contact,
                    const std::optional<QByteArray> &screenshot, std::function<void(const Delivery &)> done);
// The same, reduced to the code of `sent` and the note; (none, none) for the other outcomes.
void deliver(
    FeedbackIntent intent, const QString &message, const QString &contact,
    const std::optional<QByteArray> &screenshot,
    std::function<void(const std::optional<QString> &code, const std::optional<QString> &note)> done);
void currentAccountToken(std::function<void(std::optional<QString>)> done);
// Posts the stored reports again; answers how many were sent.
void flushOutbox(std::function<void(int delivered)> done);

// --- Screenshots ---
// The bytes fitted to the service's limits (`screenshotMaxLongEdge`, `screenshotMaxBytes` when a limit
// is left out); none when they are no readable image. Any thread.
[[nodiscard]] std::optional<QByteArray> preparedScreenshot(const QByteArray &bytes,
                                                           std::optional<int> maxLongEdge = std::nullopt,
                                                           std::optional<int> maxBytes = std::nullopt);
// Prepares, uploads and retries once (see `FeedbackScreenshotUpload`).
void uploadScreenshotResult(const QByteArray &bytes, const QString &contentType,
                            std::function<void(const ScreenshotUploadResult &)> done);
void uploadScreenshot(const QByteArray &bytes, const QString &contentType, CodeDone done);
// Main thread: `window`, else the active window, as JPEG; none without one.
[[nodiscard]] std::optional<QByteArray> captureWindowSnapshot(QWidget *window = nullptr);
// Main thread: the host's snapshot provider's picture, else the active window's.
void captureSnapshot(std::function<void(std::optional<QByteArray>)> done);

// --- Rewards and contact address ---
[[nodiscard]] Rewards rewards();
void refreshRewards();
[[nodiscard]] QString contactEmail();
void setContactEmail(const QString &address);
[[nodiscard]] QString resolveContactEmail(const Defaults &defaults,
                                          const std::optional<QStringList> &keys = std::nullopt);
void rememberContact(const QString &address);

// --- Looks and facts ---
// "unknown": this system has no store receipt.
[[nodiscard]] QString distributionChannel();
[[nodiscard]] QColor accentInk(const QColor &accent);

// --- Failure and journey hooks ---
// Features report that an action failed and that a journey step was first reached. Each hook works out
// its texts on the caller's thread and hands the rest to the failure records' worker without waiting
// (`FailureRecords`); it never blocks, throws or shows anything. Any thread.

// An error as the hooks take it: its domain, code and the sentence for a person.
struct Error
{
    QString domain;
    qint64 code = 0;
    QString description;
    friend bool operator==(const Error &, const Error &) = default;
};

// One hook call as made, kept for tests (the newest `recordedLimit`).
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
inline constexpr int recordedLimit = 256;

// The code is the reason's when there is one, else the error's; names that are not lower-case words of
// at most 40 characters become "other"; the count is kept to 1 through 10000.
void failed(const QString &feature, const std::optional<QString> &reason, const std::optional<Error> &error,
            const QString &event = QStringLiteral("action_failed"),
            const std::optional<QString> &account = {}, int count = 1);
// Stamps "first_action" and "first_success" with the feature, the first time only.
void tried(const QString &feature);
void succeeded(const QString &feature);
// Starts the failure records: the first start ever stamps "opened"; every start offers them soon after.
void startRecords();

// A feature tag of any enumeration whose `rawValue` is a text.
template <typename Tag>
concept FeatureTag = std::is_enum_v<Tag> && requires(Tag tag)
{
    {
        rawValue(tag)
        } -> std::convertible_to<QString>;
};
template <FeatureTag Tag>
void failed(Tag feature, const std::optional<QString> &reason, const std::optional<Error> &error,
            const QString &event = QStringLiteral("action_failed"),
            const std::optional<QString> &account = {}, int count = 1)
{
    failed(QString(rawValue(feature)), reason, error, event, account, count);
}
template <FeatureTag Tag> void tried(Tag feature)
{
    tried(QString(rawValue(feature)));
}
template <FeatureTag Tag> void succeeded(Tag feature)
{
    succeeded(QString(rawValue(feature)));
}

[[nodiscard]] QList<Call> recorded();
void clearRecorded();

} // namespace Feedback

} // namespace tessel
