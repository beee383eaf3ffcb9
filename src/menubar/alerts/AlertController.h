#pragma once

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>

namespace tessel::menubar {

// The meeting alert controller: one process-wide instance on the main thread.
// Holds the stored alert settings; the once-a-second pass is a placeholder that counts its ticks
// until the controller's windows are built.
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

    bool silent = false;

private:
    AlertController() = default;
    int m_ticks = 0;
    QHash<QString, double> m_dismissed;
};

} // namespace tessel::menubar
