/*
 * Shows one symbol in a fixed square, resolving its role at each paint so that the tint follows
 * the palette.
 */
#include "calendar/sheets/SheetSymbol.h"

#include "calendar/sheets/SheetLook.h"

#include <QPainter>

#include <cmath>

namespace tessel::calendar {

SheetSymbol::SheetSymbol(const QString &symbol, qreal size, const DynamicColor &role, QWidget *parent)
    : QWidget(parent), m_symbol(symbol), m_size(size), m_role(role)
{
    // Rounded up so that a fractional size is not clipped: 14.5 gets a box of 15 and is centred in
    // it.
    setFixedSize(int(std::ceil(size)), int(std::ceil(size)));
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SheetSymbol::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    SheetLook::drawSymbol(painter, m_symbol, QRectF(rect()), m_size, SheetLook::color(m_role, this));
}

} // namespace tessel::calendar
