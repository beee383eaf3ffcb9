/*
 * Lays out and paints one centred row: a word, four swatches, a second word and, while loading, a
 * busy bar. `contentWidth` and `left` are worked out afresh from the font and the bar's state, and
 * the swatches and words are placed from them, so hiding the bar recentres the row at the next
 * paint. The bar is a real child widget, moved into place on resize.
 */
#include "calendar/grids/YearLegend.h"

#include "calendar/grids/Busyness.h"
#include "calendar/look/Theme.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>

namespace tessel::calendar {

namespace {
constexpr int legendBusyWidth = 36;
constexpr int legendBusyHeight = 6;

QFont legendFont()
{
    return Theme::font(Theme::TextStyle::caption);
}
} // namespace

YearLegend::YearLegend(QWidget *parent) : QWidget(parent)
{
    setAccessibleName(QString::fromLatin1(spokenName));
    m_busy = new QProgressBar(this);
    // An empty range makes the bar show endless activity instead of a share done.
    m_busy->setRange(0, 0);
    m_busy->setTextVisible(false);
    m_busy->setFixedSize(legendBusyWidth, legendBusyHeight);
    m_busy->setAccessibleName(QStringLiteral("Loading"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void YearLegend::setLoaded(bool loaded)
{
    m_busy->setVisible(!loaded);
    update();
}

bool YearLegend::busy() const
{
    // Asks whether the bar itself was hidden, not `isVisible`, which is also false while the
    // legend is off screen and would leave the bar out of an early size hint.
    return !m_busy->isHidden();
}

int YearLegend::contentWidth() const
{
    const QFontMetrics fm(legendFont());
    // Six items in a row have five gaps: 4 * 18 + 5 * 6 = 102 besides the two words, and 6 + 36 =
    // 42 more with the busy bar.
    int w = fm.horizontalAdvance(QString::fromLatin1(quiet)) +
            fm.horizontalAdvance(QString::fromLatin1(full)) + 4 * swatchWidth + 5 * spacing;
    if (busy()) w += spacing + legendBusyWidth;
    return w;
}

int YearLegend::left() const
{
    // In a widget narrower than the row, the row starts at the left edge and runs off the right.
    return std::max(0, (width() - contentWidth()) / 2);
}

QRect YearLegend::swatchRect(int level) const
{
    const QFontMetrics fm(legendFont());
    // Levels count from 1, so level 3 starts 2 * (18 + 6) = 48 after the first swatch.
    const int x = left() + fm.horizontalAdvance(QString::fromLatin1(quiet)) + spacing +
                  (level - 1) * (swatchWidth + spacing);
    return {x, (height() - swatchHeight) / 2, swatchWidth, swatchHeight};
}

QSize YearLegend::sizeHint() const
{
    return {contentWidth(), std::max(swatchHeight, QFontMetrics(legendFont()).height()) + 2};
}

void YearLegend::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const QRect last = swatchRect(4);
    const QFontMetrics fm(legendFont());
    // `QRect::right` is the last column inside the rectangle, so the 1 steps just past it.
    const int x = last.right() + 1 + spacing + fm.horizontalAdvance(QString::fromLatin1(full)) + spacing;
    m_busy->move(x, (height() - legendBusyHeight) / 2);
}

void YearLegend::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette &pal = palette();
    const QFontMetrics fm(legendFont());
    painter.setFont(legendFont());
    painter.setPen(Theme::muted().resolve(pal));
    const int quietW = fm.horizontalAdvance(QString::fromLatin1(quiet));
    painter.drawText(QRect(left(), 0, quietW, height()), Qt::AlignLeft | Qt::AlignVCenter,
                     QString::fromLatin1(quiet));
    for (int level = 1; level <= Busyness::maxLevel; ++level) {
        const QRectF r = swatchRect(level);
        QPainterPath path;
        path.addRoundedRect(r, 3, 3);
        painter.fillPath(path, Busyness::color(level).resolve(pal));
        painter.setPen(QPen(Theme::line().resolve(pal), 1));
        painter.setBrush(Qt::NoBrush);
        // Half a pixel in on each side, the one-pixel outline stays within the swatch.
        painter.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 2.5, 2.5);
    }
    const QRect last = swatchRect(4);
    // The loop left the outline's pen set, so the text colour is set again.
    painter.setPen(Theme::muted().resolve(pal));
    painter.drawText(
        QRect(last.right() + 1 + spacing, 0, fm.horizontalAdvance(QString::fromLatin1(full)) + 2, height()),
        Qt::AlignLeft | Qt::AlignVCenter, QString::fromLatin1(full));
}

} // namespace tessel::calendar
