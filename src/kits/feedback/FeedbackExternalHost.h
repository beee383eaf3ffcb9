#pragma once

#include <QByteArray>
#include <QList>
#include <QRectF>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace tessel {

// The two pieces of the hub's external host mode that this program carries: the log line written to
// standard output and the search for the owner application's front window in a window list. Nothing in
// this program starts host mode; both are pure or write only to standard output. Any thread.
namespace FeedbackExternalHost {
// Keys of one window-list entry; bounds are a map of "X", "Y", "Width" and "Height" in points from the
// top left of the primary screen.
inline constexpr const char *ownerPIDKey = "ownerPID";
inline constexpr const char *layerKey = "layer";
inline constexpr const char *alphaKey = "alpha";
inline constexpr const char *boundsKey = "bounds";
inline constexpr double minimumWidth = 280;
inline constexpr double minimumHeight = 120;

// The first entry, front to back, of the owner at layer 0, not fully clear, at least 280 × 120, as a
// rectangle with its origin at the bottom left of the primary screen; none without one. Entries that
// lack a needed value or hold one of the wrong type are skipped.
[[nodiscard]] std::optional<QRectF> frontWindowFrame(const QList<QVariantMap> &windows, qint32 ownerPID,
                                                     double primaryScreenHeight);

// {"log": text} as compact JSON followed by one line feed; empty when it cannot be written.
[[nodiscard]] QByteArray logLine(const QString &text);
// The handler host mode installs as the hub's log handler: each line with one write to standard output.
[[nodiscard]] std::function<void(const QString &)> logHandler();
} // namespace FeedbackExternalHost

} // namespace tessel
