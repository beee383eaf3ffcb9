#pragma once

#include <QObject>
#include <QString>

#include <functional>

namespace tessel::menubar {

// The menu bar face's small observable state: the alert switches, whether the tray shows the next
// meeting, launch at login, and the support-code status. One shared instance on the main thread,
// created by its first reader and kept for the process. The durable values live in the defaults
// behind AlertController; the setters here write both.
class AppState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString supportCode READ supportCode WRITE setSupportCode NOTIFY supportCodeChanged)
    Q_PROPERTY(bool supportFailed READ supportFailed WRITE setSupportFailed NOTIFY supportFailedChanged)
    Q_PROPERTY(bool sending READ sending WRITE setSending NOTIFY sendingChanged)
    Q_PROPERTY(bool macOn READ macOn NOTIFY macOnChanged)
    Q_PROPERTY(bool quietOnCall READ quietOnCall WRITE setQuietOnCall NOTIFY quietOnCallChanged)
    Q_PROPERTY(bool zoomInApp READ zoomInApp WRITE setZoomInApp NOTIFY zoomInAppChanged)
    Q_PROPERTY(QString alertStyle READ alertStyle WRITE setAlertStyle NOTIFY alertStyleChanged)
    Q_PROPERTY(bool menuText READ menuText WRITE setMenuText NOTIFY menuTextChanged)
    Q_PROPERTY(bool loginOn READ loginOn NOTIFY loginOnChanged)
    Q_PROPERTY(bool loginKnown READ loginKnown NOTIFY loginKnownChanged)
public:
    static AppState &shared();

    [[nodiscard]] QString supportCode() const { return m_supportCode; }
    [[nodiscard]] bool supportFailed() const { return m_supportFailed; }
    [[nodiscard]] bool sending() const { return m_sending; }
    [[nodiscard]] bool macOn() const { return m_macOn; }
    [[nodiscard]] bool quietOnCall() const { return m_quietOnCall; }
    [[nodiscard]] bool zoomInApp() const { return m_zoomInApp; }
    [[nodiscard]] QString alertStyle() const { return m_alertStyle; }
    [[nodiscard]] bool menuText() const { return m_menuText; }
    [[nodiscard]] bool loginOn() const { return m_loginOn; }
    [[nodiscard]] bool loginKnown() const { return m_loginKnown; }

    void setSupportCode(const QString &code);
    void setSupportFailed(bool failed);
    void setSending(bool sending);
    // Plain field writes; the alerts and appearance pages also store the durable value.
    void setQuietOnCall(bool on);
    void setZoomInApp(bool on);
    void setMenuText(bool on);
    // Stores the style, counts "rules.change" (also when the value is unchanged).
    void setAlertStyle(const QString &style);

    void setMacOn(bool on);
    void refreshLogin();
    void setLogin(bool on);

    // Called after the tray's next-meeting text choice changed; the delegate re-renders the clock.
    std::function<void()> onMenuTextChange = [] {};

    // A fresh instance read from the current defaults (tests; the shared one reads once).
    static std::unique_ptr<AppState> makeForTesting();

signals:
    void supportCodeChanged();
    void supportFailedChanged();
    void sendingChanged();
    void macOnChanged();
    void quietOnCallChanged();
    void zoomInAppChanged();
    void alertStyleChanged();
    void menuTextChanged();
    void loginOnChanged();
    void loginKnownChanged();

private:
    AppState();
    void setLoginState(bool on, bool known);

    QString m_supportCode;
    bool m_supportFailed = false;
    bool m_sending = false;
    bool m_macOn = false;
    bool m_quietOnCall = true;
    bool m_zoomInApp = true;
    QString m_alertStyle;
    bool m_menuText = true;
    bool m_loginOn = false;
    bool m_loginKnown = false;
};

} // namespace tessel::menubar
