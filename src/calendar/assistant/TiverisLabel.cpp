/*
 * Keeps a label's text in a colour resolved from its palette, by writing that colour back into the
 * same palette. The write itself raises a palette change, so a flag separates the label's own
 * changes from those that come from outside.
 */
#include "calendar/assistant/TiverisLabel.h"

#include <QEvent>

namespace tessel::calendar {

TiverisLabel::TiverisLabel(const QString &text, const QFont &font, DynamicColor color, QWidget *parent)
    : QLabel(text, parent), m_color(color)
{
    setTextFormat(Qt::PlainText);
    setFont(font);
    recolour();
}

void TiverisLabel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange && !m_recolouring) recolour();
    QLabel::changeEvent(event);
}

void TiverisLabel::recolour()
{
    m_recolouring = true;
    QPalette colours = palette();
    // Once set here, these roles no longer follow the parent's palette, which is why each outside
    // change has to set them again.
    colours.setColor(QPalette::WindowText, m_color.resolve(colours));
    colours.setColor(QPalette::Text, m_color.resolve(colours));
    // setPalette() delivers PaletteChange before it returns, so the flag must still be set here;
    // otherwise changeEvent() would call back into this method.
    setPalette(colours);
    m_recolouring = false;
}

} // namespace tessel::calendar
