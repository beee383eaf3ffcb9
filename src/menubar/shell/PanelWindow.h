#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class QScrollArea;

namespace tessel::menubar {

class PanelView;

// The tray panel's window: a frameless popup, closed by any click outside it, holding one panel view
// at a time in a scroll area inside a thin border. Where a compositor runs it is translucent around a
// soft shadow `shadowMargin` wide; where none runs it is opaque to its edges and has the border alone
// (a translucent window would show black there). Tells when it hides and when its view changed height.
// Its edge and scroll bar take the light or dark scheme of the view in it. The view draws its own
// notice above its footer; while the notice shows in a panel that scrolls (a small screen), the panel
// shows its foot, so the notice and the footer are both in sight.
class PanelWindow : public QWidget
{
    Q_OBJECT
public:
    static constexpr int border = 1;
    static constexpr int shadowMargin = 12;

    explicit PanelWindow(bool composited);

    // Puts `view` in, taking the previous view out at once (hidden and deleted later), so nothing of
    // the last opening is measured or shown again.
    void setView(PanelView *view);
    [[nodiscard]] PanelView *view() const { return m_view; }
    [[nodiscard]] QScrollArea *scrollArea() const { return m_scroll; }
    [[nodiscard]] bool composited() const { return m_composited; }
    // Shadow room on each side: shadowMargin with a compositor, else 0.
    [[nodiscard]] int shadow() const { return m_composited ? shadowMargin : 0; }
    // The panel's own rectangle (border included, shadow excluded) for a height of at most `maxHeight`:
    // the view and its border, one scroll bar wider when the view must scroll.
    [[nodiscard]] QSize panelSize(int maxHeight) const;
    // Whether the view is taller than the window shows.
    [[nodiscard]] bool scrolls() const;

    std::function<void()> onHide;
    std::function<void()> onViewResized;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    const bool m_composited;
    QScrollArea *m_scroll = nullptr;
    QPointer<PanelView> m_view;
};

} // namespace tessel::menubar
