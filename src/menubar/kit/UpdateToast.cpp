#include "menubar/kit/UpdateToast.h"

#include "menubar/kit/UpdateToastView.h"
#include "platform/Activation.h"

#include <QApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace tessel::menubar::UpdateToast {

namespace {
struct AppToastState
{
    QPointer<QWidget> panel;
    QPointer<UpdateToastView> view;
    QPointer<QTimer> timer;
    int afterMs = 4000;
};

AppToastState &appToast()
{
    static AppToastState state;
    return state;
}

void scheduleDismiss()
{
    AppToastState &state = appToast();
    if (!state.panel) return;
    if (!state.timer) {
        state.timer = new QTimer(state.panel);
        state.timer->setSingleShot(true);
        QObject::connect(state.timer, &QTimer::timeout, state.panel, [] { dismiss(); });
    }
    state.timer->start(state.afterMs);
}

void showAppToastNow(const QString &appName, const QString &version, const std::optional<QUrl> &notesURL)
{
    AppToastState &state = appToast();
    if (state.panel) return;
    auto *window = new QWidget(nullptr, Qt::FramelessWindowHint | Qt::Tool | Qt::WindowStaysOnTopHint);
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    window->setAttribute(Qt::WA_TranslucentBackground);
    window->setObjectName(QStringLiteral("UpdateToast"));
    Activation::markNonActivatingPanel(window);
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *view = new UpdateToastView(
        appName, version, notesURL,
        [](bool inside) {
            if (!inside) scheduleDismiss();
            else if (appToast().timer) appToast().timer->stop();
        },
        [] { dismiss(); }, window);
    layout->addWidget(view);
    window->adjustSize();
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        window->move(area.right() + 1 - window->width() - 24, area.bottom() + 1 - window->height() - 24);
    }
    state.panel = window;
    state.view = view;
    window->show();
    scheduleDismiss();
}
} // namespace

void show(const QString &appName, const QString &version, const std::optional<QUrl> &notesURL)
{
    if (QCoreApplication *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            app, [appName, version, notesURL] { showAppToastNow(appName, version, notesURL); },
            Qt::QueuedConnection);
}

QWidget *panel()
{
    return appToast().panel;
}

UpdateToastView *view()
{
    return appToast().view;
}

bool countdownRunning()
{
    return appToast().timer && appToast().timer->isActive();
}

void dismiss()
{
    AppToastState &state = appToast();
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
    appToast().afterMs = milliseconds > 0 ? milliseconds : 4000;
}

} // namespace tessel::menubar::UpdateToast
