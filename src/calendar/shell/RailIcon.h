#pragma once

#include <QWidget>

namespace tessel::calendar {

// A side rail's icon: a filled symbol centred in a 48-point square and, from a count of 1, the count
// in a small capsule at the square's top-right corner (no cap on the number; the capsule widens to
// the left). The widget is one point wider than the square, since the capsule sits one point past its
// edge. Owned by its parent; main thread.
class RailIcon : public QWidget
{
    Q_OBJECT
public:
    static constexpr int side = 48;
    static constexpr int symbolSize = 21;
    static constexpr int badgeMin = 17;
    static constexpr int badgePad = 4;
    static constexpr QPoint badgeOffset{1, 3};

    explicit RailIcon(const QString &systemImage, int badge = 0, QWidget *parent = nullptr);

    [[nodiscard]] QString systemImage() const { return m_systemImage; }
    [[nodiscard]] int badge() const { return m_badge; }
    void setBadge(int badge);
    // The badge's capsule in this widget; empty while there is no badge.
    [[nodiscard]] QRectF badgeRect() const;
    // The circle over the 48-point square: the part that takes a tap.
    [[nodiscard]] bool inCircle(const QPointF &point) const;

    [[nodiscard]] QSize sizeHint() const override { return {side + badgeOffset.x(), side}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_systemImage;
    int m_badge = 0;
};

} // namespace tessel::calendar
