#pragma once

#include <QWidget>

#include <functional>

namespace tessel::menubar {

// The floating quick-entry window: frameless, on top of other windows, on every desktop, out of the
// taskbar and the pager. It takes the keyboard when shown; losing it (a click into another window)
// hides it, unless a popup of its own has it. Escape that no control inside takes hides it too. A
// drag on its background moves it. Main thread.
class QuickEntryWindow : public QWidget
{
    Q_OBJECT
public:
    static constexpr int cornerRadius = 14;
    explicit QuickEntryWindow(QWidget *parent = nullptr);

    // Told after every move and resize, with whether the window moved itself (`settling`).
    std::function<void(bool resized)> onGeometry;

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QPoint m_dragFrom;
    bool m_dragging = false;
};

} // namespace tessel::menubar
