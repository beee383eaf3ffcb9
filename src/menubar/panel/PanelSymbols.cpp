/*
 * Turns a symbol's short name into the path of its bundled SVG and passes it to `TintedSymbol`, so
 * the panel's drawing code needs no resource paths.
 */
#include "menubar/panel/PanelSymbols.h"

#include "menubar/kit/TintedSymbol.h"

namespace tessel::menubar::PanelSymbols {

namespace {
// "plus" gives ":/icons/panel/plus.svg"; the name itself is not checked here.
QString panelSymbolPath(const QString &name)
{
    return QStringLiteral(":/icons/panel/") + name + QStringLiteral(".svg");
}
} // namespace

bool exists(const QString &name)
{
    return TintedSymbol::exists(panelSymbolPath(name));
}

void draw(QPainter &painter, const QString &name, const QRectF &box, qreal size, const QColor &tint)
{
    TintedSymbol::draw(painter, panelSymbolPath(name), box, size, tint);
}

void drawInColour(QPainter &painter, const QString &name, const QRectF &box, qreal size)
{
    TintedSymbol::drawInColour(painter, panelSymbolPath(name), box, size);
}

} // namespace tessel::menubar::PanelSymbols
