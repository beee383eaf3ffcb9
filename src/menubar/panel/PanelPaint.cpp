#include "menubar/panel/PanelPaint.h"

#include "menubar/kit/Theme.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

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
// Lays `text` out in lines of `width`; the last allowed line takes the rest, cut with an ellipsis.
QStringList panelPaintWrap(const QString &text, const QFont &font, qreal width, int maxLines)
{
    QStringList out;
    QTextLayout layout(text, font);
    layout.beginLayout();
    int consumed = 0;
    for (;;) {
        QTextLine l = layout.createLine();
        if (!l.isValid()) break;
        l.setLineWidth(width);
        if (int(out.size()) == maxLines - 1) {
            out.append(
                QFontMetricsF(font).elidedText(text.mid(consumed).simplified(), Qt::ElideRight, width));
            break;
        }
        out.append(text.mid(l.textStart(), l.textLength()).trimmed());
        consumed = l.textStart() + l.textLength();
    }
    layout.endLayout();
    if (out.isEmpty()) out.append(QString());
    return out;
}
} // namespace

qreal lines(QPainter &painter, const QRectF &box, const QString &text, const QFont &font, const QColor &color,
            int maxLines)
{
    const QStringList parts = panelPaintWrap(text, font, box.width(), std::max(1, maxLines));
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
    return panelPaintWrap(text, font, width, std::max(1, maxLines)).size() * QFontMetricsF(font).height();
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
