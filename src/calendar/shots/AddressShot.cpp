#include "calendar/shots/AddressShot.h"

#include "calendar/detail/DetailSymbol.h"
#include "calendar/look/Theme.h"
#include "calendar/shots/ShotPlaceholder.h"

#include <QPainter>
#include <QPainterPath>

namespace tessel::calendar {

AddressShot::AddressShot(QWidget *parent) : QWidget(parent)
{
    // The address row itself is not in this build: each card shows what its row would be.
    const QStringList rows{QStringLiteral("TiverisAddressRow: offer, may change"),
                           QStringLiteral("TiverisAddressRow: offer, read-only"),
                           QStringLiteral("TiverisAddressRow: applied, Undo")};
    for (const QString &name : rows)
        m_rows << new ShotPlaceholder(name, this);
    resize(sizeHint());
}

QSize AddressShot::sizeHint() const
{
    const int card = headerHeight + 1 + rowHeight;
    return {viewWidth, outer * 2 + card * 3 + gap * 2};
}

QRectF AddressShot::cardRect(int index) const
{
    const int card = headerHeight + 1 + rowHeight;
    const qreal top = outer + index * (card + gap);
    return {qreal(outer), top, qreal(width() - outer * 2), qreal(card)};
}

void AddressShot::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    for (int i = 0; i < m_rows.size(); ++i) {
        const QRectF card = cardRect(i);
        m_rows.at(i)->setGeometry(
            QRectF(card.left() + inset, card.top() + headerHeight + 1, card.width() - inset * 2, rowHeight)
                .toRect());
    }
}

void AddressShot::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette &pal = palette();
    painter.fillRect(rect(), Theme::ground().resolve(pal));
    for (int i = 0; i < m_rows.size(); ++i) {
        const QRectF card = cardRect(i);
        QPainterPath shape;
        shape.addRoundedRect(card, Theme::radius, Theme::radius);
        painter.fillPath(shape, Theme::card().resolve(pal));
        const QRectF header(card.left() + inset, card.top(), card.width() - inset * 2, headerHeight);
        DetailSymbol::draw(painter, QStringLiteral("mappin.and.ellipse"),
                           QRectF(header.left(), header.top(), 22, headerHeight), 17,
                           Theme::accent().resolve(pal));
        painter.setPen(Theme::ink().resolve(pal));
        painter.setFont(Theme::font(Theme::TextStyle::body));
        painter.drawText(header.adjusted(22 + 12, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                         QString::fromUtf8(place));
        painter.fillRect(QRectF(card.left() + inset, card.top() + headerHeight, card.width() - inset * 2, 1),
                         Theme::line().resolve(pal));
        painter.setPen(QPen(Theme::line().resolve(pal), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), Theme::radius, Theme::radius);
    }
}

} // namespace tessel::calendar
