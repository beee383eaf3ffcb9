#pragma once

#include "kits/feedback/FailureRecordsState.h"
#include "kits/feedback/Feedback.h"
#include "kits/feedback/JourneyStep.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

namespace tessel {

// The failure records: the failures features report and the first time each journey step was reached,
// kept per installation in "records.json" until the account service has taken them.
//
// Every change happens on one worker thread, "com.kestrano.feedbackhub.records", which owns the state,
// the upload timer and the network manager of the uploads (`FailureRecordsWorker`). The reporting
// functions decide on the caller's thread and hand off without waiting; they never block, throw or
// show anything. `snapshot`, `resetForTests` and the setters are for tests and the host at launch.
namespace FailureRecords {

inline constexpr int maxPending = State::maxPending;
inline constexpr int maxUploadsPerDay = 12;
inline constexpr int requestTimeoutMs = 20000;
inline constexpr const char *uploadSchema = "kestrano.struggle.v1";
inline constexpr const char *bundleSchema = "feedbackhub.failure-bundle.v1";

// --- Text rules: pure, any thread ---
// The 67 characters a failure code may hold.
inline constexpr const char *allowedCode =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_.:/-";
// Any blank or line break: "unspecified"; else the allowed characters, the first 60; "none" when
// nothing is left.
[[nodiscard]] QString sanitize(const QString &text);
// "<domain>.<code>" under `sanitize` ("NSCocoaErrorDomain.4"); "none" without an error.
[[nodiscard]] QString code(const std::optional<Feedback::Error> &error);
// The text itself when it is a lower-case name of 1 to 40 characters ("^[a-z][a-z0-9_]{0,39}$"),
// else "other".
[[nodiscard]] QString sanitizeID(const QString &text);
// UTC, whole seconds, "Z": 2025-03-04T05:06:07Z.
[[nodiscard]] QString iso(const QDateTime &time);
// The clock's time in UTC: what the hooks stamp, without a trip through the local time zone.
[[nodiscard]] QDateTime now();

// --- Settings ---
// Where the state is kept: by default "FeedbackHub/records.json" in the program's data folder, worked
// out on first use; none keeps the records in memory only.
[[nodiscard]] std::optional<QUrl> storeURL();
void setStoreURL(const std::optional<QUrl> &url);
// The wait between a change and the upload (45 s) and after a start (5 s); tests shorten them.
[[nodiscard]] std::chrono::milliseconds debounce();
void setDebounce(std::chrono::milliseconds wait);
[[nodiscard]] std::chrono::milliseconds startDelay();
void setStartDelay(std::chrono::milliseconds wait);
// How long a host's diagnostics uploader may take before the bundle is given up (20 s).
[[nodiscard]] std::chrono::milliseconds uploaderWait();
void setUploaderWait(std::chrono::milliseconds wait);
// How long an upload waits for the account token before it counts as signed out (20 s).
[[nodiscard]] std::chrono::milliseconds tokenWait();
void setTokenWait(std::chrono::milliseconds wait);
// The account service's "/api/app/struggle" and the feedback service's "/diagnostics".
[[nodiscard]] QUrl hubEndpoint();
[[nodiscard]] QUrl diagnosticsEndpoint();

// --- Reporting: any thread, never waits ---
// One entry from texts the caller already holds; the names pass the name rule, the count is kept to
// 1 through 10000 and the code is stored as given. Nothing when the records are switched off.
void record(const QString &event, const QString &feature, const std::optional<QString> &account, int count,
            const QString &code, const QDateTime &now);
void step(JourneyStep step, const std::optional<QString> &feature, const QDateTime &now);
// Stamps "opened" the first time ever and offers the records after the start delay.
void start(const QDateTime &now);

// --- Upload ---
// Offers the pending records now; `done` runs on the worker with true when the service took them.
void uploadNow(const QDateTime &now, std::function<void(bool accepted)> done = {});
// The upload body of a batch.
[[nodiscard]] QJsonObject payload(const QList<Entry> &events, const QList<QPair<QString, Stamp>> &journey,
                                  const QString &uploadID, const std::optional<QString> &bundleID,
                                  const QMap<QString, qint64> &counts);
// One failure bundle about `events`: the host's uploader when it has one, else a post to the feedback
// service. `done` runs once, on the worker, with the bundle's code or none.
void diagnosticsBundle(const QString &reason, const QList<Entry> &events,
                       std::function<void(std::optional<QString>)> done);

// --- Tests ---
// The state as the worker holds it. Not on the worker.
[[nodiscard]] State snapshot();
// Forgets the cached state, the pending timer, an upload under way and this process's bundle; the
// file stays. Not on the worker.
void resetForTests();

} // namespace FailureRecords

} // namespace tessel
