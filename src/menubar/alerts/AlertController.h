#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

#include "engine/JoinLink.h"

namespace tessel::menubar {

// The meeting alert controller: one process-wide instance on the main thread.
// Holds the stored alert settings; the once-a-second pass is a placeholder that counts its ticks
// until the controller's windows are built (the test alert only counts, and nothing shows yet).
class AlertController : public QObject
{
    Q_OBJECT
public:
    static AlertController &shared();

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

    void start();
    void tick(const QDateTime &now = QDateTime::currentDateTimeUtc());
    [[nodiscard]] int ticks() const { return m_ticks; }

    // The alert on screen (its id), none while nothing shows.
    [[nodiscard]] std::optional<QString> current() const { return m_current; }
    void setCurrent(const std::optional<QString> &alertId);
    // A sample meeting "TEST: Sample meeting" a few minutes ahead, shown through one pass now; counts
    // "alert.test".
    void showTest();
    [[nodiscard]] int testsShown() const { return m_testsShown; }

    // The one gate for opening a meeting's join link: nothing unless it is a URL whose scheme is
    // exactly "https" and that has a host. A Zoom meeting link ("/j/" and a 9- to 12-digit number on
    // the Zoom domain or a subdomain) becomes the Zoom application's "zoommtg" join link, with a clean
    // "pwd" carried over, when `openZoomInApp` is on and the application is present (`zoomInstalled`;
    // none: ask the desktop for a "zoommtg" handler). Otherwise the link comes back unchanged.
    [[nodiscard]] static std::optional<QUrl> joinURL(const JoinLink &link,
                                                     std::optional<bool> zoomInstalled = std::nullopt);
    static constexpr const char *zoomWebDomain = "zoom.us";
    // Whether the desktop has a handler for "zoommtg" links; `zoomLookup` answers instead when set.
    [[nodiscard]] static bool zoomAppPresent();
    static std::function<bool()> &zoomLookup();

    bool silent = false;

signals:
    void currentChanged();

private:
    AlertController() = default;
    int m_ticks = 0;
    int m_testsShown = 0;
    std::optional<QString> m_current;
};

} // namespace tessel::menubar
