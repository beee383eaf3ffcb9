#pragma once

#include "platform/Clock.h"

#include <QDateTime>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace tessel::menubar {

// The application's state as every diagnostics bundle carries it: a small value refreshed on the main
// thread at launch and every minute, read (copied under a lock) on whatever thread builds a
// bundle. What it reads of the account feed and the alert engine comes through `Sources`, set at
// start-up; a source not set gives the field's default.
struct FeatureBox
{
    bool on = false;   // meeting alerts are on for this computer
    bool quiet = true; // full-screen alerts become banners while the microphone is in use
    bool signedIn = false;
    int events = 0;   // events the account feed holds
    int syncAgo = -1; // whole seconds since the feed's last sync, -1 when it never synced
    int displays = 0;
    bool engine = false; // the alert rules script loaded without error

    bool operator==(const FeatureBox &) const = default;

    struct Sources
    {
        std::function<bool()> signedIn;
        std::function<int()> events;
        std::function<std::optional<QDateTime>()> lastSync;
        std::function<bool()> engineReady;
    };
    static void setSources(const Sources &sources);

    // Recomputes the latest snapshot; main thread.
    static void refresh(const QDateTime &now = Clock::now().toUTC());
    [[nodiscard]] static FeatureBox read();
    // The facts under the bundle's keys.
    [[nodiscard]] QVariantMap facts() const;
    // Back to the defaults (tests).
    static void _resetForTests();
};

} // namespace tessel::menubar
