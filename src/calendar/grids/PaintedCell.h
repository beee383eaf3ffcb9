#pragma once

#include <QPixmap>
#include <QWidget>

#include <functional>

namespace tessel::calendar {

// A cell of the week and day grid that keeps its picture: drawn once (`render`) at the cell's size
// and pixel ratio, copied to the screen on every paint until the size, the palette, the font or the
// content changes (`redraw`), or until it is hidden. The grid's sliding cells are these, so a slide frame
// copies pictures instead of setting text. A cell given an action is a button over its whole rectangle. Owned
// by the strip or column that places it; main thread.
class PaintedCell : public QWidget
{
    Q_OBJECT
public:
    explicit PaintedCell(QWidget *parent = nullptr);

    // Draws the picture now (while the cell is out of sight), so its first paint only copies it.
    void prepare();
    // How many times the picture was drawn.
    [[nodiscard]] int renders() const { return m_renders; }

protected:
    // Draws the cell into a picture of its size.
    virtual void render(QPainter &painter) const = 0;
    // Drops the picture; the next paint draws it anew.
    void redraw();
    // A click (a left press and release inside) runs `action`; none makes the cell ignore the mouse.
    void setAction(std::function<void()> action) { m_action = std::move(action); }

    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    // Hidden with its view (another one shown in its place): the picture goes, and is drawn again
    // when the cell is next painted.
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QPixmap m_picture;
    int m_renders = 0;
    std::function<void()> m_action;
    bool m_pressed = false;
};

} // namespace tessel::calendar
