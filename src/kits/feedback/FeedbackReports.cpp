/*
 * Builds reports, posts them and retries the stored ones. A new report is encoded once, saved to
 * the outbox, posted with the current account token and deleted only when the service answers it
 * as sent; `flushOutbox` later posts the same bytes for whatever was left behind. Disk work runs
 * on the outbox queue, and each step hands on to the next through the `Return` made at the start
 * of the call. The configuration is likewise read once per call, so a change made midway does not
 * affect a report under way.
 */
#include "kits/feedback/FeedbackReports.h"

#include "kits/diagnostics/DiagBundle.h"
#include "kits/diagnostics/DiagRedact.h"
#include "kits/feedback/Feedback.h"
#include "kits/feedback/FeedbackOutbox.h"
#include "kits/feedback/FeedbackWire.h"
#include "kits/feedback/IdeaNudge.h"
#include "platform/Clock.h"
#include "platform/Platform.h"
#include "platform/SerialQueue.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

#include <memory>

namespace tessel::FeedbackReports {

namespace {
// This system reports no thermal state.
constexpr int reportThermalNominal = 0;

// The body is read along with the path while on the outbox queue, so posting needs no further disk
// access.
struct StoredReport
{
    QString path;
    QByteArray body;
};

// Posts one report at a time, calling itself from each answer until `index` passes the end. A
// report that is not sent is skipped and its file stays for a later flush. With three stored and
// the second failing, `done` gets 2 and one file remains.
void flushNext(const FeedbackConfiguration &configuration, const QList<StoredReport> &stored, int index,
               int delivered, const FeedbackWire::Return &back, const std::function<void(int)> &done)
{
    if (index >= stored.size()) {
        done(delivered);
        return;
    }
    const StoredReport report = stored.at(index);
    // Posted without an account token: the stored body holds none, and none is asked for here.
    postOutcome(configuration, report.body, std::nullopt, [=](const Feedback::SendOutcome &outcome) {
        if (outcome.kind != Feedback::SendOutcome::Kind::sent) {
            flushNext(configuration, stored, index + 1, delivered, back, done);
            return;
        }
        FeedbackOutbox::queue().async([=] {
            FeedbackOutbox::remove(report.path);
            // The next report starts only after this one's file has been removed.
            back.post([=] { flushNext(configuration, stored, index + 1, delivered + 1, back, done); });
        });
    });
}
} // namespace

// The order of insertion decides who wins. The program's own entries go in first and the host's
// extras cannot replace them; the composer's diagnostics code comes last and gives way to a
// `diag_code` among the extras.
QVariantMap bundle(const FeedbackConfiguration &configuration, const std::optional<QString> &screenshotError)
{
    QVariantMap entries;
    // Version 2.1 with build 40 reads "2.1 (40)".
    entries.insert(QStringLiteral("app_version"),
                   configuration.version + QStringLiteral(" (") + configuration.build + QLatin1Char(')'));
    entries.insert(QStringLiteral("ts"), Clock::now().toUTC().toString(Qt::ISODate));
    if (screenshotError)
        entries.insert(QStringLiteral("screenshot_upload"), QStringLiteral("failed: ") + *screenshotError);
    entries.insert(QStringLiteral("os"), Platform::osLine());
    entries.insert(QStringLiteral("thermal"), reportThermalNominal);
    entries.insert(QStringLiteral("channel"), Feedback::distributionChannel());
    if (configuration.diagnosticsAttachment) {
        if (const auto attachment = configuration.diagnosticsAttachment())
            entries.insert(QStringLiteral("diagnostics"), DiagRedact::scrub(*attachment));
    }
    if (configuration.bundleExtras) {
        const QVariantMap extras = configuration.bundleExtras();
        for (auto it = extras.cbegin(); it != extras.cend(); ++it) {
            // `sendOutcome` refuses a payload that cannot be encoded, so an extra that cannot be
            // is left out here on its own, without costing the whole report.
            if (entries.contains(it.key()) || !DiagBundle::encodable(it.value())) continue;
            // The value is wrapped in a map under its own key, so `scrubValue` gets the name
            // together with the value, and is then taken out again.
            entries.insert(
                it.key(),
                DiagRedact::scrubValue(QVariantMap{{it.key(), it.value()}}).toMap().value(it.key()));
        }
    }
    if (!entries.contains(QStringLiteral("diag_code")) && configuration.composerDiagCode &&
        !configuration.composerDiagCode->isEmpty()) {
        entries.insert(QStringLiteral("diag_code"), *configuration.composerDiagCode);
        // Replaces a `diag_reason` from the extras, so that the reason belongs to the code
        // inserted with it.
        entries.insert(QStringLiteral("diag_reason"), QStringLiteral("user-report"));
    }
    return entries;
}

// Each call makes a new `client_report_id`. Since the outbox stores the encoded body, a retry
// carries the same id as the first attempt; building the payload again for a retry would lose
// that.
QVariantMap reportPayload(const FeedbackConfiguration &configuration, FeedbackIntent intent,
                          const QString &message, const QString &contact, const QString &screenshotURL,
                          const std::optional<QString> &screenshotError)
{
    return {
        {QStringLiteral("app_key"), configuration.appKey},
        {QStringLiteral("version"), configuration.version},
        {QStringLiteral("platform"), QString::fromLatin1(Platform::wirePlatform)},
        {QStringLiteral("product"), configuration.productName},
        {QStringLiteral("intent"), intent.id()},
        {QStringLiteral("message"), message},
        {QStringLiteral("contact"), contact},
        {QStringLiteral("screenshot_url"), screenshotURL},
        {QStringLiteral("bundle"), bundle(configuration, screenshotError)},
        {QStringLiteral("client_report_id"), QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()},
    };
}

// Gives `done` a trimmed token, or none when the host has no token source or answers with blanks:
// " abc " becomes "abc", and "   " becomes none. If the host's callback never answers, `done`
// never runs, and a report waiting on it in `sendOutcome` stays in the outbox.
void currentAccountToken(const FeedbackConfiguration &configuration,
                         std::function<void(std::optional<QString>)> done)
{
    const FeedbackWire::Return back;
    if (!configuration.accountToken) {
        back.post([done = std::move(done)] { done(std::nullopt); });
        return;
    }
    configuration.accountToken([back, done = std::move(done)](std::optional<QString> token) {
        std::optional<QString> trimmed;
        if (token && !token->trimmed().isEmpty()) trimmed = token->trimmed();
        back.post([trimmed, done] { done(trimmed); });
    });
}

// Only posts and judges the answer; removing the stored file is left to the caller. Without an
// HTTP answer the outcome is failed, otherwise status and body decide it.
void postOutcome(const FeedbackConfiguration &configuration, const QByteArray &body,
                 const std::optional<QString> &token, OutcomeDone done)
{
    QNetworkRequest request;
    request.setRawHeader("Content-Type", "application/json");
    request.setRawHeader("x-fb-key", configuration.ingestKey.toUtf8());
    if (token && !token->isEmpty()) request.setRawHeader("Authorization", "Bearer " + token->toUtf8());
    FeedbackWire::send(FeedbackWire::address(QStringLiteral("/report")), request, "POST", body,
                       FeedbackWire::reportTimeoutMs, [done = std::move(done)](const WebAnswer &answer) {
                           done(answer.http ? Feedback::SendOutcome::fromAnswer(answer.status, answer.body)
                                            : Feedback::SendOutcome::failed());
                       });
}

// The report is saved before the token is asked for or anything is posted, so quitting or losing
// the network midway leaves a file for `flushOutbox`. Whichever way it ends, `done` is called from
// a later step and not inside this call's early checks.
void sendOutcome(FeedbackIntent intent, const QString &message, const QString &contact,
                 const QString &screenshotURL, const std::optional<QString> &screenshotError,
                 OutcomeDone done)
{
    const FeedbackConfiguration configuration = FeedbackConfiguration::current();
    const FeedbackWire::Return back;
    if (!configuration.configured()) {
        back.post([done = std::move(done)] { done(Feedback::SendOutcome::failed()); });
        return;
    }
    const QVariantMap payload =
        reportPayload(configuration, intent, message, contact, screenshotURL, screenshotError);
    const QJsonObject object = QJsonObject::fromVariantMap(payload);
    // Checked before saving, so a body that could never be sent does not enter the outbox.
    if (!DiagBundle::encodable(payload) || object.isEmpty()) {
        back.post([done = std::move(done)] { done(Feedback::SendOutcome::failed()); });
        return;
    }
    const QByteArray body = QJsonDocument(object).toJson(QJsonDocument::Compact);
    FeedbackOutbox::queue().async([=] {
        // A failed save does not stop the report: it is still posted, and `remove` later has
        // nothing to do for an empty path.
        const std::optional<QString> stored = FeedbackOutbox::save(body);
        back.post([=] {
            currentAccountToken(configuration, [=](std::optional<QString> token) {
                postOutcome(configuration, body, token, [=](const Feedback::SendOutcome &outcome) {
                    // The file is left in place on purpose of a retry; only an outcome of sent may
                    // delete it.
                    if (outcome.kind != Feedback::SendOutcome::Kind::sent) {
                        done(outcome);
                        return;
                    }
                    // Recorded for a direct send only; reports delivered by `flushNext` do not
                    // count here.
                    IdeaNudge::recordSubmission(Clock::now());
                    FeedbackOutbox::queue().async([=] {
                        FeedbackOutbox::remove(stored);
                        // `done` waits for the removal, so a flush started from it no longer finds
                        // this report.
                        back.post([=] { done(outcome); });
                    });
                });
            });
        });
    });
}

// Reports the number delivered, not the number found. Without a complete configuration it gives 0
// and leaves the files untouched.
void flushOutbox(std::function<void(int)> done)
{
    const FeedbackConfiguration configuration = FeedbackConfiguration::current();
    const FeedbackWire::Return back;
    if (!configuration.configured()) {
        back.post([done = std::move(done)] { done(0); });
        return;
    }
    FeedbackOutbox::queue().async([=] {
        QList<StoredReport> stored;
        // The list is fixed at this point: a report saved while the flush is running waits for the
        // next one. Expired files are already gone, as `pending` deletes them.
        for (const QString &path : FeedbackOutbox::pending(Clock::now())) {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly)) {
                QFile::remove(path);
                continue;
            }
            stored.append({path, file.readAll()});
        }
        back.post([=] { flushNext(configuration, stored, 0, 0, back, done); });
    });
}

} // namespace tessel::FeedbackReports
