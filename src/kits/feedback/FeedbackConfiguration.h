#pragma once

#include <QByteArray>
#include <QColor>
#include <QMap>
#include <QString>
#include <QVariantMap>

#include <atomic>
#include <functional>
#include <optional>

namespace tessel {

// The feedback hub's process-wide settings: what the host fills in at launch (keys, host callbacks)
// and what the hub works out itself (product name, version and build from the bundle keys).
// One shared copy sits behind a mutex; every operation of the hub takes a copy when it starts and
// reads only that copy afterwards, so a report that has left the calling thread never sees a change.
// Callbacks are optional; the asynchronous ones take a completion that may be called on any thread.
struct FeedbackConfiguration
{
    using TextCompletion = std::function<void(std::optional<QString>)>;
    using DataCompletion = std::function<void(std::optional<QByteArray>)>;

    // The product's key at the feedback service; empty means the hub is not configured.
    QString appKey;
    // Sent as "x-fb-key" with every report; empty means the hub is not configured.
    QString ingestKey;
    QColor accentColor = defaultAccent();
    std::optional<bool> suppressPrompts;
    bool snapshotAttachedByDefault = true;
    bool snapshotOfferedWhenOff = false;
    std::function<void(const QString &line)> logHandler;
    std::function<std::optional<QString>()> screenshotOffersPaused;
    std::function<void(const QString &reason, TextCompletion done)> diagnosticsUploader;
    std::function<std::optional<QString>()> diagnosticsAttachment;
    std::function<QVariantMap()> bundleExtras;
    std::optional<QString> composerDiagCode;
    QString productName;
    QString version;
    QString build;
    std::function<void(TextCompletion done)> accountToken;
    // Run on the main thread when the account service refuses the records' token (401).
    std::function<void()> accountTokenRefused;
    // Usage counts added to every upload of the failure records; called on the records' worker.
    std::function<QMap<QString, qint64>()> recordCounts;
    int screenshotMaxLongEdge = 1600;
    int screenshotMaxBytes = 1500000;
    std::function<void(DataCompletion done)> snapshotProvider;

    // The failure records' switches, read by every hook on the caller's thread: atomics, apart from
    // the settings' lock. Off, the hooks and the upload do nothing at all.
    static inline std::atomic<bool> recordsEnabled{true};
    // Sent with every upload as "tracks_success"; it gates nothing on the device.
    static inline std::atomic<bool> tracksSuccess{false};

    // Whether entry points take a snapshot before the composer opens.
    [[nodiscard]] bool capturesSnapshot() const
    {
        return snapshotAttachedByDefault || snapshotOfferedWhenOff;
    }
    [[nodiscard]] bool configured() const { return !appKey.isEmpty() && !ingestKey.isEmpty(); }

    // The hub's warm gold, sRGB 0.784, 0.659, 0.447.
    [[nodiscard]] static QColor defaultAccent();
    // The settings as a fresh process has them, bundle keys read.
    [[nodiscard]] static FeedbackConfiguration initial();

    // A copy of the shared settings. Any thread.
    [[nodiscard]] static FeedbackConfiguration current();
    // Changes the shared settings under the lock. Any thread; `change` must not call back into the hub.
    static void update(const std::function<void(FeedbackConfiguration &)> &change);
};

} // namespace tessel
