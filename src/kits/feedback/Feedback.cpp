/*
 * Gives features and the host one set of free functions and passes their work on to the types that
 * do it. The failure and journey hooks first note the raw call in a bounded, locked list and then
 * hand it to the failure records. Report and screenshot calls are asynchronous: the simpler forms
 * wrap the fuller ones and reduce the result to a code. Delivering a report with a picture chains
 * two of them, the upload first and then the words, so a failed upload does not hold back the
 * message.
 */
#include "kits/feedback/Feedback.h"

#include "kits/feedback/FailureRecords.h"
#include "kits/feedback/FeedbackContact.h"
#include "kits/feedback/FeedbackInk.h"
#include "kits/feedback/FeedbackReports.h"
#include "kits/feedback/FeedbackRewardsStore.h"
#include "kits/feedback/FeedbackScreenshotPrep.h"
#include "kits/feedback/FeedbackScreenshotUpload.h"
#include "kits/feedback/FeedbackSnapshot.h"
#include "platform/Defaults.h"
#include "platform/Guarded.h"

namespace tessel::Feedback {

namespace {
Guarded<QList<Call>> &feedbackCalls()
{
    // Created on the first call, so a hook that runs early in startup still finds a constructed
    // list.
    static Guarded<QList<Call>> calls;
    return calls;
}
// Appending and trimming happen under one lock, so other threads don't see the list above its
// limit. With a limit of 256, the 257th call pushes out the first.
void feedbackAdd(const Call &call)
{
    feedbackCalls().with([&call](QList<Call> &calls) {
        calls.append(call);
        if (calls.size() > recordedLimit) calls.removeFirst();
    });
}
} // namespace

// A given reason wins over the error, even if both are passed. The call is noted before the reason
// is sanitised, so `recorded` shows the arguments exactly as the feature passed them, including
// the count.
void failed(const QString &feature, const std::optional<QString> &reason, const std::optional<Error> &error,
            const QString &event, const std::optional<QString> &account, int count)
{
    feedbackAdd({QStringLiteral("failed"), feature, reason, error, event, account, count});
    const QString code = reason ? FailureRecords::sanitize(*reason) : FailureRecords::code(error);
    FailureRecords::record(event, feature, account, count, code, FailureRecords::now());
}

void tried(const QString &feature)
{
    // Repeats are noted here as well, although only the first one can stamp the step.
    feedbackAdd({QStringLiteral("tried"), feature, {}, {}, {}, {}, 1});
    FailureRecords::step(JourneyStep::first_action, feature, FailureRecords::now());
}

void succeeded(const QString &feature)
{
    // Noted separately from "tried": succeeding does not stamp the first action, so a feature has
    // to call both hooks to have both steps.
    feedbackAdd({QStringLiteral("succeeded"), feature, {}, {}, {}, {}, 1});
    FailureRecords::step(JourneyStep::first_success, feature, FailureRecords::now());
}

// Leaves no entry in the recorded calls, unlike the three hooks above.
void startRecords()
{
    FailureRecords::start(FailureRecords::now());
}

// Returns the list by value, so hooks called afterwards do not alter what the caller holds.
QList<Call> recorded()
{
    return feedbackCalls().get();
}

void clearRecorded()
{
    feedbackCalls().with([](QList<Call> &calls) { calls.clear(); });
}

// Returns the settings by value: an operation that keeps the result works with the same settings
// to its end, even if `configure` runs meanwhile.
FeedbackConfiguration configuration()
{
    return FeedbackConfiguration::current();
}

void configure(const std::function<void(FeedbackConfiguration &)> &change)
{
    FeedbackConfiguration::update(change);
}

void log(const QString &line)
{
    // The handler is copied out before it is called, so replacing it during the call does not pull
    // it away. It runs on whichever thread logs, which includes the failure records' worker.
    const auto handler = configuration().logHandler;
    if (handler) handler(line);
}

QVariantMap reportPayload(FeedbackIntent intent, const QString &message, const QString &contact,
                          const QString &screenshotURL, const std::optional<QString> &screenshotError)
{
    return FeedbackReports::reportPayload(configuration(), intent, message, contact, screenshotURL,
                                          screenshotError);
}

QVariantMap bundle(const std::optional<QString> &screenshotError)
{
    return FeedbackReports::bundle(configuration(), screenshotError);
}

void sendOutcome(FeedbackIntent intent, const QString &message, const QString &contact,
                 const QString &screenshotURL, const std::optional<QString> &screenshotError,
                 OutcomeDone done)
{
    FeedbackReports::sendOutcome(intent, message, contact, screenshotURL, screenshotError, std::move(done));
}

// Drops the kind of outcome and passes on only its code; a caller that must tell the outcomes
// apart needs `sendOutcome`.
void send(FeedbackIntent intent, const QString &message, const QString &contact, const QString &screenshotURL,
          const std::optional<QString> &screenshotError, CodeDone done)
{
    sendOutcome(intent, message, contact, screenshotURL, screenshotError,
                [done = std::move(done)](const SendOutcome &outcome) { done(outcome.code()); });
}

void postOutcome(const QByteArray &body, const std::optional<QString> &token, OutcomeDone done)
{
    // The settings are read at the moment of the call, so later changes do not affect this post.
    FeedbackReports::postOutcome(configuration(), body, token, std::move(done));
}

void post(const QByteArray &body, const std::optional<QString> &token, CodeDone done)
{
    postOutcome(body, token, [done = std::move(done)](const SendOutcome &outcome) { done(outcome.code()); });
}

void deliverOutcome(FeedbackIntent intent, const QString &message, const QString &contact,
                    const std::optional<QByteArray> &screenshot, std::function<void(const Delivery &)> done)
{
    // Captures everything by value, because it can run from the upload's callback, long after this
    // function has returned and its reference parameters are gone.
    const auto sendWords = [intent, message, contact, done](const QString &address,
                                                            const std::optional<QString> &uploadError) {
        sendOutcome(intent, message, contact, address, uploadError,
                    [uploadError, done](const SendOutcome &outcome) {
                        std::optional<QString> note;
                        // The note needs both facts: the words went out and the picture did not.
                        // If the words failed too, the outcome alone is reported, since the note
                        // would claim they were sent.
                        if (outcome.kind == SendOutcome::Kind::sent && uploadError)
                            note = QString::fromUtf8(screenshotNotAttachedNote);
                        done({outcome, note});
                    });
    };
    if (!screenshot) {
        // No picture was asked for, so no upload error is passed and no note can arise.
        sendWords(QString(), std::nullopt);
        return;
    }
    uploadScreenshotResult(*screenshot, QStringLiteral("image/jpeg"),
                           [sendWords](const ScreenshotUploadResult &result) {
                               if (result.succeeded())
                                   sendWords(*result.address, std::nullopt);
                               else
                                   sendWords(QString(), result.error.summary());
                           });
}

void deliver(FeedbackIntent intent, const QString &message, const QString &contact,
             const std::optional<QByteArray> &screenshot,
             std::function<void(const std::optional<QString> &, const std::optional<QString> &)> done)
{
    deliverOutcome(intent, message, contact, screenshot, [done = std::move(done)](const Delivery &delivery) {
        // The kind is checked, not the code, so a code that belongs to another outcome is not
        // mistaken for a delivery. A report sent without its picture gives its code and the note;
        // an unsent one gives none of either.
        if (delivery.outcome.kind == SendOutcome::Kind::sent)
            done(delivery.outcome.code(), delivery.screenshotNote);
        else
            done(std::nullopt, std::nullopt);
    });
}

void currentAccountToken(std::function<void(std::optional<QString>)> done)
{
    // Reads the settings when called, so each request for a token uses the source configured at
    // that time.
    FeedbackReports::currentAccountToken(configuration(), std::move(done));
}

void flushOutbox(std::function<void(int)> done)
{
    FeedbackReports::flushOutbox(std::move(done));
}

std::optional<QByteArray> preparedScreenshot(const QByteArray &bytes, std::optional<int> maxLongEdge,
                                             std::optional<int> maxBytes)
{
    // Missing limits are passed on as missing, which leaves the choice of defaults to the
    // preparation code.
    return FeedbackScreenshotPrep::preparedScreenshot(bytes, maxLongEdge, maxBytes);
}

void uploadScreenshotResult(const QByteArray &bytes, const QString &contentType,
                            std::function<void(const ScreenshotUploadResult &)> done)
{
    FeedbackScreenshotUpload::uploadScreenshotResult(bytes, contentType, std::move(done));
}

// Keeps only the address from the result; the reason for a failure is lost here, so callers who
// want to show it use `uploadScreenshotResult`.
void uploadScreenshot(const QByteArray &bytes, const QString &contentType, CodeDone done)
{
    uploadScreenshotResult(
        bytes, contentType,
        [done = std::move(done)](const ScreenshotUploadResult &result) { done(result.address); });
}

std::optional<QByteArray> captureWindowSnapshot(QWidget *window)
{
    return FeedbackSnapshot::captureWindowSnapshot(window);
}

void captureSnapshot(std::function<void(std::optional<QByteArray>)> done)
{
    FeedbackSnapshot::captureSnapshot(std::move(done));
}

Rewards rewards()
{
    return FeedbackRewardsStore::current();
}

void refreshRewards()
{
    FeedbackRewardsStore::refresh();
}

QString contactEmail()
{
    return FeedbackContact::contactEmail();
}

void setContactEmail(const QString &address)
{
    FeedbackContact::setContactEmail(address);
}

QString resolveContactEmail(const Defaults &defaults, const std::optional<QStringList> &keys)
{
    return FeedbackContact::resolveContactEmail(defaults, keys);
}

void rememberContact(const QString &address)
{
    FeedbackContact::rememberContact(address);
}

// The answer is a constant that depends on no setting, so it can be called before `configure`.
QString distributionChannel()
{
    return QStringLiteral("unknown");
}

QColor accentInk(const QColor &accent)
{
    return FeedbackInk::accentInk(accent);
}

} // namespace tessel::Feedback
