#include "kits/update/RKUpdateToastPanel.h"

#include "kits/update/RKUpdateToastView.h"
#include "platform/Activation.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

namespace tessel::RKUpdateToastPanel {

namespace {
struct ToastState
{
    QPointer<QWidget> panel;
    QPointer<RKUpdateToastView> view;
    QPointer<QTimer> timer;
    int afterMs = dismissAfterMs;
};

ToastState &toastState()
{
    static ToastState state;
    return state;
}

void scheduleToastDismiss()
{
    ToastState &state = toastState();
    if (!state.panel) return;
    if (!state.timer) {
        state.timer = new QTimer(state.panel);
        state.timer->setSingleShot(true);
        QObject::connect(state.timer, &QTimer::timeout, state.panel, [] { dismiss(); });
    }
    state.timer->start(state.afterMs);
}

void showToastNow(const QString &appName, const QString &version, const std::optional<QUrl> &notesURL)
{
    ToastState &state = toastState();
    if (state.panel) return;
    auto *window = new QWidget(nullptr, Qt::FramelessWindowHint | Qt::Tool | Qt::WindowStaysOnTopHint);
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    window->setAttribute(Qt::WA_TranslucentBackground);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setObjectName(QStringLiteral("RKUpdateToast"));
    Activation::markNonActivatingPanel(window);
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *view = new RKUpdateToastView(appName, version, notesURL, QApplication::windowIcon(), window);
    view->onHover = [](bool inside) {
        if (inside) {
            if (toastState().timer) toastState().timer->stop();
        } else {
            scheduleToastDismiss();
        }
    };
    view->onClose = [] { dismiss(); };
    layout->addWidget(view);
    window->adjustSize();
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        window->move(area.right() + 1 - window->width() - inset,
                     area.bottom() + 1 - window->height() - inset);
    }
    state.panel = window;
    state.view = view;
    window->show();
    scheduleToastDismiss();
}
} // namespace

void show(const QString &appName, const QString &version, const std::optional<QUrl> &notesURL)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app) return;
    QMetaObject::invokeMethod(
        app, [appName, version, notesURL] { showToastNow(appName, version, notesURL); },
        Qt::QueuedConnection);
}

QWidget *panel()
{
    return toastState().panel;
}

RKUpdateToastView *view()
{
    return toastState().view;
}

bool countdownRunning()
{
    return toastState().timer && toastState().timer->isActive();
}

void dismiss()
{
    ToastState &state = toastState();
    if (state.timer) state.timer->stop();
    QWidget *window = state.panel;
    state.panel = nullptr;
    state.view = nullptr;
    state.timer = nullptr;
    if (window) {
        window->hide();
        window->deleteLater();
    }
}

void setDismissAfterForTests(int milliseconds)
{
    toastState().afterMs = milliseconds > 0 ? milliseconds : dismissAfterMs;
}

} // namespace tessel::RKUpdateToastPanel
