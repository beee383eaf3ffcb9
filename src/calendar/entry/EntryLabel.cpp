/*
 * Keeps a label's text colour equal to its role as resolved in the current palette, working it out
 * again when the role, palette or parent changes.
 */
#include "calendar/entry/EntryLabel.h"

#include <QEvent>

namespace tessel::calendar {

EntryLabel::EntryLabel(const QString &text, const QFont &font, const DynamicColor &role, QWidget *parent)
    : QLabel(parent), m_role(role)
{
    setTextFormat(Qt::PlainText);
    setText(text);
    setFont(font);
    apply();
}

void EntryLabel::setRole(const DynamicColor &role)
{
    m_role = role;
    apply();
}

void EntryLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange) apply();
}

void EntryLabel::apply()
{
    const QColor wanted = m_role.resolve(palette());
    // Ends the recursion: setPalette raises another PaletteChange, which calls `apply` again and
    // stops here because the colour now matches.
    if (palette().color(QPalette::WindowText) == wanted) return;
    QPalette p = palette();
    p.setColor(QPalette::WindowText, wanted);
    p.setColor(QPalette::Text, wanted);
    setPalette(p);
}

} // namespace tessel::calendar
