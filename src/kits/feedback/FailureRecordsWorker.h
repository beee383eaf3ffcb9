#pragma once

#include "kits/feedback/FailureRecordsState.h"

#include <QDateTime>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

class QNetworkAccessManager;
class QThread;
class QTimer;

namespace tessel {

// The one owner of the failure records: the thread "com.kestrano.feedbackhub.records" with the state
// as last loaded or saved, the store file, the single-shot upload timer and the uploads' network
// manager. Made on first use and kept for the process; its thread stops when the application object
// goes. Work reaches it through `post`; everything else here runs on its thread only. An upload's waits
// (the token on the main thread, the bundle, the network) are continuations on its loop, so reports
// that arrive meanwhile merge at once.
class FailureRecordsWorker : public QObject
{
public:
    static FailureRecordsWorker &shared();

    // Any thread: runs `work` on the worker, in order, without waiting.
    void post(std::function<void()> work);
    // Runs `work` on the worker and waits for it; never from the worker itself.
    void wait(const std::function<void()> &work);
    [[nodiscard]] bool isCurrent() const;
    // Writes what is waiting and ends the thread; when the application object goes.
    void stop();

    // --- On the worker ---
    void start(const QDateTime &now);
    void record(const FailureRecords::Entry &entry);
    void step(const QString &step, const FailureRecords::Stamp &stamp);
    // The state, written to the file first when a write is waiting.
    [[nodiscard]] FailureRecords::State state();
    void reset();
    void uploadNow(const QDateTime &now, std::function<void(bool)> done);
    void diagnosticsBundle(const QString &reason, const QList<FailureRecords::Entry> &events,
                           std::function<void(std::optional<QString>)> done);

private:
    // What one upload offers: the entries, the steps not yet taken and the batch's id.
    struct Batch
    {
        QList<FailureRecords::Entry> entries;
        QList<QPair<QString, FailureRecords::Stamp>> steps;
        QString uploadID;
        QString token;
    };

    FailureRecordsWorker() = default;
    FailureRecords::State &load();
    // Marks the state for writing; the write runs once the changes already queued are in.
    void save();
    void writeStore();
    void schedule(std::chrono::milliseconds after);
    void askToken(std::function<void(std::optional<QString>)> back);
    void prepare(const QDateTime &now, const QString &token, std::function<void(bool)> done);
    void send(const Batch &batch, std::function<void(bool)> done);
    bool finish(int status, const QList<FailureRecords::Entry> &sent, const QStringList &steps);
    void endUpload(bool accepted, const std::function<void(bool)> &done);
    QNetworkAccessManager &manager();
    QTimer &timer();

    QThread *m_thread = nullptr;
    std::optional<FailureRecords::State> m_cached;
    // The store file is there but could not be read: it is never written over in this process.
    bool m_storeBlocked = false;
    bool m_writePending = false;
    bool m_scheduled = false;
    bool m_uploading = false;
    std::optional<QString> m_sessionBundle;
    bool m_sessionBundleTried = false;
    // Raised by `reset`; continuations of an older upload drop their results.
    quint64 m_generation = 0;
    QTimer *m_timer = nullptr;
    QNetworkAccessManager *m_manager = nullptr;
};

} // namespace tessel
