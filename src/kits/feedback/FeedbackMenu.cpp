/*
 * Builds the feedback menu item and carries out its action. `open()` pictures the anchor window
 * first, then either presents the composer at once or waits for the host's snapshot provider,
 * whose answer is queued back to the application object.
 */
#include "kits/feedback/FeedbackMenu.h"

#include "kits/feedback/Feedback.h"
#include "kits/feedback/FeedbackBannerPanel.h"
#include "kits/feedback/FeedbackComposerWindow.h"

#include <QAction>
#include <QApplication>
#include <QPointer>

namespace tessel::FeedbackMenu {

QAction *item(QObject *parent, const QString &title)
{
    auto *action = new QAction(title, parent);
    action->setObjectName(QStringLiteral("FeedbackMenuItem"));
    action->setShortcut(QKeySequence());
    QObject::connect(action, &QAction::triggered, action, [] { open(); });
    return action;
}

void open()
{
    // Taken before the composer is presented, and kept as the fallback for a provider that answers
    // with none.
    const std::optional<QByteArray> picture =
        Feedback::captureWindowSnapshot(FeedbackBannerPanel::anchorWindow());
    const auto provider = Feedback::configuration().snapshotProvider;
    if (!provider) {
        FeedbackComposerWindow::present(FeedbackIntent::idea, picture);
        return;
    }
    // The provider may answer on any thread; the composer opens on the main thread.
    const QPointer<QObject> main(qApp);
    provider([main, picture](std::optional<QByteArray> provided) {
        // The application object may be gone by the time the provider answers; the composer is
        // then not opened.
        if (!main) return;
        QMetaObject::invokeMethod(
            main,
            [picture, provided] {
                FeedbackComposerWindow::present(FeedbackIntent::idea, provided ? provided : picture);
            },
            Qt::QueuedConnection);
    });
}

} // namespace tessel::FeedbackMenu
