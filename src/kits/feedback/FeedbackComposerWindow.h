#pragma once

#include "kits/feedback/FeedbackIntent.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>

#include <optional>

class QWidget;

namespace tessel {

class FeedbackView;

// The composer's own "Send Feedback" window: at most one exists. Presenting while one is open only
// brings it forward (the new intent and picture are not used); a closed window is deleted and the next
// present builds a fresh one. A fixed 460 × 580 decorated window with only a close button, centred on
// its screen, activated through the program's one activation door. Main thread.
class FeedbackComposerWindow : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *title = "Send Feedback";

    static void present(FeedbackIntent intent, const std::optional<QByteArray> &screenshot);
    [[nodiscard]] static bool isOpen();
    // True only for the open composer's own window.
    [[nodiscard]] static bool owns(const QWidget *window);
    // The open composer's window and view; none when closed.
    [[nodiscard]] static QWidget *openWindow();
    [[nodiscard]] static FeedbackView *openView();
    // 460 × 580, held to the screen's free area less room for the title bar, so the whole window and its
    // Send button stay on a small or strongly scaled screen; the composer's column scrolls.
    [[nodiscard]] static QSize fittedSize(const QRect &available);
    static constexpr int titleBarAllowance = 40;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    FeedbackComposerWindow() = default;
    void open(FeedbackIntent intent, const std::optional<QByteArray> &screenshot);
    void windowWillClose();

    QPointer<QWidget> m_window;
    QPointer<FeedbackView> m_view;
};

} // namespace tessel
