#pragma once

#include <QTimeZone>
#include <QWidget>

namespace tessel::calendar {

// The label of the week and day grid's second-zone button: the zone's abbreviation now with a small
// chevron, over its GMT offset, in a frame as wide as the right-hand hours and 44 points high. The
// `TesselMenu` that holds it opens the zone menu. Owned by that menu; main thread.
class ZoneLabel : public QWidget
{
    Q_OBJECT
public:
    static constexpr int height44 = 44;

    ZoneLabel(const QTimeZone &zone, int width, QWidget *parent = nullptr);

    [[nodiscard]] QString abbreviationText() const;
    [[nodiscard]] QString gmtText() const;
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QTimeZone m_zone;
    int m_width;
};

} // namespace tessel::calendar
