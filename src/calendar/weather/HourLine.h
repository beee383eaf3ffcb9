#pragma once

#include <QList>
#include <QPointF>
#include <QPointer>
#include <QWidget>

namespace tessel::calendar {

// The next hours' temperatures as a smooth line through a dot on each hour, in the accent colour, axes
// hidden. The line is a centripetal Catmull-Rom spline (alpha 0.5): it passes through every dot and,
// unlike a plain cubic spline, does not loop or swing far past a sharp turn. Its x range runs from -0.5 to
// the count less 0.5, so at 56 pixels per hour every dot sits in the middle of its hour's column above and
// below; the y range is the lowest less 1 to the highest plus 1 (°C). The chart itself is drawn with Qt
// Charts by the hour chart module (`HourChartModule`, loaded through `OnDemandModule` with the first hour
// line); without the module the line draws nothing and the rest of the card stays as it is. Built only by
// the weather sheet; hidden from accessibility. Main thread.
class HourLine : public QWidget
{
    Q_OBJECT
public:
    struct Point
    {
        int id = 0;
        double temp = 0;
        bool operator==(const Point &) const = default;
    };
    struct Bounds
    {
        double low = 0;
        double high = 0;
        bool operator==(const Bounds &) const = default;
    };

    explicit HourLine(const QList<double> &temps, QWidget *parent = nullptr);

    [[nodiscard]] static QList<Point> points(const QList<double> &temps);
    // With no temperatures, -1 and 2.
    [[nodiscard]] static Bounds bounds(const QList<double> &temps);
    [[nodiscard]] const QList<double> &temps() const { return m_temps; }
    // The drawn line: `steps` points per hour between the hours' dots (x = the hour's index).
    [[nodiscard]] static QList<QPointF> curve(const QList<double> &temps, int steps);
    // The module's chart filling the line; null when the module is missing.
    [[nodiscard]] QWidget *chart() const { return m_chart; }
    // Why there is no chart (the module missing or not loading); empty while there is one.
    [[nodiscard]] QString chartError() const { return m_chartError; }
    static constexpr const char *moduleName = "tessel-hourchart";

protected:
    void changeEvent(QEvent *event) override;

private:
    void colour();
    QList<double> m_temps;
    QPointer<QWidget> m_chart;
    QString m_chartError;
};

} // namespace tessel::calendar
