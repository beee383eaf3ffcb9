/*
 * Keeps a plain-text label's colour on a theme role by writing the resolved colour into its
 * palette. The constructor, setRole and changeEvent all go through apply, so a new role, palette
 * or parent ends in the same place.
 */
#include "calendar/sheets/SheetLabel.h"

#include "calendar/sheets/SheetLook.h"

#include <QEvent>

namespace tessel::calendar {

SheetLabel::SheetLabel(const QString &text, const QFont &font, const DynamicColor &role, QWidget *parent)
    : QLabel(parent), m_role(role)
{
    setTextFormat(Qt::PlainText);
    setText(text);
    setFont(font);
    setForegroundRole(QPalette::WindowText);
    apply();
}

void SheetLabel::setRole(const DynamicColor &role)
{
    m_role = role;
    apply();
}

void SheetLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange) apply();
}

void SheetLabel::apply()
{
    const QColor wanted = SheetLook::color(m_role, this);
    // setPalette sends a PaletteChange, which calls apply again; the second pass finds both
    // colours in place and stops.
    if (palette().color(QPalette::WindowText) == wanted && palette().color(QPalette::Text) == wanted) return;
    QPalette p = palette();
    p.setColor(QPalette::WindowText, wanted);
    p.setColor(QPalette::Text, wanted);
    setPalette(p);
}

} // namespace tessel::calendar
