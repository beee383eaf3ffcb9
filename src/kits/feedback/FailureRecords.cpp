/*
 * Turns reported failures and steps into plain values on the caller's thread and posts them to the
 * one shared worker, which holds the state. The text rules at the top shape what goes into those
 * values, and `payload` builds the upload body from a batch handed to it. The settings live in
 * process-wide statics, atomics for the waits and a guarded value for the store's place.
 * `snapshot` and `resetForTests` wait for the worker to finish, while reporting and upload calls
 * only post.
 */
#include "kits/feedback/FailureRecords.h"

#include "kits/feedback/FailureRecordsDevice.h"
#include "kits/feedback/FailureRecordsWorker.h"
#include "platform/Clock.h"
#include "platform/Guarded.h"
#include "platform/Paths.h"
#include "platform/ServiceEndpoints.h"

#include <QJsonArray>
#include <QTimeZone>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace tessel::FailureRecords {

namespace {
constexpr int codeLimit = 60;
constexpr int nameLimit = 40;
constexpr int countLimit = State::maxCount;

// Milliseconds. Being a local static, the value is built at the first call, so code that runs
// during program start can use it too.
std::atomic<qint64> &recordsDebounceMs()
{
    static std::atomic<qint64> wait{45000};
    return wait;
}
std::atomic<qint64> &recordsStartDelayMs()
{
    static std::atomic<qint64> wait{5000};
    return wait;
}
std::atomic<qint64> &recordsUploaderWaitMs()
{
    static std::atomic<qint64> wait{20000};
    return wait;
}

std::atomic<qint64> &recordsTokenWaitMs()
{
    static std::atomic<qint64> wait{20000};
    return wait;
}

// Worked out on first use (outer), and then the path or none (inner).
Guarded<std::optional<std::optional<QUrl>>> &recordsStore()
{
    static Guarded<std::optional<std::optional<QUrl>>> store;
    return store;
}

// Stricter than `sanitizeID` about digits but looser about the first character: "a1" is refused
// here, "_a" is accepted.
bool recordsCountName(const QString &name)
{
    if (name.isEmpty() || name.size() > nameLimit) return false;
    return std::all_of(name.cbegin(), name.cend(),
                       [](QChar c) { return (c >= u'a' && c <= u'z') || c == u'_'; });
}

// An optional sign, then digits only, within a signed 64-bit integer; else 0.
qint64 recordsBuildNumber(const QString &build)
{
    // Takes off one sign at most, so "+-5" still holds a sign and fails the digit check.
    const QString digits = build.startsWith(u'+') || build.startsWith(u'-') ? build.mid(1) : build;
    // `isDigit` also accepts the decimal digits of other scripts; the bound of 128 leaves only 0
    // to 9.
    if (digits.isEmpty() || !std::all_of(digits.cbegin(), digits.cend(),
                                         [](QChar c) { return c.isDigit() && c.unicode() < 128; }))
        return 0;
    bool ok = false;
    // Parses the text with its sign, so "-12" gives -12. A number beyond 64 bits clears `ok` and
    // ends as 0.
    const qint64 number = build.toLongLong(&ok);
    return ok ? number : 0;
}
} // namespace

QString sanitize(const QString &text)
{
    QString kept;
    for (const QChar c : text) {
        // The loop runs on after the limit is reached, so a blank anywhere, even after the 60th
        // kept character, replaces the whole text: "disk full" becomes "unspecified".
        if (c.isSpace()) return QStringLiteral("unspecified");
        const char16_t unit = c.unicode();
        // `strchr` also finds the string's closing zero, so a zero unit has to be ruled out first.
        // The bound of 128 must come before the cast to `char`, which would otherwise turn U+0141
        // into "A" (0x41).
        if (kept.size() < codeLimit && unit != 0 && unit < 128 && std::strchr(allowedCode, char(unit)))
            kept.append(c);
    }
    return kept.isEmpty() ? QStringLiteral("none") : kept;
}

QString code(const std::optional<Feedback::Error> &error)
{
    if (!error) return QStringLiteral("none");
    // The joined text is sanitized as a whole, so a blank in the domain makes the result
    // "unspecified" and the number is lost with it.
    return sanitize(error->domain + QLatin1Char('.') + QString::number(error->code));
}

QString sanitizeID(const QString &text)
{
    // The empty check has to come first, because `front()` needs at least one character.
    if (text.isEmpty() || text.size() > nameLimit || !(text.front() >= u'a' && text.front() <= u'z'))
        return QStringLiteral("other");
    for (const QChar c : text)
        if (!((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_'))
            return QStringLiteral("other");
    return text;
}

QString iso(const QDateTime &time)
{
    // Date and time must both come from the converted value: 01:30 on 5 March at UTC+2 is 23:30 on
    // 4 March.
    const QDateTime utc = time.toUTC();
    const QDate day = utc.date();
    const QTime clock = utc.time();
    // Milliseconds are cut off, not rounded. The fixed width lets stamps with four-digit years
    // sort by time as plain text.
    return QString::asprintf("%04d-%02d-%02dT%02d:%02d:%02dZ", day.year(), day.month(), day.day(),
                             clock.hour(), clock.minute(), clock.second());
}

QDateTime now()
{
    return QDateTime::fromMSecsSinceEpoch(Clock::nowMs(), Qt::UTC);
}

std::optional<QUrl> storeURL()
{
    return recordsStore().with([](std::optional<std::optional<QUrl>> &store) {
        // Only an empty outer value means "not worked out yet". An empty data folder is remembered
        // as a filled outer value with no URL inside, so the folder is not looked up again.
        if (!store) {
            const QString folder = Paths::dataDir();
            store = folder.isEmpty()
                        ? std::optional<QUrl>()
                        : QUrl::fromLocalFile(folder + QStringLiteral("/FeedbackHub/records.json"));
        }
        return *store;
    });
}

void setStoreURL(const std::optional<QUrl> &url)
{
    // Passing none fills the outer value with an empty inner one: the records then have no file,
    // and the default path does not come back.
    recordsStore().set(url);
}

std::chrono::milliseconds debounce()
{
    return std::chrono::milliseconds(recordsDebounceMs().load());
}
void setDebounce(std::chrono::milliseconds wait)
{
    recordsDebounceMs() = wait.count();
}
std::chrono::milliseconds startDelay()
{
    return std::chrono::milliseconds(recordsStartDelayMs().load());
}
void setStartDelay(std::chrono::milliseconds wait)
{
    recordsStartDelayMs() = wait.count();
}
std::chrono::milliseconds uploaderWait()
{
    return std::chrono::milliseconds(recordsUploaderWaitMs().load());
}
void setUploaderWait(std::chrono::milliseconds wait)
{
    recordsUploaderWaitMs() = wait.count();
}

std::chrono::milliseconds tokenWait()
{
    return std::chrono::milliseconds(recordsTokenWaitMs().load());
}
void setTokenWait(std::chrono::milliseconds wait)
{
    recordsTokenWaitMs() = wait.count();
}

QUrl hubEndpoint()
{
    return QUrl(ServiceEndpoints::hub() + QStringLiteral("/api/app/struggle"));
}

QUrl diagnosticsEndpoint()
{
    return QUrl(ServiceEndpoints::feedback() + QStringLiteral("/diagnostics"));
}

void record(const QString &event, const QString &feature, const std::optional<QString> &account, int count,
            const QString &code, const QDateTime &now)
{
    if (!FeedbackConfiguration::recordsEnabled) return;
    // The entry is finished before the hand-off, so the caller's references need not outlive this
    // call. A count of 0 becomes 1 and 20000 becomes 10000. `code` is not cleaned here; callers
    // pass it through `sanitize` or `code` first.
    Entry entry{iso(now),
                sanitizeID(event),
                sanitizeID(feature),
                account ? std::optional<QString>(sanitizeID(*account)) : std::nullopt,
                std::clamp(count, 1, countLimit),
                code};
    FailureRecordsWorker &worker = FailureRecordsWorker::shared();
    // The closure owns the entry and refers only to the shared worker.
    worker.post([&worker, entry = std::move(entry)] { worker.record(entry); });
}

void step(JourneyStep step, const std::optional<QString> &feature, const QDateTime &now)
{
    if (!FeedbackConfiguration::recordsEnabled) return;
    // An absent feature stays absent, whereas one that breaks the name rule becomes "other".
    const Stamp stamp{iso(now), feature ? std::optional<QString>(sanitizeID(*feature)) : std::nullopt};
    FailureRecordsWorker &worker = FailureRecordsWorker::shared();
    worker.post([&worker, name = rawValue(step), stamp] { worker.step(name, stamp); });
}

void start(const QDateTime &now)
{
    if (!FeedbackConfiguration::recordsEnabled) return;
    FailureRecordsWorker &worker = FailureRecordsWorker::shared();
    worker.post([&worker, now] { worker.start(now); });
}

void uploadNow(const QDateTime &now, std::function<void(bool)> done)
{
    FailureRecordsWorker &worker = FailureRecordsWorker::shared();
    worker.post([&worker, now, done = std::move(done)] { worker.uploadNow(now, done); });
}

void diagnosticsBundle(const QString &reason, const QList<Entry> &events,
                       std::function<void(std::optional<QString>)> done)
{
    FailureRecordsWorker &worker = FailureRecordsWorker::shared();
    // Reason and events are captured by value, since the task may run after the caller has
    // returned.
    worker.post([&worker, reason, events, done = std::move(done)] {
        worker.diagnosticsBundle(reason, events, done);
    });
}

// Works only on the batch it is given, plus the current configuration and device facts; it neither
// reads nor changes the worker's state.
QJsonObject payload(const QList<Entry> &events, const QList<QPair<QString, Stamp>> &journey,
                    const QString &uploadID, const std::optional<QString> &bundleID,
                    const QMap<QString, qint64> &counts)
{
    QJsonArray eventList;
    // Takes from the front, so with 53 events the last three are left out.
    for (const Entry &entry : events.mid(0, maxPending)) {
        // "account_kind" is present in each event, as null when there is none; the store file
        // leaves the key out instead.
        eventList.append(QJsonObject{{"ts", entry.ts},
                                     {"event", entry.event},
                                     {"feature", entry.feature},
                                     {"count", entry.count},
                                     {"code", entry.code},
                                     {"account_kind", entry.account_kind ? QJsonValue(*entry.account_kind)
                                                                         : QJsonValue(QJsonValue::Null)}});
    }
    QJsonArray steps;
    for (const auto &[name, stamp] : journey) {
        QJsonObject object{{"step", name}, {"ts", stamp.ts}};
        // Unlike the account kind, a missing feature leaves its key out.
        if (stamp.feature) object.insert(QStringLiteral("feature"), *stamp.feature);
        steps.append(object);
    }
    // Read once, so that version and build come from the same configuration.
    const FeedbackConfiguration configuration = Feedback::configuration();
    QJsonObject body{{"schema", QString::fromLatin1(uploadSchema)},
                     {"upload_id", uploadID},
                     {"version", configuration.version},
                     {"build", recordsBuildNumber(configuration.build)},
                     {"os", Device::os()},
                     {"hw", Device::hardware()},
                     {"signed_in", true},
                     {"tracks_success", FeedbackConfiguration::tracksSuccess.load()},
                     {"events", eventList},
                     {"journey", steps}};
    if (bundleID) body.insert(QStringLiteral("bundle_id"), *bundleID);
    QJsonObject kept;
    // Negative values and names that break the rule are dropped without a word; a zero is kept.
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() >= 0 && recordsCountName(it.key())) kept.insert(it.key(), it.value());
    if (!kept.isEmpty()) body.insert(QStringLiteral("counts"), kept);
    return body;
}

State snapshot()
{
    State state;
    FailureRecordsWorker &worker = FailureRecordsWorker::shared();
    // The task writes into a local variable by reference, which works only because `wait` returns
    // after the task has run; `post` would not do here.
    worker.wait([&worker, &state] { state = worker.state(); });
    return state;
}

void resetForTests()
{
    FailureRecordsWorker &worker = FailureRecordsWorker::shared();
    // Waits so that a test's next call finds the reset already done.
    worker.wait([&worker] { worker.reset(); });
}

} // namespace tessel::FailureRecords
