#include "kits/diagnostics/DiagCenter.h"

#include "kits/diagnostics/Diag.h"
#include "kits/diagnostics/DiagBundle.h"
#include "kits/diagnostics/DiagConfiguring.h"
#include "kits/diagnostics/DiagDevice.h"
#include "kits/diagnostics/DiagLog.h"
#include "kits/diagnostics/DiagNet.h"
#include "kits/diagnostics/DiagRedact.h"
#include "kits/diagnostics/DiagUpload.h"
#include "platform/Clock.h"
#include "platform/CrashSignals.h"
#include "platform/Defaults.h"
#include "platform/Paths.h"
#include "platform/SerialQueue.h"
#include "platform/TextCut.h"

#include <QCoreApplication>
#include <QFile>
#include <QMutexLocker>

#include <algorithm>
#include <atomic>
#include <cxxabi.h>
#include <exception>
#include <execinfo.h>
#include <iterator>
#include <memory>
#include <mutex>

namespace tessel {

namespace {
constexpr const char *centerKeyPending = "diag_pending_crash";
constexpr const char *centerKeyText = "diag_crash_text";
constexpr const char *centerKeyLog = "diag_crash_log";
constexpr const char *centerKeyAttempts = "diag_crash_attempts";
constexpr const char *centerKeyLastUpload = "diag_crash_last_upload";
constexpr const char *centerSignalLogText = "(reported by the crash handler after relaunch)";
// The keys a crash record is made of (with `centerKeyLastUpload`, which outlives the record).
constexpr const char *centerRecordKeys[] = {centerKeyPending, centerKeyText, centerKeyLog, centerKeyAttempts};

std::atomic<qint64> centerUploadDelayMs{2000};
std::terminate_handler centerPreviousTerminate = nullptr;

QString centerKey(const char *key)
{
    return QString::fromLatin1(key);
}

// How long the quit waits for the crash report's upload that runs: it may be waiting for the settings
// folder, which it then leaves to the quit's own flush.
constexpr std::chrono::milliseconds centerQuitWait{2000};

SerialQueue &centerUtilityQueue()
{
    // Stopped as the application object goes: a delayed upload would otherwise start as the process's
    // statics (the log it sends, the settings) are torn down.
    static SerialQueue *queue = [] {
        auto *made = new SerialQueue(QStringLiteral("tessel.diag.utility"));
        made->stopWithTheApplication(centerQuitWait, QStringLiteral("the prior crash's upload"));
        return made;
    }();
    return *queue;
}

QString centerDemangle(const char *name)
{
    int status = 0;
    char *demangled = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    const QString text = QString::fromUtf8(status == 0 && demangled ? demangled : name);
    std::free(demangled);
    return text;
}

bool centerStoreTerminateRecord()
{
    QString type = QStringLiteral("std::terminate");
    QString reason;
    if (std::exception_ptr current = std::current_exception()) {
        if (const std::type_info *info = abi::__cxa_current_exception_type())
            type = centerDemangle(info->name());
        try {
            std::rethrow_exception(current);
        } catch (const std::exception &error) {
            reason = QString::fromUtf8(error.what());
        } catch (...) {
        }
    }
    void *frames[256];
    const int count = ::backtrace(frames, 256);
    QStringList symbols;
    if (char **names = ::backtrace_symbols(frames, count)) {
        for (int i = 0; i < count; ++i)
            symbols.append(QString::fromUtf8(names[i]));
        std::free(names);
    }
    return DiagCenter::storeExceptionRecord(type, reason, symbols, DiagLog::shared().snapshotIfFree());
}

[[noreturn]] void centerTerminateHandler()
{
    static std::atomic<bool> entered{false};
    // A second call, from a record that could not be made, ends at once with the signal report.
    if (entered.exchange(true)) std::abort();
    try {
        // The abort that follows must not write a signal report over this fuller record, but it does
        // write one when the record could not reach the settings file (another process held their
        // folder past the wait): the crash always leaves a trace.
        if (centerStoreTerminateRecord()) CrashSignals::suppressReport();
    } catch (...) {
        // No memory left for the record (the exception may well be std::bad_alloc): the signal
        // handler's report, which needs none, is written by the abort instead.
    }
    if (centerPreviousTerminate) centerPreviousTerminate();
    std::abort();
}

// The signal report the previous run left at `path`, as it reads; none when there is none.
std::optional<QString> centerReadSignalReport(const QString &path)
{
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly)) return std::nullopt;
    return QString::fromUtf8(file.readAll());
}

// The settings file holds the crash record as memory has it: the one a report made, or the one
// pending before that it gave way to.
bool centerRecordSaved(const Defaults &defaults)
{
    return std::none_of(std::begin(centerRecordKeys), std::end(centerRecordKeys),
                        [&defaults](const char *key) { return defaults.hasUnsavedChange(centerKey(key)); });
}

// Removes the signal report at `path` once its record is in the settings file, whichever write puts it
// there: one of the loop's tries, a worker's, or the flush as the process ends (after the application
// object has gone, so the wait is not tied to it). Another process may hold the settings folder through
// this whole launch: the report then stays for the next launch to read again, and the crash is not lost.
void centerRemoveReportOnceSaved(const QString &path)
{
    Defaults &defaults = Defaults::standard();
    if (centerRecordSaved(defaults)) {
        QFile::remove(path);
        return;
    }
    struct Waiting
    {
        std::mutex lock;
        QMetaObject::Connection connection;
        bool done = false;
    };
    auto waiting = std::make_shared<Waiting>();
    // Heard on the thread that wrote, so no turn of a loop that may not come stands between.
    const std::lock_guard hold(waiting->lock);
    waiting->connection = QObject::connect(
        &defaults, &Defaults::saved, &defaults,
        [path, waiting, &defaults] {
            const std::lock_guard heard(waiting->lock);
            if (waiting->done || !centerRecordSaved(defaults)) return;
            waiting->done = true;
            QObject::disconnect(waiting->connection);
            QFile::remove(path);
        },
        Qt::DirectConnection);
    // A write that landed between the first look and the connection was not heard: look again.
    if (centerRecordSaved(defaults)) {
        waiting->done = true;
        QObject::disconnect(waiting->connection);
        QFile::remove(path);
    }
}
} // namespace

DiagCenter &DiagCenter::shared()
{
    static DiagCenter *center = new DiagCenter;
    return *center;
}

double DiagCenter::crashUploadDelay()
{
    return double(centerUploadDelayMs.load()) / 1000.0;
}
void DiagCenter::setCrashUploadDelay(double seconds)
{
    centerUploadDelayMs.store(qint64(seconds * 1000.0));
}

QString DiagCenter::crashReportPath()
{
    return Paths::stateDir() + QStringLiteral("/crash-report.txt");
}

void DiagCenter::prepareInBackground()
{
    DiagLog::prepareInBackground();
    CrashSignals::prepareInBackground();
}

void DiagCenter::start()
{
    {
        QMutexLocker lock(&m_lock);
        if (m_started) return;
        m_started = true;
    }
    // The network's reachability backend is loaded once the event loop turns: loading it asks the system
    // bus, and the launch does not wait for that before the tray icon is up.
    if (QCoreApplication *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            app, [] { DiagNet::shared().start(); }, Qt::QueuedConnection);

    // The one device fact the system bus gives is asked now, on a worker of its own, so a bundle finds it.
    DiagDevice::gatherInBackground();

    // Read what the previous run's signal handler left before this run's handler could write again.
    const QString reportPath = crashReportPath();
    const std::optional<QString> signalReport = centerReadSignalReport(reportPath);
    const std::terminate_handler previous = std::set_terminate(centerTerminateHandler);
    if (previous != centerTerminateHandler) centerPreviousTerminate = previous;
    CrashSignals::install(crashReportPath(), DiagBundle::appVersionLabel());

    Diag::note(QStringLiteral("launch ") + DiagBundle::appVersionLabel() + QStringLiteral(" [") +
               DiagConfiguring::current().app() + QLatin1Char(']'));

    if (signalReport) {
        if (!signalReport->trimmed().isEmpty()) noteMetricKitCrash(signalReportText(*signalReport));
        centerRemoveReportOnceSaved(reportPath);
    }

    centerUtilityQueue().asyncAfter(std::chrono::milliseconds(centerUploadDelayMs.load()), [] {
        DiagCenter::shared().uploadPriorCrashIfNeeded(Clock::now().toUTC());
    });
}

void DiagCenter::recordError(const QString &text)
{
    {
        QMutexLocker lock(&m_lock);
        m_lastError = text;
    }
    Diag::note(QStringLiteral("error: ") + text);
}

void DiagCenter::uploadPriorCrashIfNeeded(const QDateTime &now)
{
    Defaults &defaults = Defaults::standard();
    int attempt = 0;
    {
        QMutexLocker serial(&m_uploadLock);
        if (!defaults.boolOr(centerKey(centerKeyPending), false)) return;
        const double nowSeconds = double(now.toMSecsSinceEpoch()) / 1000.0;
        const double last = defaults.doubleOr(centerKey(centerKeyLastUpload), 0);
        if (last > 0 && nowSeconds - last < crashUploadSpacing) return;
        const qint64 made = defaults.intOr(centerKey(centerKeyAttempts), 0);
        if (made + 1 > crashUploadAttempts) {
            clearPendingCrash();
            return;
        }
        attempt = int(made + 1);
        defaults.setValue(centerKey(centerKeyAttempts), attempt);
        defaults.setValue(centerKey(centerKeyLastUpload), nowSeconds);
        defaults.sync();
        const QString crash = defaults.stringOr(centerKey(centerKeyText), QString()) +
                              QStringLiteral("\n--- log at crash ---\n") +
                              defaults.stringOr(centerKey(centerKeyLog), QString());
        QMutexLocker lock(&m_lock);
        m_lastCrash = crash;
    }
    Diag::note(QStringLiteral("prior crash detected, uploading (attempt ") + QString::number(attempt) +
               QLatin1Char(')'));
    DiagUpload::sendBundle(QStringLiteral("crash"), [this](const std::optional<QString> &code) {
        if (!code) {
            Diag::note(QStringLiteral("crash upload failed; kept for the next launch"));
            return;
        }
        clearPendingCrash();
        {
            QMutexLocker lock(&m_lock);
            m_lastAutoCode = *code;
        }
        Diag::note(QStringLiteral("crash upload OK code=") + *code);
    });
}

void DiagCenter::noteMetricKitCrash(const QString &text)
{
    Defaults &defaults = Defaults::standard();
    {
        QMutexLocker serial(&m_uploadLock);
        if (defaults.boolOr(centerKey(centerKeyPending), false)) return;
        defaults.setValue(centerKey(centerKeyPending), true);
        defaults.setValue(centerKey(centerKeyAttempts), 0);
        // The report file is the owner's alone; what reaches the settings carries no paths or secrets.
        defaults.setValue(centerKey(centerKeyText),
                          DiagRedact::scrub(TextCut::prefix(text, DiagBundle::maxCrash)));
        defaults.setValue(centerKey(centerKeyLog), QString::fromLatin1(centerSignalLogText));
        defaults.sync();
    }
    uploadPriorCrashIfNeeded(Clock::now().toUTC());
}

void DiagCenter::clearPendingCrash()
{
    Defaults &defaults = Defaults::standard();
    for (const char *key : centerRecordKeys)
        defaults.remove(centerKey(key));
    defaults.sync();
}

void DiagCenter::sendAndPresent()
{
    Diag::note(QStringLiteral("manual diagnostics send requested"));
    DiagUpload::sendBundle(QStringLiteral("manual"), [](const std::optional<QString> &code) {
        QCoreApplication *app = QCoreApplication::instance();
        if (!app) return;
        QMetaObject::invokeMethod(
            app, [code] { DiagConfiguring::current().present(code); }, Qt::QueuedConnection);
    });
}

QString DiagCenter::grouped(const QString &code)
{
    const bool eightCharacters = TextCut::prefix(code, 8) == code && TextCut::prefix(code, 7) != code;
    if (!eightCharacters) return code;
    const QString first = TextCut::prefix(code, 4);
    return first + QLatin1Char('-') + code.mid(first.size());
}

std::optional<QString> DiagCenter::lastError() const
{
    QMutexLocker lock(&m_lock);
    return m_lastError;
}

std::optional<QString> DiagCenter::lastCrash() const
{
    QMutexLocker lock(&m_lock);
    return m_lastCrash;
}

std::optional<QString> DiagCenter::lastAutoCode() const
{
    QMutexLocker lock(&m_lock);
    return m_lastAutoCode;
}

bool DiagCenter::storeExceptionRecord(const QString &type, const QString &reason, const QStringList &frames,
                                      const QStringList &log)
{
    Defaults &defaults = Defaults::standard();
    defaults.setValue(centerKey(centerKeyPending), true);
    defaults.setValue(centerKey(centerKeyAttempts), 0);
    defaults.setValue(centerKey(centerKeyText),
                      DiagRedact::scrub(type + QStringLiteral(": ") + reason + QLatin1Char('\n') +
                                        frames.mid(0, crashFrameCap).join(QLatin1Char('\n'))));
    defaults.setValue(
        centerKey(centerKeyLog),
        DiagRedact::scrub(
            log.mid(std::max<qsizetype>(0, log.size() - crashLogLines)).join(QLatin1Char('\n'))));
    // The process is about to end and no later turn writes what waits: the record must be on disk now,
    // even on the main thread, which otherwise never waits for another process's lock.
    return defaults.syncPatiently();
}

QString DiagCenter::signalReportText(const QString &report)
{
    const qsizetype lineEnd = report.indexOf(QLatin1Char('\n'));
    if (lineEnd < 0) return report;
    return report.left(lineEnd) + QLatin1Char('\n') +
           TextCut::prefix(report.mid(lineEnd + 1), signalTraceCap);
}

void DiagCenter::_resetForTests()
{
    QMutexLocker lock(&m_lock);
    m_started = false;
    m_lastError.reset();
    m_lastCrash.reset();
    m_lastAutoCode.reset();
}

} // namespace tessel
