#pragma once

#include <QByteArray>
#include <QList>
#include <QRectF>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace tessel {

// The hub's external host mode: another program (the owner) starts this one as a child process and
// drives the hub over JSON lines, one object per line, on standard input and output. The owner sends
// {"config": {...}} (answered {"event":"ready"}), {"cmd":"compose"} and {"id": n, "snapshot": base64}
// answers to this side's {"want":"snapshot","id":n} requests (3 s at most); every hub log line goes out
// as {"log": text}. The watcher then counts screenshots taken while the owner is in front, the banner
// sits on the owner's front window, and closing the composer hands the focus back to the owner.
// `run()` is for an embedding program (and the tests' harness); this program never calls it. The
// window list and the owner's activity come from X11; elsewhere they are left out. Main thread, apart
// from `frontWindowFrame`, `logLine` and the log handler, which any thread may use.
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

// A line longer than this is dropped up to its line feed.
inline constexpr qint64 maximumLineBytes = 32ll * 1024 * 1024;
inline constexpr int snapshotTimeoutMs = 3000;

// Starts host mode on standard input, takes later launches of the program as reopens, and runs the
// main loop; exits the process with 0 when the input ends or the loop does.
[[noreturn]] void run();
// Host mode's start without the loop and the input (the harness and `run` share it): the accessory
// policy, the parent process as the owner, the log handler on standard output.
void begin();
// Bytes read from standard input; empty means its end.
void receive(const QByteArray &bytes);
[[nodiscard]] bool isHosting();
[[nodiscard]] std::optional<qint32> ownerPID();
// The display's window list as `frontWindowFrame` reads it, front to back; empty off X11.
[[nodiscard]] QList<QVariantMap> windowList();
// The owner's front window, y counted up from the primary screen's bottom; none when not hosting.
[[nodiscard]] std::optional<QRectF> ownerWindowFrame();
// Hands the front back to the owner's front window, when hosting and the owner still runs.
void returnToOwner();
// Asks the owner for its window's picture; `done` runs once on the main thread, with none after 3 s.
void requestSnapshot(std::function<void(std::optional<QByteArray>)> done);
// The composer window for an idea with the owner's picture.
void compose();
// The person launched this program again while it hosts: an open composer comes forward, else one
// opens as `compose()` opens it. `run()` takes such launches through the program's launch hand-off
// when no instance of the program holds it already (that one then gets them).
void reopen();
} // namespace FeedbackExternalHost

} // namespace tessel
