#pragma once

#include <QString>

namespace tessel::menubar {

// This computer's own alert settings, kept in the settings store and read afresh at every use, so a
// change in the settings window counts from the next pass. Static functions over the store; main thread.
class AlertSettings
{
public:
    // "alertsOnThisMac": false when unset.
    [[nodiscard]] static bool macOn();
    static void setMacOn(bool on);
    // "quietOnCall": true when unset or not a boolean.
    [[nodiscard]] static bool quietOnCall();
    static void setQuietOnCall(bool on);
    // "openZoomInApp": true when unset or not a boolean.
    [[nodiscard]] static bool openZoomInApp();
    static void setOpenZoomInApp(bool on);
    // "alertStyle": "card" when unset; "full" covers every display.
    [[nodiscard]] static QString style();
    static void setStyle(const QString &style);
};

} // namespace tessel::menubar
