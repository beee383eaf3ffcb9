#pragma once

#include "platform/Clock.h"

#include <QDateTime>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <optional>

namespace tessel {

// The diagnostics centre: started once early at launch, it watches the network type, catches
// uncaught exceptions (std::terminate) and fatal signals, writes the launch line, turns a signal
// report left by the previous run into a crash record (the report goes once the record is in the
// settings file, so a launch that ends while another process holds their folder leaves it for the
// next), and two seconds later uploads a pending crash record as a diagnostics bundle (at most three
// attempts, at least 60 seconds apart). It keeps the
// last error, the crash text being uploaded and the code of the last automatic upload.
//
// The crash record lives in the standard defaults ("diag_pending_crash", "diag_crash_text",
// "diag_crash_log", "diag_crash_attempts", "diag_crash_last_upload") so it survives the crash.
// One process-wide instance; every member may be called from any thread.
class DiagCenter
{
public:
    static constexpr double crashUploadSpacing = 60.0;
    static constexpr int crashUploadAttempts = 3;
    static constexpr int crashFrameCap = 60;
    static constexpr int crashLogLines = 80;
    static constexpr int signalTraceCap = 12000;

    static DiagCenter &shared();

    void start();
    // Makes ready on workers what start() would otherwise wait for: the redaction rules (lines logged
    // meanwhile wait for them, see DiagLog) and the crash handler's unwinder. The running application
    // calls it as soon as its application object exists, never before: Qt takes the first thread that
    // reaches it as the main thread.
    static void prepareInBackground();
    void recordError(const QString &text);
    void uploadPriorCrashIfNeeded(const QDateTime &now = Clock::now().toUTC());
    // Turns a crash report of the previous run into a pending record unless one is pending already.
    void noteMetricKitCrash(const QString &text);
    static void clearPendingCrash();
    // Sends a bundle with the reason "manual" and hands the code (or none) to the configuration's
    // presenter on the main thread.
    void sendAndPresent();
    // An 8-character code as two groups of four joined by "-"; any other code unchanged.
    [[nodiscard]] static QString grouped(const QString &code);

    [[nodiscard]] std::optional<QString> lastError() const;
    [[nodiscard]] std::optional<QString> lastCrash() const;
    [[nodiscard]] std::optional<QString> lastAutoCode() const;

    [[nodiscard]] static double crashUploadDelay();
    static void setCrashUploadDelay(double seconds);
    // "crash-report.txt" in the program's state folder.
    [[nodiscard]] static QString crashReportPath();

    // Stores an exception record as the terminate handler does: the text is the type, ": ", the
    // reason, a line break and the first 60 frames; the log keeps its last 80 lines. The settings are
    // written at once, waiting a few seconds at most for another process's lock on their folder;
    // answers whether the record reached the file.
    static bool storeExceptionRecord(const QString &type, const QString &reason, const QStringList &frames,
                                     const QStringList &log);
    // The record text of a signal report: its first line, a line break, and its backtrace cut to
    // 12000 characters.
    [[nodiscard]] static QString signalReportText(const QString &report);

    // Lets a test start the centre again in the same process.
    void _resetForTests();

private:
    DiagCenter() = default;

    mutable QMutex m_lock;
    std::optional<QString> m_lastError;
    std::optional<QString> m_lastCrash;
    std::optional<QString> m_lastAutoCode;
    bool m_started = false;
    // Serialises the upload decision so two callers never both count an attempt.
    QMutex m_uploadLock;
};

} // namespace tessel
