#pragma once

#include <QDate>
#include <QDateTime>
#include <QStringList>
#include <QTimeZone>
#include <QWidget>

#include <optional>

namespace tessel::calendar {

// The scrolling content of the week and day grid's hour area and its bottom layer: 24 hour rows
// from local midnight, each with its rule, its local time in the gutter and, with a second zone,
// the same moment in that zone on the right, on the shown day the zone button names the zone at. Painted
// straight to the screen, only the rows a paint asks for: a picture of the whole day at the grid's width
// would be megabytes drawn anew on every scale or label change, for a few rules and labels. Row h's top is
// `top` + h × `hourH`; the other layers (tints, the now line, the day columns) are its children. Owned by the
// grid's scroll area; main thread.
class HourLines : public QWidget
{
    Q_OBJECT
public:
    struct Scale
    {
        double hourH = 46;
        double top = 0;      // room above row 0 (wide mode)
        double trailing = 0; // the second zone's column
        std::optional<QTimeZone> zone;
        bool todayInView = false;
        bool fitHours = false;
        QString nowLineStyle;
        // The days the grid shows, from the first one's start up to the last one's end: the right-hand
        // hours read the zone on the day the zone button names it at, so the two agree.
        QDateTime shownFrom;
        QDateTime shownTo;
        bool operator==(const Scale &) const = default;
    };

    explicit HourLines(QWidget *parent = nullptr);

    void setScale(const Scale &scale);
    [[nodiscard]] const Scale &scale() const { return m_scale; }
    // The top of row `hour` in this widget.
    [[nodiscard]] double rowTop(int hour) const { return m_scale.top + hour * m_scale.hourH; }
    // The texts of row `hour` as drawn now: the left label and the right label (empty when absent).
    [[nodiscard]] QString leftText(int hour) const;
    [[nodiscard]] QString rightText(int hour) const;
    // Takes the labels again from the present moment (a new minute, a new day).
    void refreshLabels();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Scale m_scale;
    QStringList m_left;
    QStringList m_right;
};

} // namespace tessel::calendar
