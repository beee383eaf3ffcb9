/*
 * Keeps one process-wide toast slot and forwards the namespace's functions to it. A request passes
 * through the application's event queue to the main thread, where a view is built, its callbacks
 * are tied to the slot and the slot puts it on screen.
 */
#include "kits/update/RKUpdateToastPanel.h"

#include "kits/update/RKUpdateToastSlot.h"
#include "kits/update/RKUpdateToastView.h"

#include <QApplication>

namespace tessel::RKUpdateToastPanel {

namespace {
RKUpdateToastSlot &kitToast()
{
    static RKUpdateToastSlot slot(QStringLiteral("RKUpdateToast"));
    return slot;
}

void showToastNow(const QString &appName, const QString &version, const std::optional<QUrl> &notesURL)
{
    // Tested here and not in `show`, because the slot belongs to the main thread; of two queued
    // requests the second runs later and finds the first one's panel.
    if (kitToast().occupied()) return;
    auto *view = new RKUpdateToastView(appName, version, notesURL, QApplication::windowIcon());
    view->onHover = [](bool inside) { kitToast().hover(inside); };
    view->onClose = [] { dismiss(); };
    kitToast().present(view);
}
} // namespace

void show(const QString &appName, const QString &version, const std::optional<QUrl> &notesURL)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app) return;
    // The lambda copies its values, since the caller's references may be gone when it runs.
    QMetaObject::invokeMethod(
        app, [appName, version, notesURL] { showToastNow(appName, version, notesURL); },
        Qt::QueuedConnection);
}

QWidget *panel()
{
    return kitToast().panel();
}

RKUpdateToastView *view()
{
    return qobject_cast<RKUpdateToastView *>(kitToast().content());
}

bool countdownRunning()
{
    return kitToast().countdownRunning();
}

void dismiss()
{
    kitToast().dismiss();
}

void setDismissAfterForTests(int milliseconds)
{
    kitToast().setDismissAfter(milliseconds);
}

} // namespace tessel::RKUpdateToastPanel
