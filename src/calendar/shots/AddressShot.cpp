/*
 * Paints cards as plain shapes and lays live row widgets over them as children. The constructor
 * fills m_rows, and the geometry follows from that list: rowHeight feeds cardRect and sizeHint,
 * and cardRect places the rows in resizeEvent and the painted frames in paintEvent, so the two
 * stay aligned. Heights settle only once the widget is shown, when showEvent measures the rows
 * again and resizes to fit.
 */
#include "calendar/shots/AddressShot.h"

#include "calendar/assistant/TiverisAddressRow.h"
#include "calendar/detail/DetailSymbol.h"
#include "calendar/look/Theme.h"

#include <QLayout>
#include <QPainter>
#include <QPainterPath>

namespace tessel::calendar {

AddressShot::AddressShot(QWidget *parent) : QWidget(parent)
{
    AddressSuggest::Suggestion found;
    found.name = QString::fromUtf8(place);
    found.address = QStringLiteral("100 Test Street, Testville, GA 30000");
    found.confidence = 0.9;
    found.source = QStringLiteral("map");
    TiverisAddressRow::Setup offer;
    offer.suggestion = found;
    offer.canWrite = true;
    TiverisAddressRow::Setup readOnly = offer;
    readOnly.canWrite = false;
    // Starts from an empty setup instead of a copy of the offer, so this row carries the replaced
    // place and no suggestion.
    TiverisAddressRow::Setup applied;
    applied.appliedOriginal = QString::fromUtf8(place);
    applied.canWrite = true;
    // The order here is the order of the cards from top to bottom. Each setup is taken by value
    // because a braced list's elements are const and could not be moved from. The rows are
    // children of this widget, which deletes them.
    for (TiverisAddressRow::Setup setup : {offer, readOnly, applied})
        m_rows << new TiverisAddressRow(std::move(setup), this);
    resize(sizeHint());
}

int AddressShot::rowHeight(int index) const
{
    // A row whose lines do not wrap answers no height for a width; its size hint then holds.
    const QWidget *row = m_rows.at(index);
    // The width is 520 - 2 * 24 - 2 * 16 = 440. A layout without wrapping answers -1, which is
    // below the minimum and so selects the size hint.
    const int forWidth = row->heightForWidth(rowWidth());
    return forWidth >= row->minimumSizeHint().height() ? forWidth : row->sizeHint().height();
}

QSize AddressShot::sizeHint() const
{
    // Three cards have two gaps between them: 48 + 32 = 80, and rows 60 high add 3 * (48 + 1 + 60)
    // = 327, giving 407.
    int height = outer * 2 + gap * int(m_rows.size() - 1);
    for (int i = 0; i < m_rows.size(); ++i)
        height += headerHeight + 1 + rowHeight(i);
    return {viewWidth, height};
}

QRectF AddressShot::cardRect(int index) const
{
    // With rows 60 high the second card starts at 24 + 48 + 1 + 60 + 16 = 149.
    qreal top = outer;
    for (int i = 0; i < index; ++i)
        top += headerHeight + 1 + rowHeight(i) + gap;
    return {qreal(outer), top, qreal(width() - outer * 2), qreal(headerHeight + 1 + rowHeight(index))};
}

void AddressShot::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Hidden rows answer no height for a width (their wrapped address counts only once it shows, and
    // their layouts keep what they measured before): measured again now, the cards hug their rows.
    for (QWidget *row : std::as_const(m_rows)) {
        if (!row->layout()) continue;
        row->layout()->invalidate();
        row->layout()->activate();
    }
    updateGeometry();
    resize(width(), sizeHint().height());
}

void AddressShot::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    for (int i = 0; i < m_rows.size(); ++i) {
        const QRectF card = cardRect(i);
        m_rows.at(i)->setGeometry(
            QRectF(card.left() + inset, card.top() + headerHeight + 1, card.width() - inset * 2, rowHeight(i))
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
        // This one-pixel rule fills the 1 that the height sums add to headerHeight, so the row
        // below starts clear of it.
        painter.fillRect(QRectF(card.left() + inset, card.top() + headerHeight, card.width() - inset * 2, 1),
                         Theme::line().resolve(pal));
        painter.setPen(QPen(Theme::line().resolve(pal), 1));
        painter.setBrush(Qt::NoBrush);
        // Half a pixel inward puts the one-pixel pen's centre inside the card, so the outline is
        // not split across its edge.
        painter.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), Theme::radius, Theme::radius);
    }
}

} // namespace tessel::calendar
