/*
 * Keeps failure entries and journey stamps in one in-memory state, mirrors that state to a file,
 * and uploads it in batches from a background thread. A recorded change merges into the cached
 * state, marks a write and arms the timer; when the timer fires, an upload runs as a chain of
 * callbacks: token, batch, optional diagnostics bundle, request, settlement. The state and its
 * flags have no lock, because they are touched only on the worker's thread, and answers from other
 * threads are posted back to it. One upload runs at a time, and a generation number taken at its
 * start lets callbacks that outlive a reset recognise that they are stale.
 */
#include "kits/feedback/FailureRecordsWorker.h"

#include "kits/feedback/FailureRecords.h"
#include "kits/feedback/FailureRecordsOnce.h"
#include "kits/feedback/Feedback.h"
#include "platform/Clock.h"
#include "platform/FileSave.h"
#include "platform/Platform.h"
#include "platform/WebCall.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QThread>
#include <QTimer>
#include <QUuid>

#include <memory>

namespace tessel {

using FailureRecords::Entry;
using FailureRecords::Stamp;
using FailureRecords::State;

namespace {
constexpr int recordsStopWaitMs = 2000;

// Tells whether a batch leaves the store, which is wider than success: 400 and 413 refuse the body
// itself, so sending the same body again would be refused again. For example 204 and 413 give
// true, while 401 and 503 give false and the batch is kept.
bool recordsTaken(int status)
{
    return (status >= 200 && status <= 299) || status == 400 || status == 413;
}

WebCall::Budget recordsBudget()
{
    WebCall::Budget budget;
    budget.noDataMs = FailureRecords::requestTimeoutMs;
    budget.wholeMs = FailureRecords::requestTimeoutMs;
    return budget;
}
} // namespace

FailureRecordsWorker &FailureRecordsWorker::shared()
{
    // The initialiser of a local static runs once even when several threads arrive together, so
    // there is one worker and one thread. The object is moved before the thread starts, so work
    // posted to it runs on that thread's loop.
    static FailureRecordsWorker *worker = [] {
        auto *thread = new QThread;
        thread->setObjectName(QStringLiteral("com.kestrano.feedbackhub.records"));
        auto *made = new FailureRecordsWorker;
        made->m_thread = thread;
        made->moveToThread(thread);
        thread->start(QThread::LowPriority);
        // Lives for the process; its loop stops cleanly when the application object goes.
        if (QCoreApplication::instance()) {
            // The routine runs while the application object is being destroyed. It is registered
            // only if that object exists at the first call; otherwise nothing here arranges for
            // `stop`.
            qAddPostRoutine([] { FailureRecordsWorker::shared().stop(); });
        }
        return made;
    }();
    return *worker;
}

void FailureRecordsWorker::stop()
{
    // Whatever was handed over before reaches the file first.
    wait([this] { writeStore(); });
    // The quit comes after the blocking call, which queues behind work posted earlier; quitting
    // first could end the loop with that work still undelivered.
    m_thread->quit();
    // The wait is bounded, so a callback that is still busy delays the exit by at most 2000 ms.
    m_thread->wait(recordsStopWaitMs);
}

void FailureRecordsWorker::post(std::function<void()> work)
{
    QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
}

void FailureRecordsWorker::wait(const std::function<void()> &work)
{
    Q_ASSERT(!isCurrent());
    // A blocking queued call onto the current thread would deadlock. The assertion reports it in
    // debug builds; where assertions are compiled out, the work runs in place instead.
    if (isCurrent()) {
        work();
        return;
    }
    // With the loop ended nobody would take the call and the caller would block forever. `work` is
    // then skipped, so a result it was to fill keeps the value the caller gave it.
    if (!m_thread->isRunning()) return;
    // Capturing by reference is enough here, because the caller's frame stays alive until the work
    // has finished.
    QMetaObject::invokeMethod(
        this, [&work] { work(); }, Qt::BlockingQueuedConnection);
}

bool FailureRecordsWorker::isCurrent() const
{
    return QThread::currentThread() == m_thread;
}

// Reads the file on the first call and after a reset, otherwise answers from memory. The result
// refers to the cached state, so callers change it in place and then call `save`; a reset ends the
// life of that reference.
State &FailureRecordsWorker::load()
{
    if (m_cached) return *m_cached;
    State state;
    m_storeBlocked = false;
    if (const std::optional<QUrl> url = FailureRecords::storeURL()) {
        QFile file(url->toLocalFile());
        if (file.exists()) {
            QByteArray bytes;
            if (file.open(QIODevice::ReadOnly)) bytes = file.readAll();
            // A file that is there but cannot be read may still hold records: leave it be. One that
            // reads but does not decode is replaced at the next save.
            if (!file.isOpen() || file.error() != QFileDevice::NoError)
                m_storeBlocked = true;
            else if (const std::optional<State> decoded = State::fromJson(bytes))
                state = *decoded;
        }
    }
    // The state is cached even when the file is missing or unreadable, so recording goes on in
    // memory; for the unreadable file, `m_storeBlocked` keeps `writeStore` away from it.
    m_cached = state;
    return *m_cached;
}

void FailureRecordsWorker::save()
{
    // One write for all the changes already waiting on this loop: a burst of reports costs one file.
    if (m_writePending) return;
    // With three records queued, the first posts the write behind the other two, which find the
    // flag set; the write then runs once and carries all three.
    m_writePending = true;
    post([this] { writeStore(); });
}

void FailureRecordsWorker::writeStore()
{
    // The flag, not the queued call, decides whether there is work: when `state` or `stop` has
    // already written, the call that `save` posted finds it lowered and does nothing.
    if (!m_writePending) return;
    m_writePending = false;
    const std::optional<QUrl> url = FailureRecords::storeURL();
    if (!m_cached || !url || m_storeBlocked) return;
    // Written whole to a temporary file and renamed over the old one: a crash or a full disk leaves
    // the old one.
    (void)FileSave::replace(url->toLocalFile(), m_cached->toJson());
}

QTimer &FailureRecordsWorker::timer()
{
    // Made on first use so that it is created on the worker's thread; a timer must be started and
    // stopped on the thread it belongs to.
    if (!m_timer) {
        m_timer = new QTimer(this);
        m_timer->setSingleShot(true);
        connect(m_timer, &QTimer::timeout, this, [this] {
            // Lowered before the upload begins, so a change that arrives while the upload is
            // running can arm the timer again.
            m_scheduled = false;
            uploadNow(Clock::now(), {});
        });
    }
    return *m_timer;
}

QNetworkAccessManager &FailureRecordsWorker::manager()
{
    // Created lazily for the same reason as the timer: a network manager has to be used on the
    // thread it belongs to.
    if (!m_manager) m_manager = WebCall::makeManager(this);
    return *m_manager;
}

void FailureRecordsWorker::schedule(std::chrono::milliseconds after)
{
    // A pending timer stands: its deadline is never moved.
    if (m_scheduled) return;
    m_scheduled = true;
    timer().start(after);
}

// Loads the state, writes only if the "opened" stamp changed something, and arms the timer in
// either case, so entries left from an earlier run are offered too.
void FailureRecordsWorker::start(const QDateTime &now)
{
    State &state = load();
    if (state.stamp(rawValue(JourneyStep::opened), Stamp{FailureRecords::iso(now), std::nullopt})) save();
    schedule(FailureRecords::startDelay());
}

void FailureRecordsWorker::record(const Entry &entry)
{
    load().merge(entry);
    save();
    schedule(FailureRecords::debounce());
}

void FailureRecordsWorker::step(const QString &step, const Stamp &stamp)
{
    // A stamp that changes nothing ends here, so repeating a step costs neither a write nor an
    // upload.
    if (!load().stamp(step, stamp)) return;
    save();
    schedule(FailureRecords::debounce());
}

State FailureRecordsWorker::state()
{
    writeStore();
    return load();
}

// Forgets everything held in memory but leaves the file alone: changes not yet written are
// dropped, and the next `load` reads the file afresh.
void FailureRecordsWorker::reset()
{
    if (m_timer) m_timer->stop();
    m_scheduled = false;
    m_uploading = false;
    m_writePending = false;
    m_cached.reset();
    m_storeBlocked = false;
    m_sessionBundle.reset();
    m_sessionBundleTried = false;
    // Lowering `m_uploading` lets a new upload start while answers to the old one are still on
    // their way. The raised number keeps those late answers from settling entries or lowering the
    // flag that now belongs to the new upload.
    ++m_generation;
}

void FailureRecordsWorker::askToken(std::function<void(std::optional<QString>)> back)
{
    // The token source lives on the main thread; its answer comes back here.
    QCoreApplication *application = QCoreApplication::instance();
    if (!application) {
        // Without an application object there is no main loop to ask, so the answer is given at
        // once, before this call returns.
        back(std::nullopt);
        return;
    }
    QMetaObject::invokeMethod(
        application,
        [this, back = std::move(back)] {
            // The token may arrive on another thread, so the answer is posted to the worker before
            // `back` touches any state.
            Feedback::currentAccountToken(
                [this, back](std::optional<QString> token) { post([back, token] { back(token); }); });
        },
        Qt::QueuedConnection);
}

// Starts an upload unless uploads are switched off or one is running; in those cases `done` gets
// false at once. Otherwise `m_uploading` stays raised until `endUpload` or a reset lowers it, so
// every path of the chain has to reach `endUpload` or find its generation outdated.
void FailureRecordsWorker::uploadNow(const QDateTime &now, std::function<void(bool)> done)
{
    if (!FeedbackConfiguration::recordsEnabled || m_uploading) {
        if (done) done(false);
        return;
    }
    m_uploading = true;
    const quint64 generation = m_generation;
    // A token source that never answers would hold every later upload of the process: after a
    // while, no answer counts as signed out.
    const auto once = std::make_shared<FailureRecords::Once>();
    QTimer::singleShot(FailureRecords::tokenWait(), this, [this, once, generation, done] {
        // The timer and the token answer share one claim. Whichever comes second returns without
        // calling `done`, so `done` is not called twice.
        if (!once->claim()) return;
        if (generation != m_generation) {
            if (done) done(false);
            return;
        }
        endUpload(false, done);
    });
    askToken([this, once, generation, now, done](const std::optional<QString> &token) {
        if (!once->claim()) return;
        if (generation != m_generation) {
            if (done) done(false);
            return;
        }
        // No token means nothing is sent; the entries stay in the store for a later upload.
        if (!token) {
            endUpload(false, done);
            return;
        }
        prepare(now, *token, done);
    });
}

// Having a token proves that the person is signed in, so that step is stamped first, before the
// unsent steps are collected, and can travel in this very batch.
void FailureRecordsWorker::prepare(const QDateTime &now, const QString &token, std::function<void(bool)> done)
{
    State &state = load();
    const QString stamp = FailureRecords::iso(now);
    state.stamp(rawValue(JourneyStep::signed_in), Stamp{stamp, std::nullopt});
    // With a stamp such as "2030-01-02T03:04:05Z" the first ten characters are "2030-01-02". A
    // different day restarts the count of uploads.
    const QString today = stamp.left(10);
    if (state.sentDay != today) {
        state.sentDay = today;
        state.sentToday = 0;
    }
    const QList<QPair<QString, Stamp>> steps = state.unsentSteps();
    if (state.sentToday >= FailureRecords::maxUploadsPerDay || (state.pending.isEmpty() && steps.isEmpty())) {
        // Saved even though nothing is sent, because the stamp and the day's count above may have
        // changed.
        save();
        endUpload(false, done);
        return;
    }
    // The id is made once and saved before the request goes out. A batch that was not taken is
    // therefore offered again under the same id, even after a restart.
    if (!state.uploadID) state.uploadID = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    save();
    // The batch is a copy, so entries merged while the request is under way do not change what is
    // sent or what is settled afterwards.
    const Batch batch{state.pending.mid(0, FailureRecords::maxPending), steps, *state.uploadID, token};
    // A batch of steps alone has no failure to describe, so it goes without asking for a bundle
    // and leaves the one attempt unused.
    if (batch.entries.isEmpty() || m_sessionBundleTried) {
        send(batch, std::move(done));
        return;
    }
    // At most one bundle per process, whatever becomes of it; its code then travels with every upload.
    m_sessionBundleTried = true;
    const quint64 generation = m_generation;
    diagnosticsBundle(QStringLiteral("failure:") + batch.entries.first().feature, batch.entries,
                      [this, generation, batch, done](const std::optional<QString> &code) {
                          if (generation != m_generation) {
                              if (done) done(false);
                              return;
                          }
                          m_sessionBundle = code;
                          send(batch, done);
                      });
}

void FailureRecordsWorker::send(const Batch &batch, std::function<void(bool)> done)
{
    const auto counter = Feedback::configuration().recordCounts;
    const QMap<QString, qint64> counts = counter ? counter() : QMap<QString, qint64>();
    const QByteArray body = QJsonDocument(FailureRecords::payload(batch.entries, batch.steps, batch.uploadID,
                                                                  m_sessionBundle, counts))
                                .toJson(QJsonDocument::Compact);
    QNetworkRequest request(FailureRecords::hubEndpoint());
    request.setRawHeader("Content-Type", "application/json");
    request.setRawHeader("Authorization", "Bearer " + batch.token.toUtf8());
    QStringList stepNames;
    for (const auto &step : batch.steps)
        stepNames.append(step.first);
    const quint64 generation = m_generation;
    WebCall::send(manager(), request, "POST", body, recordsBudget(), this,
                  [this, generation, entries = batch.entries, stepNames, done](const WebAnswer &answer) {
                      if (generation != m_generation) {
                          if (done) done(false);
                          return;
                      }
                      // Without an HTTP answer `finish` is not called, so entries, steps and id
                      // stay as they are. No retry is armed here; the next record, new step or
                      // start does that.
                      if (!answer.http) {
                          Feedback::log(QStringLiteral("records: offline, %1 kept").arg(entries.size()));
                          endUpload(false, done);
                          return;
                      }
                      // `finish` runs as the argument, so the state is settled before the upload
                      // flag drops and `done` is called.
                      endUpload(finish(answer.status, entries, stepNames), done);
                  });
}

// Being taken and being accepted differ: 200 settles the batch and returns true, 413 settles it
// and returns false, and 503 keeps it and returns false.
bool FailureRecordsWorker::finish(int status, const QList<Entry> &sent, const QStringList &steps)
{
    State &state = load();
    if (recordsTaken(status)) {
        state.settle(sent, steps);
        save();
        if (status == 400 || status == 413)
            Feedback::log(QStringLiteral("records: hub refused (%1), batch dropped").arg(status));
        // Entries can remain because the batch was capped or because more arrived during the
        // request; they get an upload of their own.
        if (!state.pending.isEmpty()) schedule(FailureRecords::debounce());
    } else {
        // The batch and its id stay for the next change, step or launch.
        Feedback::log(QStringLiteral("records: hub answered %1, kept for later").arg(status));
        const auto refused = Feedback::configuration().accountTokenRefused;
        // The host's handler is queued to the application's thread, so the worker does not wait
        // for it.
        if (status == 401 && refused && QCoreApplication::instance())
            QMetaObject::invokeMethod(QCoreApplication::instance(), refused, Qt::QueuedConnection);
    }
    return status >= 200 && status <= 299;
}

void FailureRecordsWorker::endUpload(bool accepted, const std::function<void(bool)> &done)
{
    // Lowered before `done` runs, so that `done` may start another upload itself.
    m_uploading = false;
    if (done) done(accepted);
}

// Gets a code for a bundle describing `events`, from the host's uploader if one is set, otherwise
// by posting the bundle itself. Failure of either kind reaches `done` as no code, and the caller
// can carry on without one.
void FailureRecordsWorker::diagnosticsBundle(const QString &reason, const QList<Entry> &events,
                                             std::function<void(std::optional<QString>)> done)
{
    const FeedbackConfiguration configuration = Feedback::configuration();
    if (configuration.diagnosticsUploader) {
        // The host's uploader answers on any thread, once or never; the first of it and the wait wins.
        const auto once = std::make_shared<FailureRecords::Once>();
        QTimer::singleShot(FailureRecords::uploaderWait(), this, [once, done] {
            if (once->claim()) done(std::nullopt);
        });
        configuration.diagnosticsUploader(reason, [this, once, done](std::optional<QString> code) {
            // The claim is made on the answering thread, before posting, so the timer cannot win
            // while the answer waits in the queue.
            if (once->claim()) post([done, code] { done(code); });
        });
        return;
    }
    const QMap<QString, qint64> counts =
        configuration.recordCounts ? configuration.recordCounts() : QMap<QString, qint64>();
    QJsonObject body = FailureRecords::payload(events, {}, QString(), std::nullopt, counts);
    body.insert(QStringLiteral("schema"), QString::fromLatin1(FailureRecords::bundleSchema));
    body.insert(QStringLiteral("app"), configuration.appKey);
    body.insert(QStringLiteral("reason"), reason);
    // The shared payload is built here with an empty batch id; a bundle belongs to no batch, so
    // the field is taken out.
    body.remove(QStringLiteral("upload_id"));

    QNetworkRequest request(FailureRecords::diagnosticsEndpoint());
    request.setRawHeader("Content-Type", "application/json");
    request.setRawHeader("X-App", configuration.appKey.toUtf8());
    // Version "1.2" with build "34" is sent as "1.2 (34)".
    request.setRawHeader(
        "X-App-Version",
        (configuration.version + QStringLiteral(" (") + configuration.build + QLatin1Char(')')).toUtf8());
    request.setRawHeader("X-Platform", Platform::wirePlatform);
    request.setRawHeader("X-Diag-Reason", "failure");
    WebCall::send(manager(), request, "POST", QJsonDocument(body).toJson(QJsonDocument::Compact),
                  recordsBudget(), this, [done](const WebAnswer &answer) {
                      std::optional<QString> code;
                      // Only a 2xx answer with a non-empty text under "code" counts. A body that
                      // is not JSON parses to an empty object and so also ends as no code.
                      if (answer.http && answer.status >= 200 && answer.status <= 299) {
                          const QJsonValue value =
                              QJsonDocument::fromJson(answer.body).object().value("code");
                          if (value.isString() && !value.toString().isEmpty()) code = value.toString();
                      }
                      done(code);
                  });
}

} // namespace tessel
