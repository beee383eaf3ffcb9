#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QWindow;
class QWidget;

namespace tessel {

// The one door through which the program activates itself or gives a window the keyboard, and the
// place that tells when it became active or a window took the keyboard. Every activation in the
// program goes through here, so a test run's focus guard can stop it.
//
// The activation policy stands for the desktop presence: prohibited (no windows, no tray icon),
// accessory (tray icon, no taskbar entry), regular (windows in the taskbar).
class Activation : public QObject
{
    Q_OBJECT
public:
    enum class Policy { regular, accessory, prohibited };
    Q_ENUM(Policy)

    // Which door an activation came through; the focus guard names it.
    enum class Door {
        appIgnoringOtherApps, // the application asked to activate, ignoring other applications
        app,                  // the plain form
        runningApp,           // the running application asked to activate with options
        window,               // a window asked to become the active, key window
    };

    static Activation &shared();

    [[nodiscard]] Policy policy() const { return m_policy; }
    void setPolicy(Policy policy);

    void activateApp(bool ignoringOtherApps = true);
    // Answers false when the activation was stopped.
    bool activateRunningApp();
    // Answers false when the activation was stopped (or there was no window).
    bool activateWindow(QWidget *window);

    // While set, every activation is offered to it first; answering true stops it.
    void setInterceptor(std::function<bool(Door door)> interceptor);

    // Marks a window as a panel that takes typing without activating the application.
    static void markNonActivatingPanel(QWidget *window);
    [[nodiscard]] static bool isNonActivatingPanel(const QObject *window);

    // Posting the notices by hand (the focus guard's self-test does).
    void postAppDidBecomeActive(QObject *sender);
    void postWindowBecameKey(QObject *window);

signals:
    void policyChanged(tessel::Activation::Policy policy);
    void appWillBecomeActive(QObject *sender);
    void appDidBecomeActive(QObject *sender);
    void windowDidBecomeKey(QObject *window);

private:
    Activation();
    void watchApplication();

    Policy m_policy = Policy::regular;
    std::function<bool(Door)> m_interceptor;
    bool m_watching = false;
};

} // namespace tessel
