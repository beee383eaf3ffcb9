/*
 * Paints the date tile in layers whose order matters: the page, the day number erased from it, the
 * gold band clipped to the page, and the weekday on top. Sizes derive from the font size through
 * `geometry`, and `draw` shrinks a text that is too wide for its area. The colour functions build
 * on one another: `band` darkens a colour until `contrast`, worked out from two `luminance`
 * values, lets white text read on it.
 */
#include "menubar/clock/DateTile.h"

#include "menubar/clock/BarFont.h"
#include "menubar/clock/ClockToken.h"
#include "platform/Appearance.h"

#include <QFontMetricsF>
#include <QPainterPath>

#include <cmath>

namespace tessel::menubar {

namespace {
constexpr int dateTileMaxShrinks = 12;
constexpr double dateTileMinFont = 3.0;
constexpr double dateTileTargetContrast = 4.5;
constexpr int dateTileMaxBandSteps = 14;

double dateTileChannel(double c)
{
    // Undoes the sRGB transfer curve, which is linear near black and a power curve above, because
    // luminance must be summed from linear light.
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}
} // namespace

QColor DateTile::gold()
{
    return QColor(138, 107, 60);
}

DateTile::Geometry DateTile::geometry(double pointSize)
{
    // For a 13-point font the side is 16, the band round(6.72) = 7, the radius 2.88, the day font
    // 8 and the weekday font 4.8.
    Geometry g;
    g.side = int(std::round(pointSize + 3));
    g.band = int(std::round(0.42 * g.side));
    g.radius = 0.18 * g.side;
    g.dayFont = 0.5 * g.side;
    g.weekdayFont = 0.3 * g.side;
    return g;
}

QImage DateTile::image(const QDateTime &date, const QTimeZone &zone, double pointSize)
{
    const Geometry g = geometry(pointSize);
    const QDateTime local = zone.isValid() ? date.toTimeZone(zone) : date;
    const QString day = QString::number(local.date().day());
    const QString weekday =
        ClockToken(ClockToken::Kind::weekdayAbbr).text(date, zone).value_or(QString()).toUpper();

    QImage tile = BarFont::canvas(QSizeF(g.side, g.side));
    tile.setText(QStringLiteral("Description"), weekday + QLatin1Char(' ') + day);
    QPainter painter(&tile);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);

    QPainterPath page;
    page.addRoundedRect(QRectF(0, 0, g.side, g.side), g.radius, g.radius);
    QColor label = Appearance::shared().labelColor().toRgb();
    if (!label.isValid()) label = QColor(0, 0, 0);
    // The page is made opaque even where the label colour is translucent, so the punched number
    // stands out against it.
    label.setAlphaF(1.0);
    painter.fillPath(page, label);

    // Punch the day number out of the page below the band.
    draw(day, QRectF(0, g.band, g.side, g.side - g.band), BarFont::system(g.dayFont, QFont::DemiBold),
         QColor(0, 0, 0), QPainter::CompositionMode_DestinationOut, painter);

    // The clip gives the band the page's rounded top corners; restoring drops it before the
    // weekday is drawn.
    painter.save();
    painter.setClipPath(page);
    painter.fillRect(QRectF(0, 0, g.side, g.band), band(gold()));
    painter.restore();

    draw(weekday, QRectF(0, 0, g.side, g.band), BarFont::condensedBold(g.weekdayFont), QColor(255, 255, 255),
         QPainter::CompositionMode_SourceOver, painter);
    return tile;
}

void DateTile::draw(const QString &text, const QRectF &rect, QFont font, const QColor &color,
                    QPainter::CompositionMode blend, QPainter &painter)
{
    QFontMetricsF metrics(font);
    double width = metrics.horizontalAdvance(text);
    // Leaves a point of slack and takes off at most 12 half points, 6 in all. The first shrink
    // also switches any font to condensed bold. A text still too wide after that is drawn centred
    // and overhangs both sides.
    for (int shrink = 0; shrink < dateTileMaxShrinks && width > rect.width() - 1; ++shrink) {
        const double size = BarFont::sizeOf(font);
        if (size <= dateTileMinFont) break;
        font = BarFont::condensedBold(size - 0.5);
        metrics = QFontMetricsF(font);
        width = metrics.horizontalAdvance(text);
    }
    painter.save();
    painter.setCompositionMode(blend);
    painter.setFont(font);
    painter.setPen(color);
    // `drawText` wants the baseline, so the line box is centred first and the ascent added to its
    // top.
    const double top = rect.center().y() - metrics.height() / 2;
    painter.drawText(QPointF(rect.center().x() - width / 2, top + metrics.ascent()), text);
    painter.restore();
}

double DateTile::luminance(const QColor &color)
{
    const QColor rgb = color.toRgb().isValid() ? color.toRgb() : color;
    return 0.2126 * dateTileChannel(rgb.redF()) + 0.7152 * dateTileChannel(rgb.greenF()) +
           0.0722 * dateTileChannel(rgb.blueF());
}

double DateTile::contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

QColor DateTile::band(const QColor &color)
{
    const QColor rgb = color.toRgb();
    if (!rgb.isValid()) return color;
    const QColor white(255, 255, 255);
    QColor current = rgb;
    current.setAlphaF(1.0);
    // Steps are counted, not subtracted from k, so 14 steps land on k = 0.30 exactly.
    for (int step = 1; step <= dateTileMaxBandSteps && contrast(current, white) < dateTileTargetContrast;
         ++step) {
        // Scales the original channels, not the last result, giving 0.95, 0.90 and so on. The
        // built-in gold already has about 4.9:1 against white, so the loop leaves it unchanged.
        const double k = 1.0 - 0.05 * step;
        current =
            QColor::fromRgbF(float(k * rgb.redF()), float(k * rgb.greenF()), float(k * rgb.blueF()), 1.0f);
    }
    return current;
}

} // namespace tessel::menubar
