/*
 * Mouse drags and trackpad slides feed the same three calls, in the order `began`, `changed`,
 * `ended`. The offset on screen lives in `m_presented`, which `place` turns into the position of
 * the live strip or of its cached picture, while `m_slide` holds the offset being headed for. A
 * release starts the spring; its finish reports the step through `onStep`, the owner's `setKey`
 * rebuilds the pages around the new key, and the offset returns to 0. `m_generation` tells a
 * settle's finish whether a newer gesture or arrival has replaced it.
 */
#include "calendar/paging/SlidePager.h"

#include "calendar/paging/Slide.h"
#include "calendar/paging/TrackpadSlide.h"
#include "platform/Defaults.h"
#include "platform/MotionPreference.h"
#include "platform/Spring.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tessel::calendar {

namespace {
// Seconds of drag history that count toward the release velocity.
constexpr double pagerDragWindow = 0.1;
constexpr int pagerOffsets[] = {-1, 0, +1};
} // namespace

SlidePager::SlidePager(Qt::Orientation axis, QDate key, PageFactory page, QWidget *parent)
    : QWidget(parent), m_axis(axis), m_key(key), m_page(std::move(page)), m_builtAxis(axis)
{
    m_strip = new QWidget(this);
    m_spring = new Spring(this);
    m_trackpad = new TrackpadSlide(this, axis, this);
    m_trackpad->onBegan = [this] { began(extent()); };
    m_trackpad->onChanged = [this](double offset) { changed(offset, extent()); };
    m_trackpad->onEnded = [this](double offset, double speed, bool cancelled) {
        ended(offset, speed, cancelled, extent());
    };
    // Comes last because `place`, at its end, needs both the strip and the spring.
    rebuild();
}

SlidePager::~SlidePager() = default;

bool SlidePager::plain()
{
    return Defaults::standard().boolOr(QString::fromLatin1(plainKey), false);
}

double SlidePager::extent() const
{
    return m_axis == Qt::Vertical ? height() : width();
}

bool SlidePager::settling() const
{
    return m_spring->running();
}

bool SlidePager::moving() const
{
    return m_sliding || m_spring->running() || m_presented->value != 0.0;
}

QWidget *SlidePager::page(int offset) const
{
    const int index = offset + 1;
    if (index < 0 || index >= m_pages.size()) return nullptr;
    return m_pages[index];
}

bool SlidePager::reduceMotion() const
{
    return MotionPreference::reduceMotion();
}

void SlidePager::setKey(QDate key)
{
    const QDate old = m_key;
    if (old == key) return;
    m_key = key;
    rebuild();
    if (!m_appeared) return;
    // The pages have already slid to this key, so an arrival would play the same move twice.
    if (m_ownStep) {
        m_ownStep = false;
        return;
    }
    const double e = extent();
    if (!reduceMotion() && e > 0) arrive(old, key, e);
}

void SlidePager::setContentId(const QVariant &id)
{
    if (m_contentId == id) return;
    m_contentId = id;
    rebuild();
}

void SlidePager::setAxis(Qt::Orientation axis)
{
    if (m_axis == axis) return;
    m_axis = axis;
    delete m_trackpad;
    m_trackpad = new TrackpadSlide(this, axis, this);
    m_trackpad->onBegan = [this] { began(extent()); };
    m_trackpad->onChanged = [this](double offset) { changed(offset, extent()); };
    m_trackpad->onEnded = [this](double offset, double speed, bool cancelled) {
        ended(offset, speed, cancelled, extent());
    };
    rebuild();
}

void SlidePager::rebuild()
{
    // A page deleted elsewhere reads as null here, and deleting null does nothing.
    for (const QPointer<QWidget> &page : m_pages)
        delete page.data();
    m_pages.clear();
    const QSize size = this->size();
    for (int offset : pagerOffsets) {
        QWidget *page = m_page ? m_page(m_key, offset) : nullptr;
        // A blank page fills the slot when the factory gives none, so index = offset + 1 keeps
        // holding.
        if (!page) page = new QWidget;
        page->setParent(m_strip);
        // Only the centre page takes input; its neighbours are pictures of what comes next.
        page->setAttribute(Qt::WA_TransparentForMouseEvents, offset != 0);
        if (offset != 0) page->setFocusPolicy(Qt::NoFocus);
        const int i = offset + 1;
        if (m_axis == Qt::Vertical)
            page->setGeometry(0, i * size.height(), size.width(), size.height());
        else
            page->setGeometry(i * size.width(), 0, size.width(), size.height());
        page->show();
        m_pages.append(page);
    }
    m_strip->resize(m_axis == Qt::Vertical ? QSize(size.width(), 3 * size.height())
                                           : QSize(3 * size.width(), size.height()));
    m_builtSize = size;
    m_builtAxis = m_axis;
    ++m_builds;
    // The picture shows the deleted pages; `place` grabs a new one if the strip is still moving.
    m_cache = {};
    place();
}

void SlidePager::place()
{
    const double shown = m_presented->value;
    const bool atRest = !moving();
    if (atRest) m_cache = {};
    const double e = extent();
    // The centre page begins one extent into the strip. With 800-point pages, offset 0 puts the
    // strip at -800, and offset -200 puts it at -1000, uncovering 200 points of the next page.
    const double along = shown - e;
    const QPoint at =
        m_axis == Qt::Vertical ? QPoint(0, int(std::lround(along))) : QPoint(int(std::lround(along)), 0);
    if (atRest || m_plainNow) {
        m_cache = {};
        m_strip->move(at);
        update();
        return;
    }
    // Grabbed once per move; later frames reuse the picture until the strip rests or is rebuilt.
    if (m_cache.isNull()) {
        m_strip->move(m_axis == Qt::Vertical ? QPoint(0, -int(e)) : QPoint(-int(e), 0));
        m_cache = m_strip->grab();
    }
    // The strip itself stands aside while its picture moves.
    m_strip->move(m_axis == Qt::Vertical ? QPoint(0, -8 * m_strip->height())
                                         : QPoint(-8 * m_strip->width(), 0));
    update();
}

void SlidePager::present(double value)
{
    m_presented->value = value;
    place();
}

void SlidePager::setSlideNow(double value)
{
    // A spring left running would overwrite the offset set here on its next frame.
    m_spring->stop();
    m_slide = value;
    present(value);
}

void SlidePager::step(int page)
{
    // Set before the call, because the owner may call `setKey` from inside `onStep`.
    m_ownStep = true;
    if (onStep) onStep(page);
}

void SlidePager::began(double e)
{
    ++m_generation;
    m_sliding = true;
    m_plainNow = plain();
    double f = m_presented->value;
    // A gesture that catches a settle takes its step at once and shifts the offset by a page, so
    // the content stays put. With 800-point pages, caught at -600 on the way to the next page, the
    // offset becomes 200 around the new key. It is stored before `step`, since the rebuild there
    // places the strip by it.
    if (m_pendingPage != 0) {
        f += e * m_pendingPage;
        const int p = m_pendingPage;
        m_pendingPage = 0;
        m_spring->stop();
        m_slide = f;
        m_presented->value = f;
        step(p);
    }
    m_slideFrom = f;
    setSlideNow(f);
}

void SlidePager::changed(double translation, double e)
{
    // Only one neighbour is built on each side, so the offset stops at one page.
    setSlideNow(std::clamp(m_slideFrom + translation, -e, e));
}

void SlidePager::ended(double translation, double velocity, bool cancelled, double e)
{
    const double now = std::clamp(m_slideFrom + translation, -e, e);
    const int page = cancelled ? 0 : Slide::page(now, velocity, e);
    const qint64 g = ++m_generation;
    m_pendingPage = page;
    // The next page lies on the negative side: step +1 heads for -e.
    const double target = -page * e;
    const Spring::Motion motion = Slide::settle(now, target, cancelled ? 0.0 : velocity, reduceMotion());
    m_sliding = false;
    m_slide = target;
    const PresentedProbe probe{m_presented};
    m_spring->start(
        m_presented->value, target, motion,
        [this, probe](double value) {
            probe(value);
            place();
        },
        [this, g, page] {
            // A finish that comes after a newer gesture or arrival must neither step nor reset the
            // offset.
            if (m_generation != g) return;
            m_pendingPage = 0;
            // The key moves before the offset returns to 0, so the page that slid in becomes the
            // centre page and stays in view.
            if (page != 0) step(page);
            setSlideNow(0.0);
        });
}

void SlidePager::arrive(QDate from, QDate to, double e)
{
    // For a later date on 800-point pages the offset runs from +800 to 0. The pages are already
    // those of the new key, so the page sliding out is its previous neighbour, however far the key
    // jumped.
    const int d = to > from ? +1 : -1;
    ++m_generation;
    // An arrival replaces any step still settling, so it never adds a page to the next slide.
    m_pendingPage = 0;
    m_plainNow = plain();
    setSlideNow(d * e);
    m_slide = 0.0;
    const PresentedProbe probe{m_presented};
    m_spring->start(
        d * e, 0.0, Spring::Motion::response(arrivalResponse, 1.0),
        [this, probe](double value) {
            probe(value);
            place();
        },
        [this] { place(); });
}

void SlidePager::paintEvent(QPaintEvent *)
{
    if (m_cache.isNull()) return;
    QPainter painter(this);
    // The same offset as in `place`, but left unrounded, so the picture can move by fractions of a
    // point.
    const double along = m_presented->value - extent();
    const QPointF at = m_axis == Qt::Vertical ? QPointF(0, along) : QPointF(along, 0);
    painter.drawPixmap(at, m_cache);
}

void SlidePager::resizeEvent(QResizeEvent *)
{
    if (size() != m_builtSize || m_axis != m_builtAxis) rebuild();
}

void SlidePager::showEvent(QShowEvent *)
{
    m_appeared = true;
}

void SlidePager::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_pressed = true;
    m_pressAt = event->position().toPoint();
    m_mouseSlide.reset();
    m_dragSamples.clear();
    event->accept();
}

void SlidePager::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressed) return;
    const QPointF moved = event->position() - QPointF(m_pressAt);
    if (!m_mouseSlide && std::hypot(moved.x(), moved.y()) < dragMinimum) return;
    const double along = m_axis == Qt::Vertical ? moved.y() : moved.x();
    const double across = m_axis == Qt::Vertical ? moved.x() : moved.y();
    const double t = double(event->timestamp()) / 1000.0;
    m_dragSamples.append({along, t});
    while (!m_dragSamples.isEmpty() && t - m_dragSamples.first().t > pagerDragWindow)
        m_dragSamples.removeFirst();
    if (!m_mouseSlide) {
        // Decided once per press: 10 along and 8 across slides, while a tie or a mostly crosswise
        // drag is ignored until the next press.
        m_mouseSlide = std::abs(across) < std::abs(along);
        if (*m_mouseSlide) began(extent());
    }
    if (*m_mouseSlide) changed(along, extent());
}

void SlidePager::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_pressed || event->button() != Qt::LeftButton) return;
    m_pressed = false;
    if (m_mouseSlide && *m_mouseSlide) {
        const QPointF moved = event->position() - QPointF(m_pressAt);
        const double along = m_axis == Qt::Vertical ? moved.y() : moved.x();
        const double t = double(event->timestamp()) / 1000.0;
        m_dragSamples.append({along, t});
        double velocity = 0.0;
        QList<DragSample> kept;
        // Filtered again at the release time: after a pause longer than the window only the
        // release sample is left, and the velocity stays 0.
        for (const DragSample &s : m_dragSamples)
            if (t - s.t <= pagerDragWindow) kept.append(s);
        // The floor on the time tames bunched samples: 20 points in 2 ms count as 2400 points per
        // second, not 10000.
        if (kept.size() >= 2)
            velocity = (kept.last().along - kept.first().along) / std::max(t - kept.first().t, 1.0 / 120.0);
        ended(along, velocity, false, extent());
    }
    m_mouseSlide.reset();
    m_dragSamples.clear();
}

} // namespace tessel::calendar
