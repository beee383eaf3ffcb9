/*
 * Dims the window around the control the open step points at, rings that control with a pulsing
 * glow and puts the card beside it. `Tour::indexChanged` leads to `follow`, which shows or hides
 * overlay and card together and calls `place`. That finds the hole, starts or stops the pulse and
 * moves the card. While shown, an application-wide event filter watches the window and asks for a
 * new placement through `placeSoon`, which merges bursts of requests into one.
 */
#include "calendar/home/TourOverlay.h"

#include "calendar/home/Tour.h"
#include "calendar/home/TourCard.h"
#include "calendar/look/Theme.h"
#include "calendar/shell/TourAnchorKey.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace tessel::calendar {

namespace {
constexpr qreal tourHalfCard = TourCard::cardWidth / 2.0;
constexpr qreal tourRingWidth = 3;
constexpr qreal tourShadowOpacity = 0.22;
constexpr qreal tourShadowRadius = 18;
constexpr qreal tourShadowDrop = 8;
constexpr qreal pulseStep = 0.04;

// The events after which a control may be somewhere else, or gone. `ChildRemoved` reaches the
// widget that lost the child, so it covers a control taken out of the window.
bool tourFollowed(QEvent::Type type)
{
    switch (type) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ChildRemoved:
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
        return true;
    default:
        return false;
    }
}
} // namespace

// The card is made a sibling, not a child, of this overlay: `WA_TransparentForMouseEvents` covers
// a widget's children too, so a child card would get no clicks. Without an `anchorsRoot`, controls
// are looked for in the parent.
TourOverlay::TourOverlay(Tour &tour, QWidget *parent, QWidget *anchorsRoot)
    : QWidget(parent), m_tour(tour), m_root(anchorsRoot ? anchorsRoot : parent),
      m_card(new TourCard(tour, parent)), m_pulseAnimation(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("TourOverlay"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    m_pulseAnimation->setStartValue(0.0);
    m_pulseAnimation->setEndValue(1.0);
    m_pulseAnimation->setDuration(pulseMs);
    m_pulseAnimation->setEasingCurve(QEasingCurve::InOutSine);
    connect(m_pulseAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        // Steps too small to see are not drawn: a large hole repaints the window beneath it.
        const qreal pulse = value.toReal();
        // After 0.50 is drawn, 0.53 is skipped and 0.55 is drawn. The ends 0 and 1 always pass, so
        // the glow reaches both extremes.
        if (std::abs(pulse - m_pulse) < pulseStep && pulse > 0 && pulse < 1) return;
        m_pulse = pulse;
        // The widest glow stroke is 3 + 2 * 12 = 27 points, half of it outside the hole, so a
        // margin of 24 covers its reach.
        if (m_hole) update(m_hole->adjusted(-24, -24, 24, 24).toAlignedRect());
    });
    // Forever, reversing at each end.
    connect(m_pulseAnimation, &QVariantAnimation::finished, this, [this] {
        // `finished` comes when a run reaches its end, not after `stop`, so a stopped pulse does
        // not start itself again.
        m_pulseAnimation->setDirection(m_pulseAnimation->direction() == QAbstractAnimation::Forward
                                           ? QAbstractAnimation::Backward
                                           : QAbstractAnimation::Forward);
        m_pulseAnimation->start();
    });
    connect(&m_tour, &Tour::indexChanged, this, &TourOverlay::follow);
    connect(m_card, &TourCard::heightChanged, this, &TourOverlay::placeSoon);
    if (parent) setGeometry(parent->rect());
    follow();
}

TourOverlay::~TourOverlay()
{
    if (m_watching) qApp->removeEventFilter(this);
    // The card belongs to the parent widget, so it would outlive an overlay deleted on its own.
    delete m_card;
}

bool TourOverlay::pulsing() const
{
    return m_pulseAnimation->state() == QAbstractAnimation::Running;
}

// Tries below the hole, then above, then right, and takes the left when none fits; without a hole
// the card is centred. With `height` 800, `h` 300 and a hole ending at 400, the card goes below if
// the gap is under 100, centred at 400 + gap + 150. The outer `min` wins in a window too small for
// both margins, so the right or bottom margin is kept. The result is in the overlay's coordinates.
QPointF TourOverlay::cardCenter(const std::optional<QRectF> &hole, const QSizeF &size, qreal h)
{
    const qreal w = size.width();
    const qreal height = size.height();
    const qreal clampLimit = tourHalfCard + cardMargin;
    const auto clampX = [&](qreal x) { return std::min(w - clampLimit, std::max(clampLimit, x)); };
    if (!hole) return {w / 2, height / 2};
    const QRectF &r = *hole;
    if (r.bottom() + cardGap + h < height) return {clampX(r.center().x()), r.bottom() + cardGap + h / 2};
    if (r.top() - cardGap > h) return {clampX(r.center().x()), r.top() - cardGap - h / 2};
    const qreal y = std::min(height - h / 2 - cardMargin, std::max(h / 2 + cardMargin, r.center().y()));
    if (r.right() + cardGap + TourCard::cardWidth < w) return {r.right() + cardGap + tourHalfCard, y};
    return {clampX(r.left() - cardGap - tourHalfCard), y};
}

std::optional<QRectF> TourOverlay::findHole() const
{
    const std::optional<int> index = m_tour.index();
    if (!index || *index < 0 || *index > Tour::lastStep || !m_root) return std::nullopt;
    const TourStep &step = Tour::steps().at(*index);
    if (!step.anchor) return std::nullopt;
    const TourAnchorKey::Value anchors = TourAnchorKey::collect(m_root);
    QWidget *anchor = anchors.value(*step.anchor);
    if (!anchor || !parentWidget()) return std::nullopt;
    // Mapped through the common parent and then shifted by `pos()`, because the hole is painted in
    // the overlay's own coordinates.
    const QPoint origin = anchor->mapTo(parentWidget(), QPoint(0, 0)) - pos();
    const QRectF grown =
        QRectF(QRect(origin, anchor->size())).adjusted(-holeGrowth, -holeGrowth, holeGrowth, holeGrowth);
    const QRectF inside = QRectF(rect()).adjusted(edgeInset, edgeInset, -edgeInset, -edgeInset);
    const QRectF hole = grown.intersected(inside);
    // A control whose grown rectangle misses the window counts as none.
    if (hole.isEmpty()) return std::nullopt;
    return hole;
}

void TourOverlay::follow()
{
    const std::optional<int> index = m_tour.index();
    const bool open = index && *index >= 0 && *index <= Tour::lastStep;
    setVisible(open);
    m_card->setVisible(open);
    if (open) {
        raiseAll();
        place();
    }
}

void TourOverlay::raiseAll()
{
    // The order matters: the card has to end above the overlay, or the dimming and the shadow
    // would be painted over it.
    raise();
    m_card->raise();
}

void TourOverlay::placeSoon()
{
    // One pending timer serves any number of requests. The zero delay lets the current events
    // finish first, so `place` measures widgets after they have moved. With `this` as context, the
    // timer does not fire once the overlay is destroyed.
    if (m_placing) return;
    m_placing = true;
    QTimer::singleShot(0, this, [this] {
        m_placing = false;
        place();
    });
}

void TourOverlay::place()
{
    if (!isVisible() && !m_card->isVisible()) return;
    // Comes first because the hole and the card's centre are both worked out from the overlay's
    // size and position.
    if (parentWidget() && geometry() != parentWidget()->rect()) setGeometry(parentWidget()->rect());
    const std::optional<QRectF> hole = findHole();
    if (hole != m_hole) {
        m_hole = hole;
        update();
    }
    followPulse();
    m_cardHeight = m_card->measuredHeight();
    const QPointF center = cardCenter(m_hole, QSizeF(size()), m_cardHeight);
    const QRect target(QPoint(int(std::lround(center.x() - tourHalfCard)),
                              int(std::lround(center.y() - m_cardHeight / 2.0))) +
                           pos(),
                       QSize(TourCard::cardWidth, m_cardHeight));
    // The overlay paints the card's shadow, so moving the card needs a repaint here as well.
    if (m_card->geometry() != target) {
        m_card->setGeometry(target);
        update();
    }
}

void TourOverlay::resizeEvent(QResizeEvent *)
{
    placeSoon();
}

void TourOverlay::showEvent(QShowEvent *)
{
    if (!m_watching) {
        // Installed only while the overlay is shown, since the filter sees every event of the
        // application; `m_watching` keeps installing and removing in step.
        qApp->installEventFilter(this);
        m_watching = true;
    }
    followPulse();
    placeSoon();
}

void TourOverlay::followPulse()
{
    // The glow pulses around a ringed control only: a step without one runs no animation.
    const bool wanted = isVisible() && m_hole.has_value();
    if (wanted && m_pulseAnimation->state() != QAbstractAnimation::Running)
        m_pulseAnimation->start();
    else if (!wanted)
        m_pulseAnimation->stop();
}

void TourOverlay::hideEvent(QHideEvent *)
{
    if (m_watching) {
        qApp->removeEventFilter(this);
        m_watching = false;
    }
    m_pulseAnimation->stop();
}

// Leaves out the overlay, the card and the card's children, because `place` moves and resizes
// those itself and would otherwise keep asking for another placement. It only observes: the base
// call returns false, so events go on to their widgets.
bool TourOverlay::eventFilter(QObject *watched, QEvent *event)
{
    // Any widget of the window that moves, resizes, shows or hides may carry the step's anchor.
    if (tourFollowed(event->type()) && watched != this && watched != m_card && watched->isWidgetType()) {
        auto *widget = static_cast<QWidget *>(watched);
        if (m_root && (widget == m_root || m_root->isAncestorOf(widget) || widget == parentWidget()))
            if (!m_card->isAncestorOf(widget)) placeSoon();
    }
    return QWidget::eventFilter(watched, event);
}

void TourOverlay::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // With the odd-even rule a point in the hole lies inside two shapes and stays unfilled, so one
    // path serves both as the dimming and as the clip for the glow.
    QPainterPath dim;
    dim.setFillRule(Qt::OddEvenFill);
    dim.addRect(QRectF(rect()));
    if (m_hole) dim.addRoundedRect(*m_hole, holeRadius, holeRadius);
    painter.fillPath(dim, QColor(0, 0, 0, int(std::lround(255 * dimOpacity))));

    if (m_hole) {
        const QColor today = Theme::today().resolve(palette());
        // The glow: 20 % over 4 points when faint, 80 % over 12 when bright, in soft rings outward.
        const qreal radius = 4 + (12 - 4) * m_pulse;
        const qreal opacity = 0.2 + (0.8 - 0.2) * m_pulse;
        constexpr int glowRings = 6;
        // Outside the hole only, so the control itself stays clear.
        painter.save();
        painter.setClipPath(dim);
        for (int i = glowRings; i >= 1; --i) {
            // Strokes overlap, so the colour builds up towards the edge. At full pulse the
            // outermost (i = 6) is 27 wide with alpha 0.8 * 1/6 * 0.35, about 0.05, and the
            // innermost (i = 1) is 7 wide with 0.28.
            const qreal spread = radius * i / glowRings;
            QColor glow = today;
            glow.setAlphaF(opacity * (1.0 - qreal(i - 1) / glowRings) * 0.35);
            painter.setPen(QPen(glow, tourRingWidth + 2 * spread));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(*m_hole, holeRadius, holeRadius);
        }
        // Drops the clip, which would cut away the ring drawn next, as that lies inside the hole.
        painter.restore();
        // The ring, stroked inside the hole's edge.
        const qreal half = tourRingWidth / 2;
        painter.setPen(QPen(today, tourRingWidth));
        painter.drawRoundedRect(m_hole->adjusted(half, half, -half, -half), holeRadius - half,
                                holeRadius - half);
    }

    // The card's shadow, under the card that lies above this overlay.
    if (m_card->isVisible()) {
        const QRectF card = QRectF(m_card->geometry().translated(-pos()));
        constexpr int shadowSteps = 9;
        painter.setPen(Qt::NoPen);
        // Nine faint layers, each with alpha 5 of 255 after truncation, add up to a soft edge. The
        // largest reaches 9 points past the card on each side and the smallest 1, all shifted 8
        // down; the corner radius grows with them from the card's 14.
        for (int i = shadowSteps; i >= 1; --i) {
            const qreal spread = tourShadowRadius * i / shadowSteps;
            painter.setBrush(QColor(0, 0, 0, int(255 * tourShadowOpacity / shadowSteps * 0.9)));
            painter.drawRoundedRect(
                card.translated(0, tourShadowDrop).adjusted(-spread / 2, -spread / 2, spread / 2, spread / 2),
                14 + spread / 2, 14 + spread / 2);
        }
    }
}

} // namespace tessel::calendar
