#pragma once

#include <QDateTime>
#include <QTimeZone>
#include <QWidget>

namespace tessel::calendar {

// The label of the week and day grid's second-zone button: the zone's abbreviation with a small chevron,
// over its GMT offset, as the zone stands on the days the grid shows (`GridZone::shownMoment`: a summer
// week seen in winter reads its summer time), in a frame as wide as the right-hand hours and 44 points
// high. The `TesselMenu` that holds it opens the zone menu. Owned by that menu; main thread.
class ZoneLabel : public QWidget
{
    Q_OBJECT
public:
    static constexpr int height44 = 44;

    ZoneLabel(const QTimeZone &zone, int width, QWidget *parent = nullptr);

    // The days the grid shows, from the first one's start up to the last one's end; the label names the
    // zone as it stands on them.
    void setShownDays(const QDateTime &from, const QDateTime &to);

    [[nodiscard]] QString abbreviationText() const;
    [[nodiscard]] QString gmtText() const;
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    [[nodiscard]] QDateTime moment() const;

    QTimeZone m_zone;
    QDateTime m_from;
    QDateTime m_to;
    int m_width;
};

} // namespace tessel::calendar
