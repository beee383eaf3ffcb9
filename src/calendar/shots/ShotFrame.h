#pragma once

#include "platform/DynamicColor.h"

#include <QMargins>
#include <QWidget>

#include <optional>
#include <utility>

namespace tessel::calendar {

// The frame a screenshot puts around one view: a fixed size, padding, the view centred or at the top,
// and a background filling every edge (a fixed colour, a light/dark pair resolved as it paints, or
// none). The frame owns the view. Main thread.
class ShotFrame : public QWidget
{
    Q_OBJECT
public:
    enum class Align { centre, top };

    ShotFrame(QWidget *view, const QSize &size, Align align, QWidget *parent = nullptr);

    void setPadding(int padding);
    void setBackground(const QColor &color)
    {
        m_fixed = color;
        m_themed.reset();
        update();
    }
    void setBackground(const DynamicColor &color)
    {
        m_themed = color;
        m_fixed.reset();
        update();
    }
    // A vertical gradient from `top` to `bottom` behind the view, instead of a background.
    void setGradient(const QColor &top, const QColor &bottom);
    // The view keeps its own width when `fill` is false (the compact card), else takes the frame's.
    void setFillWidth(bool fill);
    // The view takes its own height (at most the room) when `hug` is true, else the whole room.
    void setHugHeight(bool hug);
    [[nodiscard]] QWidget *view() const { return m_view; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();

    QWidget *m_view;
    Align m_align;
    int m_padding = 0;
    bool m_fill = true;
    bool m_hug = false;
    std::optional<QColor> m_fixed;
    std::optional<DynamicColor> m_themed;
    std::optional<std::pair<QColor, QColor>> m_gradient;
};

} // namespace tessel::calendar
