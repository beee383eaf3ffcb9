#pragma once

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>
#include <QUrl>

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

    // Alerts handled on another computer: share key -> when, in ms since 1970. Every key not yet
    // dismissed here becomes dismissed at that time; when any changed, the state is kept, the usage
    // event "alert.handledElsewhere" recorded and one tick runs at once. Main thread.
    // Minimal for now: the dismissed marks live in memory until the per-alert state is built.
    void mergeHandled(const QHash<QString, double> &handled);
    [[nodiscard]] QHash<QString, double> dismissed() const { return m_dismissed; }

    // The alert on screen (its id), none while nothing shows.
    [[nodiscard]] std::optional<QString> current() const { return m_current; }
    void setCurrent(const std::optional<QString> &alertId);
    // A sample meeting "TEST: Sample meeting" a few minutes ahead, shown through one pass now; counts
    // "alert.test".
    void showTest();
    [[nodiscard]] int testsShown() const { return m_testsShown; }

    // The address to open for a join link: only https links; a Zoom meeting link becomes the Zoom
    // application's join link when `openZoomInApp` is on and the application is installed (none: look
    // for it on PATH).
    [[nodiscard]] static std::optional<QUrl> joinURL(const JoinLink &link,
                                                     std::optional<bool> zoomInstalled = std::nullopt);

    bool silent = false;

signals:
    void currentChanged();

private:
    AlertController() = default;
    int m_ticks = 0;
    QHash<QString, double> m_dismissed;
    int m_testsShown = 0;
    std::optional<QString> m_current;
};

} // namespace tessel::menubar
