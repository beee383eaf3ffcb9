/*
 * Routes activation requests past an optional interceptor and turns Qt's application and focus
 * signals into this class's own notices. The singleton holds the policy, the interceptor and the
 * flag showing that Qt's signals are connected. Requests go out through Qt's raise and activate
 * calls, while notices come back separately, when Qt reports a change or a caller posts one by
 * hand.
 */
#include "platform/Activation.h"

#include <QApplication>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

namespace tessel {

namespace {
constexpr const char *nonActivatingProperty = "tesselNonActivatingPanel";
}

Activation &Activation::shared()
{
    static Activation activation;
    // Repeated on each access because the first one may come before the application object exists;
    // `m_watching` keeps the signals from being connected twice.
    activation.watchApplication();
    return activation;
}

Activation::Activation() = default;

void Activation::watchApplication()
{
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (m_watching || !app) return;
    m_watching = true;
    connect(app, &QGuiApplication::applicationStateChanged, this, [this, app](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive) {
            emit appWillBecomeActive(app);
            emit appDidBecomeActive(app);
        }
    });
    connect(app, &QGuiApplication::focusWindowChanged, this, [this](QWindow *window) {
        // A null window means that no window of this program has the focus now, so nothing became
        // key.
        if (!window) return;
        // A widget's top-level window carries the widget's marks.
        QObject *subject = window;
        // Marks are properties set on the widget, so receivers passing a bare QWindow to
        // `isNonActivatingPanel` would not find them.
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (widget->windowHandle() == window) subject = widget;
        emit windowDidBecomeKey(subject);
    });
}

void Activation::setPolicy(Policy policy)
{
    if (m_policy == policy) return;
    m_policy = policy;
    emit policyChanged(policy);
}

void Activation::setInterceptor(std::function<bool(Door)> interceptor)
{
    m_interceptor = std::move(interceptor);
}

void Activation::activateApp(bool ignoringOtherApps)
{
    if (m_interceptor && m_interceptor(ignoringOtherApps ? Door::appIgnoringOtherApps : Door::app)) return;
    // An already active window is activated again; otherwise the first visible top-level widget is
    // raised, and with none visible nothing happens.
    if (QWidget *window = QApplication::activeWindow())
        window->activateWindow();
    else if (!QApplication::topLevelWidgets().isEmpty())
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (widget->isVisible()) {
                widget->raise();
                widget->activateWindow();
                break;
            }
}

bool Activation::activateRunningApp()
{
    // This path meets the interceptor twice: as `runningApp` here, then as `appIgnoringOtherApps`
    // inside `activateApp`.
    if (m_interceptor && m_interceptor(Door::runningApp)) return false;
    activateApp(true);
    return true;
}

bool Activation::activateWindow(QWidget *window)
{
    if (!window) return false;
    if (m_interceptor && m_interceptor(Door::window)) return false;
    window->raise();
    window->activateWindow();
    return true;
}

void Activation::markNonActivatingPanel(QWidget *window)
{
    if (window) window->setProperty(nonActivatingProperty, true);
}

bool Activation::isNonActivatingPanel(const QObject *window)
{
    return window && window->property(nonActivatingProperty).toBool();
}

void Activation::postAppDidBecomeActive(QObject *sender)
{
    emit appDidBecomeActive(sender);
}

void Activation::postWindowBecameKey(QObject *window)
{
    emit windowDidBecomeKey(window);
}

} // namespace tessel
