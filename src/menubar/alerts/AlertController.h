#pragma once

#include <QDateTime>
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

    bool silent = false;

private:
    AlertController() = default;
    int m_ticks = 0;
};

} // namespace tessel::menubar
