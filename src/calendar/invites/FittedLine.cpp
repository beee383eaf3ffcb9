/*
 * Paints a label's text itself so that it fits the width at hand. `shownText` elides with the font
 * that `shownFont` has already shrunk, and both the painting and the tooltip use that result, so
 * they agree on whether the text is cut.
 */
#include "calendar/invites/FittedLine.h"

#include "calendar/look/TextLines.h"

#include <QFontMetricsF>
#include <QPainter>

namespace tessel::calendar {

FittedLine::FittedLine(const QString &text, Qt::TextElideMode cut, qreal minScale, QWidget *parent)
    : QLabel(text, parent), m_cut(cut), m_minScale(minScale)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    // The width comes from the layout; the text fits itself into whatever is given.
    setMinimumWidth(1);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

QFont FittedLine::shownFont() const
{
    return TextLines::shrunk(text(), font(), contentsRect().width(), m_minScale);
}

QString FittedLine::shownText() const
{
    // The width is kept at 1 or more, as margins can leave an empty contents rectangle.
    return QFontMetricsF(shownFont()).elidedText(text(), m_cut, std::max(1, contentsRect().width()));
}

void FittedLine::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    setToolTip(shownText() == text() ? QString() : text());
}

void FittedLine::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setFont(shownFont());
    // The colour comes from the palette, so one set by `InvitePaint::tint` reaches this custom
    // painting.
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(contentsRect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shownText());
}

} // namespace tessel::calendar
