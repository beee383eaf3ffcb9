#pragma once

#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QImage>
#include <QRectF>
#include <QTimeZone>

#include <optional>

namespace tessel::menubar {

struct ClockFace;

// The default face of the clock: the time over a smaller, quieter date, both right-aligned, then
// today's date tile, with the meeting pill in front when there is one. An image 22 points high,
// drawn afresh at every call. Main thread.
class StackedClock
{
public:
    // A line of text measured by its ink: the outline bounds relative to the baseline origin with y
    // growing upwards (so the ink's top is y + height), and the typographic width.
    struct InkRun
    {
        QString text;
        QFont font;
        QRectF ink;
        qreal width = 0;
        [[nodiscard]] qreal top() const { return ink.y() + ink.height(); }
    };

    static constexpr int height = 22;

    [[nodiscard]] static QColor quietLight(); // grey 85, the date on a light bar
    [[nodiscard]] static QColor quietDark();  // grey 174, the date on a dark bar
    // The date line's colour for the appearance in effect now.
    [[nodiscard]] static QColor quiet();

    struct Lines
    {
        QString time;
        QString date;
    };
    // The locale's "h:mm a" and "EEE MMM d" (commas removed) for `date` in `zone`.
    // The locale's skeletons of the two lines.
    static constexpr const char *timeSkeleton = "h:mm a";
    static constexpr const char *dateSkeleton = "EEE MMM d";
    [[nodiscard]] static Lines lines(const QDateTime &date, const QTimeZone &zone);
    [[nodiscard]] static InkRun inkRun(const QString &text, const QFont &font);
    [[nodiscard]] static QFont timeFont(double pointSize);
    [[nodiscard]] static QFont dateFont(double pointSize);
    // The two lines' ink with the 1.5-point gap between them, at the menu bar font's size.
    [[nodiscard]] static double inkHeight(const QDateTime &date, const QTimeZone &zone);
    // Its text "Description" is the time, ", " and the date.
    [[nodiscard]] static QImage image(const QDateTime &date, const QTimeZone &zone,
                                      const std::optional<QImage> &meeting);
    // The same at the face's moment and zone.
    [[nodiscard]] static QImage image(const ClockFace &face, const std::optional<QImage> &meeting);
};

} // namespace tessel::menubar
