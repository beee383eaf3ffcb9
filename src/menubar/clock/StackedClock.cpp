/*
 * Composes the clock's face from pieces that are measured before anything is drawn. The two texts
 * are formatted first, then each is turned into an outline to learn its ink, and these measures
 * together with the sizes of the tile and the optional pill fix the canvas width and both
 * baselines. The fonts scale with BarFont's point size while the height stays fixed. Colours are
 * read at drawing time, so an image already made keeps its old ones when the appearance changes.
 */
#include "menubar/clock/StackedClock.h"

#include "menubar/clock/BarFont.h"
#include "menubar/clock/ClockFace.h"
#include "menubar/clock/DateTile.h"
#include "platform/Appearance.h"
#include "platform/LocaleDates.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include <cmath>

namespace tessel::menubar {

namespace {
constexpr double stackedLineGap = 1.5;
constexpr double stackedTileGap = 5;
constexpr double stackedPillGap = 5;
} // namespace

QColor StackedClock::quietLight()
{
    return QColor(85, 85, 85);
}
QColor StackedClock::quietDark()
{
    return QColor(174, 174, 174);
}
QColor StackedClock::quiet()
{
    return Appearance::shared().isDark() ? quietDark() : quietLight();
}

StackedClock::Lines StackedClock::lines(const QDateTime &date, const QTimeZone &zone)
{
    Lines out;
    out.time = LocaleDates::formatSkeleton(date, QString::fromLatin1(timeSkeleton), zone);
    // The locale's pattern may bring its own punctuation, so "Wed, Jul 8" becomes "Wed Jul 8".
    out.date =
        LocaleDates::formatSkeleton(date, QString::fromLatin1(dateSkeleton), zone).remove(QLatin1Char(','));
    return out;
}

StackedClock::InkRun StackedClock::inkRun(const QString &text, const QFont &font)
{
    QPainterPath path;
    path.addText(0, 0, font, text);
    const QRectF down = path.boundingRect();
    InkRun run;
    run.text = text;
    run.font = font;
    // Painter paths have y growing downwards, so the box is turned over: ink from -9 to 2 becomes
    // y -2 with height 11, and top() gives 9.
    run.ink = QRectF(down.x(), -down.bottom(), down.width(), down.height());
    run.width = QFontMetricsF(font).horizontalAdvance(text);
    return run;
}

QFont StackedClock::timeFont(double pointSize)
{
    // Rounded to a whole size, unlike the date's: at 13 points the time gets 10 (from 10.4) and
    // the date 8.58.
    return BarFont::monospacedDigits(std::round(0.8 * pointSize), QFont::DemiBold);
}

QFont StackedClock::dateFont(double pointSize)
{
    return BarFont::system(0.66 * pointSize);
}

double StackedClock::inkHeight(const QDateTime &date, const QTimeZone &zone)
{
    // Must use the same fonts and gap as image(), or the height reported here no longer matches
    // what is drawn.
    const double m = BarFont::pointSize();
    const Lines text = lines(date, zone);
    return inkRun(text.time, timeFont(m)).ink.height() + stackedLineGap +
           inkRun(text.date, dateFont(m)).ink.height();
}

QImage StackedClock::image(const ClockFace &face, const std::optional<QImage> &meeting)
{
    // Only the face's moment and zone are used; the pill comes ready drawn from the caller.
    return image(face.now, face.zone, meeting);
}

QImage StackedClock::image(const QDateTime &date, const QTimeZone &zone, const std::optional<QImage> &meeting)
{
    const double m = BarFont::pointSize();
    const Lines text = lines(date, zone);
    const InkRun time = inkRun(text.time, timeFont(m));
    const InkRun day = inkRun(text.date, dateFont(m));
    // The wider line sets the column, by typographic width rather than ink, rounded up so that
    // neither line is cut.
    const double columnWidth = std::ceil(qMax(time.width, day.width));
    const QImage tile = DateTile::image(date, zone, m);
    const QSizeF tileSize = tile.deviceIndependentSize();
    const QSizeF pillSize = meeting ? meeting->deviceIndependentSize() : QSizeF();
    // The gap is reserved only along with a pill: one 30 wide starts the text column at 35, and
    // without one it starts at 0.
    const double column = meeting ? pillSize.width() + stackedPillGap : 0;

    const double width = std::ceil(columnWidth + column + stackedTileGap + tileSize.width());
    QImage canvas = BarFont::canvas(QSizeF(width, height));
    canvas.setText(QStringLiteral("Description"), text.time + QStringLiteral(", ") + text.date);
    QPainter painter(&canvas);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                           QPainter::SmoothPixmapTransform);

    if (meeting) painter.drawImage(QRectF(QPointF(0, (height - pillSize.height()) / 2), pillSize), *meeting);

    // The two lines' ink is centred as one block; positions below are worked out with y growing
    // upwards from the image's bottom, then turned over.
    const double blockTop = (height + stackedLineGap + time.ink.height() + day.ink.height()) / 2;
    // With time ink from 0 to 8 and date ink from -2 to 6, the block is 17.5 high and its top lies
    // at 19.75. The time's baseline is then 11.75 and the date's 4.25, which leaves 2.25 clear
    // above and below.
    const double timeBaseline = blockTop - time.top();
    const double dateBaseline = blockTop - time.ink.height() - stackedLineGap - day.top();
    painter.setFont(time.font);
    painter.setPen(Appearance::shared().labelColor());
    // Subtracting each line's own width aligns both at the right; height minus the baseline turns
    // y back to the painter's downward direction.
    painter.drawText(QPointF(column + columnWidth - time.width, height - timeBaseline), time.text);
    painter.setFont(day.font);
    painter.setPen(quiet());
    painter.drawText(QPointF(column + columnWidth - day.width, height - dateBaseline), day.text);

    painter.drawImage(
        QRectF(QPointF(column + columnWidth + stackedTileGap, (height - tileSize.height()) / 2), tileSize),
        tile);
    return canvas;
}

} // namespace tessel::menubar
