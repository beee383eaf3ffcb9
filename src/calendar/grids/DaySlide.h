#pragma once

#include <QPointer>
#include <QWidget>

namespace tessel::calendar {

class SlideBox;

// One sliding layer of the week and day grid: a three-page strip (a gutter-wide gap, then the
// previous page, the page and the next page) held at `shift` plus the slide offset, seen through a
// window right of the hour gutter at most one page wide (`PastGutter`). A slide frame only moves
// the strip; nothing inside is laid out again. Owned by the grid's row that shows it; main thread.
class DaySlide : public QWidget
{
    Q_OBJECT
public:
    DaySlide(SlideBox &box, QWidget *parent = nullptr);

    // The strip the layer's cells live on; its children are the caller's.
    [[nodiscard]] QWidget *strip() const { return m_strip; }
    // Lays the layer over `area` (in the parent's coordinates) for a strip `stripWidth` wide held at
    // `shift` (−page width at rest), clipped to the gutter and one page.
    void place(const QRect &area, double stripWidth, double shift, double gutter, double pageWidth);
    // Where the strip stands now, in this layer's coordinates.
    [[nodiscard]] int stripX() const;

private:
    void follow();

    QPointer<SlideBox> m_box;
    QWidget *m_strip = nullptr;
    QRect m_area;
    double m_shift = 0;
};

} // namespace tessel::calendar
