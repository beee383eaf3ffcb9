/*
 * Draws a round badge with a letter, either as a fixed-size widget or straight into another view's
 * painter. The widget's paint event only passes its rectangle and palette to the static paint(),
 * so both uses give the same picture. Everything is scaled from the shorter side of the box, and
 * the painter's state is restored at the end.
 */
#include "calendar/assistant/TiverisMark.h"

#include "calendar/look/Theme.h"

#include <QLinearGradient>
#include <QPainter>

namespace tessel::calendar {

TiverisMark::TiverisMark(int size, QWidget *parent) : QWidget(parent), m_size(size)
{
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(QString());
    setFocusPolicy(Qt::NoFocus);
}

void TiverisMark::paint(QPainter &painter, const QRectF &box, const QPalette &palette)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal side = std::min(box.width(), box.height());
    // In a box that is not square the mark stays round and centred: 40 by 20 gives a side of 20,
    // starting 10 in from the left.
    const QRectF square(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
    QLinearGradient shade(square.topLeft(), square.bottomRight());
    shade.setColorAt(0, Theme::accent().resolve(palette));
    shade.setColorAt(1, Theme::accentInk().resolve(palette));
    painter.setPen(Qt::NoPen);
    painter.setBrush(shade);
    painter.drawEllipse(square);

    QFont font = Theme::display(side / 2);
    // A side of 36 gives an 18 pixel letter. The lower bound is there because a pixel size must be
    // above zero, even for a tiny box.
    font.setPixelSize(std::max(1, qRound(side / 2)));
    font.setWeight(QFont::Bold);
    painter.setFont(font);
    painter.setPen(Theme::onAccent().resolve(palette));
    painter.drawText(square, Qt::AlignCenter, QStringLiteral("T"));

    const qreal ring = ringWidth(qRound(side));
    QColor edge = Theme::card().resolve(palette);
    edge.setAlphaF(0.6);
    painter.setPen(QPen(edge, ring));
    painter.setBrush(Qt::NoBrush);
    // A pen is centred on its outline, so moving in by half its width keeps the ring inside the
    // circle: at 36 the ring is 2 wide and the inset 1.
    painter.drawEllipse(square.adjusted(ring / 2, ring / 2, -ring / 2, -ring / 2));
    painter.restore();
}

void TiverisMark::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paint(painter, QRectF(rect()), palette());
}

} // namespace tessel::calendar
