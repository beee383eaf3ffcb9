/*
 * Paints a rounded fill and border from colours its holder supplies through callbacks, and reports
 * presses on itself. A changed colour shows only at the next paint, so the holder has to ask for
 * one.
 */
#include "kits/feedback/FeedbackBox.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace tessel {

FeedbackBox::FeedbackBox(double radius, QWidget *parent) : QWidget(parent), m_radius(radius)
{
    setAttribute(Qt::WA_StyledBackground, false);
}

void FeedbackBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Stroke edge = stroke();
    const QRectF outer = QRectF(rect());
    QPainterPath shape;
    shape.addRoundedRect(outer, m_radius, m_radius);
    const QColor colour = fill();
    // Without a fill callback the colour is invalid and the box stays see-through.
    if (colour.isValid()) painter.fillPath(shape, colour);
    if (edge.width > 0 && edge.colour.isValid()) {
        // Inside the edge: the pen's middle runs half its width in.
        const double inset = edge.width / 2;
        QPainterPath border;
        // With radius 10 and a 2 px border the pen runs at radius 9, so its outer edge meets the
        // fill's curve.
        border.addRoundedRect(outer.adjusted(inset, inset, -inset, -inset), m_radius - inset,
                              m_radius - inset);
        painter.setPen(QPen(edge.colour, edge.width));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(border);
    }
}

void FeedbackBox::mousePressEvent(QMouseEvent *event)
{
    emit pressed();
    // The base class ignores the press, so it goes on to the parent too.
    QWidget::mousePressEvent(event);
}

} // namespace tessel
