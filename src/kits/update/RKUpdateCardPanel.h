#pragma once

#include <QDialog>

#include <functional>

namespace tessel {

class RKUpdateCardView;

// The window of the ready-to-install card: a dialog with a title bar but no window buttons, sized to
// its card (380 px wide, as tall as the content). Escape, Ctrl+W and closing it call `onDismiss` once
// (it is cleared before it runs); without one it closes as a dialog does. Main thread.
class RKUpdateCardPanel : public QDialog
{
    Q_OBJECT
public:
    explicit RKUpdateCardPanel(QWidget *parent = nullptr);

    std::function<void()> onDismiss;

    // Puts `view` inside the panel (the panel owns it).
    void setView(RKUpdateCardView *view);
    [[nodiscard]] RKUpdateCardView *view() const { return m_view; }

    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    bool takeDismiss();

    RKUpdateCardView *m_view = nullptr;
};

} // namespace tessel
