#pragma once

#include "engine/JoinLink.h"

#include <QDateTime>
#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace tessel::menubar {

// Join links, vetted and rewritten for the Zoom application in this one place; the sample alert that
// goes through the whole live path; and the microphone reading behind quiet-on-call. Static functions;
// the Zoom lookup hook is a test's, set while nothing else runs. Main thread.
class AlertLinks
{
public:
    // The Zoom service's web domain, the host of its application links and of the sample's link.
    static constexpr const char *zoomDomain = "zoom.us";
    // The MIME type of the Zoom application's links.
    static constexpr const char *zoomScheme = "x-scheme-handler/zoommtg";

    // The address a join link opens: https only, a Zoom meeting rewritten for the Zoom application
    // when it is present and wanted; nothing when the link must not be opened. `zoomInstalled`
    // nothing: looked up.
    [[nodiscard]] static std::optional<QUrl> joinURL(const JoinLink &link,
                                                     std::optional<bool> zoomInstalled = std::nullopt);
    // Whether an application opens "zoommtg" links: `zoomLookup()` when set (tests), else the desktop's
    // handler for the scheme as last looked up on a worker thread (none until then); never waits.
    [[nodiscard]] static bool zoomAppPresent();
    // Looks the desktop's handler for "zoommtg" links up on a worker thread, at launch.
    static void prepareInBackground();
    static std::function<bool()> &zoomLookup();
    // The sample alert's event "TEST: Sample meeting" armed at `at`, starting 20 seconds before the
    // account's lead (`leadMinutes`, at least one minute) is over.
    [[nodiscard]] static QVariantMap sampleEvent(const QDateTime &at, double leadMinutes);
    [[nodiscard]] static bool microphoneInUse();
};

} // namespace tessel::menubar
