#pragma once

#include <QAbstractButton>

#include <functional>

namespace tessel::menubar {

// A button of the menu bar panel whose face is painted by its owner: the panel's rows, tiles, arrows
// and capsules are all PanelButtons with their own painter. It tracks the pointer (`hovered`, and
// `onHover` on each change), takes clicks over its whole rectangle and has a fixed size hint. It takes
// the keyboard focus by Tab (never by a click) and then shows the focus ring around its rectangle,
// rounded by `focusRadius`.
class PanelButton : public QAbstractButton
{
    Q_OBJECT
public:
    using Painter = std::function<void(QPainter &, const PanelButton &)>;

    PanelButton(QSize hint, Painter painter, std::function<void()> action, QWidget *parent = nullptr);

    qreal focusRadius = 8;
    [[nodiscard]] bool hovered() const { return m_hovered; }
    std::function<void(bool)> onHover;
    void setHint(QSize hint);
    [[nodiscard]] QSize sizeHint() const override { return m_hint; }
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QSize m_hint;
    Painter m_painter;
    bool m_hovered = false;
};

} // namespace tessel::menubar
