/*
 * Shows a strip of live child cells and, while a slide is under way, pictures of its three pages
 * instead. Each change of the box's offset runs follow, which either moves the strip or parks it
 * outside the widget and asks for a paint. paintEvent renders a page's picture from the strip when
 * it first needs it and reuses it for later frames. place sets the measures that all positions
 * rest on; refresh, shiftPages and dropPictures keep the pictures true to the cells.
 */
#include "calendar/grids/DaySlide.h"

#include "calendar/grids/PastGutter.h"
#include "calendar/paging/SlideBox.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>

#include <cmath>

namespace tessel::calendar {

DaySlide::DaySlide(SlideBox &box, QWidget *parent) : QWidget(parent), m_box(&box)
{
    m_strip = new QWidget(this);
    connect(&box, &SlideBox::xChanged, this, [this] { follow(); });
}

int DaySlide::stripX() const
{
    // Converts to this widget's own coordinates: area left 60, shift -700, offset -20 and own left
    // 50 give -710.
    const double x = m_area.left() + m_shift + (m_box ? m_box->x() : 0.0) - geometry().left();
    return int(std::lround(x));
}

void DaySlide::place(const QRect &area, double stripWidth, double shift, double gutter, double pageWidth)
{
    const QRectF clip = PastGutter{gutter, pageWidth}.path(QRectF(area));
    const int left = int(std::lround(clip.left()));
    const int right = int(std::lround(clip.right()));
    const QSize stripSize(int(std::ceil(stripWidth)), area.height());
    // Pages of another width or height are other pictures.
    if (area.size() != m_area.size() || shift != m_shift || gutter != m_gutter || pageWidth != m_pageWidth ||
        stripSize != m_strip->size())
        dropPictures();
    m_area = area;
    m_shift = shift;
    m_gutter = gutter;
    m_pageWidth = pageWidth;
    // Has to come before follow, because stripX subtracts this widget's left edge.
    setGeometry(left, area.top(), std::max(0, right - left), area.height());
    m_strip->resize(stripSize);
    follow();
}

void DaySlide::setPictured(bool pictured)
{
    m_pictured = pictured;
    follow();
}

QRect DaySlide::pageOnStrip(int i) const
{
    // Both edges are rounded rather than the width, so neighbouring pages meet without a gap:
    // gutter 50 and page width 333.4 give pages from 50 to 383 and from 383 to 717.
    const int left = int(std::lround(m_gutter + m_pageWidth * i));
    const int right = int(std::lround(m_gutter + m_pageWidth * (i + 1)));
    return QRect(left, 0, right - left, m_strip->height());
}

void DaySlide::refresh(std::optional<QRect> onStrip)
{
    bool any = false;
    for (int i = 0; i < int(m_pictures.size()); ++i) {
        // Without a rectangle each picture goes; with one, only those of the pages it touches. The
        // next paint that needs them renders them again.
        if (!m_pictures[i] || (onStrip && !onStrip->intersects(pageOnStrip(i)))) continue;
        m_pictures[i].reset();
        any = true;
    }
    if (any && m_showing) update();
}

void DaySlide::shiftPages(int pages)
{
    if (pages == 0) return;
    std::array<std::optional<Picture>, 3> moved;
    for (int i = 0; i < int(m_pictures.size()); ++i) {
        // Going one page on, the picture at 2 moves to 1, the one at 1 to 0, and the one at 0 is
        // dropped. The band moves along because it is in strip coordinates.
        const int to = i - pages;
        if (!m_pictures[i] || to < 0 || to >= int(moved.size())) continue;
        Picture picture = *m_pictures[i];
        picture.band.moveLeft(pageOnStrip(to).left());
        moved[to] = picture;
    }
    m_pictures = moved;
    if (m_showing) update();
}

void DaySlide::dropPictures()
{
    for (std::optional<Picture> &p : m_pictures)
        p.reset();
    if (m_showing) update();
}

void DaySlide::follow()
{
    const bool off = m_box && m_box->x() != 0;
    // Pictures need a page width and a strip with a size; until place has given both, the live
    // strip is moved instead.
    const bool pictures = m_pictured && off && m_pageWidth > 0 && !m_strip->size().isEmpty();
    if (pictures) {
        // The live cells wait out of sight, so a frame paints no cell of theirs; an offset that
        // rounds to the same place as the last frame's paints nothing again.
        const int x = stripX();
        if (m_showing && x == m_shownX) return;
        m_showing = true;
        m_shownX = x;
        m_strip->move(-m_strip->width() - 1, 0);
        update();
        return;
    }
    if (m_showing) {
        m_showing = false;
        // The page at rest is what the next slide starts from.
        m_pictures[0].reset();
        m_pictures[2].reset();
        update();
    }
    m_strip->move(stripX(), 0);
}

void DaySlide::hideEvent(QHideEvent *event)
{
    dropPictures();
    QWidget::hideEvent(event);
}

void DaySlide::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange) dropPictures();
    QWidget::changeEvent(event);
}

void DaySlide::paintEvent(QPaintEvent *event)
{
    if (!m_showing) return;
    const QRect wanted = event->rect();
    // Only the rows in view are drawn: the hour area's layer is a whole day tall.
    const QRect seen = visibleRegion().boundingRect();
    if (seen.isEmpty()) return;
    const qreal ratio = devicePixelRatioF();
    const int x = stripX();
    QPainter painter(this);
    for (int i = 0; i < int(m_pictures.size()); ++i) {
        const QRect page = pageOnStrip(i);
        const QRect shown = page.translated(x, 0).intersected(wanted);
        if (shown.isEmpty()) continue;
        std::optional<Picture> &picture = m_pictures[i];
        // A picture takes in all rows in view, not just those to repaint, so later partial
        // repaints can reuse it.
        const QRect band(page.left(), seen.top(), page.width(), seen.height());
        // A picture is rendered again when rows now wanted lie outside its band, as after
        // scrolling from 400-1000 to 450-1050, or when the screen's pixel ratio has changed.
        if (!picture ||
            !picture->band.contains(QRect(page.left(), shown.top(), page.width(), shown.height())) ||
            picture->pixmap.devicePixelRatio() != ratio) {
            QPixmap pixmap(band.size() * ratio);
            pixmap.setDevicePixelRatio(ratio);
            pixmap.fill(Qt::transparent);
            // Only the children are drawn, so places without a cell stay transparent. The band's
            // top left lands at the pixmap's origin, which is why the drawing below adds the
            // band's position back.
            m_strip->render(&pixmap, QPoint(), QRegion(band), QWidget::DrawChildren);
            picture = Picture{pixmap, band};
            ++m_renders;
        }
        painter.drawPixmap(QPoint(x + picture->band.left(), picture->band.top()), picture->pixmap);
    }
}

} // namespace tessel::calendar
