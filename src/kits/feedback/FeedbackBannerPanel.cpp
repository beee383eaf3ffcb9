#include "kits/feedback/FeedbackBannerPanel.h"

#include "kits/feedback/FeedbackComposerWindow.h"

#include <QApplication>
#include <QWidget>

namespace tessel::FeedbackBannerPanel {

QWidget *anchorWindow()
{
    QWidget *active = QApplication::activeWindow();
    if (!active || !active->isVisible() || FeedbackComposerWindow::owns(active)) return nullptr;
    return active;
}

} // namespace tessel::FeedbackBannerPanel
