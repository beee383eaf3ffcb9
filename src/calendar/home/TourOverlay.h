#pragma once

#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <optional>

class QVariantAnimation;

namespace tessel::calendar {

class Tour;
class TourCard;

// The walkthrough drawn over the home view's wide layout while a step is open: the window dimmed
// around a rounded hole on the step's control, a ring on the hole whose glow swells and fades every
// 1.1 s, and the step's card beside it. The dimming and the ring let every click through to the window
// beneath; only the card (a sibling widget it places above itself) takes clicks. The hole follows the
// control as it moves, resizes, shows or hides; a control that is not on screen, or whose grown
// rectangle misses the window, gives a centred card with neither hole nor ring.
//
// Made by the home view over its wide layout, its anchors collected under `anchorsRoot`; it covers
// its parent and dies with the layout. Main thread.
class TourOverlay : public QWidget
{
    Q_OBJECT
public:
    static constexpr qreal holeGrowth = 6;
    static constexpr qreal edgeInset = 2;
    static constexpr qreal holeRadius = 10;
    static constexpr qreal cardGap = 16;
    static constexpr qreal cardMargin = 12;
    static constexpr qreal dimOpacity = 0.34;
    static constexpr int pulseMs = 1100;
    static constexpr int defaultCardHeight = 300;

    TourOverlay(Tour &tour, QWidget *parent, QWidget *anchorsRoot);
    ~TourOverlay() override;

    // Where the card's centre goes for a hole `hole` (none: no hole) in an overlay of `size`, for a
    // card `height` tall: below the hole, else above it, else beside it, held inside the window.
    [[nodiscard]] static QPointF cardCenter(const std::optional<QRectF> &hole, const QSizeF &size,
                                            qreal height);

    // The hole on the open step's control in this overlay's space, none without one.
    [[nodiscard]] std::optional<QRectF> hole() const { return m_hole; }
    [[nodiscard]] TourCard *card() const { return m_card; }
    // The ring's glow, 0 (faint) to 1 (bright).
    [[nodiscard]] qreal pulse() const { return m_pulse; }
    [[nodiscard]] bool pulsing() const;
    // Puts the card and the overlay above their siblings.
    void raiseAll();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void follow();
    // Coalesces the moves of one turn of the event loop into one placement.
    void placeSoon();
    void place();
    void followPulse();
    [[nodiscard]] std::optional<QRectF> findHole() const;

    Tour &m_tour;
    QPointer<QWidget> m_root;
    TourCard *m_card;
    QVariantAnimation *m_pulseAnimation;
    std::optional<QRectF> m_hole;
    qreal m_pulse = 0;
    int m_cardHeight = defaultCardHeight;
    bool m_placing = false;
    bool m_watching = false;
};

} // namespace tessel::calendar
