/*
 * Shows one symbol in a fixed square and takes the colour from its role at each paint, so no
 * resolved colour is kept here.
 */
#include "calendar/invites/SymbolMark.h"

#include "calendar/invites/InvitePaint.h"

#include <QPainter>

#include <cmath>

namespace tessel::calendar {

SymbolMark::SymbolMark(const QString &symbol, qreal size, const DynamicColor &role, QWidget *parent)
    : QWidget(parent), m_symbol(symbol), m_size(size), m_role(role)
{
    // Rounded up so that a fractional size still fits: 12.5 gives a box of 13.
    const int side = int(std::ceil(size));
    setFixedSize(side, side);
    InvitePaint::followAppearance(this);
}

void SymbolMark::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    InvitePaint::drawSymbol(painter, m_symbol, QRectF(rect()), m_size, InvitePaint::color(m_role));
}

} // namespace tessel::calendar
