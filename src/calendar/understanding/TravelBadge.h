#pragma once

#include "calendar/understanding/TravelMode.h"

#include <QColor>
#include <QWidget>

#include <optional>

namespace tessel::calendar {

// The small ringed badge of a travel kind: the kind's symbol in white, bold, on a 14-point circle
// filled with the meeting service's colour (Zoom, Google Meet, Microsoft Teams) or else the event's,
// under a thin white ring. Takes no clicks; its accessible name is the kind's label. Owned by the block
// that shows it; main thread.
class TravelBadge : public QWidget
{
    Q_OBJECT
public:
    static constexpr int side = 14;

    TravelBadge(TravelMode::Kind kind, const std::optional<QString> &provider, const QColor &tint,
                QWidget *parent = nullptr);

    [[nodiscard]] TravelMode::Kind kind() const { return m_kind; }
    [[nodiscard]] std::optional<QString> provider() const { return m_provider; }
    [[nodiscard]] QColor tint() const { return m_tint; }
    // The circle's colour: the provider's own, else the tint.
    [[nodiscard]] QColor fill() const;
    [[nodiscard]] static QColor fill(const std::optional<QString> &provider, const QColor &tint);
    // Paints the badge into `box` (side × side points).
    static void paint(QPainter &painter, const QRectF &box, TravelMode::Kind kind, const QColor &fill);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TravelMode::Kind m_kind;
    std::optional<QString> m_provider;
    QColor m_tint;
};

} // namespace tessel::calendar
