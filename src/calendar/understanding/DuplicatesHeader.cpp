/*
 * Draws a pressable line of mark, wrapped title and chevron whose height follows its width.
 * `linesFor` is the one place the title is broken: `heightForWidth` counts its lines and
 * `paintEvent` draws them through `shownLines`, so height and drawing agree at the same width.
 * `set` stores what they read, then asks for a new layout and a repaint.
 */
#include "calendar/understanding/DuplicatesHeader.h"

#include "calendar/look/Theme.h"
#include "calendar/understanding/DuplicatesPaint.h"

#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace tessel::calendar {

DuplicatesHeader::DuplicatesHeader(QWidget *parent) : DuplicatesControl(parent)
{
    setFont(DuplicatesPaint::font(titleSize, QFont::DemiBold));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void DuplicatesHeader::set(const QString &title, int lines, bool open)
{
    setText(title);
    // At least one, since `linesFor` cuts the title when its count reaches `m_lines`, which it
    // never would at 0.
    m_lines = std::max(1, lines);
    m_open = open;
    updateGeometry();
    update();
}

// At a width of 200 the title gets 200 - 11 - 18 - 4 - 9 = 158; a header too narrow for its parts
// still gives 1.
int DuplicatesHeader::titleWidth(int width) const
{
    const int chevron = int(std::ceil(chevronSize));
    const int mark = int(std::ceil(markSize));
    // Mark, title, spacer and chevron, 6 apart.
    return std::max(1, width - mark - 3 * spacing - minSpacer - chevron);
}

QStringList DuplicatesHeader::linesFor(int width) const
{
    const QString title = text();
    const int available = titleWidth(width);
    const QFontMetricsF metrics(font());
    QTextLayout layout(title, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList out;
    layout.beginLayout();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        // Giving the width is what breaks the line, so its start and length may be read only after
        // this.
        line.setLineWidth(available);
        // With two lines allowed, the first pass keeps its wrapped piece (0 + 1 is not 2) and the
        // second ends the loop.
        if (out.size() + 1 == m_lines) {
            // The last allowed line takes the rest, cut with an ellipsis.
            out << metrics.elidedText(title.mid(line.textStart()).simplified(), Qt::ElideRight, available);
            break;
        }
        out << title.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return out;
}

QStringList DuplicatesHeader::shownLines() const
{
    return linesFor(width());
}

int DuplicatesHeader::heightForWidth(int width) const
{
    const QFontMetricsF metrics(font());
    const qsizetype lines = std::max<qsizetype>(1, linesFor(width).size());
    // Two lines spaced 15.5 apart need 31; one alone would need 16 and gets 22.
    return std::max(minHeight, int(std::ceil(metrics.lineSpacing() * lines)));
}

QSize DuplicatesHeader::sizeHint() const
{
    const int width = std::max(200, this->width());
    return {width, heightForWidth(width)};
}

QSize DuplicatesHeader::minimumSizeHint() const
{
    return {int(markSize + 3 * spacing + minSpacer + chevronSize) + 20, minHeight};
}

void DuplicatesHeader::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isDown()) painter.setOpacity(0.7);
    const QRectF frame = QRectF(rect());
    const qreal middle = frame.center().y();
    DuplicatesPaint::drawSymbol(painter, QStringLiteral("square.on.square"),
                                QRectF(0, middle - markSize / 2, markSize, markSize), markSize,
                                Theme::accentInk().resolve(palette()));
    const QStringList lines = shownLines();
    const QFontMetricsF metrics(font());
    const qreal textLeft = markSize + spacing;
    // Starts half the text's height above the middle; `drawText` places baselines, so each line is
    // drawn its ascent lower.
    qreal y = middle - metrics.lineSpacing() * lines.size() / 2;
    painter.setFont(font());
    painter.setPen(Theme::ink().resolve(palette()));
    for (const QString &line : lines) {
        painter.drawText(QPointF(textLeft, y + metrics.ascent()), line);
        y += metrics.lineSpacing();
    }
    DuplicatesPaint::drawSymbol(
        painter, m_open ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down"),
        QRectF(frame.right() - chevronSize, middle - chevronSize / 2, chevronSize, chevronSize), chevronSize,
        Theme::muted().resolve(palette()));
}

QRectF DuplicatesHeader::ringFrame() const
{
    return QRectF(rect()).adjusted(-4, -3, 4, 3);
}

} // namespace tessel::calendar
