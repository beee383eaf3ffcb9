/*
 * Paints a symbol by asking several sources in turn: a menu icon file, the card shapes, the invite
 * shapes and last the general symbol images. The widget fixes its own size and hands its name and
 * colour role, resolved at each paint, to that static lookup.
 */
#include "calendar/detail/DetailSymbol.h"

#include "calendar/detail/CardSymbols.h"
#include "calendar/invites/InvitePaint.h"
#include "calendar/look/SymbolImage.h"

#include <QFile>
#include <QPainter>

#include <cmath>

namespace tessel::calendar {

DetailSymbol::DetailSymbol(const QString &name, qreal size, const DynamicColor &role, int frameWidth,
                           QWidget *parent)
    : QWidget(parent), m_name(name), m_size(size), m_role(role)
{
    const int side = int(std::ceil(size));
    // Size 15 in a frame of 18 gives 18 by 15. A fractional size is rounded up so the symbol's
    // edge is not cut off.
    setFixedSize(std::max(side, frameWidth), side);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    InvitePaint::followAppearance(this);
}

bool DetailSymbol::draw(QPainter &painter, const QString &name, const QRectF &box, qreal size,
                        const QColor &color)
{
    const QString menu = QStringLiteral(":/icons/menu/%1.svg").arg(name);
    // An existing menu file settles the matter: its result is returned even when false, and the
    // later sources are not asked.
    if (QFile::exists(menu)) return SymbolImage::drawFile(painter, menu, box, size, color);
    if (CardSymbols::has(name)) {
        CardSymbols::draw(painter, name, box, size, color);
        return true;
    }
    if (InvitePaint::hasSymbol(name)) {
        InvitePaint::drawSymbol(painter, name, box, size, color);
        return true;
    }
    return SymbolImage::draw(painter, name, box, size, color);
}

void DetailSymbol::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter, m_name, QRectF(rect()), m_size, m_role.resolve(this));
}

} // namespace tessel::calendar
