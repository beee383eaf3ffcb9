/*
 * Keeps one toast slot for the process, which the functions here share. show() queues its request
 * onto the application's thread, where the slot is checked and the view built; the view's hover
 * and close callbacks lead back to the slot.
 */
#include "menubar/kit/UpdateToast.h"

#include "kits/update/RKUpdateToastSlot.h"
#include "menubar/kit/UpdateToastView.h"

#include <QCoreApplication>

namespace tessel::menubar::UpdateToast {

namespace {
RKUpdateToastSlot &appToast()
{
    static RKUpdateToastSlot slot(QStringLiteral("UpdateToast"));
    return slot;
}

void showAppToastNow(const QString &appName, const QString &version, const std::optional<QUrl> &notesURL)
{
    // Checked at the queued turn, not in show(): of two quick requests, the first shows and the
    // second is dropped.
    if (appToast().occupied()) return;
    appToast().present(new UpdateToastView(
        appName, version, notesURL, [](bool inside) { appToast().hover(inside); }, [] { dismiss(); }));
}
} // namespace

void show(const QString &appName, const QString &version, const std::optional<QUrl> &notesURL)
{
    // Without an application object the request is dropped.
    if (QCoreApplication *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            app, [appName, version, notesURL] { showAppToastNow(appName, version, notesURL); },
            Qt::QueuedConnection);
}

QWidget *panel()
{
    return appToast().panel();
}

// Null when the slot holds no content of this type.
UpdateToastView *view()
{
    return qobject_cast<UpdateToastView *>(appToast().content());
}

bool countdownRunning()
{
    return appToast().countdownRunning();
}

void dismiss()
{
    appToast().dismiss();
}

void setDismissAfterForTests(int milliseconds)
{
    appToast().setDismissAfter(milliseconds);
}

} // namespace tessel::menubar::UpdateToast
