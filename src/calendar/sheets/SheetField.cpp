/*
 * Makes a line edit that paints its own background: paintEvent draws the card and focus ring
 * first, then QLineEdit puts the text and cursor on top. This depends on applyColours having made
 * the palette's base transparent, or the base colour would cover the card. The colours are set in
 * the constructor and again on a palette change.
 */
#include "calendar/sheets/SheetField.h"

#include "calendar/look/Theme.h"
#include "calendar/sheets/SheetLook.h"

#include <QEvent>
#include <QPainter>

namespace tessel::calendar {

namespace {
constexpr int sheetFieldPadX = 8;
constexpr int sheetFieldPadY = 5;
constexpr qreal sheetFieldRadius = 6;
} // namespace

SheetField::SheetField(const QString &placeholder, const QFont &font, QWidget *parent) : QLineEdit(parent)
{
    setPlaceholderText(placeholder);
    setFont(font);
    setFrame(false);
    setTextMargins(sheetFieldPadX, sheetFieldPadY, sheetFieldPadX, sheetFieldPadY);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    applyColours();
}

QSize SheetField::sizeHint() const
{
    const QFontMetrics metrics(font());
    // A font 16 pixels high gives 16 + 2 * 5 + 4 = 30.
    return {metrics.averageCharWidth() * 24, metrics.height() + 2 * sheetFieldPadY + 4};
}

void SheetField::changeEvent(QEvent *event)
{
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) applyColours();
}

void SheetField::applyColours()
{
    const QColor ink = SheetLook::color(Theme::ink(), this);
    const QColor muted = SheetLook::color(Theme::muted(), this);
    QPalette p = palette();
    // setPalette raises a PaletteChange that leads back here; returning once all three colours
    // match ends the loop.
    if (p.color(QPalette::Text) == ink && p.color(QPalette::PlaceholderText) == muted &&
        p.color(QPalette::Base) == QColor(Qt::transparent))
        return;
    p.setColor(QPalette::Text, ink);
    p.setColor(QPalette::PlaceholderText, muted);
    p.setColor(QPalette::Base, Qt::transparent);
    setPalette(p);
}

void SheetField::paintEvent(QPaintEvent *event)
{
    {
        // The block ends this painter before the base class opens its own on the same widget.
        QPainter painter(this);
        SheetLook::paintCard(painter, QRectF(rect()), this, sheetFieldRadius);
        if (hasFocus()) SheetLook::drawFocusRing(painter, QRectF(rect()), sheetFieldRadius, this);
    }
    QLineEdit::paintEvent(event);
}

} // namespace tessel::calendar
