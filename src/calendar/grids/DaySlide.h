#pragma once

#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <array>
#include <optional>

namespace tessel::calendar {

class SlideBox;

// One sliding layer of the week and day grid: a three-page strip (a gutter-wide gap, then the
// previous page, the page and the next page) held at `shift` plus the slide offset, seen through a
// window right of the hour gutter at most one page wide (`PastGutter`). A slide frame only moves
// the strip; nothing inside is laid out again. A layer of many cells can show pictures instead while
// the pages are off their place: each page is drawn once, when it first comes into view, and a frame
// only copies the pictures; the live cells come back the moment the pages rest, and the picture of
// the page at rest is kept for the next slide. Owned by the grid's row that shows it; main thread.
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

    // Whether the layer shows pictures of its pages while they are off their place.
    void setPictured(bool pictured);
    // Whether it shows them now: the live strip is out of sight until the pages rest.
    [[nodiscard]] bool showingPictures() const { return m_showing; }
    // The cells in `onStrip` (strip coordinates) changed: the pictures of the pages it meets are
    // drawn again when next shown. None: every page.
    void refresh(std::optional<QRect> onStrip = std::nullopt);
    // The strip's days moved by `pages` whole pages (+1: a page on): the pictures move with their
    // pages, so a page drawn for one slide serves the next while its cells stay as they were.
    void shiftPages(int pages);
    // Page `i` (0 the previous page, 1 the page, 2 the next) on the strip.
    [[nodiscard]] QRect pageOnStrip(int i) const;
    // How many page pictures were drawn so far.
    [[nodiscard]] int pictureRenders() const { return m_renders; }

protected:
    void paintEvent(QPaintEvent *event) override;
    // Hidden with its grid: the page pictures go, and are drawn again at the next slide.
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    struct Picture
    {
        QPixmap pixmap;
        QRect band; // the rows it holds, in strip coordinates
    };

    void follow();
    void dropPictures();

    QPointer<SlideBox> m_box;
    QWidget *m_strip = nullptr;
    QRect m_area;
    double m_shift = 0;
    double m_gutter = 0;
    double m_pageWidth = 0;
    bool m_pictured = false;
    bool m_showing = false;
    int m_shownX = 0;
    std::array<std::optional<Picture>, 3> m_pictures;
    int m_renders = 0;
};

} // namespace tessel::calendar
