#include "menubar/panel/PanelPaint.h"

#include "menubar/kit/Theme.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QTextOption>

#include <cmath>

namespace tessel::menubar::PanelPaint {

void nextMeetingCard(QPainter &painter, const QRectF &rect)
{
    QLinearGradient gradient(rect.topLeft(), rect.bottomRight());
    gradient.setColorAt(0, Theme::accentSoft());
    gradient.setColorAt(1, Theme::card());
    roundRect(painter, rect, 12, gradient, Theme::line(), 1);
}

QFont font(qreal points, QFont::Weight weight, qreal tracking)
{
    QFont f;
    f.setPointSizeF(points * 0.75); // design points are logical pixels at 96 dots per inch
    f.setWeight(weight);
    if (tracking != 0) f.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
    return f;
}

void roundRect(QPainter &painter, const QRectF &rect, qreal radius, const QBrush &fill, const QColor &stroke,
               qreal strokeWidth)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    painter.fillPath(path, fill);
    if (strokeWidth > 0 && stroke.alpha() > 0) {
        const qreal inset = strokeWidth / 2;
        QPainterPath edge;
        edge.addRoundedRect(rect.adjusted(inset, inset, -inset, -inset), std::max<qreal>(0, radius - inset),
                            std::max<qreal>(0, radius - inset));
        QPen pen(stroke, strokeWidth);
        pen.setJoinStyle(Qt::MiterJoin);
        pen.setCapStyle(Qt::FlatCap);
        painter.strokePath(edge, pen);
    }
}

void line(QPainter &painter, const QRectF &box, const QString &text, const QFont &font, const QColor &color,
          Qt::Alignment align)
{
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(box, int(align) | Qt::TextSingleLine,
                     metrics.elidedText(text, Qt::ElideRight, box.width()));
}

namespace {
// An ellipsis that leaves fewer letters than this before it reads as nothing: the cut is made without one.
constexpr int panelPaintKeptLetters = 3;

// `text` cut to `width`: with an ellipsis where that keeps a few letters, else the letters that fit
// without one (at least the first), so that a narrow box still reads the start of the text.
QString panelPaintCut(const QString &text, const QFont &font, qreal width)
{
    const QFontMetricsF metrics(font);
    const QString elided = metrics.elidedText(text, Qt::ElideRight, width);
    if (elided == text || elided.size() > panelPaintKeptLetters) return elided;
    QTextBoundaryFinder letters(QTextBoundaryFinder::Grapheme, text);
    qsizetype fits = letters.toNextBoundary();
    for (qsizetype end = letters.toNextBoundary(); end > 0; end = letters.toNextBoundary()) {
        if (metrics.horizontalAdvance(text.left(end)) > width) break;
        fits = end;
    }
    return text.left(std::max<qsizetype>(0, fits)).trimmed();
}
} // namespace

// Lays `text` out in lines of `width`, a word too long for one broken where it must; the last allowed
// line takes the rest, cut.
QStringList wrapped(const QString &text, const QFont &font, qreal width, int maxLines)
{
    maxLines = std::max(1, maxLines);
    QStringList out;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int consumed = 0;
    for (;;) {
        QTextLine l = layout.createLine();
        if (!l.isValid()) break;
        l.setLineWidth(width);
        if (int(out.size()) == maxLines - 1) {
            out.append(panelPaintCut(text.mid(consumed).simplified(), font, width));
            break;
        }
        out.append(text.mid(l.textStart(), l.textLength()).trimmed());
        consumed = l.textStart() + l.textLength();
    }
    layout.endLayout();
    if (out.isEmpty()) out.append(QString());
    return out;
}

qreal lines(QPainter &painter, const QRectF &box, const QString &text, const QFont &font, const QColor &color,
            int maxLines)
{
    const QStringList parts = wrapped(text, font, box.width(), maxLines);
    const qreal h = QFontMetricsF(font).height();
    painter.setFont(font);
    painter.setPen(color);
    qreal y = box.top();
    for (const QString &part : parts) {
        painter.drawText(QRectF(box.left(), y, box.width(), h),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, part);
        y += h;
    }
    return y - box.top();
}

qreal linesHeight(const QString &text, const QFont &font, qreal width, int maxLines)
{
    return wrapped(text, font, width, maxLines).size() * QFontMetricsF(font).height();
}

qreal textWidth(const QString &text, const QFont &font)
{
    return QFontMetricsF(font).horizontalAdvance(text);
}

qreal lineHeight(const QFont &font)
{
    return QFontMetricsF(font).height();
}

QColor withAlpha(QColor color, qreal alpha)
{
    color.setAlphaF(color.alphaF() * alpha);
    return color;
}

} // namespace tessel::menubar::PanelPaint
